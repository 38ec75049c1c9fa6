#include "Updater.h"

#include "IniFile.h"
#include "InstallPaths.h"
#include "Maker.h"
#include "WorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSet>
#include <QUrl>

#include <sodium.h>

#include <algorithm>

namespace {

// Replaced in each Target by the update folder; the trailing backslash is part of the marker, so
// "%MAIN_DIR%\bin\a.dll" becomes the folder + "bin\a.dll".
const QString MainDirMarker = QStringLiteral("%MAIN_DIR%\\");

// The running program's folder with a trailing '/', the fallback when no per-user base is
// available.
QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// The UpdateFolder's path; created (with its parents) only when create is true.
QString UpdateFolderPath(bool create)
{
#ifdef Q_OS_WIN
    // On Windows the base is %APPDATA%; an empty or relative value falls back to the program's
    // folder, where nothing is created.
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty() || QDir::isRelativePath(base))
        return ProgramFolder();
#else
    QString base = UserDataFolder();
    if (base.isEmpty())
        return ProgramFolder();
#endif
    // Trailing separators are chopped so the fixed subfolder joins with exactly one '/'; size() >
    // 1 keeps a bare root such as "/" from being chopped to empty.
    while (base.size() > 1 && (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))))
        base.chop(1);
    const QString folder = base + QStringLiteral("/Marbeck/Updates");
    // mkpath also creates missing parents; its result is not checked, so a folder that cannot be
    // created still yields its path.
    if (create)
        QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

// Reads at most cap bytes of path; false when it cannot be opened or is longer than cap.
bool ReadCapped(const QString& path, qint64 cap, QByteArray& data, bool* tooLarge = nullptr)
{
    if (tooLarge)
        *tooLarge = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past cap tells a file of exactly cap bytes (accepted) from a longer one:
    // with cap 1024, a 1025-byte read means too large.
    data = f.read(cap + 1);
    // A too-large file leaves data empty, so callers never see a truncated prefix.
    if (data.size() > cap) {
        data.clear();
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    return true;
}

// Copies source to dest block by block, at most cap bytes. 0: copied; 1: source does not open
// or dest cannot be written (nothing written); 2: source is longer than cap (dest removed).
int CopyCapped(const QString& source, const QString& dest, qint64 cap)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    QFile out(dest);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    // 64 KiB per read; Qt::Uninitialized skips zero-filling a buffer that read() overwrites.
    QByteArray block(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        // The loop ends at the first read that returns no bytes.
        if (n <= 0)
            return 0;
        total += n;
        // The cap is checked before the block is written, so dest never holds more than cap bytes:
        // with cap 1 MiB, a source of 1 MiB + 1 byte returns 2 on the 17th read.
        if (total > cap) {
            out.close();
            QFile::remove(dest);
            return 2;
        }
        if (out.write(block.constData(), n) != n)
            return 1;
    }
}

QString SizeText(qint64 bytes)
{
    // Exact multiples of 1 MiB are shown in MiB (1048576 gives "1 MiB"); anything else, such as
    // 1536 KiB, is shown in bytes.
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QCoreApplication::translate("Messages", "%1 bytes").arg(bytes);
}

QString Latin1(const QByteArray& bytes)
{
    // Latin-1 maps each byte to one character, so any byte sequence converts without loss or
    // failure.
    return QString::fromLatin1(bytes);
}

// "prefix" + decimal number without leading zeros, as the descriptor's reference keys are formed.
QByteArray NumberedKey(const char* prefix, int n)
{
    // NumberedKey("VersionSection", 0) gives "VersionSection0".
    QByteArray key(prefix);
    key += QByteArray::number(n);
    return key;
}

// The number of a key "prefix<n>" (letter case ignored, n decimal without leading zeros), or -1.
int KeyNumber(const QByteArray& key, const QByteArray& prefix)
{
    // The key must be longer than the prefix, so "FileSection" alone gives -1; the prefix compare
    // ignores ASCII case, so "filesection3" gives 3.
    if (key.size() <= prefix.size() || qstrnicmp(key.constData(), prefix.constData(), prefix.size()) != 0)
        return -1;
    const QByteArray digits = key.mid(prefix.size());
    // A leading zero is refused so each number has one spelling: "FileSection07" gives -1,
    // "FileSection0" gives 0.
    if (digits.size() > 1 && digits.front() == '0')
        return -1;
    bool ok = false;
    const int n = digits.toInt(&ok, 10);
    // toInt alone would accept a leading sign ("+3" parses as 3), so every character must also be
    // a digit; a number past int range fails ok.
    if (!ok || n < 0 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return n;
}

// An HTTP answer whose body is the document asked for (redirections are followed by the client).
bool StatusOk(const QNetworkReply* reply)
{
    // The attribute is 0 when no HTTP answer arrived, which counts as not OK.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

} // namespace

tVersion TranslateVersion(const QString& text)
{
    // Parts default to -1, so any part the text does not supply stays a wildcard.
    tVersion v;
    int next = 0;
    QString rest = text;
    // store ignores positions past the fourth, but next keeps counting so later parts still
    // advance.
    const auto store = [&v, &next](const QString& part) {
        if (next < 4)
            v.Part[static_cast<size_t>(next)] = StrToIntDef(part.toLatin1(), 0);
    };
    // Each part ended by '.' fills position next: "3.*.7" gives {3,-1,7,-1}, because "*" is
    // skipped yet still advances next, and "1.2.3.4.5" drops the fifth part.
    for (qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0; dot = rest.indexOf(QLatin1Char('.'))) {
        const QString part = rest.left(dot);
        if (part != QLatin1String("*"))
            store(part);
        ++next;
        rest = rest.mid(dot + 1);
    }
    // The text after the last dot is stored unless it is empty or contains '*': "1." gives
    // {1,-1,-1,-1}, and "" gives all -1.
    if (!rest.isEmpty() && !rest.contains(QLatin1Char('*')))
        store(rest);
    return v;
}

bool UpdateNeeded(const tVersion& Current, const tVersion& Latest)
{
    // The first differing part decides, and -1 compares as the smallest number: current
    // {1,2,-1,-1} against latest {1,2,0,0} needs an update. Equal versions give false.
    for (size_t i = 0; i < 4; ++i) {
        if (Latest.Part[i] > Current.Part[i])
            return true;
        if (Latest.Part[i] < Current.Part[i])
            return false;
    }
    return false;
}

bool MaskMatches(const tVersion& mask, const tVersion& version)
{
    for (size_t i = 0; i < 4; ++i) {
        if (mask.Part[i] != -1 && mask.Part[i] != version.Part[i])
            return false;
    }
    return true;
}

QString UpdateFolder()
{
    // This entry point always creates the folder; TakeUpdateOutcome uses the non-creating form.
    return UpdateFolderPath(true);
}

bool TargetInsideFolder(const QString& target, const QString& folder)
{
    // The prefix test is on the text as given, letter case included; a target equal to the folder
    // itself is not inside it.
    if (folder.isEmpty() || !target.startsWith(folder) || target.size() == folder.size())
        return false;
    QString rest = target.mid(folder.size());
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes count as separators too, so "a\..\x" is refused just like "a/../x".
    const QStringList segments = rest.split(QLatin1Char('/'));
    if (segments.contains(QStringLiteral("..")))
        return false;
    // A symbolic link inside the folder could still lead out of it.
    const QFileInfo info(target);
    if (info.isSymLink())
        return false;
    // canonicalFilePath resolves links and is empty for a path that does not exist.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return true; // nothing below a missing folder exists, so no link can lead out
    // The nearest folder on the way up that exists: a missing subfolder would otherwise
    // hide a link above it (the copier creates missing subfolders). A dangling link
    // counts as existing and has no canonical path, so it is refused.
    QString existing = info.absolutePath();
    // Walks up from the target's parent to the first path that exists or is a link. With "bin"
    // missing, folder + "bin/a.dll" stops at the folder itself and passes; with "bin" a link to
    // /etc, it stops at "bin", whose canonical path /etc lies outside.
    while (!QFileInfo(existing).exists() && !QFileInfo(existing).isSymLink()) {
        const QString up = QFileInfo(existing).absolutePath();
        // At the root absolutePath returns the path itself, so the walk stops there.
        if (up == existing)
            break;
        existing = up;
    }
    const QString canonicalParent = QFileInfo(existing).canonicalFilePath();
    // The appended '/' keeps a sibling such as "Updates2" from counting as inside "Updates".
    return canonicalParent == canonicalFolder || canonicalParent.startsWith(canonicalFolder + QLatin1Char('/'));
}

QString UpdateDescriptorURL()
{
    // An environment variable, when set and not empty, replaces the compiled-in address.
    const QString over = qEnvironmentVariable("PELLARO_UPDATE_URL");
    if (!over.isEmpty())
        return over;
    return QStringLiteral("http://update.") + QLatin1String(Maker::Domain) + QStringLiteral("/softwupd/Pellaro.ini");
}

QString CompiledVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(PELLARO_VERSION_MAJOR)
        .arg(PELLARO_VERSION_MINOR)
        .arg(PELLARO_VERSION_PATCH)
        .arg(PELLARO_VERSION_TWEAK);
}

QByteArray MakerUpdateKey()
{
    // Copies the compiled-in key array as bytes; its length is the array's sizeof, which
    // VerifyDescriptor requires to equal crypto_sign_PUBLICKEYBYTES.
    return QByteArray(reinterpret_cast<const char*>(Maker::UpdatePublicKey), sizeof Maker::UpdatePublicKey);
}

bool VerifyDescriptor(const QByteArray& descriptor, const QByteArray& signatureFile, const QByteArray& publicKey,
                      QString* why)
{
    // Every refusal sets *why (when given) and returns false, so the caller gets exactly one
    // reason.
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // sodium_init returns 0 or 1 once the library is ready and -1 on failure; calling it here lets
    // this function work without a TUpdater.
    if (sodium_init() < 0)
        return refuse(QCoreApplication::translate("Messages", "the signature library cannot start"));
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return refuse(QCoreApplication::translate("Messages", "no public key"));
    // The base64 text, optionally ended by one LF or CR LF.
    QByteArray text = signatureFile;
    // Only one line end is removed: "sig\n\n" keeps a '\n', which then fails the base64 end check.
    if (text.endsWith("\r\n"))
        text.chop(2);
    else if (text.endsWith('\n'))
        text.chop(1);
    if (text.isEmpty())
        return refuse(QCoreApplication::translate("Messages", "the signature is missing"));
    unsigned char sig[crypto_sign_BYTES];
    size_t length = 0;
    const char* end = nullptr;
    // No ignore set is passed, so whitespace or any other stray byte stops decoding; the text is
    // refused unless decoding reaches its end and yields exactly 64 bytes.
    if (sodium_base642bin(sig, sizeof sig, text.constData(), static_cast<size_t>(text.size()), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != sizeof sig || end != text.constData() + text.size())
        return refuse(QCoreApplication::translate("Messages", "the signature is not the base64 text of 64 bytes"));
    // The signature covers the descriptor's exact bytes, so any change, even to a single line end,
    // fails.
    if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(descriptor.constData()),
                                    static_cast<unsigned long long>(descriptor.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return refuse(QCoreApplication::translate("Messages", "the signature does not match the update information"));
    return true;
}

QByteArray ParseSha256(const QByteArray& hex)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the length and digit check
    // comes first: 63 digits, or one 'g', gives an empty result.
    if (hex.size() != 64 || !std::all_of(hex.begin(), hex.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }))
        return QByteArray();
    return QByteArray::fromHex(hex);
}

bool WriteUpdateOutcome(const QString& updateFolder, bool installed, const QString& reason)
{
    const QString path = updateFolder + QLatin1String(UpdateOutcomeName);
    // A link at the outcome path is removed first, so the write creates a plain file instead of
    // writing through the link.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = QByteArrayLiteral("[Outcome]\nInstalled=") + (installed ? "1" : "0") + "\nReason=";
    // simplified() turns line breaks and runs of whitespace into single spaces, keeping Reason on
    // one INI line: "disk\nfull" becomes "disk full".
    text += reason.simplified().toUtf8() + '\n';
    // True only when every byte was written.
    return f.write(text) == text.size();
}

bool TakeUpdateOutcome(QString* message)
{
    // The non-creating form: reading the outcome never creates the update folder.
    const QString folder = UpdateFolderPath(false);
    const QString outcomePath = folder + QLatin1String(UpdateOutcomeName);
    const QString pendingPath = folder + QLatin1String(UpdatePendingName);
    QByteArray outcome, pending;
    // No outcome file, or one over 64 KiB, means there is nothing to tell; the pending note is
    // then left in place.
    if (!ReadCapped(outcomePath, 64 * 1024, outcome))
        return false;
    // The pending note is optional; without it the version falls back to the compiled one below.
    ReadCapped(pendingPath, 64 * 1024, pending);
    // Both files are removed before the message is built, so each outcome is reported only once.
    QFile::remove(outcomePath);
    QFile::remove(pendingPath);
    IniFile result(QString(), false);
    result.SetContent(outcome);
    IniFile note(QString(), false);
    note.SetContent(pending);
    QString version = QString::fromUtf8(note.ReadString("Update", "Version", QByteArray()));
    if (version.isEmpty())
        version = CompiledVersion();
    // Any non-zero Installed counts as installed.
    if (result.ReadInteger("Outcome", "Installed", 0) != 0) {
        *message = QCoreApplication::translate("Messages", "The update to version %1 was installed.").arg(version);
    } else {
        QString reason = QString::fromUtf8(result.ReadString("Outcome", "Reason", QByteArray()));
        if (reason.isEmpty())
            reason = QCoreApplication::translate("Messages", "the copier gave no reason");
        *message = QCoreApplication::translate("Messages", "The update could not be installed: %1").arg(reason);
    }
    return true;
}

// Wraps the libsodium state so the header needs no sodium include.
struct TUpdater::HashState
{
    crypto_hash_sha256_state state;
};

TUpdater::TUpdater(QObject* owner) : QObject(owner), m_PublicKey(MakerUpdateKey())
{
    // A failed start is only logged; VerifyDescriptor calls sodium_init again and refuses every
    // descriptor in that case.
    if (sodium_init() < 0)
        qWarning("libsodium cannot start: no update can be verified");
    // UpdateFolder() creates the folder here, so the descriptor can be written into it on the
    // first check.
    m_UpdateFile = UpdateFolder() + QStringLiteral("update.ini");
    m_Copier = InstallPaths::CopierPath();
}

TUpdater::~TUpdater() = default;

QString TUpdater::GetCurrentVersion()
{
    // An empty CurrentVersion is filled once from the compiled version and then kept.
    if (m_CurrentVersion.isEmpty())
        m_CurrentVersion = CompiledVersion();
    return m_CurrentVersion;
}

QString TUpdater::GetUpdateFilename(int i) const
{
    // A missing list or an out-of-range index gives an empty string.
    if (!m_Items || i < 0 || i >= m_Items->size())
        return QString();
    return m_Items->at(i).Target;
}

QString TUpdater::GetDescription(int i) const
{
    if (!m_Descriptions || i < 0 || i >= m_Descriptions->size())
        return QString();
    return m_Descriptions->at(i);
}

int TUpdater::GetDescriptionCount() const
{
    return m_Descriptions ? static_cast<int>(m_Descriptions->size()) : 0;
}

// Get spins an event loop, so this can be called while DoUpdate is walking m_Items; resetting the
// list then would free it under that loop.
void TUpdater::CancelUpdate()
{
    // A download in progress walks the list; it stays until that run ends.
    if (!m_Busy)
        m_Items.reset();
}

void TUpdater::ApplyProxy()
{
    // A blank server means a direct connection, which also overrides any application-wide proxy.
    if (m_ProxyServer.trimmed().isEmpty()) {
        m_HttpClient->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    bool ok = false;
    quint16 port = m_ProxyPort.trimmed().toUShort(&ok);
    if (!ok || port == 0)
        port = 80; // the HTTP client's own default proxy port
    m_HttpClient->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, m_ProxyServer.trimmed(), port));
}

bool TUpdater::OpenOutputFile(const QString& path)
{
    // Any earlier output file is closed first; if opening fails, m_OutputFile stays null and
    // HttpCli1DocData drops incoming blocks.
    CloseOutputFile();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    m_OutputFile = std::move(file);
    return true;
}

void TUpdater::CloseOutputFile()
{
    if (m_OutputFile) {
        m_OutputFile->close();
        m_OutputFile.reset();
    }
}

// Callers that want a later cause to win reset m_Failure to None first, as ReadVerifiedDescriptor
// does.
void TUpdater::Fail(TUpdateFailure failure, const QString& text)
{
    if (m_Failure != TUpdateFailure::None)
        return; // the first cause is the one to tell
    m_Failure = failure;
    m_FailureText = text;
}

void TUpdater::HttpCli1DocData(QObject* Sender, const char* Buffer, qint64 Len)
{
    Q_UNUSED(Sender);
    // Without an open output file (memory GETs never open one), blocks are ignored.
    if (!m_OutputFile || Len <= 0)
        return;
    // A short write only sets m_WriteFailed; Get checks the flag after each block and aborts the
    // transfer.
    if (m_OutputFile->write(Buffer, Len) != Len)
        m_WriteFailed = true;
    // The hash sees the same bytes as the file, so DoUpdate's digest covers exactly what was
    // delivered.
    if (m_Hash)
        crypto_hash_sha256_update(&m_Hash->state, reinterpret_cast<const unsigned char*>(Buffer),
                                  static_cast<unsigned long long>(Len));
    m_Progress += static_cast<quint32>(Len);
    if (OnProgress)
        OnProgress(this, m_Progress);
}

void TUpdater::HttpClientDocEnd(QObject* Sender)
{
    Q_UNUSED(Sender);
    CloseOutputFile();
}

bool TUpdater::Get(const QString& url, qint64 cap, QByteArray* memory)
{
    QNetworkRequest request{QUrl(url)};
    // Redirections never lead from https back to http, nor to a local file.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    // setTransferTimeout aborts the reply when no data moves for that long.
    request.setTransferTimeout(m_TransferTimeoutMs);
    const QString agent = QStringLiteral("Pellaro/") + CompiledVersion();
    request.setHeader(QNetworkRequest::UserAgentHeader, agent);

    m_Busy = true;
    // Reset on each call, so a write failure from an earlier GET does not end this one.
    m_WriteFailed = false;
    QNetworkReply* reply = m_HttpClient->get(request);
    // The reply keeps at most this much unread; the rest waits in the socket.
    reply->setReadBufferSize(256 * 1024);
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    // Bodies of error answers (a 404 page, say) are not the document and never reach the file.
    // Each block goes to the file as it arrives; a body past the cap ends the transfer.
    const auto deliver = [&, this, reply] {
        // After abort() the reply is closed, yet readyRead or the final call below can still run
        // this lambda, and it must then do nothing.
        if (!reply->isOpen() || tooLarge || writeFailed)
            return; // aborted: nothing more to read
        if (!StatusOk(reply)) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        char block[64 * 1024];
        while (reply->bytesAvailable() > 0) {
            const qint64 n = reply->read(block, sizeof block);
            if (n <= 0)
                break;
            // The cap applies to the bytes kept: with cap 0 (an entry whose Size is 0), the first
            // non-empty block fails the download.
            if (received + n > cap) {
                tooLarge = true;
                reply->abort();
                return;
            }
            received += n;
            if (memory) {
                memory->append(block, n);
            } else {
                // In file mode each block goes through the data handler, which writes it, hashes
                // it and raises progress.
                HttpCli1DocData(m_HttpClient.get(), block, n);
                if (m_WriteFailed) {
                    writeFailed = true;
                    reply->abort();
                    return;
                }
            }
        }
    };
    // A stated length past the cap ends the transfer before any of the body is read.
    const auto checkLength = [&, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // !tooLarge keeps a second metaDataChanged from aborting the reply twice.
        if (StatusOk(reply) && length.isValid() && length.toLongLong() > cap && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    };
    // The lambdas capture locals by reference; their connections end with the reply, which is
    // deleted before this function returns.
    connect(reply, &QNetworkReply::metaDataChanged, this, checkLength);
    connect(reply, &QNetworkReply::readyRead, this, deliver);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished into the loop, so exec is skipped.
    if (!reply->isFinished())
        loop.exec();
    // Drains whatever is still buffered after finished, since readyRead may not have delivered the
    // last bytes.
    deliver();
    if (!memory)
        HttpClientDocEnd(m_HttpClient.get());

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = false;
    // Order matters: the aborts for the cap and for a write failure also surface as
    // OperationCanceledError, so they are tested first, and an HTTP error status comes before
    // transport errors.
    if (tooLarge) {
        Fail(TUpdateFailure::TooLarge,
             QCoreApplication::translate("Messages", "%1: the answer is larger than %2").arg(url, SizeText(cap)));
    } else if (writeFailed) {
        Fail(TUpdateFailure::Write, QCoreApplication::translate("Messages", "%1: cannot write the download").arg(url));
    } else if (status != 0 && !StatusOk(reply)) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        Fail(TUpdateFailure::Transfer, QCoreApplication::translate("Messages", "%1: the server answered HTTP status %2")
                                               .arg(url, QString::number(status)) +
                                           (phrase.isEmpty() ? QString() : QLatin1Char(' ') + phrase));
    } else if (reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
        // An abort by the transfer timeout is reported as OperationCanceledError or TimeoutError,
        // and both are told as a time-out: 30000 ms shows as "30 s".
        Fail(TUpdateFailure::Transfer,
             QCoreApplication::translate("Messages", "%1: no data arrived for %2 s (time-out)")
                 .arg(url, QString::number(m_TransferTimeoutMs / 1000.0)));
    } else if (reply->error() != QNetworkReply::NoError) {
        Fail(TUpdateFailure::Transfer, url + QStringLiteral(": ") + reply->errorString());
    } else {
        // Even with no error and no cap abort, a 2xx status is still required; status 0 here is
        // told as no HTTP answer.
        ok = StatusOk(reply);
        if (!ok)
            Fail(TUpdateFailure::Transfer, QCoreApplication::translate("Messages", "%1: no HTTP answer").arg(url));
    }
    // Deleted directly, which also ends the connections to the lambdas.
    delete reply;
    m_Busy = false;
    return ok;
}

bool TUpdater::FetchDescriptor()
{
    // The signature file sits beside the local copy of the descriptor, and ReadVerifiedDescriptor
    // reads it from there.
    const QString signatureFile = m_UpdateFile + QStringLiteral(".sig");
    if (m_URL.contains(QStringLiteral("file://"))) {
        const QString path = m_URL.mid(7);
        const int copied = CopyCapped(path, m_UpdateFile, MaxDescriptorSize);
        // A too-large descriptor ends the check; CopyCapped has already removed the partial copy,
        // and the old signature must not pair with anything left.
        if (copied == 2) {
            Fail(TUpdateFailure::TooLarge,
                 QCoreApplication::translate("Messages", "%1: the update information is larger than %2")
                     .arg(path, SizeText(MaxDescriptorSize)));
            QFile::remove(signatureFile);
            return false;
        }
        // The signature is copied only beside a freshly copied descriptor.
        if (copied == 0 && CopyCapped(path + QStringLiteral(".sig"), signatureFile, MaxSignatureSize) != 0)
            QFile::remove(signatureFile); // read below as a missing signature
        // An unreadable source still returns true, so any older copy at m_UpdateFile is read and
        // verified; passing verification then clears this failure.
        if (copied != 0)
            Fail(TUpdateFailure::Transfer, QCoreApplication::translate("Messages", "cannot read %1").arg(path));
        return true;
    }
    if (!OpenOutputFile(m_UpdateFile)) {
        Fail(TUpdateFailure::Write, QCoreApplication::translate("Messages", "cannot write %1").arg(m_UpdateFile));
        return true; // an older copy is still read
    }
    // The descriptor lives in the work folder, whose files are the user's alone.
    m_OutputFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_Progress = 0;
    // The descriptor streams into m_OutputFile through the data handler, with m_Progress
    // restarting at 0 for OnProgress.
    if (!Get(m_URL, MaxDescriptorSize)) {
        // What arrived is not the descriptor: it is not kept.
        CloseOutputFile();
        QFile::remove(m_UpdateFile);
        QFile::remove(signatureFile);
        return false;
    }
    // The detached signature lies beside the descriptor, at its URL + ".sig".
    QByteArray signature;
    // The signature GET may record a failure of its own; the earlier state is saved and put back,
    // and only the GET's reason is kept for the verification message.
    const TUpdateFailure before = m_Failure;
    const QString beforeText = m_FailureText;
    if (!Get(m_URL + QStringLiteral(".sig"), MaxSignatureSize, &signature)) {
        signature.clear(); // read below as a missing signature, with the reason it could not be fetched
        m_SignatureFetchFailure = m_FailureText;
    }
    m_Failure = before; // a missing signature is told as a failed verification
    m_FailureText = beforeText;
    QFile sig(signatureFile);
    // An empty or unwritable signature removes the file, so a signature for an earlier descriptor
    // never pairs with this one.
    if (signature.isEmpty() || !sig.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !sig.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        sig.write(signature) != signature.size())
        QFile::remove(signatureFile);
    return true;
}

bool TUpdater::ReadVerifiedDescriptor()
{
    const QString signatureFile = m_UpdateFile + QStringLiteral(".sig");
    QByteArray data, signature;
    bool tooLarge = false;
    if (!ReadCapped(m_UpdateFile, MaxDescriptorSize, data, &tooLarge)) {
        if (tooLarge)
            Fail(TUpdateFailure::TooLarge,
                 QCoreApplication::translate("Messages", "%1: the update information is larger than %2")
                     .arg(m_UpdateFile, SizeText(MaxDescriptorSize)));
        else
            Fail(TUpdateFailure::Transfer, QCoreApplication::translate("Messages", "cannot read %1").arg(m_UpdateFile));
        return false;
    }
    // A missing or oversized signature leaves signature empty, and VerifyDescriptor refuses it.
    ReadCapped(signatureFile, MaxSignatureSize, signature);
    QString why;
    if (!VerifyDescriptor(data, signature, m_PublicKey, &why)) {
        // When no signature arrived at all, the fetch failure saved by FetchDescriptor explains it
        // better than "missing" does.
        if (signature.isEmpty() && !m_SignatureFetchFailure.isEmpty())
            why = QCoreApplication::translate("Messages", "the signature could not be fetched: %1")
                      .arg(m_SignatureFetchFailure);
        // Not the maker's: nothing of it is used or kept.
        m_Failure = TUpdateFailure::None;
        Fail(TUpdateFailure::Verification, why);
        QFile::remove(m_UpdateFile);
        QFile::remove(signatureFile);
        return false;
    }
    // The very bytes that were verified are the ones read.
    m_Failure = TUpdateFailure::None;
    m_FailureText.clear();
    m_DescriptorRead = true;
    ReadDescriptor(data);
    return true;
}

bool TUpdater::CheckUpdate()
{
    // Refused while a GET is running, because the GET's event loop could otherwise start a second
    // check.
    if (m_Busy)
        return false;
    m_Failure = TUpdateFailure::None;
    m_FailureText.clear();
    m_SignatureFetchFailure.clear();
    m_DescriptorRead = false;
    // The network manager is created on first use and kept for later calls.
    if (!m_HttpClient)
        m_HttpClient = std::make_unique<QNetworkAccessManager>();
    ApplyProxy();

    if (!FetchDescriptor())
        return false;
    // A descriptor that fails verification ends the check as failed, even when entries of an
    // earlier check are still listed.
    if (QFileInfo::exists(m_UpdateFile) && !ReadVerifiedDescriptor())
        return false;
    // ReadDescriptor appends to m_Items without clearing it, so entries left from an earlier check
    // also count here.
    return m_Items && !m_Items->isEmpty();
}

void TUpdater::ReadDescriptor(const QByteArray& data)
{
    IniFile ini(QString(), false);
    ini.SetContent(data);
    const QByteArray general("General");
    // A missing LatestVersion reads as "0", which is older than any current version whose first
    // part is positive.
    m_LatestVersion = Latin1(ini.ReadString(general, "LatestVersion", "0"));
    const tVersion current = TranslateVersion(m_CurrentVersion);
    const tVersion latest = TranslateVersion(m_LatestVersion);
    // With IgnoreCurrentVersion set, the sections are read even when the latest version is not
    // newer.
    if (!m_IgnoreCurrentVersion && !UpdateNeeded(current, latest))
        return;

    // The first version section whose mask matches. A missing reference names a section
    // without keys, whose empty mask matches every version, so the search ends there at the
    // latest: it never runs past the keys the file holds, whatever VersionCount says.
    const int versionCount = ini.ReadInteger(general, "VersionCount", 0);
    bool found = false;
    QByteArray section;
    // The loop stops at the first match, so section keeps the matching name for use below.
    for (int i = 0; i < versionCount && !found; ++i) {
        section = ini.ReadString(general, NumberedKey("VersionSection", i), QByteArray());
        const tVersion mask =
            section.isEmpty() ? tVersion{} : TranslateVersion(Latin1(ini.ReadString(section, "Mask", QByteArray())));
        found = MaskMatches(mask, current);
    }
    // No matching section, for example with VersionCount 0, leaves the items and descriptions as
    // they were.
    if (!found)
        return;

    auto descriptions = std::make_unique<QStringList>();
    // An empty matching section (a missing reference) gives an empty description list and no
    // items.
    if (!section.isEmpty()) {
        // File references in number order; numbers without a key (or with an empty one) are skipped.
        const int fileCount = ini.ReadInteger(section, "FileCount", 0);
        QList<int> numbers;
        QSet<int> seen;
        // Keys come from the section itself, so only numbers that exist are visited: FileCount 3
        // with keys FileSection0, FileSection2 and FileSection5 visits 0 and 2 only.
        for (const QByteArray& key : ini.ReadSection(section)) {
            const int n = KeyNumber(key, "FileSection");
            // seen drops a number met twice, as with two keys that differ only in letter case.
            if (n >= 0 && n < fileCount && !seen.contains(n)) {
                seen.insert(n);
                numbers.append(n);
            }
        }
        std::sort(numbers.begin(), numbers.end());
        for (const int j : numbers) {
            const QByteArray file = ini.ReadString(section, NumberedKey("FileSection", j), QByteArray());
            if (file.isEmpty())
                continue;
            tItemUpdate item;
            item.Source = Latin1(ini.ReadString(file, "Source", QByteArray()));
            // decodeName converts the 8-bit text with the local file-name encoding, unlike the
            // Latin-1 conversion used for the other strings.
            item.Target = QFile::decodeName(ini.ReadString(file, "Target", QByteArray()));
            item.Size = ini.ReadInteger(file, "Size", 0);
            item.UseTemp = ini.ReadInteger(file, "UseTemp", 0) != 0;
            // A missing or malformed digest stays empty, and DoUpdate refuses to fetch such an
            // http entry.
            item.SHA256 = ParseSha256(ini.ReadString(file, "SHA256", QByteArray()));
            // Any entry's NeedRestart sets the flag; nothing in this function clears it.
            m_RestartNeeded = m_RestartNeeded || ini.ReadInteger(file, "NeedRestart", 0) != 0;
            if (!m_Items)
                m_Items = std::make_unique<QList<tItemUpdate>>();
            m_Items->append(item);
        }

        // Clamped to 0..MaxDescriptionLines: a negative count gives no lines, a huge one gives
        // 4096.
        const int lines = std::clamp(ini.ReadInteger(section, "DescriptionCount", 0), 0, MaxDescriptionLines);
        descriptions->reserve(lines);
        for (int d = 0; d < lines; ++d)
            descriptions->append(Latin1(ini.ReadString(section, NumberedKey("Description", d), QByteArray())));
    }
    m_Descriptions = std::move(descriptions);
}

bool TUpdater::DoUpdate()
{
    // Requires entries from CheckUpdate and is refused while a GET is running.
    if (!m_Items || m_Busy)
        return false;
    m_Failure = TUpdateFailure::None;
    m_FailureText.clear();
    if (!m_HttpClient)
        m_HttpClient = std::make_unique<QNetworkAccessManager>();
    ApplyProxy();
    bool result = false;
    bool needCopier = false;

    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString program = QCoreApplication::applicationFilePath();
    // The quoted parameter text and the argument list carry the same data; the list passes the
    // program path together with " -u" as one argument after "-p".
    m_CopierParameters = QStringLiteral("-id ") + pid + QStringLiteral(" -p \"") + program + QStringLiteral(" -u\"");
    m_CopierArguments = QStringList{QStringLiteral("-id"), pid, QStringLiteral("-p"), program + QStringLiteral(" -u")};
    const QString folder = UpdateFolder();
    QStringList written; // the files this run wrote; removed again when the run fails

    // The loop indexes a list that CancelUpdate leaves alone while m_Busy is set.
    for (qsizetype i = 0; i < m_Items->size(); ++i) {
        tItemUpdate& item = (*m_Items)[i];
        const qsizetype colon = item.Source.indexOf(QLatin1Char(':'));
        const QString scheme = colon < 0 ? QString() : item.Source.left(colon);
        if (const qsizetype at = item.Target.indexOf(MainDirMarker); at >= 0)
            item.Target.replace(at, MainDirMarker.size(), folder);

        // Only files inside the update folder are written or handed to the copier.
        const QString temp = item.Target + QStringLiteral(".temp");
        const QString path = item.UseTemp ? temp : item.Target;
        // Entries whose Target or ".temp" path would lie outside the folder are skipped without a
        // failure and never reach the copier's arguments.
        if (!TargetInsideFolder(item.Target, folder) || !TargetInsideFolder(temp, folder))
            continue;

        m_CopierParameters += QStringLiteral(" -f \"") + item.Target + QLatin1Char('"');
        m_CopierArguments << QStringLiteral("-f") << item.Target;

        // iFileSize keeps the Size of the last direct (non-temp) entry met.
        if (!item.UseTemp)
            m_iFileSize = item.Size;
        // Data left by an earlier run would be taken by the copier (it prefers ".temp"):
        // only this run's data may lie there.
        for (const QString& leftover : {item.Target, temp}) {
            // A dangling link does not "exist" yet can still be removed, so isSymLink is tested
            // too; a failed removal ends the run.
            if ((QFileInfo::exists(leftover) || QFileInfo(leftover).isSymLink()) && !QFile::remove(leftover))
                Fail(TUpdateFailure::Write,
                     QCoreApplication::translate("Messages", "cannot remove the earlier download %1").arg(leftover));
        }
        // Opening truncates the file; an entry whose scheme is not http gets only this empty file
        // and its copier argument.
        if (m_Failure == TUpdateFailure::None && !OpenOutputFile(path))
            Fail(TUpdateFailure::Write, QCoreApplication::translate("Messages", "cannot write %1").arg(path));
        if (m_Failure != TUpdateFailure::None)
            break;
        // Recorded before the download, so a failure later in the run removes this file too.
        written << path;

        if (scheme.toLower() == QLatin1String("http")) {
            if (item.SHA256.isEmpty()) {
                Fail(TUpdateFailure::Verification,
                     QCoreApplication::translate("Messages", "%1: no signed SHA-256 for this file").arg(item.Source));
                break;
            }
            m_Progress = 0;
            // The hash state must exist before Get, because HttpCli1DocData updates it with every
            // block.
            m_Hash = std::make_unique<HashState>();
            crypto_hash_sha256_init(&m_Hash->state);
            // The cap is the entry's Size, never negative: a Size of 0 or below allows no bytes at
            // all.
            const bool ok = Get(item.Source, std::max<qint64>(0, item.Size));
            CloseOutputFile();
            unsigned char digest[crypto_hash_sha256_BYTES];
            // Finalized even when Get failed, before the state is released.
            crypto_hash_sha256_final(&m_Hash->state, digest);
            m_Hash.reset();
            if (!ok)
                break;
            // Compared with the 32 bytes that ParseSha256 produced from the signed descriptor.
            if (QByteArray(reinterpret_cast<const char*>(digest), sizeof digest) != item.SHA256) {
                Fail(TUpdateFailure::Verification,
                     QCoreApplication::translate("Messages", "%1: the file differs from its signed SHA-256")
                         .arg(item.Source));
                break;
            }
            result = true;
            // A temp download, or a restart already required, needs the copier to place the files.
            if (item.UseTemp || m_RestartNeeded) {
                m_RestartNeeded = true;
                needCopier = true;
            }
        }
        CloseOutputFile();
    }
    CloseOutputFile();

    // written holds every file of this run, including those of earlier entries that succeeded.
    if (m_Failure != TUpdateFailure::None) {
        // Nothing of a failed run reaches the copier or stays behind.
        for (const QString& f : written)
            QFile::remove(f);
        return false;
    }
    // Before the copier starts, a stale outcome is removed, so the next start reports only the
    // copier's new result.
    if (needCopier) {
        // The version handed over, for the message at the program's next start.
        QFile::remove(folder + QLatin1String(UpdateOutcomeName));
        QFile pending(folder + QLatin1String(UpdatePendingName));
        // The pending note is best effort; without it, TakeUpdateOutcome falls back to the
        // compiled version.
        if (pending.open(QIODevice::WriteOnly | QIODevice::Truncate))
            pending.write("[Update]\nVersion=" + m_LatestVersion.toUtf8() + '\n');
        pending.close();
        // Started detached and without a shell from the argument list, which passes this process's
        // id to the copier.
        if (!QProcess::startDetached(m_Copier, m_CopierArguments)) {
            Fail(TUpdateFailure::Copier,
                 QCoreApplication::translate("Messages", "cannot start the copier %1").arg(m_Copier));
            QFile::remove(pending.fileName());
            return false;
        }
        m_CopierStarted = true;
    }
    // True when at least one http entry was downloaded and matched its digest, even when no copier
    // was needed.
    return result;
}
