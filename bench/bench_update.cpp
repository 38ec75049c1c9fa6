// Reading an update descriptor: the INI reader on descriptors of many sections, and the update
// checker's whole check of a local descriptor (copy, signature, reading).
#include "DescriptorSigning.h"
#include "IniFile.h"
#include "Updater.h"
#include "UpdaterTestSeam.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// General, one version section listing `files` file sections, and those file sections: files + 2
// sections in all, each file section with the keys the checker reads.
QByteArray Descriptor(int files)
{
    QByteArray text = "[General]\r\nLatestVersion=99.0.0.0\r\nVersionCount=1\r\nVersionSection0=S\r\n"
                      "[S]\r\nMask=*.*.*.*\r\nFileCount=" +
                      QByteArray::number(files) + "\r\nDescriptionCount=1\r\nDescription0=Many files.\r\n";
    for (int i = 0; i < files; ++i)
        text += "FileSection" + QByteArray::number(i) + "=F" + QByteArray::number(i) + "\r\n";
    // A fixed 64-character value, the length of a SHA-256 digest in hex.
    const QByteArray hash(64, 'a');
    for (int i = 0; i < files; ++i)
        text += "[F" + QByteArray::number(i) + "]\r\nSource=http://u/f" + QByteArray::number(i) +
                "\r\nTarget=%MAIN_DIR%\\f" + QByteArray::number(i) + "\r\nSize=100\r\nSHA256=" + hash + "\r\n";
    return text;
}

// What the checker reads from a descriptor, through the INI reader alone.
void BM_IniReadDescriptor(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const QByteArray text = Descriptor(files);
    for (auto _ : state) {
        // A fresh reader each iteration, so parsing the whole text is part of every measured pass.
        IniFile ini(QString(), false);
        ini.SetContent(text);
        int found = 0;
        const int count = ini.ReadInteger("S", "FileCount", 0);
        // Walks the keys of section S and keeps only the FileSection entries, skipping Mask,
        // FileCount and the description keys.
        for (const QByteArray& key : ini.ReadSection("S")) {
            if (!key.startsWith("FileSection"))
                continue;
            const QByteArray file = ini.ReadString("S", key, QByteArray());
            found += !ini.ReadString(file, "Source", QByteArray()).isEmpty();
            benchmark::DoNotOptimize(ini.ReadString(file, "Target", QByteArray()));
            benchmark::DoNotOptimize(ini.ReadInteger(file, "Size", 0));
            // UseTemp and NeedRestart are absent from the descriptor, so these reads measure the
            // default-value path.
            benchmark::DoNotOptimize(ini.ReadInteger(file, "UseTemp", 0));
            benchmark::DoNotOptimize(ini.ReadInteger(file, "NeedRestart", 0));
            benchmark::DoNotOptimize(ini.ReadString(file, "SHA256", QByteArray()));
        }
        // found counts file sections whose Source was read back, so a reader that loses sections
        // or keys fails here.
        if (found != files || count != files)
            state.SkipWithError("wrong descriptor");
    }
    // files + 2: the file sections plus General and S.
    state.counters["sections"] = files + 2;
    state.counters["bytes"] = static_cast<double>(text.size());
}

// CheckUpdate of a signed local descriptor (file://): copy, signature check, reading, entries.
void BM_CheckUpdateLocal(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/Pellaro.ini");
    // One seed gives both the signature written below and the public key handed to each checker,
    // so the signature matches.
    const QByteArray seed = NewSeed();
    const QByteArray text = Descriptor(files);
    // The checker refuses descriptors above its size cap, so a larger Arg would only measure a
    // refusal.
    if (text.size() > TUpdater::MaxDescriptorSize) {
        state.SkipWithError("descriptor past the cap");
        return;
    }
    QFile f(source);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    QFile sig(source + QStringLiteral(".sig"));
    sig.open(QIODevice::WriteOnly);
    sig.write(SignatureFileText(text, seed));
    sig.close();
    // A new checker per iteration; the copy, signature check and reading of the descriptor are all
    // timed.
    for (auto _ : state) {
        TUpdater u;
        // Installs the key matching the signature file; without it the signature check would not
        // pass.
        TUpdaterTestSeam::SetPublicKey(u, PublicKeyOf(seed));
        u.SetURL(QStringLiteral("file://") + source);
        u.SetUpdateFile(dir.path() + QStringLiteral("/copy.ini"));
        u.SetCurrentVersion(QStringLiteral("1.0.0.0"));
        // The check must succeed and produce one entry per file section.
        if (!u.CheckUpdate() || u.Items()->size() != files)
            state.SkipWithError("check failed");
    }
    state.counters["sections"] = files + 2;
    state.counters["bytes"] = static_cast<double>(text.size());
}

// Wall-clock time, since much of the work is file and parsing I/O rather than CPU in this thread
// alone.
BENCHMARK(BM_IniReadDescriptor)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckUpdateLocal)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // A core application suffices; neither benchmark creates widgets.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
