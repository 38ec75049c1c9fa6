/*
 * Keeps the recorders' configuration backups in a bare libgit2 repository, one top-level folder
 * per recorder name on a single branch. Open creates a private repository in a new or empty
 * folder, or opens an existing one and tightens its permissions; it must succeed before any other
 * call uses m_repo. Commit turns a folder's plain files into that name's subtree, grafts it onto
 * the last commit's tree and records a commit only when the subtree differs. Log walks the branch
 * back from HEAD and lists the commits that changed that name's subtree. Extract writes a chosen
 * commit's files for one name into a folder.
 */
#include "History.h"

#include "NativeFs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <git2.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// libgit2's reason for the last failure.
QString GitReason()
{
    const git_error* e = git_error_last();
    // libgit2 keeps the last error per thread, so this has to be read right after the failing
    // call.
    return e && e->message ? QString::fromUtf8(e->message) : QCoreApplication::translate("Fleet", "unknown error");
}

// Owners of libgit2 objects.
template <typename T, void (*Free)(T*)> struct GitFree
{
    // Lets std::unique_ptr release each libgit2 handle with its matching free function, on every
    // early return.
    void operator()(T* p) const { Free(p); }
};
using Reference = std::unique_ptr<git_reference, GitFree<git_reference, git_reference_free>>;
using CommitPtr = std::unique_ptr<git_commit, GitFree<git_commit, git_commit_free>>;
using Tree = std::unique_ptr<git_tree, GitFree<git_tree, git_tree_free>>;
using TreeBuilder = std::unique_ptr<git_treebuilder, GitFree<git_treebuilder, git_treebuilder_free>>;
using Object = std::unique_ptr<git_object, GitFree<git_object, git_object_free>>;
using Signature = std::unique_ptr<git_signature, GitFree<git_signature, git_signature_free>>;
using RevWalk = std::unique_ptr<git_revwalk, GitFree<git_revwalk, git_revwalk_free>>;
using Blob = std::unique_ptr<git_blob, GitFree<git_blob, git_blob_free>>;

// Every file is kept as it is (no line-end conversion, whatever a clone's settings say);
// the message files are audio.
const char Attributes[] = "# Written by Pellaro: configuration files are kept byte for byte.\n"
                          "* -text\n"
                          "MESS340.* binary\n";

// The tree of the current branch's last commit; null (and *unborn set) in a new repository.
bool HeadTree(git_repository* repo, CommitPtr& commit, Tree& tree, QString* error)
{
    git_reference* head = nullptr;
    // An unborn or missing HEAD is a new repository: success with commit and tree left null, so
    // the first backup becomes a root commit.
    const int rc = git_repository_head(&head, repo);
    if (rc == GIT_EUNBORNBRANCH || rc == GIT_ENOTFOUND)
        return true;
    if (rc != 0) {
        *error = GitReason();
        return false;
    }
    const Reference headRef(head);
    git_object* peeled = nullptr;
    if (git_reference_peel(&peeled, head, GIT_OBJECT_COMMIT) != 0) {
        *error = GitReason();
        return false;
    }
    // The peeled object is a commit because GIT_OBJECT_COMMIT was requested, so the cast holds and
    // commit takes ownership.
    commit.reset(reinterpret_cast<git_commit*>(peeled));
    git_tree* t = nullptr;
    if (git_commit_tree(&t, commit.get()) != 0) {
        *error = GitReason();
        return false;
    }
    tree.reset(t);
    return true;
}

// The id of NAME/ in tree, or a zero id when tree lacks it (or is null).
git_oid EntryId(const git_tree* tree, const QByteArray& name)
{
    git_oid id{};
    if (!tree)
        return id;
    const git_tree_entry* e = git_tree_entry_byname(tree, name.constData());
    // Only a tree entry counts; a plain file with the same name yields the zero id, as a missing
    // one does.
    if (e && git_tree_entry_type(e) == GIT_OBJECT_TREE)
        git_oid_cpy(&id, git_tree_entry_id(e));
    return id;
}

QString IdText(const git_oid* id)
{
    char text[GIT_OID_HEXSZ + 1] = {};
    // Writes the full hexadecimal id plus its terminating null, which is why the buffer is
    // GIT_OID_HEXSZ + 1.
    git_oid_tostr(text, sizeof text, id);
    return QString::fromLatin1(text);
}

} // namespace

BackupHistory::BackupHistory(QString folder) : m_folder(std::move(folder))
{
    // libgit2's global init is reference counted; each instance pairs it with the shutdown in the
    // destructor.
    git_libgit2_init();
}

BackupHistory::~BackupHistory()
{
    if (m_repo)
        git_repository_free(m_repo);
    git_libgit2_shutdown();
}

bool BackupHistory::Open(QString* error)
{
    const QFileInfo info(m_folder);
    // A folder that does not exist, or an existing directory with no entries at all (hidden ones
    // included), is created as a new history; anything else must already be a repository.
    const bool fresh = !info.exists() ||
                       (info.isDir() && QDir(m_folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    if (!fresh)
        return OpenExisting(error);
    // The backups hold the recorders' passwords: the folder is the user's alone, and so
    // is everything git creates inside it.
    if (!QDir().mkpath(m_folder) || ::chmod(QFile::encodeName(m_folder).constData(), 0700) != 0) {
        *error = QCoreApplication::translate("Fleet", "Cannot create the history folder %1.").arg(m_folder);
        return false;
    }
    git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    // A bare repository keeps no checkout, so backups exist only as git objects; MKPATH creates
    // missing parent folders.
    options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH;
    options.mode = GIT_REPOSITORY_INIT_SHARED_UMASK;
    options.initial_head = "main";
    options.description = "Pellaro: backups of the recorders' configurations";
    const QByteArray path = QFile::encodeName(m_folder);
    // On failure m_repo stays null and the destructor frees nothing.
    if (git_repository_init_ext(&m_repo, path.constData(), &options) != 0) {
        *error =
            QCoreApplication::translate("Fleet", "Cannot create a git repository in %1: %2").arg(m_folder, GitReason());
        return false;
    }
    return true;
}

bool BackupHistory::OpenExisting(QString* error)
{
    const QByteArray path = QFile::encodeName(m_folder);
    // A bare open comes first; the second try accepts a repository with a working tree, and
    // NO_SEARCH keeps it from climbing to a repository in a parent folder.
    if (git_repository_open_bare(&m_repo, path.constData()) != 0 &&
        git_repository_open_ext(&m_repo, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) != 0) {
        *error = QCoreApplication::translate("Fleet", "%1 is not a backup history (a git repository): %2")
                     .arg(m_folder, GitReason());
        return false;
    }
    // Older or hand-made histories are made private as well.
    struct stat st
    {
    };
    // Only group and other permission bits are checked; a failed chmod is not reported and the
    // open still succeeds.
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
    return true;
}

BackupHistory::Outcome BackupHistory::Commit(const QString& name, const QString& folder, const QString& message,
                                             QString* commitId, QString* error)
{
    const QByteArray key = name.toUtf8();
    CommitPtr parent;
    Tree parentTree;
    // Fails only on real repository errors; an empty repository leaves parent and parentTree null.
    if (!HeadTree(m_repo, parent, parentTree, error))
        return Outcome::Failed;

    // NAME/ as it should be: one blob per plain file of folder.
    QList<QByteArray> names;
    int errnum = 0;
    // Only plain files are collected; what the second argument selects is left to NativeFs.
    if (!NativeFs::ListPlainFiles(folder, true, names, errnum)) {
        *error = QCoreApplication::translate("Fleet", "Cannot open folder %1: %2")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(errnum)));
        return Outcome::Failed;
    }
    git_treebuilder* raw = nullptr;
    if (git_treebuilder_new(&raw, m_repo, nullptr) != 0) {
        *error = GitReason();
        return Outcome::Failed;
    }
    const TreeBuilder files(raw);
    // Every file is stored as a blob under its own name with normal file mode, so executable bits
    // are not kept.
    for (const QByteArray& file : std::as_const(names)) {
        QByteArray data;
        if (!NativeFs::Read(NativeFs::Join(folder, file), data, errnum)) {
            *error = QCoreApplication::translate("Fleet", "Cannot read %1: %2")
                         .arg(NativeFs::Display(folder, file), QString::fromLocal8Bit(std::strerror(errnum)));
            return Outcome::Failed;
        }
        git_oid blob;
        if (git_blob_create_from_buffer(&blob, m_repo, data.constData(), static_cast<size_t>(data.size())) != 0 ||
            git_treebuilder_insert(nullptr, files.get(), file.constData(), &blob, GIT_FILEMODE_BLOB) != 0) {
            *error = GitReason();
            return Outcome::Failed;
        }
    }
    git_oid subtree;
    // Writing the builder gives the subtree's id, which depends only on the names and contents.
    if (git_treebuilder_write(&subtree, files.get()) != 0) {
        *error = GitReason();
        return Outcome::Failed;
    }
    const git_oid before = EntryId(parentTree.get(), key);
    // Identical content yields an identical tree id, so a folder unchanged since the last backup
    // makes no commit; a missing entry gives the zero id, which never equals a written tree.
    if (git_oid_equal(&before, &subtree))
        return Outcome::Unchanged;

    // The root: the last backup's tree with NAME/ replaced.
    if (git_treebuilder_new(&raw, m_repo, parentTree.get()) != 0) {
        *error = GitReason();
        return Outcome::Failed;
    }
    const TreeBuilder root(raw);
    git_oid attributes;
    // .gitattributes is written into each new root; its content never changes, so after the first
    // commit it adds no difference.
    if (git_treebuilder_insert(nullptr, root.get(), key.constData(), &subtree, GIT_FILEMODE_TREE) != 0 ||
        git_blob_create_from_buffer(&attributes, m_repo, Attributes, std::strlen(Attributes)) != 0 ||
        git_treebuilder_insert(nullptr, root.get(), ".gitattributes", &attributes, GIT_FILEMODE_BLOB) != 0) {
        *error = GitReason();
        return Outcome::Failed;
    }
    git_oid rootId;
    git_tree* rootTree = nullptr;
    // The written root is looked up because git_commit_create needs a tree object, not just its
    // id.
    if (git_treebuilder_write(&rootId, root.get()) != 0 || git_tree_lookup(&rootTree, m_repo, &rootId) != 0) {
        *error = GitReason();
        return Outcome::Failed;
    }
    const Tree rootOwner(rootTree);
    // The repository's own identity when it has one, else Pellaro's.
    git_signature* sig = nullptr;
    // git_signature_default reads user.name and user.email from the repository's configuration;
    // when that fails a fixed name and address are used.
    if (git_signature_default(&sig, m_repo) != 0 && git_signature_now(&sig, "Pellaro", "pellaro@localhost") != 0) {
        *error = GitReason();
        return Outcome::Failed;
    }
    const Signature sigOwner(sig);
    const git_commit* parents[] = {parent.get()};
    git_oid id;
    const QByteArray text = message.toUtf8();
    // Updating "HEAD" moves the current branch to the new commit; the parent count is 0 for the
    // first backup, so parents is then ignored.
    if (git_commit_create(&id, m_repo, "HEAD", sig, sig, "UTF-8", text.constData(), rootTree, parent ? 1 : 0,
                          parents) != 0) {
        *error = QCoreApplication::translate("Fleet", "Cannot record the backup of %1: %2").arg(name, GitReason());
        return Outcome::Failed;
    }
    if (commitId)
        *commitId = IdText(&id);
    return Outcome::Committed;
}

bool BackupHistory::Log(const QString& name, QList<Version>& versions, QString* error)
{
    // The list is emptied first, so it holds only this call's result, even on failure.
    versions.clear();
    const QByteArray key = name.toUtf8();
    git_revwalk* raw = nullptr;
    if (git_revwalk_new(&raw, m_repo) != 0) {
        *error = GitReason();
        return false;
    }
    const RevWalk walk(raw);
    // Newest first: topological order keeps children before parents, ties broken by commit time.
    git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
    const int rc = git_revwalk_push_head(walk.get());
    // An empty repository is no error: the list stays empty.
    if (rc == GIT_EUNBORNBRANCH || rc == GIT_ENOTFOUND)
        return true; // no backup yet
    if (rc != 0) {
        *error = GitReason();
        return false;
    }
    git_oid id;
    while (git_revwalk_next(&id, walk.get()) == 0) {
        git_commit* c = nullptr;
        if (git_commit_lookup(&c, m_repo, &id) != 0) {
            *error = GitReason();
            return false;
        }
        const CommitPtr commit(c);
        git_tree* t = nullptr;
        if (git_commit_tree(&t, commit.get()) != 0) {
            *error = GitReason();
            return false;
        }
        const Tree tree(t);
        const git_oid mine = EntryId(tree.get(), key);
        git_oid theirs{};
        // Each commit is compared with its first parent only; a root commit compares with the zero
        // id, so it counts when it holds NAME/.
        if (git_commit_parentcount(commit.get()) > 0) {
            git_commit* p = nullptr;
            git_tree* pt = nullptr;
            if (git_commit_parent(&p, commit.get(), 0) != 0 || git_commit_tree(&pt, p) != 0) {
                if (p)
                    git_commit_free(p);
                *error = GitReason();
                return false;
            }
            theirs = EntryId(pt, key);
            // These come from raw pointers, so they are freed by hand here and on the failing path
            // above.
            git_tree_free(pt);
            git_commit_free(p);
        }
        if (git_oid_equal(&mine, &theirs))
            continue; // this commit did not touch NAME/
        if (git_oid_is_zero(&mine))
            continue; // NAME/ removed by hand: not a backup of it
        // The time is the commit time in seconds, read as UTC; the message is the full commit
        // message.
        versions.append(Version{IdText(&id), QDateTime::fromSecsSinceEpoch(git_commit_time(commit.get()), Qt::UTC),
                                QString::fromUtf8(git_commit_message(commit.get()))});
    }
    return true;
}

bool BackupHistory::Extract(const QString& name, const QString& revision, const QString& folder, QString* resolvedId,
                            QString* error)
{
    const QByteArray key = name.toUtf8();
    // An empty revision means the current branch's last commit; the error text below distinguishes
    // it as "no backup yet".
    const QByteArray wanted = revision.isEmpty() ? QByteArrayLiteral("HEAD") : revision.toUtf8();
    git_object* raw = nullptr;
    if (git_revparse_single(&raw, m_repo, wanted.constData()) != 0) {
        *error = revision.isEmpty()
                     ? QCoreApplication::translate("Fleet", "There is no backup yet in %1.").arg(m_folder)
                     : QCoreApplication::translate("Fleet", "Unknown backup %1: %2").arg(revision, GitReason());
        return false;
    }
    const Object object(raw);
    git_object* peeled = nullptr;
    // Peeling accepts anything that leads to a commit, such as a tag, and refuses objects that do
    // not, such as a tree or blob id.
    if (git_object_peel(&peeled, object.get(), GIT_OBJECT_COMMIT) != 0) {
        *error = QCoreApplication::translate("Fleet", "%1 is not a backup: %2").arg(revision, GitReason());
        return false;
    }
    const CommitPtr commit(reinterpret_cast<git_commit*>(peeled));
    // Gives the caller the exact commit used, even when revision was a short id or a branch name.
    if (resolvedId)
        *resolvedId = IdText(git_commit_id(commit.get()));
    git_tree* t = nullptr;
    if (git_commit_tree(&t, commit.get()) != 0) {
        *error = GitReason();
        return false;
    }
    const Tree tree(t);
    const git_tree_entry* entry = git_tree_entry_byname(tree.get(), key.constData());
    // Commits whose tree has no NAME/ folder, or only a file of that name, are refused rather than
    // giving an empty extraction.
    if (!entry || git_tree_entry_type(entry) != GIT_OBJECT_TREE) {
        *error = QCoreApplication::translate("Fleet", "The backup %1 holds no configuration of %2.")
                     .arg(revision.isEmpty() ? QStringLiteral("HEAD") : revision, name);
        return false;
    }
    git_tree* sub = nullptr;
    if (git_tree_lookup(&sub, m_repo, git_tree_entry_id(entry)) != 0) {
        *error = GitReason();
        return false;
    }
    const Tree files(sub);
    for (size_t i = 0; i < git_tree_entrycount(files.get()); ++i) {
        const git_tree_entry* e = git_tree_entry_byindex(files.get(), i);
        // Only the blobs directly inside NAME/ are written; nested folders are skipped.
        if (git_tree_entry_type(e) != GIT_OBJECT_BLOB)
            continue;
        const QByteArray file = git_tree_entry_name(e);
        // A name from the repository becomes a file name here: nothing may lead elsewhere.
        if (file.isEmpty() || file == "." || file == ".." || file.contains('/'))
            continue;
        git_blob* b = nullptr;
        if (git_blob_lookup(&b, m_repo, git_tree_entry_id(e)) != 0) {
            *error = GitReason();
            return false;
        }
        const Blob blob(b);
        // The blob's bytes are copied unchanged, with no line-end conversion, to match how Commit
        // stored them.
        const QByteArray data(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                              static_cast<qsizetype>(git_blob_rawsize(blob.get())));
        int errnum = 0;
        bool opened = false;
        // Each file of the backup is written under its name in folder; this loop does nothing to
        // files already in folder that the backup lacks.
        if (!NativeFs::Write(NativeFs::Join(folder, file), data, errnum, opened)) {
            *error = QCoreApplication::translate("Fleet", "Cannot create file %1: %2")
                         .arg(NativeFs::Display(folder, file), QString::fromLocal8Bit(std::strerror(errnum)));
            return false;
        }
    }
    return true;
}
