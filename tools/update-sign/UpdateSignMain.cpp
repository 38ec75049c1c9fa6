// update-sign: the maker's tool for publishing an update.
//
//   update-sign keygen KEYFILE
//       makes a new key pair: the secret key goes to KEYFILE (owner-only, never overwritten),
//       the public key is printed in the form config/Maker.h holds it.
//   update-sign sign --key KEYFILE --root FOLDER DESCRIPTOR
//       fills in SHA256 and Size of every file section from the files below FOLDER (the folder
//       the update server serves: Source http://host/a/b is FOLDER/a/b), then writes the
//       signature DESCRIPTOR.sig.
//   update-sign verify [--public-key BASE64] DESCRIPTOR
//       checks DESCRIPTOR.sig against the program's compiled-in key (or the one given).
//
// Exit codes: 0 done, 1 failed, 2 bad arguments.
#include "DescriptorSigning.h"
#include "Updater.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

void Out(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
}

void Err(const QString& text)
{
    std::fputs((QStringLiteral("update-sign: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

int Usage()
{
    Err(QStringLiteral("usage: update-sign keygen KEYFILE\n"
                       "       update-sign sign --key KEYFILE --root FOLDER DESCRIPTOR\n"
                       "       update-sign verify [--public-key BASE64] DESCRIPTOR"));
    return 2;
}

int KeyGen(const QStringList& args)
{
    if (args.size() != 1)
        return Usage();
    const QByteArray seed = NewSeed();
    QString error;
    if (!WriteSeedFile(args.at(0), seed, &error)) {
        Err(error);
        return 1;
    }
    const QByteArray pk = PublicKeyOf(seed);
    Out(QStringLiteral("secret key written to %1; keep it away from the repository").arg(args.at(0)));
    Out(QStringLiteral("public key (base64): ") + QString::fromLatin1(pk.toBase64()));
    QString initializer;
    for (int i = 0; i < pk.size(); ++i)
        initializer += QStringLiteral("0x%1,").arg(static_cast<unsigned char>(pk.at(i)), 2, 16, QLatin1Char('0'));
    initializer.chop(1);
    Out(QStringLiteral("config/Maker.h: inline constexpr unsigned char UpdatePublicKey[32] = {") + initializer +
        QStringLiteral("};"));
    return 0;
}

int Sign(QStringList args)
{
    QString keyFile, root, descriptor;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--key") && !args.isEmpty())
            keyFile = args.takeFirst();
        else if (a == QLatin1String("--root") && !args.isEmpty())
            root = args.takeFirst();
        else if (!a.startsWith(QLatin1Char('-')) && descriptor.isEmpty())
            descriptor = a;
        else
            return Usage();
    }
    if (keyFile.isEmpty() || root.isEmpty() || descriptor.isEmpty())
        return Usage();
    QByteArray seed;
    QString error;
    QStringList log;
    if (!ReadSeedFile(keyFile, &seed, &error) || !PublishDescriptor(descriptor, root, seed, &log, &error)) {
        for (const QString& line : log)
            Out(line);
        Err(error);
        return 1;
    }
    for (const QString& line : log)
        Out(line);
    return 0;
}

int Verify(QStringList args)
{
    QByteArray key = MakerUpdateKey();
    QString descriptor;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--public-key") && !args.isEmpty())
            key = QByteArray::fromBase64(args.takeFirst().toLatin1());
        else if (!a.startsWith(QLatin1Char('-')) && descriptor.isEmpty())
            descriptor = a;
        else
            return Usage();
    }
    if (descriptor.isEmpty())
        return Usage();
    QFile data(descriptor), sig(descriptor + QStringLiteral(".sig"));
    if (!data.open(QIODevice::ReadOnly)) {
        Err(QStringLiteral("cannot read %1: %2").arg(descriptor, data.errorString()));
        return 1;
    }
    const QByteArray signature = sig.open(QIODevice::ReadOnly) ? sig.read(TUpdater::MaxSignatureSize) : QByteArray();
    QString why;
    if (!VerifyDescriptor(data.read(TUpdater::MaxDescriptorSize + 1), signature, key, &why)) {
        Err(descriptor + QStringLiteral(": ") + why);
        return 1;
    }
    Out(descriptor + QStringLiteral(": the signature is valid"));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("keygen"))
        return KeyGen(args);
    if (command == QLatin1String("sign"))
        return Sign(args);
    if (command == QLatin1String("verify"))
        return Verify(args);
    return Usage();
}
