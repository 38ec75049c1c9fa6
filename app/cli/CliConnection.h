#pragma once

#include "CliCommand.h"
#include "ProgressSink.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class TFtpClient;
struct SaveDiff;
struct SaveStep;

// The connection options shared by the commands that talk to a recorder:
//   --host H [--port P] --user U [--password-file F]
// The password comes from F (its first line; "-" reads standard input) or the environment
// variable PELLARO_PASSWORD, never from the command line.
struct CliConnection
{
    QString host;
    int port = 21;
    QByteArray user;
    QByteArray password;
};

// Adds the connection options to a command's parser.
void AddConnectionOptions(QCommandLineParser& parser);

// Reads the connection options; returns CliExit::Ok or the exit code to end with (the
// reason printed).
int ParseCliConnection(const CliContext& ctx, CliConnection& out);

// With --verbose: every command the client sends and every reply line on stderr, the
// argument of PASS masked. Keeps the client's OnResponse handler and calls it after printing.
void TraceFtpDialogue(const CliContext& ctx, TFtpClient& ftp);

// Progress on stderr: a redrawn bar on a terminal, plain lines otherwise.
class CliProgress final : public IProgressSink
{
public:
    CliProgress();
    void ShowProgress() override;
    void SetPosition(int position) override;
    void SetText(const QString& text) override;
    void HideProgress() override;

private:
    void Draw();
    bool m_terminal;
    bool m_shown = false;
    int m_position = 0;
    QString m_text;
};

// diff(1)'s statuses, for the commands that compare configurations: 0 equal, 1 different,
// 2 trouble.
namespace DiffExit {
inline constexpr int Equal = 0;
inline constexpr int Different = 1;
inline constexpr int Trouble = 2;
} // namespace DiffExit

// Prints diff as its lines (or as JSON with --json) and returns DiffExit::Equal or Different.
int PrintDiff(const CliContext& ctx, const SaveDiff& diff);

// A save's step as "STOR NAME", "DELE NAME", "PATCH CFG.USR list mode 0 -> 2", "LIST [K]...".
QString StepText(const SaveStep& step);
// The steps of a save as JSON: stored, deleted, listMode ({from, to} or null), keyCommands.
QJsonObject StepsJson(const QList<SaveStep>& steps);
