// TUpdater: the version rules, the descriptor, downloads and the copier hand-over,
// against a real HTTP server on loopback.
#include "DescriptorSigning.h"
#include "HttpTestServer.h"
#include "SignedUpdates.h"
#include "TestFolders.h"
#include "Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Exercises the updater end to end: the pure version and path rules, reading a signed descriptor
// fetched over HTTP or from a local file, downloading the listed files into the update folder, and
// handing them to a copier program. It also runs the signing tool and the command-line check as
// child processes. Each slot builds a fresh TUpdater, points it through Prepare at a descriptor
// that Serve signs and places on the loopback server, then calls CheckUpdate before DoUpdate,
// since DoUpdate has nothing to act on until a check has listed entries. initTestCase fixes the
// data folder and the copier log through the environment once, and init clears the update folder,
// the log and the local descriptor copy before every slot so no result leaks into the next.
Q_DECLARE_METATYPE(tVersion)
Q_DECLARE_METATYPE(TUpdateFailure)

namespace {

// Builds a tVersion from its four parts in order, so table rows can state expected results
// compactly; -1 in a slot is what TranslateVersion gives for a missing or wildcard part, as the
// translateVersion rows show.
tVersion V(qint32 a, qint32 b, qint32 c, qint32 d)
{
    tVersion v;
    v.Part = {a, b, c, d};
    return v;
}

// Produces n predictable bytes: byte i is seed + 7*i truncated to char, e.g. seed 1 gives 1, 8,
// 15, 22 and so on, wrapping past 255, so different seeds and lengths give payloads that a byte
// comparison tells apart.
QByteArray Bytes(int n, char seed)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(seed + i * 7);
    return b;
}

// Paths of the files this process holds open below folder.
QStringList OpenFilesBelow(const QString& folder)
{
    // Lists the process's open descriptors through /proc/self/fd, where each entry is a symbolic
    // link to the opened path; resolving the links catches a file the updater left open. Where
    // that folder does not exist the listing is empty, so the result is an empty list.
    QStringList open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System widens the listing to entries whose targets are not regular files, such as
    // sockets or pipes, so no open descriptor is left out.
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // Every caller passes a unique temporary or update folder, so a prefix test on the
        // resolved path is enough to tell which open files lie below it.
        if (target.startsWith(folder))
            open << target;
    }
    return open;
}

} // namespace

// QtTest runs the private slots in declaration order, calling initTestCase once first and init
// before each slot; a slot with a _data twin runs once per row of that table.
class TestUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    // Pure functions of the version and folder rules, needing neither the server nor a TUpdater.
    void translateVersion_data();
    void translateVersion();
    void updateNeeded_data();
    void updateNeeded();
    void maskMatches_data();
    void maskMatches();
    void targetInsideFolder_data();
    void targetInsideFolder();
    void targetThroughSymlinkIsOutside();

    // Descriptor slots: each serves a signed descriptor and drives CheckUpdate alone.
    void construction();
    void checkUpdate_readsDescriptor();
    void checkUpdate_versionRules_data();
    void checkUpdate_versionRules();
    void checkUpdate_appendsUntilCancel();
    void checkUpdate_transfers_data();
    void checkUpdate_transfers();
    void checkUpdate_fileUrl();
    void checkUpdate_throughProxy();
    void checkUpdate_unwritableUpdateFile();
    void checkUpdate_verification_data();
    void checkUpdate_verification();
    void checkUpdate_hostileNumbers_data();
    void checkUpdate_hostileNumbers();

    // Download and hand-over slots: each calls CheckUpdate, then DoUpdate on the entries it
    // listed.
    void doUpdate_inPlaceWithoutRestart();
    void doUpdate_schemesAndMainDir();
    void doUpdate_restartStartsCopier_data();
    void doUpdate_restartStartsCopier();
    void doUpdate_failureMidRun();
    void doUpdate_targetsOutsideFolderSkipped();
    void doUpdate_unwritableTargetFails();
    void doUpdate_refusedFiles_data();
    void doUpdate_refusedFiles();
    void doUpdate_copierMissing();
    void doUpdate_leftoverTempNeverInstalled();
    void publishWithSigningTool();

    // Child-process slots running the command-line update check against the same server.
    void cliCheck_data();
    void cliCheck();
    void cliTrustsOnlyTheMakersKey();

private:
    // Serves text (with every "@" replaced by the server's base URL) as softwupd/<name>; returns its URL.
    QString Serve(const QString& name, QByteArray text);
    void Prepare(TUpdater& u, const QString& url, const QString& installed);
    // The copier started by DoUpdate is told this path through the environment in initTestCase and
    // records its arguments there.
    QString CopierLog() const { return m_work.path() + QStringLiteral("/copier.log"); }
    // Reads the copier's recorded arguments back as a list, for comparison with CopierArguments.
    QStringList CopierArgs() const;

    // Started once in initTestCase, so its port and the URLs built from it stay the same for the
    // whole run.
    HttpTestServer m_server;
    // Holds the key pair Serve signs descriptors with and Prepare makes each updater trust.
    TestSigner m_signer;
    QTemporaryDir m_data; // XDG_DATA_HOME of this run
    // Holds the local descriptor copy, the copier log and other scratch files; only the files init
    // removes are cleared between slots.
    QTemporaryDir m_work;
    QString m_updates; // the UpdateFolder
};

void TestUpdater::initTestCase()
{
    // Both temporary folders must exist before their paths go into the environment, since every
    // later slot writes below them.
    QVERIFY(m_data.isValid() && m_work.isValid());
    // Set before any TUpdater exists, so UpdateFolder and the default update file resolve below
    // this run's temporary folder instead of the user's real data folder.
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    // The copier program learns from this variable where to write its arguments; CopierLog and
    // CopierArgs read that file back.
    qputenv("PELLARO_COPIER_LOG", CopierLog().toLocal8Bit());
    // Must equal the folder the updater computes from XDG_DATA_HOME, which construction checks;
    // the trailing slash lets slots append file names directly.
    m_updates = m_data.path() + QStringLiteral("/Marbeck/Updates/");
    // A server that does not start makes every later slot meaningless, so the run stops here with
    // the server's error text.
    QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorText()));
}

void TestUpdater::init()
{
    // Empties the update folder so FilesIn comparisons see only what this slot's run left;
    // construction shows the updater creates the folder again when it computes it.
    QDir(m_updates).removeRecursively();
    // Without removing the log, a copier started by an earlier slot would break the checks that no
    // copier was started.
    QFile::remove(CopierLog());
    // Removes the local descriptor copy Prepare names, because a check that cannot open its source
    // falls back to reading an older copy, as checkUpdate_fileUrl shows.
    QFile::remove(m_work.path() + QStringLiteral("/uPellaro.ini"));
}

QString TestUpdater::Serve(const QString& name, QByteArray text)
{
    // Publish signs the text with this run's key and places the signature beside it as name.sig,
    // which checkUpdate_readsDescriptor compares with the updater's kept signature.
    return m_signer.Publish(m_server, QStringLiteral("softwupd/") + name, text);
}

void TestUpdater::Prepare(TUpdater& u, const QString& url, const QString& installed)
{
    // Without trusting the test key, every descriptor Serve publishes would fail verification, as
    // cliTrustsOnlyTheMakersKey shows for a program that does not trust it.
    m_signer.Trust(u);
    u.SetURL(url);
    // Puts the local copy in the work folder instead of update.ini in the update folder, so
    // FilesIn on the update folder lists only downloaded files.
    u.SetUpdateFile(m_work.path() + QStringLiteral("/uPellaro.ini"));
    // The installed version decides both whether LatestVersion is newer and which version
    // section's mask matches.
    u.SetCurrentVersion(installed);
    // Replaces the default copier beside the application with a program built for the tests that
    // writes the arguments it receives to the copier log.
    u.SetCopier(BinDir() + QStringLiteral("/update-copier-standin"));
    // Two seconds per transfer keeps failing transfers short; the time-out slots lower it further
    // to 400 ms.
    u.SetTransferTimeout(2000);
}

QStringList TestUpdater::CopierArgs() const
{
    // The copier writes one argument per line; SkipEmptyParts drops the empty piece after the
    // final newline.
    return QString::fromLocal8Bit(ReadTestFile(CopierLog())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// ---- pure rules ---------------------------------------------------------------------------

void TestUpdater::translateVersion_data()
{
    QTest::addColumn<QString>("text");
    // A tVersion column works with QFETCH only because of the Q_DECLARE_METATYPE at the top.
    QTest::addColumn<tVersion>("expected");
    QTest::newRow("four parts") << "2.2.0.0" << V(2, 2, 0, 0);
    // Both a '*' part and a part that is not given become -1, which UpdateNeeded ranks below 0 and
    // MaskMatches lets match anything.
    QTest::newRow("wildcards") << "5.0.*.*" << V(5, 0, -1, -1);
    QTest::newRow("two parts") << "2.2" << V(2, 2, -1, -1);
    QTest::newRow("empty") << "" << V(-1, -1, -1, -1);
    // An empty part between two dots reads as 0, while a part after the last dot that is never
    // written stays -1: '5..1' gives 5, 0, 1, -1.
    QTest::newRow("empty middle part is 0") << "5..1" << V(5, 0, 1, -1);
    // A star in the last given part makes that part -1, while the next row's star in a middle part
    // makes it 0, so the position of the part decides.
    QTest::newRow("star inside last part") << "5.0.1*" << V(5, 0, -1, -1);
    QTest::newRow("star inside middle part is 0") << "5.0*.1" << V(5, 0, 1, -1);
    // Text that is no number still fills the first part with 0, and the three parts after it stay
    // missing.
    QTest::newRow("not a number") << "abc" << V(0, -1, -1, -1);
    // Both '$' and '0x' mark hexadecimal parts: $10 reads as 16 and 0x1f as 31.
    QTest::newRow("hexadecimal parts") << "$10.0x1f" << V(16, 31, -1, -1);
    QTest::newRow("negative part") << "-3.1" << V(-3, 1, -1, -1);
    // Only four parts are read; everything after the fourth dot is dropped.
    QTest::newRow("fifth part ignored") << "1.2.3.4.5" << V(1, 2, 3, 4);
    // A trailing dot adds no part: the second part stays -1, unlike the empty middle part of
    // '5..1'.
    QTest::newRow("trailing dot") << "3." << V(3, -1, -1, -1);
    // A lone '*' gives the same four -1 parts as the empty string.
    QTest::newRow("lone star") << "*" << V(-1, -1, -1, -1);
}

void TestUpdater::translateVersion()
{
    QFETCH(QString, text);
    QFETCH(tVersion, expected);
    // QCOMPARE uses tVersion's equality, so all four parts must match, including each -1.
    QCOMPARE(TranslateVersion(text), expected);
}

void TestUpdater::updateNeeded_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("needed");
    // Parts compare from major to tweak and the first difference decides; an update is needed only
    // when the latest version is strictly newer.
    QTest::newRow("tweak newer") << "2.2.0.0"
                                 << "2.2.0.1" << true;
    QTest::newRow("equal") << "2.2.0.0"
                           << "2.2.0.0" << false;
    // '2.2' reads as 2, 2, -1, -1, and -1 is below the installed 0, so it counts as older.
    QTest::newRow("missing parts are lower than 0") << "2.2.0.0"
                                                    << "2.2" << false;
    QTest::newRow("major beats the rest") << "2.9.9.9"
                                          << "3" << true;
    QTest::newRow("older") << "2.2.0.0"
                           << "2.1.9.9" << false;
    QTest::newRow("minor decides before patch") << "1.5.0.0"
                                                << "1.4.9.9" << false;
    // '0' is what LatestVersion shows when the descriptor has none (see checkUpdate_versionRules),
    // and it offers nothing over 1.0.0.0.
    QTest::newRow("default latest 0") << "1.0.0.0"
                                      << "0" << false;
    QTest::newRow("no installed version") << ""
                                          << "0.0.0.1" << true;
    // Parts are signed 32-bit values: $FFFFFFFF reads as -1 in the tweak part, below the installed
    // 0, so this latest version is older.
    QTest::newRow("signed comparison") << "1.0.0.0"
                                       << "1.0.0.$FFFFFFFF" << false;
}

void TestUpdater::updateNeeded()
{
    QFETCH(QString, installed);
    QFETCH(QString, latest);
    QFETCH(bool, needed);
    // Both strings go through TranslateVersion first, so these rows also rest on its parsing
    // rules.
    QCOMPARE(UpdateNeeded(TranslateVersion(installed), TranslateVersion(latest)), needed);
}

void TestUpdater::maskMatches_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("matches");
    // A mask part of -1, from '*' or from a part not written, matches any installed part; any
    // other mask part must equal the installed part.
    QTest::newRow("2.2.*.* on 2.2.5.7") << "2.2.*.*"
                                        << "2.2.5.7" << true;
    QTest::newRow("2.2 on 2.2.5.7") << "2.2"
                                    << "2.2.5.7" << true;
    QTest::newRow("2.2 on 2.3.0.0") << "2.2"
                                    << "2.3.0.0" << false;
    // An empty mask is four -1 parts and so matches every installed version.
    QTest::newRow("empty mask on anything") << ""
                                            << "7.1.2.3" << true;
    QTest::newRow("exact") << "1.0.0.0"
                           << "1.0.0.0" << true;
    QTest::newRow("exact differs in tweak") << "1.0.0.0"
                                            << "1.0.0.1" << false;
    QTest::newRow("wildcard in front") << "*.*.*.4"
                                       << "9.9.9.4" << true;
    // The mask's 1 is compared with the -1 of the missing installed part and differs, so a mask
    // holding a number never matches an empty installed version.
    QTest::newRow("mask part against missing installed part") << "1.0"
                                                              << "" << false;
    // All four wildcards match even an installed version with no parts at all.
    QTest::newRow("all wildcards against missing version") << "*.*.*.*"
                                                           << "" << true;
}

void TestUpdater::maskMatches()
{
    QFETCH(QString, mask);
    QFETCH(QString, installed);
    QFETCH(bool, matches);
    QCOMPARE(MaskMatches(TranslateVersion(mask), TranslateVersion(installed)), matches);
}

void TestUpdater::targetInsideFolder_data()
{
    QTest::addColumn<QString>("rest"); // appended to the folder unless it begins with '/'
    QTest::addColumn<bool>("inside");
    QTest::newRow("plain file") << "Pellaro" << true;
    QTest::newRow("file with .temp") << "Pellaro.temp" << true;
    QTest::newRow("subfolder") << "pictures/play.png" << true;
    // Inside means a real descendant of the folder: any '..' component, the folder itself and
    // absolute paths elsewhere are refused.
    QTest::newRow("dot dot with slash") << "../Pellaro/pellaro.ini" << false;
    // Backslashes count as separators here, so the two '..' components climb from 'sub' past the
    // folder.
    QTest::newRow("dot dot with backslash") << "sub\\..\\..\\evil" << false;
    QTest::newRow("dot dot at the end") << "sub/.." << false;
    // Three dots make an ordinary name; only a component that is exactly '..' climbs.
    QTest::newRow("three dots is a name") << "...temp" << true;
    // An empty rest gives the folder path itself, which is not a target inside it.
    QTest::newRow("the folder itself") << "" << false;
    QTest::newRow("absolute elsewhere") << "/etc/passwd" << false;
}

void TestUpdater::targetInsideFolder()
{
    QFETCH(QString, rest);
    QFETCH(bool, inside);
    // UpdateFolder is computed below XDG_DATA_HOME as set in initTestCase and ends with a slash,
    // so rest is appended without one.
    const QString folder = UpdateFolder();
    const QString target = rest.startsWith(QLatin1Char('/')) ? rest : folder + rest;
    QCOMPARE(TargetInsideFolder(target, folder), inside);
    QVERIFY(!TargetInsideFolder(QStringLiteral("Pellaro"), folder)); // relative: the current directory
}

void TestUpdater::targetThroughSymlinkIsOutside()
{
    const QString folder = UpdateFolder();
    // The link targets lie outside the update folder, while the paths checked below read as inside
    // it as text; the expected false shows the check follows links.
    QTemporaryDir elsewhere;
    // A link to a folder: a file below it would land in the other temporary folder.
    QVERIFY(QFile::link(elsewhere.path(), folder + QStringLiteral("out")));
    QVERIFY(!TargetInsideFolder(folder + QStringLiteral("out/x"), folder));
    // A link to a single file outside is refused just like a linked folder.
    QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/f"), folder + QStringLiteral("f")));
    QVERIFY(!TargetInsideFolder(folder + QStringLiteral("f"), folder));
    // A subfolder that does not exist yet does not hide the link above it (the copier creates
    // missing subfolders), nor does a dangling link.
    QVERIFY(!TargetInsideFolder(folder + QStringLiteral("out/new/x"), folder));
    // The link's target does not exist, yet the target below it is still treated as leaving the
    // folder.
    QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/gone"), folder + QStringLiteral("dangling")));
    QVERIFY(!TargetInsideFolder(folder + QStringLiteral("dangling/new/x"), folder));
    // With no link anywhere on the path, folders that do not exist yet do not make the target
    // outside.
    QVERIFY(TargetInsideFolder(folder + QStringLiteral("sub/new/x"), folder));
}

// ---- the descriptor ----------------------------------------------------------------------

void TestUpdater::construction()
{
    // A default-constructed updater, before any setter, showing the defaults that Prepare
    // overrides in every other slot.
    TUpdater u;
    QCOMPARE(u.UpdateFile(), m_updates + QStringLiteral("update.ini"));
    QVERIFY(QFileInfo(m_updates).isDir()); // created when computed
    QVERIFY(u.URL().isEmpty());
    QVERIFY(u.LatestVersion().isEmpty());
    // Restart, copier and ignore flags all start false.
    QVERIFY(!u.RestartNeeded() && !u.CopierStarted() && !u.IgnoreCurrentVersion());
    QVERIFY(u.Items() == nullptr);
    QCOMPARE(u.GetDescriptionCount(), 0);
    // Indexes past the list return empty strings rather than failing, so asking for index 0 of an
    // empty list is allowed.
    QVERIFY(u.GetDescription(0).isEmpty());
    QVERIFY(u.GetUpdateFilename(0).isEmpty());
    QCOMPARE(u.TransferTimeout(), 30000);
    // By default the copier is the FileCopy program beside the running executable.
    QCOMPARE(u.Copier(), QCoreApplication::applicationDirPath() + QStringLiteral("/FileCopy"));
    // The current version defaults to the four build-time version macros joined with dots.
    const QString compiled = QStringLiteral("%1.%2.%3.%4")
                                 .arg(PELLARO_VERSION_MAJOR)
                                 .arg(PELLARO_VERSION_MINOR)
                                 .arg(PELLARO_VERSION_PATCH)
                                 .arg(PELLARO_VERSION_TWEAK);
    QCOMPARE(u.GetCurrentVersion(), compiled);
    QVERIFY(!u.DoUpdate()); // nothing found yet

    // Without the environment variable the built-in descriptor URL is returned; with it set, its
    // value is returned unchanged. It is removed again so later slots and child processes see the
    // built-in URL.
    qunsetenv("PELLARO_UPDATE_URL");
    QCOMPARE(UpdateDescriptorURL(), QStringLiteral("http://update.marbeck.com/softwupd/Pellaro.ini"));
    qputenv("PELLARO_UPDATE_URL", "http://127.0.0.1:1/softwupd/Pellaro.ini");
    QCOMPARE(UpdateDescriptorURL(), QStringLiteral("http://127.0.0.1:1/softwupd/Pellaro.ini"));
    qunsetenv("PELLARO_UPDATE_URL");
}

void TestUpdater::checkUpdate_readsDescriptor()
{
    // 3000 characters, more than a description line keeps: the check below expects 2047 of them.
    const QByteArray longLine(3000, 'x');
    // Section and key names in other letter cases, hexadecimal integers, a 3000-character
    // value, a first section that does not match and two that do (the first wins).
    const QString url =
        Serve(QStringLiteral("read.ini"), "; published versions\r\n"
                                          "[general]\r\n"
                                          "latestversion=2.3.0.0\r\n"
                                          "VERSIONCOUNT=3\r\n"
                                          "VersionSection0=V21\r\n"
                                          "versionsection1=v22\r\n"
                                          "VersionSection2=Any\r\n"
                                          "[V21]\r\nMask=2.1.*.*\r\nFileCount=1\r\nFileSection0=Wrong\r\n"
                                          "[V22]\r\n"
                                          "Mask=2.2\r\n"
                                          "FileCount=$4\r\n"
                                          "FileSection0=F1\r\n"
                                          "FileSection2=F2\r\n"
                                          "FileSection3=\r\n"
                                          "FileSection4=Beyond\r\n"
                                          "FileSection02=Padded\r\n"
                                          "DescriptionCount=0x3\r\n"
                                          "Description0=New: faster loading.\r\n"
                                          "Description2=" +
                                              longLine +
                                              "\r\n"
                                              "[Any]\r\nFileCount=1\r\nFileSection0=Wrong\r\n"
                                              "[f1]\r\nSource=@/files/a.bin\r\nTarget=%MAIN_DIR%\\Pellaro\r\n"
                                              "Size=0x400\r\nUseTemp=1\r\nSHA256=" +
                                              QByteArray(32, '\xAB').toHex().toUpper() +
                                              "\r\n"
                                              "[F2]\r\nsource=@/files/b.bin\r\ntarget=%MAIN_DIR%\\Pellaro.html\r\n"
                                              "size=oops\r\nusetemp=0\r\nneedrestart=$1\r\nsha256=zz\r\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("2.2.0.0"));
    QList<quint32> positions;
    // OnProgress receives the updater and the running byte count; capturing u lets the callback
    // prove the sender is this instance.
    u.OnProgress = [&positions, &u](TUpdater* sender, quint32 pos) {
        QCOMPARE(sender, &u);
        positions << pos;
    };
    QVERIFY(u.CheckUpdate());
    // Key and section names match regardless of letter case, so 'latestversion' and the section
    // '[f1]' for 'F1' are both found.
    QCOMPARE(u.LatestVersion(), QStringLiteral("2.3.0.0"));
    QVERIFY(u.Items());
    // FileCount=$4 gives slots 0 to 3: slot 0 names F1, slot 1 has no key, slot 3 is empty and
    // FileSection4 lies past the count, so F1 and F2 make two entries; F2 at index 1 shows that
    // FileSection2, not FileSection02, fills slot 2.
    QCOMPARE(u.Items()->size(), 2);
    const tItemUpdate& a = u.Items()->at(0);
    // The '@' in Source was replaced by the server's base URL when Serve published the descriptor.
    QCOMPARE(a.Source, m_server.Url(QStringLiteral("/files/a.bin")));
    QCOMPARE(a.Target, QStringLiteral("%MAIN_DIR%\\Pellaro")); // replaced only by DoUpdate
    // Size=0x400 reads as 1024.
    QCOMPARE(a.Size, 1024);
    QVERIFY(a.UseTemp);
    QCOMPARE(a.SHA256, QByteArray(32, '\xAB')); // upper-case digits read as well
    const tItemUpdate& b = u.Items()->at(1);
    // GetUpdateFilename returns the Target as stored, marker and backslash included, until
    // DoUpdate replaces the marker.
    QCOMPARE(u.GetUpdateFilename(1), QStringLiteral("%MAIN_DIR%\\Pellaro.html"));
    // 'oops' is no number, so Size falls back to 0.
    QCOMPARE(b.Size, 0);
    QVERIFY(!b.UseTemp);
    QVERIFY(b.SHA256.isEmpty()); // not 64 hexadecimal digits
    // Indexes past either end of the two entries give empty strings.
    QVERIFY(u.GetUpdateFilename(2).isEmpty());
    QVERIFY(u.GetUpdateFilename(-1).isEmpty());
    // NeedRestart=$1 on F2 sets RestartNeeded already during the check, before any download.
    QVERIFY(u.RestartNeeded());
    // DescriptionCount=0x3 gives three lines: Description1 is missing and reads as empty, and the
    // 3000-character line is cut to 2047.
    QCOMPARE(u.GetDescriptionCount(), 3);
    QCOMPARE(u.GetDescription(0), QStringLiteral("New: faster loading."));
    QCOMPARE(u.GetDescription(1), QString());
    QCOMPARE(u.GetDescription(2), QString(2047, QLatin1Char('x')));
    QVERIFY(u.GetDescription(3).isEmpty());
    // The descriptor itself came through the data events into the local copy.
    const QByteArray copy = ReadTestFile(u.UpdateFile());
    // The local copy must equal the served bytes exactly, CR LF line ends and the comment line
    // included, since the kept signature is checked against it.
    QCOMPARE(copy, ReadTestFile(m_server.Root() + QStringLiteral("softwupd/read.ini")));
    QVERIFY(!positions.isEmpty());
    // The last progress event and Progress() both equal the descriptor's size in bytes.
    QCOMPARE(positions.last(), static_cast<quint32>(copy.size()));
    QCOMPARE(u.Progress(), static_cast<quint32>(copy.size()));
    // The signature was kept beside it, so that the copy can be verified again.
    QCOMPARE(ReadTestFile(u.UpdateFile() + QStringLiteral(".sig")),
             ReadTestFile(m_server.Root() + QStringLiteral("softwupd/read.ini.sig")));
    // A successful check marks the descriptor as read and records no failure.
    QVERIFY(u.DescriptorRead());
    QCOMPARE(u.Failure(), TUpdateFailure::None);
}

void TestUpdater::checkUpdate_versionRules_data()
{
    // Each row gives the LatestVersion line (empty for none), the section mask, the installed
    // version, the ignore flag, whether an update is found and the LatestVersion then shown.
    QTest::addColumn<QByteArray>("latestLine");
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("ignoreCurrent");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("latestShown");
    QTest::newRow("newer") << QByteArray("LatestVersion=1.0.0.1") << QByteArray("1.0") << "1.0.0.0" << false << true
                           << "1.0.0.1";
    QTest::newRow("equal") << QByteArray("LatestVersion=1.0.0.0") << QByteArray("1.0") << "1.0.0.0" << false << false
                           << "1.0.0.0";
    // Without a LatestVersion line, '0' is shown and is not newer than 1.0.0.0.
    QTest::newRow("no LatestVersion") << QByteArray() << QByteArray("1.0") << "1.0.0.0" << false << false << "0";
    // IgnoreCurrentVersion offers the entries even when LatestVersion is not newer, but the
    // section's mask must still match the installed version.
    QTest::newRow("ignore: not newer, mask matches")
        << QByteArray() << QByteArray("1.0.*.*") << "1.0.0.0" << true << true << "0";
    QTest::newRow("ignore: mask still checked")
        << QByteArray("LatestVersion=1.0.0.0") << QByteArray("2.0") << "1.0.0.0" << true << false << "1.0.0.0";
    // An empty installed version matches only a mask whose parts are all wildcards.
    QTest::newRow("no installed version, wildcard mask")
        << QByteArray("LatestVersion=0.0.0.1") << QByteArray("*.*.*.*") << "" << false << true << "0.0.0.1";
    QTest::newRow("no installed version, mask with a number")
        << QByteArray("LatestVersion=0.0.0.1") << QByteArray("1.0") << "" << false << false << "0.0.0.1";
}

void TestUpdater::checkUpdate_versionRules()
{
    QFETCH(QByteArray, latestLine);
    QFETCH(QByteArray, mask);
    QFETCH(QString, installed);
    QFETCH(bool, ignoreCurrent);
    QFETCH(bool, found);
    QFETCH(QString, latestShown);
    // One version section with one file and one description; only the LatestVersion line and the
    // mask change between rows.
    const QString url = Serve(QStringLiteral("rules.ini"),
                              "[General]\n" + latestLine + "\nVersionCount=1\nVersionSection0=S\n[S]\nMask=" + mask +
                                  "\nFileCount=1\nFileSection0=F\nDescriptionCount=1\nDescription0=d\n"
                                  "[F]\nSource=@/files/a.bin\nTarget=%MAIN_DIR%\\a\n");
    TUpdater u;
    Prepare(u, url, installed);
    u.SetIgnoreCurrentVersion(ignoreCurrent);
    QCOMPARE(u.CheckUpdate(), found);
    QCOMPARE(u.LatestVersion(), latestShown);
    // When nothing is found, the description count stays 0 and Items stays null: a section that is
    // not used leaves no trace.
    QCOMPARE(u.GetDescriptionCount(), found ? 1 : 0);
    QCOMPARE(u.Items() != nullptr, found);
}

void TestUpdater::checkUpdate_appendsUntilCancel()
{
    const QString first =
        Serve(QStringLiteral("first.ini"),
              "[General]\nLatestVersion=9\nVersionCount=1\nVersionSection0=S\n"
              "[S]\nFileCount=1\nFileSection0=F\nDescriptionCount=2\nDescription0=one\nDescription1=two\n"
              "[F]\nSource=@/files/a.bin\nTarget=%MAIN_DIR%\\a\n");
    // The second names a missing section first: a section without keys, which matches every
    // version and lists nothing, so the descriptions become empty and no entry is added.
    const QString second =
        Serve(QStringLiteral("second.ini"),
              "[General]\nLatestVersion=9\nVersionCount=2\nVersionSection0=Missing\nVersionSection1=S\n"
              "[S]\nFileCount=1\nFileSection0=F\n[F]\nSource=x\n");
    const QString third =
        Serve(QStringLiteral("third.ini"), "[General]\nLatestVersion=9\nVersionCount=1\nVersionSection0=S\n"
                                           "[S]\nFileCount=1\nFileSection0=F\nDescriptionCount=1\nDescription0=three\n"
                                           "[F]\nSource=@/files/b.bin\nTarget=%MAIN_DIR%\\b\n");
    TUpdater u;
    Prepare(u, first, QStringLiteral("1.0.0.0"));
    // The first check lists one entry and two descriptions.
    QVERIFY(u.CheckUpdate());
    QCOMPARE(u.GetDescriptionCount(), 2);
    // Checking again on the same updater with a new URL appends matched entries to those already
    // listed, while the descriptions are replaced by those of the latest check.
    u.SetURL(second);
    QVERIFY(u.CheckUpdate()); // the earlier entry is still there
    // The keyless Missing section is the first to match and adds no entry, and S after it is not
    // read, so only the entry of the first check remains.
    QCOMPARE(u.Items()->size(), 1);
    QCOMPARE(u.GetDescriptionCount(), 0);
    u.SetURL(third);
    // third appends its entry at index 1, and its one description replaces the empty list left by
    // second.
    QVERIFY(u.CheckUpdate());
    QCOMPARE(u.Items()->size(), 2);
    QCOMPARE(u.GetUpdateFilename(1), QStringLiteral("%MAIN_DIR%\\b"));
    QCOMPARE(u.GetDescription(0), QStringLiteral("three"));
    // CancelUpdate drops every listed entry but keeps the descriptions and LatestVersion, so
    // DoUpdate afterwards has nothing to do and returns false.
    u.CancelUpdate();
    QVERIFY(u.Items() == nullptr);
    QCOMPARE(u.GetDescription(0), QStringLiteral("three")); // descriptions stay
    QCOMPARE(u.LatestVersion(), QStringLiteral("9"));
    QVERIFY(!u.DoUpdate());
}

void TestUpdater::checkUpdate_transfers_data()
{
    QTest::addColumn<QString>("path"); // "refused": a port nobody listens on
    QTest::addColumn<bool>("found");
    QTest::addColumn<TUpdateFailure>("failure");
    QTest::addColumn<QString>("reason"); // part of FailureText()
    // Five redirections are followed to the descriptor; a sixth fails the transfer, and the
    // failure text then contains the requested path followed by a colon.
    QTest::newRow("five redirections") << "/redirect/5/softwupd/ok.ini" << true << TUpdateFailure::None << "";
    QTest::newRow("six redirections") << "/redirect/6/softwupd/ok.ini" << false << TUpdateFailure::Transfer
                                      << "/redirect/6/softwupd/ok.ini: ";
    QTest::newRow("404") << "/softwupd/missing.ini" << false << TUpdateFailure::Transfer
                         << "the server answered HTTP status 404 Not Found";
    QTest::newRow("500") << "/status/500" << false << TUpdateFailure::Transfer << "HTTP status 500";
    // The server stops sending mid-body; with the time-out at 400 ms the message states 0.4 s, the
    // time-out in seconds.
    QTest::newRow("stall past the time-out")
        << "/stall/softwupd/ok.ini" << false << TUpdateFailure::Transfer << "no data arrived for 0.4 s (time-out)";
    QTest::newRow("connection refused") << "refused" << false << TUpdateFailure::Transfer << "Connection refused";
    // A body that never ends is cut off at the 1 MiB descriptor cap instead of being read forever.
    QTest::newRow("endless body") << "/endless" << false << TUpdateFailure::TooLarge
                                  << "the answer is larger than 1 MiB";
    // A stated length past the cap is refused even though the text is well-formed and signed.
    QTest::newRow("stated length past 1 MiB")
        << "/softwupd/big.ini" << false << TUpdateFailure::TooLarge << "the answer is larger than 1 MiB";
}

void TestUpdater::checkUpdate_transfers()
{
    QFETCH(QString, path);
    QFETCH(bool, found);
    QFETCH(TUpdateFailure, failure);
    QFETCH(QString, reason);
    // ok.ini is served in every row, because several rows reach it only through a redirection or a
    // stall prefix.
    Serve(QStringLiteral("ok.ini"), "[General]\nLatestVersion=9\nVersionCount=1\nVersionSection0=S\n"
                                    "[S]\nFileCount=1\nFileSection0=F\n[F]\nSource=@/files/a.bin\n"
                                    "Target=%MAIN_DIR%\\a\n; padding so that the stall cuts the file\n");
    // A well-formed descriptor one byte past the cap, correctly signed: refused for its size alone.
    QByteArray big = "[General]\nLatestVersion=9\n;";
    // The head '[General]\nLatestVersion=9\n;' is 27 bytes, so MaxDescriptorSize + 1 - 27 - 1
    // filler bytes and the final newline make exactly MaxDescriptorSize + 1 bytes, which the next
    // line checks.
    big += QByteArray(TUpdater::MaxDescriptorSize + 1 - big.size() - 1, 'p') + '\n';
    QCOMPARE(big.size(), TUpdater::MaxDescriptorSize + 1);
    Serve(QStringLiteral("big.ini"), big);
    // Url turns the row's path into an address on the test server.
    QString url = m_server.Url(path);
    // Listening on a free local port and closing it at once leaves a port with nobody behind it,
    // so the connection is refused rather than timing out.
    if (path == QLatin1String("refused")) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1/softwupd/ok.ini").arg(probe.serverPort());
        probe.close();
    }
    // An older copy of the descriptor: a failed fetch does not leave it (or a part of the new one).
    QVERIFY(WriteTestFile(m_work.path() + QStringLiteral("/uPellaro.ini"), "[General]\nLatestVersion=1\n"));
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    // 400 ms makes the stall row fail fast; the elapsed check below shows the time-out, not the
    // test's own limits, ended the request.
    u.SetTransferTimeout(400);
    QElapsedTimer t;
    t.start();
    QCOMPARE(u.CheckUpdate(), found);
    QVERIFY2(t.elapsed() < 10000, "the time-out did not end the request");
    QCOMPARE(u.LatestVersion(), found ? QStringLiteral("9") : QString()); // a failed GET reads nothing
    QCOMPARE(u.Failure(), failure);
    QCOMPARE(u.DescriptorRead(), found);
    QVERIFY2(u.FailureText().contains(reason), qPrintable(u.FailureText()));
    if (!found) {
        QVERIFY(!QFileInfo::exists(u.UpdateFile())); // nor the error page, nor a part of a body
        QVERIFY(!QFileInfo::exists(u.UpdateFile() + QStringLiteral(".sig")));
    }
    // Each failure path must have closed the local copy and any partial file, or they would still
    // show among this process's open files.
    QVERIFY(OpenFilesBelow(m_work.path()).isEmpty());
}

void TestUpdater::checkUpdate_fileUrl()
{
    const QString source = m_work.path() + QStringLiteral("/local descriptor.ini");
    const QByteArray text = "[General]\nLatestVersion=7.0\nVersionCount=1\nVersionSection0=S\n"
                            "[S]\nFileCount=1\nFileSection0=F\n[F]\nSource=@\nTarget=x\n";
    QVERIFY(WriteTestFile(source, text));
    QVERIFY(WriteTestFile(source + QStringLiteral(".sig"), m_signer.Signature(text)));
    TUpdater u;
    Prepare(u, QStringLiteral("file://") + source, QStringLiteral("1.0.0.0"));
    int events = 0;
    // A local copy sends no progress events and makes no request to the server.
    u.OnProgress = [&events](TUpdater*, quint32) { ++events; };
    const int requestsBefore = static_cast<int>(m_server.Requests().size());
    QVERIFY(u.CheckUpdate());
    QCOMPARE(ReadTestFile(u.UpdateFile()), ReadTestFile(source));
    QCOMPARE(events, 0);
    QCOMPARE(m_server.Requests().size(), requestsBefore);

    // A source that does not open writes nothing; the older local copy is still read.
    TUpdater v;
    Prepare(v, QStringLiteral("file://") + m_work.path() + QStringLiteral("/nothing-here.ini"),
            QStringLiteral("1.0.0.0"));
    // The missing source leaves the copy written by u in place; it still verifies, so v reads
    // LatestVersion 7.0 from it.
    QVERIFY(v.CheckUpdate());
    QCOMPARE(v.LatestVersion(), QStringLiteral("7.0"));

    // A local source past the cap is not copied, and no older copy is read instead.
    QVERIFY(WriteTestFile(source, QByteArray(TUpdater::MaxDescriptorSize + 1, ';')));
    TUpdater w;
    Prepare(w, QStringLiteral("file://") + source, QStringLiteral("1.0.0.0"));
    // A local source past the cap fails with TooLarge instead of falling back to the older copy.
    QVERIFY(!w.CheckUpdate());
    QCOMPARE(w.Failure(), TUpdateFailure::TooLarge);
    // The older good copy written by v's check is deleted, not left beside the failure.
    QVERIFY(!QFileInfo::exists(w.UpdateFile()));
}

void TestUpdater::checkUpdate_throughProxy()
{
    Serve(QStringLiteral("proxied.ini"), "[General]\nLatestVersion=5\n");
    TUpdater u;
    // A host under .invalid never resolves, so the request can only reach the server through the
    // proxy.
    Prepare(u, QStringLiteral("http://update.example.invalid/softwupd/proxied.ini"), QStringLiteral("1.0.0.0"));
    u.SetProxyServer(QStringLiteral("127.0.0.1"));
    // The proxy port is given as text, here the test server's own port.
    u.SetProxyPort(QString::number(m_server.Port()));
    QVERIFY(!u.CheckUpdate()); // no sections: nothing to fetch, but the descriptor was read
    QCOMPARE(u.LatestVersion(), QStringLiteral("5"));
    // The server records requests that arrive as proxy requests with a PROXY prefix, showing the
    // updater asked the proxy and not the host.
    QVERIFY(m_server.Requests().contains(QStringLiteral("PROXY /softwupd/proxied.ini")));
}

void TestUpdater::checkUpdate_unwritableUpdateFile()
{
    const QString url = Serve(QStringLiteral("never.ini"), "[General]\nLatestVersion=5\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    // The local copy's folder does not exist, so the check fails with Write before any request:
    // the server never sees the GET.
    u.SetUpdateFile(m_work.path() + QStringLiteral("/no such folder/uPellaro.ini"));
    QVERIFY(!u.CheckUpdate());
    QVERIFY(!m_server.Requests().contains(QStringLiteral("GET /softwupd/never.ini")));
    QVERIFY(u.LatestVersion().isEmpty());
    QCOMPARE(u.Failure(), TUpdateFailure::Write);
    QVERIFY(!u.DescriptorRead());
}

// Each row spoils one part of a correctly signed descriptor.
void TestUpdater::checkUpdate_verification_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("reason");
    // An empty reason marks a row whose descriptor must still verify.
    QTest::newRow("intact") << ""
                            << "";
    // A CR LF after the base64 text is accepted, while two line ends (the twolf row) are not.
    QTest::newRow("signature ends with CR LF") << "crlf"
                                               << "";
    QTest::newRow("one byte of the descriptor changed") << "byte"
                                                        << "does not match";
    QTest::newRow("a line added at the end") << "append"
                                             << "does not match";
    QTest::newRow("signature ends with two line ends") << "twolf"
                                                       << "not the base64 text of 64 bytes";
    QTest::newRow("no signature file") << "nosig"
                                       << "signature could not be fetched: ";
    QTest::newRow("empty signature file") << "emptysig"
                                          << "missing";
    QTest::newRow("signed by another key") << "otherkey"
                                           << "does not match";
    QTest::newRow("signature not base64") << "garbage"
                                          << "not the base64 text of 64 bytes";
    QTest::newRow("signature too short") << "short"
                                         << "not the base64 text of 64 bytes";
    // Padding the signature past MaxSignatureSize makes its fetch fail, even though its base64
    // stays intact.
    QTest::newRow("signature file past its cap") << "hugesig"
                                                 << "signature could not be fetched: ";
    // These rows test the copy already on disk: a second check that cannot fetch falls back to it
    // and must verify it again.
    QTest::newRow("local copy changed after a good check") << "local"
                                                           << "does not match";
    QTest::newRow("local copy changed, entries of the good check kept") << "stale"
                                                                        << "does not match";
}

void TestUpdater::checkUpdate_verification()
{
    QFETCH(QString, spoil);
    QFETCH(QString, reason);
    // The payload the descriptor's one entry points at; only CheckUpdate and, for failing rows,
    // DoUpdate run here.
    m_server.Put(QStringLiteral("files/v.bin"), "payload");
    const QString url = Serve(QStringLiteral("v.ini"), "[General]\nLatestVersion=2\nVersionCount=1\nVersionSection0=S\n"
                                                       "[S]\nFileCount=1\nFileSection0=F\nDescriptionCount=1\n"
                                                       "Description0=signed\n"
                                                       "[F]\nSource=@/files/v.bin\nTarget=%MAIN_DIR%\\v.bin\n");
    // The published bytes and signature are read back so each row can alter one of them and serve
    // it again.
    const QString served = m_server.Root() + QStringLiteral("softwupd/v.ini");
    QByteArray text = ReadTestFile(served);
    QByteArray sig = ReadTestFile(served + QStringLiteral(".sig"));
    if (spoil == QLatin1String("crlf")) {
        // The trimmed signature with CR LF added, the one ending the row expects to pass.
        sig = sig.trimmed() + "\r\n";
    } else if (spoil == QLatin1String("twolf")) {
        sig = sig.trimmed() + "\n\n";
    } else if (spoil == QLatin1String("byte")) {
        // One changed digit after signing, so the signature no longer matches the text.
        text.replace("LatestVersion=2", "LatestVersion=3");
    } else if (spoil == QLatin1String("append")) {
        text += "[X]\nY=1\n";
    } else if (spoil == QLatin1String("nosig")) {
        QVERIFY(QFile::remove(served + QStringLiteral(".sig")));
    } else if (spoil == QLatin1String("emptysig")) {
        sig.clear();
    } else if (spoil == QLatin1String("otherkey")) {
        // A second TestSigner signs the same text; the row expects a mismatch, so its key differs
        // from the trusted one.
        sig = TestSigner().Signature(text);
    } else if (spoil == QLatin1String("garbage")) {
        sig = "not a signature at all!\n";
    } else if (spoil == QLatin1String("short")) {
        // 63 bytes give valid base64 but decode to one byte fewer than the 64 a signature needs.
        sig = QByteArray(63, 's').toBase64() + '\n';
    } else if (spoil == QLatin1String("hugesig")) {
        // MaxSignatureSize newlines after the signature push the file past its cap.
        sig = sig.trimmed() + QByteArray(TUpdater::MaxSignatureSize, '\n');
    }
    // Putting the files back for nosig would recreate the .sig it deleted.
    if (spoil != QLatin1String("nosig")) {
        m_server.Put(QStringLiteral("softwupd/v.ini"), text);
        m_server.Put(QStringLiteral("softwupd/v.ini.sig"), sig);
    }
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    const bool stale = spoil == QLatin1String("stale");
    // A first check succeeds and leaves a verified copy, which is then edited so it no longer
    // matches its kept signature.
    if (spoil == QLatin1String("local") || stale) {
        QVERIFY(u.CheckUpdate());
        // The copy changes on disk; the next check cannot fetch a new one and reads it again.
        QByteArray copy = ReadTestFile(u.UpdateFile());
        // LatestVersion=9 in the edited copy would be visible if the changed copy were ever read.
        copy.replace("LatestVersion=2", "LatestVersion=9");
        QVERIFY(WriteTestFile(u.UpdateFile(), copy));
        // Only local cancels, so stale keeps the entries of the verified check while local starts
        // the second check with none.
        if (!stale)
            u.CancelUpdate();
        u.SetURL(QStringLiteral("file://") + m_work.path() + QStringLiteral("/nothing-here.ini"));
    }
    const bool intact = reason.isEmpty();
    // Return value and DescriptorRead both follow verification, since every verifying row also
    // lists a newer version with an entry.
    QCOMPARE(u.CheckUpdate(), intact);
    QCOMPARE(u.DescriptorRead(), intact);
    if (intact) {
        QCOMPARE(u.LatestVersion(), QStringLiteral("2"));
        QCOMPARE(u.GetDescription(0), QStringLiteral("signed"));
        return;
    }
    QCOMPARE(u.Failure(), TUpdateFailure::Verification);
    QVERIFY2(u.FailureText().contains(reason), qPrintable(u.FailureText()));
    // A copy that fails verification is deleted together with its signature, so no later check can
    // read it.
    QVERIFY(!QFileInfo::exists(u.UpdateFile()));
    QVERIFY(!QFileInfo::exists(u.UpdateFile() + QStringLiteral(".sig")));
    if (stale)
        return; // the entries of the verified check stay listed, as a check never empties them
    QVERIFY(u.Items() == nullptr);
    // For local, LatestVersion and descriptions remain from the first verified check, which
    // CancelUpdate keeps; the other rows never had a good check to show.
    if (spoil != QLatin1String("local")) {
        QVERIFY(u.LatestVersion().isEmpty()); // nothing of it is shown
        QCOMPARE(u.GetDescriptionCount(), 0);
    }
    // With no entries DoUpdate refuses, and nothing lands in the update folder.
    QVERIFY(!u.DoUpdate());
    QCOMPARE(FilesIn(m_updates), QStringList());
}

// Numbers a descriptor may hold that have no 32-bit value, or huge ones: each is read without
// undefined behaviour (the sanitizer build stops on any) and takes its default.
void TestUpdater::checkUpdate_hostileNumbers_data()
{
    // general goes into [General], section into [S] and file into [F]; items is the expected
    // number of entries and size the first entry's Size.
    QTest::addColumn<QByteArray>("general");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("items");
    QTest::addColumn<qint32>("size");
    const QByteArray files = "FileCount=1\nFileSection0=F\n";
    // $80000000 has no positive 32-bit value, so negating it naively overflows; the row expects a
    // negative count that reads no section and finds nothing.
    QTest::newRow("VersionCount -$80000000")
        << QByteArray("VersionCount=-$80000000\n") << files << QByteArray() << 0 << 0;
    QTest::newRow("VersionCount -0x80000000")
        << QByteArray("VersionCount=-0x80000000\n") << files << QByteArray() << 0 << 0;
    // $7FFFFFFF is the largest qint32; with only VersionSection0 given, the single section is
    // still found and its entry listed.
    QTest::newRow("VersionCount $7FFFFFFF")
        << QByteArray("VersionCount=$7FFFFFFF\n") << files << QByteArray() << 1 << 0;
    // A negative FileCount lists no files, so CheckUpdate returns false even though the section
    // matches.
    QTest::newRow("FileCount -$80000000")
        << QByteArray("VersionCount=1\n") << QByteArray("FileCount=-$80000000\nFileSection0=F\n") << QByteArray() << 0
        << 0;
    // An extreme DescriptionCount in either direction leaves the file entry listed; the check at
    // the end of the slot bounds the number of description lines.
    QTest::newRow("DescriptionCount -$80000000")
        << QByteArray("VersionCount=1\n") << files + "DescriptionCount=-$80000000\n"
        << QByteArray() << 1 << 0;
    QTest::newRow("DescriptionCount 0x7FFFFFFF")
        << QByteArray("VersionCount=1\n") << files + "DescriptionCount=0x7FFFFFFF\n"
        << QByteArray() << 1 << 0;
    // A Size with no 32-bit value falls back to 0, the expected size.
    QTest::newRow("Size -$80000000") << QByteArray("VersionCount=1\n") << files << QByteArray("Size=-$80000000\n") << 1
                                     << 0;
    // 99999999999 needs more than 32 bits, so it too falls back to 0.
    QTest::newRow("Size 99999999999") << QByteArray("VersionCount=1\n") << files << QByteArray("Size=99999999999\n")
                                      << 1 << 0;
    // Extreme version parts in LatestVersion and Mask: the row expects nothing listed against the
    // installed 1.0.0.0.
    QTest::newRow("version parts -$80000000")
        << QByteArray("VersionCount=1\nLatestVersion=-$80000000.-$80000000\n") << files + "Mask=-$80000000\n"
        << QByteArray() << 0 << 0;
}

void TestUpdater::checkUpdate_hostileNumbers()
{
    QFETCH(QByteArray, general);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, file);
    QFETCH(int, items);
    QFETCH(qint32, size);
    // LatestVersion=9 is added unless the row sets its own, so rows that list an entry pass the
    // newer-version rule.
    QByteArray text = "[General]\n" + general;
    if (!general.contains("LatestVersion"))
        text += "LatestVersion=9\n";
    // Every row gets VersionSection0, and Source=x is never fetched because only CheckUpdate runs.
    text += "VersionSection0=S\n[S]\n" + section + "[F]\nSource=x\nTarget=%MAIN_DIR%\\f\n" + file;
    TUpdater u;
    Prepare(u, Serve(QStringLiteral("numbers.ini"), text), QStringLiteral("1.0.0.0"));
    // In these rows a found update and at least one listed entry go together.
    QCOMPARE(u.CheckUpdate(), items > 0);
    // Every row's descriptor still verifies and parses, whatever its numbers.
    QVERIFY(u.DescriptorRead());
    QCOMPARE(u.Items() ? int(u.Items()->size()) : 0, items);
    if (items > 0)
        QCOMPARE(u.Items()->at(0).Size, size);
    // However large DescriptionCount is, at most MaxDescriptionLines lines are kept.
    QVERIFY(u.GetDescriptionCount() <= TUpdater::MaxDescriptionLines);
}

// ---- downloads ---------------------------------------------------------------------------

void TestUpdater::doUpdate_inPlaceWithoutRestart()
{
    // Different seeds and lengths make the two payloads distinguishable by content and by size.
    const QByteArray a = Bytes(70000, 1), b = Bytes(1234, 2);
    m_server.Put(QStringLiteral("files/a.bin"), a);
    m_server.Put(QStringLiteral("files/b.bin"), b);
    // b.bin is reached through two redirections, so downloads follow redirections like the
    // descriptor fetch.
    const QString url = Serve(QStringLiteral("inplace.ini"),
                              "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                              "[S]\nFileCount=2\nFileSection0=A\nFileSection1=B\n"
                              "[A]\nSource=@/files/a.bin\nTarget=%MAIN_DIR%\\a.bin\nSize=70000\n"
                              "[B]\nSource=@/redirect/2/files/b.bin\nTarget=%MAIN_DIR%\\b.bin\nSize=1234\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    QVERIFY(u.CheckUpdate());
    QList<quint32> positions;
    QList<qint32> sizes;
    // Registered after CheckUpdate so only DoUpdate's transfers are recorded; iFileSize at each
    // event shows which file is in flight.
    u.OnProgress = [&](TUpdater*, quint32 pos) {
        positions << pos;
        sizes << u.iFileSize();
    };
    // Neither entry asks for UseTemp or NeedRestart, so the files go straight to their targets and
    // no copier starts.
    QVERIFY2(u.DoUpdate(), qPrintable(u.FailureText()));
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("a.bin")), a);
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("b.bin")), b);
    QCOMPARE(u.GetUpdateFilename(0), m_updates + QStringLiteral("a.bin")); // the entry keeps the new Target
    QVERIFY(!u.RestartNeeded());
    QVERIFY(!u.CopierStarted());
    // Progress counts each file from 0; the events carry the running total.
    QVERIFY(positions.size() >= 2);
    // Progress counts each file from 0: a reaches exactly 70000 before b starts again from 0.
    QVERIFY(positions.contains(70000u));
    QCOMPARE(positions.last(), 1234u);
    QCOMPARE(sizes.first(), 70000);
    QCOMPARE(sizes.last(), 1234);
    // Positions rise within a file; the only allowed drop follows 70000, when b starts counting
    // from 0.
    for (qsizetype i = 1; i < positions.size(); ++i)
        QVERIFY(positions[i] > positions[i - 1] || positions[i - 1] == 70000u);
    // Gives a copier started by mistake time to write its log before its absence is checked.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(CopierLog()));
    // Every downloaded file was closed after the run.
    QVERIFY(OpenFilesBelow(m_updates).isEmpty());
}

void TestUpdater::doUpdate_schemesAndMainDir()
{
    m_server.Put(QStringLiteral("files/c.bin"), "capital scheme");
    m_server.Put(QStringLiteral("files/d.bin"), "twice");
    // Four entries in this order: Caps, Twice, Https, Lower, which fixes the indexes
    // GetUpdateFilename uses below.
    const QString url = Serve(QStringLiteral("schemes.ini"),
                              "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                              "[S]\nFileCount=4\nFileSection0=Caps\nFileSection1=Twice\nFileSection2=Https\n"
                              "FileSection3=Lower\n"
                              "[Https]\nSource=https://127.0.0.1:1/files/c.bin\nTarget=%MAIN_DIR%\\s.bin\n"
                              "[Caps]\nSource=HTTP://127.0.0.1:" +
                                  QByteArray::number(m_server.Port()) +
                                  "/files/c.bin\nTarget=%MAIN_DIR%\\c.bin\nSHA256=" + Sha256Hex("capital scheme") +
                                  "\nSize=14\n"
                                  "[Twice]\nSource=@/files/d.bin\nTarget=%MAIN_DIR%\\d%MAIN_DIR%\\e.bin\n"
                                  "[Lower]\nSource=@/files/d.bin\nTarget=%main_dir%\\l.bin\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    QVERIFY(u.CheckUpdate());
    const QStringList before = m_server.Requests();
    // DoUpdate succeeds although the https entry is not fetched and the lower-case marker entry is
    // left alone.
    QVERIFY(u.DoUpdate());
    // https: created empty, not fetched, still handed over.
    QVERIFY(QFileInfo::exists(m_updates + QStringLiteral("s.bin")));
    // The https target exists as an empty file.
    QCOMPARE(QFileInfo(m_updates + QStringLiteral("s.bin")).size(), 0);
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("c.bin")), QByteArray("capital scheme"));
    // Only the first marker is replaced.
    const QString twice = m_updates + QStringLiteral("d%MAIN_DIR%\\e.bin");
    // The first %MAIN_DIR% becomes the update folder; the second stays as literal text in the file
    // name.
    QCOMPARE(u.GetUpdateFilename(1), twice);
    QCOMPARE(ReadTestFile(twice), QByteArray("twice"));
    // The marker is case-sensitive; left unreplaced the Target is a relative path, outside the folder.
    QCOMPARE(u.GetUpdateFilename(3), QStringLiteral("%main_dir%\\l.bin"));
    // The unreplaced target is a relative path, and nothing was written there from the test's
    // current directory.
    QVERIFY(!QFileInfo::exists(QStringLiteral("%main_dir%\\l.bin")));
    const QStringList requests = m_server.Requests().mid(before.size());
    // Only Caps and Twice reach the server: https is not fetched and Lower is skipped as outside
    // the folder.
    QCOMPARE(requests, QStringList({QStringLiteral("GET /files/c.bin"), QStringLiteral("GET /files/d.bin")}));
    // The empty https file is still passed to the copier.
    QVERIFY(u.CopierArguments().contains(m_updates + QStringLiteral("s.bin")));
    // No entry asks for UseTemp or NeedRestart, so the copier does not start.
    QVERIFY(!u.CopierStarted());
    QVERIFY(OpenFilesBelow(m_updates).isEmpty()); // the unfetched entry's file too
}

void TestUpdater::doUpdate_restartStartsCopier_data()
{
    // Files A then B; which of them asks for what.
    QTest::addColumn<QByteArray>("flagsA");
    QTest::addColumn<QByteArray>("flagsB");
    QTest::addColumn<QString>("tempFile"); // the file name A's data lands in
    // UseTemp sends A's data to its target name plus '.temp'; without it the data lands at the
    // target name itself.
    QTest::newRow("UseTemp and NeedRestart")
        << QByteArray("UseTemp=1\nNeedRestart=1\n") << QByteArray() << "Pellaro.temp";
    // NeedRestart on any entry, or UseTemp alone as in the last row, is enough to start the
    // copier.
    QTest::newRow("NeedRestart on the second file, no UseTemp")
        << QByteArray() << QByteArray("NeedRestart=1\n") << "Pellaro";
    QTest::newRow("UseTemp alone") << QByteArray("UseTemp=1\n") << QByteArray() << "Pellaro.temp";
}

void TestUpdater::doUpdate_restartStartsCopier()
{
    QFETCH(QByteArray, flagsA);
    QFETCH(QByteArray, flagsB);
    QFETCH(QString, tempFile);
    const QByteArray program = Bytes(5000, 3);
    m_server.Put(QStringLiteral("files/Pellaro"), program);
    m_server.Put(QStringLiteral("files/help.html"), "<html>help</html>");
    const QString url = Serve(QStringLiteral("restart.ini"),
                              "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                              "[S]\nFileCount=2\nFileSection0=A\nFileSection1=B\n"
                              "[A]\nSource=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nSize=5000\n" +
                                  flagsA + "[B]\nSource=@/files/help.html\nTarget=%MAIN_DIR%\\Pellaro.html\n" + flagsB);
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    QVERIFY(u.CheckUpdate());
    // Either flag makes RestartNeeded true after DoUpdate and starts the copier.
    QVERIFY(u.DoUpdate());
    QVERIFY(u.RestartNeeded());
    QVERIFY(u.CopierStarted());
    QCOMPARE(ReadTestFile(m_updates + tempFile), program);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString self = QCoreApplication::applicationFilePath();
    const QString pellaro = m_updates + QStringLiteral("Pellaro");
    const QString help = m_updates + QStringLiteral("Pellaro.html");
    // CopierParameters is one command-line string: -id and this process's id, -p and the quoted
    // program path with ' -u', then -f and a quoted path per entry in order. The -f path is the
    // plain target even when the data sits in its .temp file.
    QCOMPARE(u.CopierParameters(), QStringLiteral("-id ") + pid + QStringLiteral(" -p \"") + self +
                                       QStringLiteral(" -u\" -f \"") + pellaro + QStringLiteral("\" -f \"") + help +
                                       QStringLiteral("\""));
    // CopierArguments holds the same values as a list, quotes removed, with ' -u' kept inside the
    // value after -p.
    const QStringList expected{QStringLiteral("-id"), pid,     QStringLiteral("-p"), self + QStringLiteral(" -u"),
                               QStringLiteral("-f"),  pellaro, QStringLiteral("-f"), help};
    QCOMPARE(u.CopierArguments(), expected);
    // The copier runs as a separate process, so the test polls up to five seconds for its log
    // before comparing the arguments it really received.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(CopierLog()), 5000);
    QCOMPARE(CopierArgs(), expected);
}

void TestUpdater::doUpdate_failureMidRun()
{
    m_server.Put(QStringLiteral("files/first.bin"), "first");
    m_server.Put(QStringLiteral("files/third.bin"), "third");
    m_server.Put(QStringLiteral("files/big.bin"), Bytes(4000, 4));
    // A downloads into its .temp file, B stalls past the time-out, and C is never reached.
    const QString url =
        Serve(QStringLiteral("midrun.ini"), "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                                            "[S]\nFileCount=3\nFileSection0=A\nFileSection1=B\nFileSection2=C\n"
                                            "[A]\nSource=@/files/first.bin\nTarget=%MAIN_DIR%\\first.bin\nUseTemp=1\n"
                                            "[B]\nSource=@/stall/files/big.bin\nTarget=%MAIN_DIR%\\second.bin\n"
                                            "[C]\nSource=@/files/third.bin\nTarget=%MAIN_DIR%\\third.bin\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    // 400 ms so B's stall fails the run quickly.
    u.SetTransferTimeout(400);
    QVERIFY(u.CheckUpdate());
    // The update is incomplete: nothing of it is kept or handed over, and the run says so.
    QVERIFY(!u.DoUpdate());
    QVERIFY2(u.Failure() == TUpdateFailure::Transfer, qPrintable(u.FailureText()));
    QVERIFY2(u.FailureText().contains(QStringLiteral("time-out")), qPrintable(u.FailureText()));
    QVERIFY(!u.CopierStarted());
    // A's finished .temp file is removed again along with B's partial one.
    QCOMPARE(FilesIn(m_updates), QStringList());
    // The run stops at the first failure, so third.bin is never requested.
    QVERIFY(!m_server.Requests().contains(QStringLiteral("GET /files/third.bin")));
    QVERIFY(OpenFilesBelow(m_updates).isEmpty());
    QTest::qWait(300);
    QVERIFY(!QFile::exists(CopierLog())); // a run that ended early starts no copier

    // A failure before any completed download: false, and no error page left in the file.
    const QString url2 =
        Serve(QStringLiteral("midrun2.ini"), "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                                             "[S]\nFileCount=1\nFileSection0=A\n"
                                             "[A]\nSource=@/files/gone.bin\nTarget=%MAIN_DIR%\\gone.bin\nSize=10\n"
                                             "SHA256=" +
                                                 Sha256Hex("") + "\n");
    // Size and SHA256 in midrun2 match an empty file, so the 404 answer is the only reason the
    // entry can fail.
    TUpdater v;
    Prepare(v, url2, QStringLiteral("1.0.0.0"));
    QVERIFY(v.CheckUpdate());
    QVERIFY(!v.DoUpdate());
    QVERIFY2(v.FailureText().contains(QStringLiteral("HTTP status 404")), qPrintable(v.FailureText()));
    // The 404 page's body is not kept under the target name.
    QVERIFY(!QFileInfo::exists(m_updates + QStringLiteral("gone.bin")));
}

void TestUpdater::doUpdate_targetsOutsideFolderSkipped()
{
    m_server.Put(QStringLiteral("files/x.bin"), "payload");
    QTemporaryDir outside;
    // An absolute target in another temporary folder, written into the descriptor as local 8-bit
    // text.
    const QByteArray absolute = (outside.path() + QStringLiteral("/absolute.bin")).toLocal8Bit();
    const QString url =
        Serve(QStringLiteral("traversal.ini"),
              "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
              "[S]\nFileCount=4\nFileSection0=Up\nFileSection1=Abs\nFileSection2=Deep\nFileSection3=Good\n"
              "[Up]\nSource=@/files/x.bin\nTarget=%MAIN_DIR%\\../escaped.bin\nNeedRestart=1\n"
              "[Abs]\nSource=@/files/x.bin\nTarget=" +
                  absolute +
                  "\nUseTemp=1\n"
                  "[Deep]\nSource=@/files/x.bin\nTarget=%MAIN_DIR%\\sub\\..\\..\\..\\deep.bin\n"
                  "[Good]\nSource=@/files/x.bin\nTarget=%MAIN_DIR%\\good.bin\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    QVERIFY(u.CheckUpdate());
    const qsizetype before = m_server.Requests().size();
    // Entries pointing outside the folder are skipped instead of failing the run, so DoUpdate
    // succeeds with Good alone.
    QVERIFY(u.DoUpdate());
    // The '..' after the marker would have climbed from the update folder into its parent.
    QVERIFY(!QFileInfo::exists(m_data.path() + QStringLiteral("/Marbeck/escaped.bin")));
    QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(absolute)));
    // Not even the .temp file of the UseTemp entry is created outside.
    QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(absolute) + QStringLiteral(".temp")));
    QCOMPARE(FilesIn(outside.path()), QStringList());
    // Beside good.bin the folder holds the file named by UpdatePendingName, present here because
    // the copier started and absent in doUpdate_copierMissing where it could not.
    QCOMPARE(FilesIn(m_updates), (QStringList{QLatin1String(UpdatePendingName), QStringLiteral("good.bin")}));
    QCOMPARE(m_server.Requests().size() - before, 1); // only the good entry was fetched
    // Skipped entries hand nothing to the copier; the NeedRestart they declared still counts.
    QVERIFY(u.CopierStarted());
    // The first four arguments are -id, the process id, -p and the program; after them only
    // good.bin is listed.
    QCOMPARE(u.CopierArguments().mid(4), QStringList({QStringLiteral("-f"), m_updates + QStringLiteral("good.bin")}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(CopierLog()), 5000);
}

void TestUpdater::doUpdate_unwritableTargetFails()
{
    m_server.Put(QStringLiteral("files/unwritable.bin"), "payload");
    m_server.Put(QStringLiteral("files/y.bin"), "second");
    // B comes first and completes into its .temp file before A fails.
    const QString url = Serve(QStringLiteral("nodir.ini"),
                              "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                              "[S]\nFileCount=2\nFileSection0=B\nFileSection1=A\n"
                              "[B]\nSource=@/files/y.bin\nTarget=%MAIN_DIR%\\y.bin\nUseTemp=1\n"
                              "[A]\nSource=@/files/unwritable.bin\nTarget=%MAIN_DIR%\\no-such-folder/x.bin\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    QVERIFY(u.CheckUpdate());
    // An entry the update needs cannot be written: the update fails, and the copier never sees
    // the half of it that could.
    QVERIFY(!u.DoUpdate());
    QCOMPARE(u.Failure(), TUpdateFailure::Write);
    // The failure text names the full target path after the marker is replaced.
    QVERIFY2(u.FailureText().contains(m_updates + QStringLiteral("no-such-folder/x.bin")), qPrintable(u.FailureText()));
    QVERIFY(!u.CopierStarted());
    // The run fails before any request for A's source is sent.
    QVERIFY(!m_server.Requests().contains(QStringLiteral("GET /files/unwritable.bin")));
    // B's finished .temp file is removed too, leaving the folder empty.
    QCOMPARE(FilesIn(m_updates), QStringList());
    QTest::qWait(300);
    QVERIFY(!QFile::exists(CopierLog()));
}

// Each row: a file section that must not reach the copier. A good file comes first, so the
// run has something to remove again.
void TestUpdater::doUpdate_refusedFiles_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<TUpdateFailure>("failure");
    QTest::addColumn<QString>("reason");
    // Source and Target of the 5000-byte payload on the server; each row adds a setting it fails
    // on.
    const QByteArray good = "Source=@/files/p.bin\nTarget=%MAIN_DIR%\\p.bin\n";
    // A well-formed hash of other bytes fails verification after the download.
    QTest::newRow("hash differs") << good + "SHA256=" + Sha256Hex("something else") + "\n"
                                  << TUpdateFailure::Verification << "differs from its signed SHA-256";
    // An empty SHA256 value refuses the file with the text 'no signed SHA-256'.
    QTest::newRow("no SHA256") << good + "SHA256=\n" << TUpdateFailure::Verification << "no signed SHA-256";
    // 64 characters that are not hexadecimal are refused the same way as an empty hash.
    QTest::newRow("hash not hexadecimal") << good + "SHA256=" + QByteArray(64, 'g') + "\n"
                                          << TUpdateFailure::Verification << "no signed SHA-256";
    // Size 4999 is one byte below the 5000 the server states, so the body is refused as too large.
    QTest::newRow("body past its Size (stated length)") << good + "Size=4999\n"
                                                        << TUpdateFailure::TooLarge << "larger than 4999 bytes";
    // With the body sent slowly, the file is refused once more than 100 bytes have arrived.
    QTest::newRow("body past its Size (sent slowly)")
        << QByteArray("Source=@/slow/files/p.bin\nTarget=%MAIN_DIR%\\p.bin\nSize=100\n") << TUpdateFailure::TooLarge
        << "larger than 100 bytes";
    // An endless body is cut off once it passes its Size of 3000000 bytes, well before the
    // 20-second limit below.
    QTest::newRow("endless body") << QByteArray("Source=@/endless\nTarget=%MAIN_DIR%\\p.bin\nSize=3000000\nSHA256=") +
                                         Sha256Hex("") + "\n"
                                  << TUpdateFailure::TooLarge << "larger than 3000000 bytes";
    // The same cut-off applies when the data is written into a .temp file.
    QTest::newRow("endless body into .temp")
        << QByteArray("Source=@/endless\nTarget=%MAIN_DIR%\\p.bin\nUseTemp=1\nSize=3000000\nSHA256=") + Sha256Hex("") +
               "\n"
        << TUpdateFailure::TooLarge << "larger than 3000000 bytes";
}

void TestUpdater::doUpdate_refusedFiles()
{
    QFETCH(QByteArray, section);
    QFETCH(TUpdateFailure, failure);
    QFETCH(QString, reason);
    m_server.Put(QStringLiteral("files/good.bin"), "good");
    m_server.Put(QStringLiteral("files/p.bin"), Bytes(5000, 5));
    // G comes first and completes, so each row also shows that a finished file is removed when a
    // later one is refused; P's NeedRestart would start the copier if the run ended well.
    const QString url =
        Serve(QStringLiteral("refused.ini"), "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                                             "[S]\nFileCount=2\nFileSection0=G\nFileSection1=P\n"
                                             "[G]\nSource=@/files/good.bin\nTarget=%MAIN_DIR%\\good.bin\nUseTemp=1\n"
                                             "[P]\n" +
                                                 section + "NeedRestart=1\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    QVERIFY(u.CheckUpdate());
    QElapsedTimer t;
    t.start();
    QVERIFY(!u.DoUpdate());
    // Endless rows must end by the size cap, not by running on until some other limit.
    QVERIFY(t.elapsed() < 20000);
    QVERIFY2(u.Failure() == failure, qPrintable(u.FailureText()));
    QVERIFY2(u.FailureText().contains(reason), qPrintable(u.FailureText()));
    QVERIFY(!u.CopierStarted());
    QCOMPARE(FilesIn(m_updates), QStringList()); // the good file and the partial one are gone
    QVERIFY(OpenFilesBelow(m_updates).isEmpty());
    QTest::qWait(300);
    QVERIFY(!QFile::exists(CopierLog()));
}

// A copier that cannot be started is a failed update, not a finished one.
void TestUpdater::doUpdate_copierMissing()
{
    m_server.Put(QStringLiteral("files/x.bin"), "payload");
    const QString url =
        Serve(QStringLiteral("nocopier.ini"), "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                                              "[S]\nFileCount=1\nFileSection0=A\n"
                                              "[A]\nSource=@/files/x.bin\nTarget=%MAIN_DIR%\\x.bin\nUseTemp=1\n");
    TUpdater u;
    Prepare(u, url, QStringLiteral("1.0.0.0"));
    // A copier path with no program behind it: DoUpdate fails with the Copier kind.
    u.SetCopier(m_work.path() + QStringLiteral("/no-copier-here"));
    QVERIFY(u.CheckUpdate());
    QVERIFY(!u.DoUpdate());
    QCOMPARE(u.Failure(), TUpdateFailure::Copier);
    QVERIFY(!u.CopierStarted());
    // The pending file is written only when the copier starts, so a copier that could not be
    // started leaves none.
    QVERIFY(!QFileInfo::exists(m_updates + QLatin1String(UpdatePendingName)));
}

// A ".temp" left by an earlier update whose copier never finished, then an update that
// downloads the same target directly: the real copier installs the new data, not the old.
void TestUpdater::doUpdate_leftoverTempNeverInstalled()
{
    // A separate folder plays the installed program's folder: a copy of a test program plus an
    // installed help file.
    QTemporaryDir prog;
    const QString program = prog.path() + QStringLiteral("/Pellaro");
    QVERIFY(QFile::copy(BinDir() + QStringLiteral("/update-program-standin"), program));
    QVERIFY(WriteTestFile(prog.path() + QStringLiteral("/Pellaro.html"), "installed help"));

    m_server.Put(QStringLiteral("files/help-old.html"), "old help from the unfinished update");
    m_server.Put(QStringLiteral("files/help-new.html"), "new help");
    // UseTemp puts the old help into a .temp file that the copier, which does not finish here,
    // leaves behind.
    const QString first = Serve(QStringLiteral("unfinished.ini"),
                                "[General]\nLatestVersion=1.0.0.1\nVersionCount=1\nVersionSection0=S\n"
                                "[S]\nFileCount=1\nFileSection0=H\n"
                                "[H]\nSource=@/files/help-old.html\nTarget=%MAIN_DIR%\\Pellaro.html\nUseTemp=1\n");
    TUpdater u;
    Prepare(u, first, QStringLiteral("1.0.0.0"));
    QVERIFY(u.CheckUpdate());
    QVERIFY(u.DoUpdate()); // the stand-in copier "never finishes": the .temp stays
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("Pellaro.html.temp")),
             QByteArray("old help from the unfinished update"));

    // The same target without UseTemp but with NeedRestart, so the new help is downloaded directly
    // to its target name.
    const QString second =
        Serve(QStringLiteral("direct.ini"), "[General]\nLatestVersion=1.0.0.2\nVersionCount=1\nVersionSection0=S\n"
                                            "[S]\nFileCount=1\nFileSection0=H\n"
                                            "[H]\nSource=@/files/help-new.html\nTarget=%MAIN_DIR%\\Pellaro.html\n"
                                            "NeedRestart=1\n");
    TUpdater v;
    Prepare(v, second, QStringLiteral("1.0.0.0"));
    QVERIFY(v.CheckUpdate());
    QVERIFY(v.DoUpdate());
    // Downloading the target directly removes the leftover .temp, so the copier cannot later
    // install the old data.
    QVERIFY(!QFileInfo::exists(m_updates + QStringLiteral("Pellaro.html.temp")));

    // The real copier, given what the second update handed over, for a program that has ended.
    QProcess ended;
    // Starting and killing a process gives the id of a program that has surely ended, to hand to
    // the copier.
    ended.start(BinDir() + QStringLiteral("/update-program-standin"), {QStringLiteral("--linger")});
    QVERIFY(ended.waitForStarted(5000));
    const qint64 pid = ended.processId();
    ended.kill();
    QVERIFY(ended.waitForFinished(5000));
    QStringList args = v.CopierArguments();
    // Index 1 is the value after -id and index 3 the value after -p, in the argument layout
    // checked in doUpdate_restartStartsCopier.
    args[1] = QString::number(pid);
    // The copier restarts this program with ' -u' appended, as in the updater's own arguments.
    args[3] = QFileInfo(program).canonicalFilePath() + QStringLiteral(" -u");
    QProcess copier;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program the copier restarts writes to this file, which shows the restart happened.
    env.insert(QStringLiteral("PELLARO_STANDIN_LOG"), m_work.path() + QStringLiteral("/restarted.txt"));
    copier.setProcessEnvironment(env);
    // Here the real FileCopy program runs, not the one Prepare sets.
    copier.start(BinDir() + QStringLiteral("/FileCopy"), args);
    QVERIFY(copier.waitForFinished(20000));
    QCOMPARE(copier.exitCode(), 0);
    // The installed help now holds the second update's data, not the first one's leftover.
    QCOMPARE(ReadTestFile(prog.path() + QStringLiteral("/Pellaro.html")), QByteArray("new help"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_work.path() + QStringLiteral("/restarted.txt")), 10000);
}

// The maker's one command: update-sign fills in SHA256 and Size and signs; the checker then
// installs exactly those files.
void TestUpdater::publishWithSigningTool()
{
    const QString keyFile = m_work.path() + QStringLiteral("/maker.key");
    QFile::remove(keyFile);
    QString error;
    // Writes the signer's seed as the key file; the next check requires it unreadable by group and
    // others.
    QVERIFY2(WriteSeedFile(keyFile, m_signer.Seed(), &error), qPrintable(error));
    QCOMPARE(QFileInfo(keyFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    const QByteArray program = Bytes(20000, 6);
    m_server.Put(QStringLiteral("files/tool/Pellaro"), program);
    m_server.Put(QStringLiteral("files/tool/Pellaro.html"), "tool help");
    QByteArray text = "[General]\r\nLatestVersion=1.0.0.1\r\nVersionCount=2\r\nVersionSection0=Old\r\n"
                      "VersionSection1=S\r\n[Old]\r\nMask=0.9\r\nFileCount=1\r\nFileSection0=P\r\n"
                      "[S]\r\nFileCount=3\r\nFileSection0=P\r\nFileSection2=H\r\n"
                      "[P]\r\nSource=@/files/tool/Pellaro\r\nTarget=%MAIN_DIR%\\Pellaro\r\nSize=1\r\n"
                      "SHA256=stale\r\nUseTemp=1\r\n"
                      "[H]\r\nSource=@/files/tool/Pellaro.html\r\nTarget=%MAIN_DIR%\\Pellaro.html\r\n";
    // '@' is replaced by hand because this descriptor is written directly rather than through
    // Serve.
    text.replace('@', m_server.Url(QString()).toLatin1());
    const QString descriptor = m_server.Root() + QStringLiteral("softwupd/tool.ini");
    QVERIFY(WriteTestFile(descriptor, text));
    // --root names the server's root folder, below which the tool reads each Source to hash it and
    // take its size.
    QProcess tool;
    tool.start(BinDir() + QStringLiteral("/update-sign"), {QStringLiteral("sign"), QStringLiteral("--key"), keyFile,
                                                           QStringLiteral("--root"), m_server.Root(), descriptor});
    QVERIFY(tool.waitForFinished(20000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    const QByteArray signedText = ReadTestFile(descriptor);
    // The tool wrote the served program's real hash and size, keeping the CR LF line ends.
    QVERIFY(signedText.contains(QByteArray("SHA256=" + Sha256Hex(program) + "\r\n")));
    QVERIFY(signedText.contains("Size=20000\r\n"));
    QVERIFY(signedText.contains("[H]\r\nSource="));
    // H had neither key; the tool adds both, in either order.
    QVERIFY(signedText.contains(QByteArray("Size=9\r\nSHA256=" + Sha256Hex("tool help") + "\r\n")) ||
            signedText.contains(QByteArray("SHA256=" + Sha256Hex("tool help") + "\r\nSize=9\r\n")));

    // Its verify command accepts the result with this key, and the checker installs it.
    tool.start(BinDir() + QStringLiteral("/update-sign"),
               {QStringLiteral("verify"), QStringLiteral("--public-key"),
                QString::fromLatin1(m_signer.PublicKey().toBase64()), descriptor});
    // verify is given the signer's public key as base64 and accepts the file it signed.
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
    // The checker trusts the same key and installs exactly the files the tool hashed.
    TUpdater u;
    Prepare(u, m_server.Url(QStringLiteral("/softwupd/tool.ini")), QStringLiteral("1.0.0.0"));
    QVERIFY(u.CheckUpdate());
    QVERIFY(u.DoUpdate());
    // P has UseTemp, so the program lands in its .temp file; H goes straight to its target.
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("Pellaro.temp")), program);
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("Pellaro.html")), QByteArray("tool help"));
    QVERIFY(u.CopierStarted());

    // A file that is not there: the tool refuses and leaves the descriptor as it was.
    QVERIFY(WriteTestFile(descriptor, text.replace("tool/Pellaro.html", "tool/missing.html")));
    // text.replace above also changed text itself, so the comparison below is with the altered
    // descriptor as it was written.
    tool.start(BinDir() + QStringLiteral("/update-sign"), {QStringLiteral("sign"), QStringLiteral("--key"), keyFile,
                                                           QStringLiteral("--root"), m_server.Root(), descriptor});
    QVERIFY(tool.waitForFinished(20000));
    // The tool exits with 1, leaves the descriptor byte for byte as written and names the missing
    // file on stderr.
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(ReadTestFile(descriptor), text);
    QVERIFY(tool.readAllStandardError().contains("missing.html"));
}

// ---- pellaro-cli update check -----------------------------------------------------------

// Each row: the descriptor's URL (path on the server, or "refused"), the exit code and what
// stdout ends with / stderr holds. The command is the tests' build of pellaro-cli, which trusts
// the tests' key.
void TestUpdater::cliCheck_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // An empty expected stdout always matches endsWith; the update-available row is instead
    // compared in full in the test.
    QTest::newRow("update available") << "/softwupd/cli.ini" << 0 << ""
                                      << "";
    QTest::newRow("no newer version") << "/softwupd/cli-same.ini" << 0 << "There is no update available\n"
                                      << "";
    // A missing descriptor fails the command with exit code 1 and the general failure text.
    QTest::newRow("descriptor missing (404)") << "/softwupd/absent.ini" << 1 << ""
                                              << "The update check failed: ";
    QTest::newRow("connection refused") << "refused" << 1 << ""
                                        << "Connection refused";
    QTest::newRow("time-out") << "/stall/softwupd/cli.ini" << 1 << ""
                              << "(time-out)";
    // A descriptor placed without a signature fails while its signature is fetched.
    QTest::newRow("unsigned") << "/softwupd/cli-unsigned.ini" << 1 << ""
                              << "The update information could not be verified: the signature could not be fetched: ";
    QTest::newRow("endless") << "/endless" << 1 << ""
                             << "larger than 1 MiB";
}

void TestUpdater::cliCheck()
{
    QFETCH(QString, path);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The test build reports the compiled version as current, formed from the same macros as in
    // construction.
    const QString installed = QStringLiteral("%1.%2.%3.%4")
                                  .arg(PELLARO_VERSION_MAJOR)
                                  .arg(PELLARO_VERSION_MINOR)
                                  .arg(PELLARO_VERSION_PATCH)
                                  .arg(PELLARO_VERSION_TWEAK);
    // A LatestVersion and a description holding an escape sequence: printed as '?'.
    Serve(QStringLiteral("cli.ini"),
          "[General]\nLatestVersion=99.0\x1b[2J\nVersionCount=1\nVersionSection0=S\n"
          "[S]\nFileCount=1\nFileSection0=F\nDescriptionCount=1\nDescription0=New: all of it.\x07\n"
          "[F]\nSource=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nUseTemp=1\n");
    // cli-same offers exactly the installed version, which is not newer.
    Serve(QStringLiteral("cli-same.ini"), "[General]\nLatestVersion=" + installed.toLatin1() + "\n");
    // Put places the text without a signature, unlike Serve.
    m_server.Put(QStringLiteral("softwupd/cli-unsigned.ini"), "[General]\nLatestVersion=99\n");
    QString url = m_server.Url(path);
    if (path == QLatin1String("refused")) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1/softwupd/cli.ini").arg(probe.serverPort());
        probe.close();
    }
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test build reads the trusted key from this variable; cliTrustsOnlyTheMakersKey shows the
    // regular build ignores it.
    env.insert(QStringLiteral("PELLARO_TEST_UPDATE_KEY"), QString::fromLatin1(m_signer.PublicKey().toBase64()));
    cli.setProcessEnvironment(env);
    // --workfolder puts the local descriptor copy in m_work, at the same path Prepare uses, which
    // init clears between rows.
    cli.start(BinDir() + QStringLiteral("/pellaro-cli-testkey"),
              {QStringLiteral("--workfolder"), m_work.path(), QStringLiteral("update"), QStringLiteral("check"),
               QStringLiteral("--url"), url});
    QVERIFY(cli.waitForFinished(30000));
    // Every row must end normally, not by a crash, whatever its exit code.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    const QString stdOut = QString::fromLocal8Bit(cli.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(cli.readAllStandardError());
    QVERIFY2(cli.exitCode() == exitCode, qPrintable(stdOut + stdErr));
    // Each row, failures included, first prints the current version line.
    QVERIFY(stdOut.startsWith(QStringLiteral("Current version ") + installed + QLatin1Char('\n')));
    if (path == QLatin1String("/softwupd/cli.ini")) {
        // The escape byte and the bell byte are each printed as '?', and a UseTemp entry is
        // described as placed by the copier.
        QCOMPARE(stdOut, QStringLiteral("Current version ") + installed +
                             QStringLiteral("\nThere is an Update available from v") + installed +
                             QStringLiteral(" to v99.0?[2J\n  New: all of it.?\n  file %MAIN_DIR%\\Pellaro from ") +
                             m_server.Url(QStringLiteral("/files/Pellaro")) +
                             QStringLiteral(" (placed by the copier)\n"));
        QVERIFY(QFileInfo::exists(m_work.path() + QStringLiteral("/uPellaro.ini")));
        // Like every file in the work folder, the descriptor and its signature are the user's alone.
        for (const QString& name : {QStringLiteral("/uPellaro.ini"), QStringLiteral("/uPellaro.ini.sig")})
            QCOMPARE(QFileInfo(m_work.path() + name).permissions() &
                         (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                     QFileDevice::Permissions());
        QVERIFY(!QFileInfo::exists(m_updates + QStringLiteral("Pellaro.temp"))); // nothing downloaded

        // The same answer as JSON: the server's texts as escaped strings.
        QProcess json;
        // The same environment, so the JSON run trusts the same key.
        json.setProcessEnvironment(env);
        json.start(BinDir() + QStringLiteral("/pellaro-cli-testkey"),
                   {QStringLiteral("--workfolder"), m_work.path(), QStringLiteral("update"), QStringLiteral("check"),
                    QStringLiteral("--url"), url, QStringLiteral("--json")});
        QVERIFY(json.waitForFinished(30000));
        QCOMPARE(json.exitCode(), 0);
        const QByteArray raw = json.readAllStandardOutput();
        // The raw output holds no escape byte, since the text is escaped as JSON, yet parsing
        // gives the original characters back in latestVersion.
        QVERIFY(!raw.contains('\x1b'));
        const QJsonObject o = QJsonDocument::fromJson(raw).object();
        QCOMPARE(o[QStringLiteral("currentVersion")].toString(), installed);
        QCOMPARE(o[QStringLiteral("updateAvailable")].toBool(), true);
        QCOMPARE(o[QStringLiteral("latestVersion")].toString(), QStringLiteral("99.0\x1b[2J"));
        QCOMPARE(o[QStringLiteral("description")].toArray().size(), 1);
        const QJsonObject file = o[QStringLiteral("files")].toArray().at(0).toObject();
        QCOMPARE(file[QStringLiteral("target")].toString(), QStringLiteral("%MAIN_DIR%\\Pellaro"));
        QCOMPARE(file[QStringLiteral("placedByCopier")].toBool(), true);
    }
    // Checked for every row, after any full comparison above.
    QVERIFY2(stdOut.endsWith(out), qPrintable(stdOut));
    QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    // A failed check must never claim that no update exists.
    if (exitCode != 0)
        QVERIFY2(!stdOut.contains(QStringLiteral("There is no update available")), qPrintable(stdOut));
}

// The program's own command line trusts the maker's key only: a descriptor the tests signed is
// refused, and no variable of the environment changes that.
void TestUpdater::cliTrustsOnlyTheMakersKey()
{
    const QString url = Serve(QStringLiteral("cli.ini"), "[General]\nLatestVersion=99\n");
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable that made the test build trust the signer has no effect on this build.
    env.insert(QStringLiteral("PELLARO_TEST_UPDATE_KEY"), QString::fromLatin1(m_signer.PublicKey().toBase64()));
    cli.setProcessEnvironment(env);
    cli.start(BinDir() + QStringLiteral("/pellaro-cli"),
              {QStringLiteral("--workfolder"), m_work.path(), QStringLiteral("update"), QStringLiteral("check"),
               QStringLiteral("--url"), url});
    QVERIFY(cli.waitForFinished(30000));
    // The tests' signature does not verify against the built-in key, so the check ends with 1.
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY(cli.readAllStandardError().contains("could not be verified"));
    // The fetch subcommand is run without a URL; the test expects exit code 2.
    QCOMPARE(QProcess::execute(
                 BinDir() + QStringLiteral("/pellaro-cli"),
                 {QStringLiteral("--workfolder"), m_work.path(), QStringLiteral("update"), QStringLiteral("fetch")}),
             2);
}

// QTEST_GUILESS_MAIN creates the QCoreApplication that applicationDirPath, applicationPid and the
// event loop behind the network calls and QTRY waits need, then runs every slot.
QTEST_GUILESS_MAIN(TestUpdater)
#include "TestUpdater.moc"
