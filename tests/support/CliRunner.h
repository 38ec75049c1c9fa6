#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

// One run of the built pellaro-cli.
struct CliRun
{
    int exitCode = -1; // -1: it crashed or did not end within the time
    QByteArray out;
    QByteArray err;
};

// Runs pellaro-cli with args in env; kills it after timeoutMs. fileSizeLimit > 0 caps the
// size of the files it writes (as "ulimit -f" does; the signal keeps its default action).
CliRun RunPellaroCli(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                     int timeoutMs = 60000, long fileSizeLimit = 0);

// The same with input written to its standard input (then closed).
CliRun RunPellaroCliWithInput(const QStringList& args, const QByteArray& input,
                              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                              int timeoutMs = 60000);

class QProcess;
// Starts pellaro-cli without waiting (for runs that overlap); Finish collects it.
void StartPellaroCli(QProcess& p, const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
CliRun FinishPellaroCli(QProcess& p, int timeoutMs = 60000);
