/*
 * Signs update descriptors for tests with a key pair made per TestSigner. Trust puts the public
 * key into an updater. Publish first completes a descriptor with Complete, then writes it under
 * the server root beside a ".sig" file. Completion must come first, because the signature covers
 * the completed bytes.
 */
#include "SignedUpdates.h"

#include "DescriptorSigning.h"
#include "HttpTestServer.h"
#include "IniFile.h"
#include "TestFolders.h"
#include "UpdaterTestSeam.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

// m_seed is declared before m_publicKey, so the seed already exists when PublicKeyOf reads it.
TestSigner::TestSigner() : m_seed(NewSeed()), m_publicKey(PublicKeyOf(m_seed)) {}

void TestSigner::Trust(TUpdater& updater) const
{
    TUpdaterTestSeam::SetPublicKey(updater, m_publicKey);
}

QByteArray TestSigner::Signature(const QByteArray& data) const
{
    return SignatureFileText(data, m_seed);
}

QByteArray TestSigner::Complete(const HttpTestServer& server, QByteArray text) const
{
    const QByteArray base = server.Url(QString()).toLatin1();
    text.replace('@', base);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/d.ini");
    // The INI file lives in a temporary folder so IniFile can write it back and it can be read
    // before dir is removed on return.
    IniFile ini(path, false);
    ini.SetContent(text);
    static const QRegularExpression special(QStringLiteral("^/(slow/|stall/|redirect/\\d+/)"));
    bool changed = false;
    for (const QByteArray& section : ini.ReadSections()) {
        const QByteArray source = ini.ReadString(section, "Source", QByteArray());
        if (!source.startsWith(base))
            continue;
        QString urlPath = QUrl(QString::fromLatin1(source)).path();
        // Only one anchored prefix is stripped: "/slow/pkg/a.bin" becomes "/pkg/a.bin" and
        // "/redirect/3/a.bin" becomes "/a.bin".
        urlPath.replace(special, QStringLiteral("/"));
        const QString file = server.Root() + urlPath.mid(1);
        // Sections naming a file the server does not hold stay as written.
        if (!QFile::exists(file))
            continue;
        const QByteArray data = ReadTestFile(file);
        // Values the text already states are kept, so a test can give wrong ones on purpose.
        if (!ini.ValueExists(section, "SHA256"))
            ini.WriteString(section, "SHA256", Sha256Hex(data));
        if (!ini.ValueExists(section, "Size"))
            ini.WriteString(section, "Size", QByteArray::number(data.size()));
        changed = true;
    }
    // With no matching section, the text after the '@' replacement is returned without rewriting
    // the INI.
    if (!changed)
        return text;
    ini.UpdateFile();
    return ReadTestFile(path);
}

QString TestSigner::Publish(const HttpTestServer& server, const QString& relativePath, const QByteArray& text) const
{
    const QByteArray done = Complete(server, text);
    // The results of both Put calls are not checked.
    server.Put(relativePath, done);
    server.Put(relativePath + QStringLiteral(".sig"), Signature(done));
    return server.Url(QLatin1Char('/') + relativePath);
}
