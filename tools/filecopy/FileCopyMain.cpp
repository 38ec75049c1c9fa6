// FileCopy: finishes an update that needs a restart. The update checker starts it with
//   -id <pid> -p "<program path> -u" -f <target> [-f <target> ...]
// and the program then ends. FileCopy waits for that, places the downloaded files from the
// UpdateFolder into the program's folder (all or nothing) and starts the program again with -u.
// It writes what it did to FileCopy.log in the UpdateFolder and to stderr.
//
// Exit codes: 0 placed and restarted; 1 nothing placed (the unchanged program is restarted);
// 2 bad arguments; 4 the program could not be restarted. (3, "the program did not end in time",
// is no longer used: the copier waits for as long as the program runs.)
//
// The outcome, installed or not and why, also goes to FileCopy.outcome in the UpdateFolder,
// where the program finds it at its next start and tells the user.
//
// PELLARO_FILECOPY_WAIT_MS sets after how long the log notes that the program is still running
// (default 60000).
#include "CopyJob.h"
#include "Updater.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int DefaultWaitMs = 60000;

// Writes each line to stderr and to the log file (written afresh by every run).
class Log
{
public:
    explicit Log(const QString& path) : m_file(path)
    {
        // The log never follows a link out of the UpdateFolder.
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            Line(QStringLiteral("warning: cannot write the log %1: %2").arg(path, m_file.errorString()));
    }

    // The first error line, without its "error: ", as the reason the user is given.
    const QString& FirstError() const { return m_firstError; }

    void Line(const QString& text)
    {
        if (m_firstError.isEmpty() && text.startsWith(QLatin1String("error: ")))
            m_firstError = text.mid(7);
        const QByteArray line = text.toLocal8Bit();
        std::fprintf(stderr, "FileCopy: %s\n", line.constData());
        std::fflush(stderr);
        if (m_file.isOpen()) {
            m_file.write(QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + ' ' + line + '\n');
            m_file.flush();
        }
    }

private:
    QFile m_file;
    QString m_firstError;
};

int WaitMs(Log& log)
{
    const QByteArray text = qgetenv("PELLARO_FILECOPY_WAIT_MS");
    if (text.isEmpty())
        return DefaultWaitMs;
    bool ok = false;
    const int ms = text.toInt(&ok);
    if (!ok || ms < 0) {
        log.Line(QStringLiteral("warning: PELLARO_FILECOPY_WAIT_MS=\"%1\" is not a number of milliseconds; "
                                "noting after %2 ms that it still runs")
                     .arg(QString::fromLocal8Bit(text), QString::number(DefaultWaitMs)));
        return DefaultWaitMs;
    }
    return ms;
}

bool Restart(const QString& program, Log& log)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("-u")});
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        log.Line(QStringLiteral("error: cannot start %1 -u: %2").arg(program, process.errorString()));
        return false;
    }
    log.Line(QStringLiteral("started %1 -u as process %2").arg(program, QString::number(pid)));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString updateFolder = UpdateFolder();
    Log log(updateFolder + QStringLiteral("FileCopy.log"));

    CopierRequest request;
    QString error;
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (!ParseCopierArguments(args, &request, &error)) {
        log.Line(QStringLiteral("error: bad arguments: %1").arg(error));
        log.Line(QStringLiteral("usage: FileCopy -id <pid> -p \"<program path> -u\" -f <file> [-f <file> ...]"));
        WriteUpdateOutcome(updateFolder, false, QStringLiteral("the copier was started with bad arguments"));
        return 2;
    }
    const QString programFolder = QFileInfo(request.program).absolutePath() + QLatin1Char('/');
    log.Line(
        QStringLiteral("update of %1 (process %2), %3 file(s) from %4")
            .arg(request.program, QString::number(request.pid), QString::number(request.targets.size()), updateFolder));

    const int waitMs = WaitMs(log);
    const auto stillWaiting = [&] {
        log.Line(QStringLiteral("process %1 (%2) is still running after %3 ms; waiting until it ends")
                     .arg(QString::number(request.pid), request.program, QString::number(waitMs)));
    };
    switch (WaitForProgramEnd(request.pid, request.program, waitMs, stillWaiting)) {
    case WaitResult::Ended:
        log.Line(QStringLiteral("process %1 has ended").arg(request.pid));
        break;
    case WaitResult::OtherProgram:
        log.Line(QStringLiteral("process %1 now runs another program; %2 has ended")
                     .arg(QString::number(request.pid), request.program));
        break;
    }

    const bool placed = PlaceUpdate(request.targets, updateFolder, programFolder, request.program,
                                    [&log](const QString& line) { log.Line(line); });
    // The outcome is written before the program starts again, so that it finds it.
    if (placed)
        log.Line(QStringLiteral("the update is installed"));
    else
        log.Line(QStringLiteral("the update was not installed"));
    if (!WriteUpdateOutcome(updateFolder, placed, log.FirstError()))
        log.Line(QStringLiteral("warning: cannot write the outcome to %1").arg(updateFolder));
    if (!Restart(request.program, log))
        return 4;
    return placed ? 0 : 1;
}
