/*
 * Starts the built command-line program from BinDir() with the given environment, waits for it up
 * to a deadline and gathers its exit code and both output streams into a CliRun. RunPellaroCli can
 * cap file sizes in the child alone, RunPellaroCliWithInput feeds standard input first, and
 * overlapping runs call Start and Finish themselves.
 */
#include "CliRunner.h"

#include "TestFolders.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

void StartPellaroCli(QProcess& p, const QStringList& args, const QProcessEnvironment& env)
{
    p.setProcessEnvironment(env);
    p.start(BinDir() + QStringLiteral("/pellaro-cli"), args);
}

CliRun FinishPellaroCli(QProcess& p, int timeoutMs)
{
    CliRun r;
    // On timeout the child is killed and reaped, and r keeps exitCode -1 with empty output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash also yields -1, the same value as a timeout.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

CliRun RunPellaroCli(const QStringList& args, const QProcessEnvironment& env, int timeoutMs, long fileSizeLimit)
{
    QProcess p;
    if (fileSizeLimit > 0) {
        // The modifier runs in the child after fork and before exec, so only the child's soft
        // limit changes; the hard limit is kept.
        p.setChildProcessModifier([fileSizeLimit] {
            std::signal(SIGXFSZ, SIG_DFL); // as a shell leaves it: the program must cope itself
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    StartPellaroCli(p, args, env);
    return FinishPellaroCli(p, timeoutMs);
}

CliRun RunPellaroCliWithInput(const QStringList& args, const QByteArray& input, const QProcessEnvironment& env,
                              int timeoutMs)
{
    QProcess p;
    StartPellaroCli(p, args, env);
    p.write(input);
    // Closing the channel lets a program that reads to the end of its input go on.
    p.closeWriteChannel();
    return FinishPellaroCli(p, timeoutMs);
}
