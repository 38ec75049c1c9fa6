/*
 * Hashes the files a descriptor names and signs the descriptor with libsodium's Ed25519.
 * VersionSections and FileSections walk the INI the same way the update checker does, and
 * PublishDescriptor hashes each file whose Source is an http URL. It finds that file under root,
 * writes SHA256 and Size into the file's section, saves the descriptor and signs the bytes it
 * reads back from disk. Each signing or public-key call derives the key pair anew from the 32-byte
 * seed and zeroes the secret half afterwards.
 */
#include "DescriptorSigning.h"

#include "IniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sodium.h>

#include <limits>

namespace {

// Stores text only when error is non-null and always returns false, so callers can write "return
// Fail(...)".
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

const unsigned char* Bytes(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// The version sections as the update checker walks them: from VersionSection0 up to the
// stated count, ending at the first number without a key.
QList<QByteArray> VersionSections(const IniFile& ini)
{
    QList<QByteArray> names;
    // With no VersionCount the count is 0 and no section is returned. If count is 4 and
    // VersionSection2 is missing, only sections 0 and 1 are returned, even if 3 exists.
    const int count = ini.ReadInteger("General", "VersionCount", 0);
    for (int i = 0; i < count; ++i) {
        const QByteArray key = "VersionSection" + QByteArray::number(i);
        if (!ini.ValueExists("General", key))
            break;
        const QByteArray name = ini.ReadString("General", key, QByteArray());
        // Empty names and repeats are dropped, and first-seen order is kept.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

// The file sections of a version section: every key FileSection<n> (n decimal without leading
// zeros, below FileCount) that names one.
QList<QByteArray> FileSections(const IniFile& ini, const QByteArray& section)
{
    QList<QByteArray> names;
    const int count = ini.ReadInteger(section, "FileCount", 0);
    const QByteArray prefix = "filesection";
    // Keys are matched against the prefix in lower case. With FileCount 5, "FileSection3" is
    // accepted, while "FileSection03", "FileSection+3", "FileSection5" and a bare "FileSection"
    // are skipped.
    for (const QByteArray& key : ini.ReadSection(section)) {
        const QByteArray digits = key.mid(prefix.size());
        bool ok = false;
        const int n = digits.toInt(&ok, 10);
        // The size test comes first, so digits.front() is never reached for a key no longer than
        // the prefix, where digits would be empty.
        if (key.size() <= prefix.size() || key.left(prefix.size()).toLower() != prefix || !ok || n < 0 || n >= count ||
            (digits.size() > 1 && digits.front() == '0') || digits.front() == '+')
            continue;
        const QByteArray name = ini.ReadString(section, key, QByteArray());
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

} // namespace

QByteArray NewSeed()
{
    QByteArray seed(SeedBytes, Qt::Uninitialized);
    if (sodium_init() >= 0)
        randombytes_buf(seed.data(), static_cast<size_t>(seed.size()));
    return seed;
}

QByteArray PublicKeyOf(const QByteArray& seed)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    if (sodium_init() < 0 || seed.size() != SeedBytes || crypto_sign_seed_keypair(pk, sk, Bytes(seed)) != 0)
        return QByteArray();
    // The secret half is only needed to derive pk, so it is wiped from the stack before returning.
    sodium_memzero(sk, sizeof sk);
    return QByteArray(reinterpret_cast<const char*>(pk), sizeof pk);
}

QByteArray SignatureFileText(const QByteArray& data, const QByteArray& seed)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    unsigned char sig[crypto_sign_BYTES];
    if (sodium_init() < 0 || seed.size() != SeedBytes || crypto_sign_seed_keypair(pk, sk, Bytes(seed)) != 0)
        return QByteArray();
    // The detached signature covers all of data and is crypto_sign_BYTES (64) long.
    crypto_sign_detached(sig, nullptr, Bytes(data), static_cast<unsigned long long>(data.size()), sk);
    sodium_memzero(sk, sizeof sk);
    // 64 bytes give 88 base64 characters, followed by a newline.
    return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64() + '\n';
}

QByteArray Sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool ReadSeedFile(const QString& path, QByteArray* seed, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("cannot read the key file %1: %2").arg(path, f.errorString()));
    // Reading stops at 4096 bytes. Trimming accepts the trailing newline that WriteSeedFile adds.
    const QByteArray text = f.read(4096).trimmed();
    // Any non-base64 character fails the decode. A 32-byte seed is 44 base64 characters.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != SeedBytes)
        return Fail(error, QStringLiteral("%1 does not hold a key (one line of base64, 32 bytes)").arg(path));
    *seed = decoded.decoded;
    return true;
}

bool WriteSeedFile(const QString& path, const QByteArray& seed, QString* error)
{
    QFile f(path);
    // NewOnly makes the open fail when path already exists, so an existing key is never
    // overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Fail(error, QStringLiteral("cannot create the key file %1: %2").arg(path, f.errorString()));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray text = seed.toBase64() + '\n';
    if (f.write(text) != text.size() || !f.flush())
        return Fail(error, QStringLiteral("cannot write the key file %1: %2").arg(path, f.errorString()));
    return true;
}

bool PublishDescriptor(const QString& descriptor, const QString& root, const QByteArray& seed, QStringList* log,
                       QString* error)
{
    // A wrong-sized seed fails before anything is read or written.
    if (seed.size() != SeedBytes)
        return Fail(error, QStringLiteral("no key"));
    IniFile ini(descriptor, false);
    if (!QFileInfo(descriptor).isFile())
        return Fail(error, QStringLiteral("cannot read the descriptor %1").arg(descriptor));
    // base is absolute and cleaned, with no trailing slash.
    const QString base = QDir::cleanPath(QFileInfo(root).absoluteFilePath());

    // Files are gathered across all versions without repeats, so a file shared by two versions is
    // hashed once.
    QList<QByteArray> files;
    for (const QByteArray& version : VersionSections(ini)) {
        for (const QByteArray& file : FileSections(ini, version)) {
            if (!files.contains(file))
                files.append(file);
        }
    }
    for (const QByteArray& file : files) {
        const QString source = QString::fromLatin1(ini.ReadString(file, "Source", QByteArray()));
        const QUrl url(source);
        // Only plain http sources are hashed. Any other scheme is logged and its section is left
        // untouched.
        if (url.scheme().toLower() != QLatin1String("http")) {
            log->append(QStringLiteral("[%1] %2: not an http URL, not fetched by the program; left as it is")
                            .arg(QString::fromLatin1(file), source));
            continue;
        }
        const QString urlPath = url.path(QUrl::FullyDecoded);
        // Rejects ".." segments in the decoded path, so an encoded "%2e%2e" is caught as well.
        if (urlPath.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return Fail(error,
                        QStringLiteral("[%1] %2: the path leaves the root").arg(QString::fromLatin1(file), source));
        const QString local = QDir::cleanPath(base + QLatin1Char('/') + urlPath);
        if (!local.startsWith(base + QLatin1Char('/')))
            return Fail(error,
                        QStringLiteral("[%1] %2: the path leaves the root").arg(QString::fromLatin1(file), source));
        QFile f(local);
        if (!f.open(QIODevice::ReadOnly))
            return Fail(
                error,
                QStringLiteral("[%1] cannot read %2: %3").arg(QString::fromLatin1(file), local, f.errorString()));
        // Size must fit a qint32, that is at most 2147483647 bytes.
        if (f.size() > std::numeric_limits<qint32>::max())
            return Fail(
                error, QStringLiteral("[%1] %2 is larger than a Size can state").arg(QString::fromLatin1(file), local));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Hashes the open file from its current position to the end.
        if (!hash.addData(&f))
            return Fail(error, QStringLiteral("[%1] cannot read %2").arg(QString::fromLatin1(file), local));
        const QByteArray hex = hash.result().toHex();
        // These writes only change the IniFile. Every earlier return leaves the file on disk as it
        // was.
        ini.WriteString(file, "SHA256", hex);
        ini.WriteString(file, "Size", QByteArray::number(f.size()));
        log->append(QStringLiteral("[%1] %2: %3 bytes, SHA256 %4")
                        .arg(QString::fromLatin1(file), local, QString::number(f.size()), QString::fromLatin1(hex)));
    }
    // The descriptor file is written here. A failure after this point leaves it updated but
    // unsigned.
    if (!ini.UpdateFile())
        return Fail(error, ini.ErrorText());

    QFile written(descriptor);
    if (!written.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("cannot read %1: %2").arg(descriptor, written.errorString()));
    // Signs the bytes as read back from disk, so the signature matches exactly what IniFile wrote.
    const QByteArray signature = SignatureFileText(written.readAll(), seed);
    QFile sig(descriptor + QStringLiteral(".sig"));
    // An empty signature, from a bad seed or a failed sodium_init, is reported as a failed write
    // of the .sig file.
    if (signature.isEmpty() || !sig.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        sig.write(signature) != signature.size())
        return Fail(error, QStringLiteral("cannot write %1: %2").arg(sig.fileName(), sig.errorString()));
    log->append(QStringLiteral("signed %1 into %2").arg(descriptor, sig.fileName()));
    return true;
}
