// pellaro-cli: headless commands over the same logic as the window program.
#include "CliCommand.h"
#include "Translations.h"
#include "Unitstring.h"
#include "WorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <csignal>
#include <cstdio>
#include <iterator>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

QMap<QString, CliCommandDef>& Registry()
{
    static QMap<QString, CliCommandDef> registry;
    return registry;
}

// Options every command takes, before or after the command name.
namespace Global {
const QString WorkFolder = QStringLiteral("workfolder");
const QString Yes = QStringLiteral("yes");
const QString No = QStringLiteral("no");
const QString Verbose = QStringLiteral("verbose");
const QString Version = QStringLiteral("version");
} // namespace Global

void AddGlobalOptions(QCommandLineParser& parser)
{
    parser.addOption({Global::WorkFolder,
                      QCoreApplication::translate("Cli", "Use DIR as the work folder (default: the program's own)."),
                      QStringLiteral("DIR")});
    parser.addOption(
        {Global::Yes, QCoreApplication::translate("Cli", "Answer Yes / OK to the questions of the command.")});
    parser.addOption(
        {Global::No, QCoreApplication::translate("Cli", "Answer No / Cancel to the questions (the default).")});
    parser.addOption({Global::Verbose,
                      QCoreApplication::translate("Cli", "Print the FTP dialogue on stderr (the password masked).")});
    parser.addOption({Global::Version, QCoreApplication::translate("Cli", "Print the version of pellaro-cli.")});
}

// Messages go to stderr; questions are answered from --yes / --no.
class CliMessageService final : public IMessageService
{
public:
    explicit CliMessageService(int answer) : m_answer(answer) {}

    void ShowMessage(const QString& text) override { CliErr(TranslatedMessage(text)); }

    MsgResult Ask(const QString& text, const QString& caption, MsgIcon, MsgButtons buttons) override
    {
        // Neither flag: the cautious answer (No, Cancel).
        const MsgResult r = PresetAnswer(buttons, m_answer > 0);
        CliErr(TranslatedMessage(caption) + QStringLiteral(": ") + TranslatedMessage(text) + QStringLiteral(" -> ") +
               AnswerName(r));
        return r;
    }

    void ShowError(const QString& text) override { CliErr(TranslatedMessage(text)); }

private:
    int m_answer;
};

// The command's summary in the user's language.
QString Summary(const CliCommandDef& def)
{
    return QCoreApplication::translate("Cli", def.summary);
}

QString UsageLine(const CliCommandDef& def)
{
    QString line = QStringLiteral("pellaro-cli ") + QLatin1String(def.name);
    if (*def.arguments)
        line += QLatin1Char(' ') + QLatin1String(def.arguments);
    return line;
}

// The subcommands of a group ("account" -> "account add", ...); empty when name is none.
QList<CliCommandDef> Subcommands(const QString& group)
{
    QList<CliCommandDef> subs;
    for (const CliCommandDef& def : Registry()) {
        if (QLatin1String(def.name).startsWith(QString(group + QLatin1Char(' '))))
            subs.append(def);
    }
    return subs;
}

void PrintUsage(FILE* to)
{
    QString text = QCoreApplication::translate(
        "Cli", "Usage: pellaro-cli [--workfolder DIR] [--yes|--no] [--verbose] COMMAND [OPTIONS] [ARGS]\n"
               "       pellaro-cli -h | --help | --version\n"
               "\n"
               "Edits the local copy of a Sonvault recorder's configuration and transfers it, as the\n"
               "Pellaro window does. Options may come before or after the command.\n"
               "\nCommands:\n");
    for (const CliCommandDef& def : Registry())
        text += QStringLiteral("  %1\n      %2\n").arg(UsageLine(def), Summary(def));
    text += QCoreApplication::translate(
        "Cli", "\nOptions of every command:\n"
               "  --workfolder DIR  use DIR as the work folder (default: the program's own)\n"
               "  --yes, --no       answer the questions of the command (default: the cautious answer)\n"
               "  --verbose         print the FTP dialogue on stderr (the password masked)\n"
               "  -h, --help        the help of pellaro-cli, or of the command after which it stands\n"
               "  --version         the version of pellaro-cli\n"
               "\nPasswords are never taken from the command line: --password-file F (\"-\" reads standard\n"
               "input) or the environment variable PELLARO_PASSWORD.\n"
               "\nExit status: 0 success, 1 failure, 2 usage error; diff: 0 equal, 1 different, 2 error.\n"
               "Run 'pellaro-cli COMMAND --help' for the options of one command.\n");
    std::fputs(text.toLocal8Bit().constData(), to);
}

void PrintGroupUsage(const QString& group, FILE* to)
{
    QString text =
        QCoreApplication::translate("Cli", "Usage: pellaro-cli %1 SUBCOMMAND [OPTIONS] [ARGS]\n\nSubcommands:\n")
            .arg(group);
    for (const CliCommandDef& def : Subcommands(group))
        text += QStringLiteral("  %1\n      %2\n").arg(UsageLine(def), Summary(def));
    text += QCoreApplication::translate("Cli",
                                        "\nRun 'pellaro-cli %1 SUBCOMMAND --help' for the options of one subcommand.\n")
                .arg(group);
    std::fputs(text.toLocal8Bit().constData(), to);
}

QString HelpText(const QCommandLineParser& parser, const CliCommandDef& def)
{
    // The parser's usage line names only the program; the command and its arguments follow it.
    QString text = parser.helpText();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    // Without arguments the pattern's last space goes.
    return QCoreApplication::translate("Cli", "Usage: pellaro-cli %1 [options] %2")
               .arg(QLatin1String(def.name), QLatin1String(def.arguments))
               .trimmed() +
           text.mid(end);
}

bool IsHelp(const QString& a)
{
    return a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-?");
}

int UsageFailure(const QString& command, const QString& text)
{
    const QString named = command.isEmpty() ? QStringLiteral("pellaro-cli") : QStringLiteral("pellaro-cli ") + command;
    CliErr(named + QStringLiteral(": ") + text);
    CliErr(QCoreApplication::translate("Cli", "Try '%1 --help'.").arg(named));
    return CliExit::Usage;
}

void PrintVersion()
{
    CliOut(QStringLiteral("pellaro-cli " PELLARO_VERSION_STRING));
}

bool IsOptionWord(const QString& a)
{
    return a.startsWith(QLatin1Char('-')) && a != QLatin1String("-");
}

// Takes the option of every command at args[i] (with its value) into taken, before the command
// name or between a group and its subcommand, for the command's parser; i is left on the last
// word used. An exit status when the program ends here: --version, an unknown option, or
// --workfolder without its folder.
std::optional<int> TakeGlobalOption(const QStringList& args, qsizetype& i, QStringList& taken, const QString& command)
{
    const QString& a = args[i];
    if (a == QLatin1String("--version")) {
        PrintVersion();
        return CliExit::Ok;
    }
    if (a == QLatin1String("--workfolder")) {
        if (i + 1 >= args.size())
            return UsageFailure(command, QCoreApplication::translate("Cli", "--workfolder needs a folder"));
        taken << a << args[++i];
    } else if (a.startsWith(QLatin1String("--workfolder=")) || a == QLatin1String("--yes") ||
               a == QLatin1String("--no") || a == QLatin1String("--verbose")) {
        taken << a;
    } else {
        return UsageFailure(command, QCoreApplication::translate("Cli", "unknown option %1").arg(a));
    }
    return std::nullopt;
}

// The terminal's settings while a password is typed with its echo off; a signal that ends
// the program meanwhile restores them first.
termios g_typedTerminal{};
volatile std::sig_atomic_t g_echoOff = 0;
constexpr int EchoSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreEchoAndDie(int sig)
{
    if (g_echoOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_typedTerminal);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Turns the echo of the terminal on standard input off for its lifetime.
class EchoOff
{
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &g_typedTerminal) != 0)
            return;
        struct sigaction action
        {
        };
        action.sa_handler = &RestoreEchoAndDie;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(EchoSignals); ++i) {
            ::sigaction(EchoSignals[i], &action, &m_previous[i]);
            // A signal ignored (nohup) stays ignored.
            if (m_previous[i].sa_handler == SIG_IGN)
                ::sigaction(EchoSignals[i], &m_previous[i], nullptr);
        }
        termios quiet = g_typedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        g_echoOff = 1;
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0)
            g_echoOff = 0;
    }
    ~EchoOff()
    {
        if (g_echoOff)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &g_typedTerminal);
        g_echoOff = 0;
        for (size_t i = 0; i < std::size(EchoSignals); ++i)
            ::sigaction(EchoSignals[i], &m_previous[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    struct sigaction m_previous[std::size(EchoSignals)]{};
};

// One line typed at the terminal on standard input, after a prompt on stderr and unseen.
QByteArray ReadTypedLine()
{
    QByteArray line;
    {
        // The echo goes off before the prompt shows, so nothing typed after it is seen.
        const EchoOff echoOff;
        std::fputs(QCoreApplication::translate("Cli", "Password: ").toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
            line.append(static_cast<char>(c));
    }
    // The Enter typed was not shown either.
    std::fputs("\n", stderr);
    std::fflush(stderr);
    return line;
}

} // namespace

CliRegistration::CliRegistration(const CliCommandDef& def)
{
    Registry().insert(QLatin1String(def.name), def);
}

int CliContext::UsageError(const QString& text) const
{
    return UsageFailure(command, text);
}

QCommandLineOption CliOption::JsonOption(const QString& what)
{
    // what opens the sentence in some languages ("Die Konten als JSON ausgeben.").
    QString text = QCoreApplication::translate("Cli", "Print %1 as JSON.").arg(what);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return QCommandLineOption(Json, text);
}

void CliErr(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void CliOut(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void CliOutBytes(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

bool ReadSecretFile(const QString& path, QByteArray& secret, QString* error)
{
    LineList lines;
    if (path == QLatin1String("-") && ::isatty(STDIN_FILENO) == 1) {
        SplitLines(lines, ReadTypedLine());
    } else if (path == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            *error = QCoreApplication::translate("Cli", "Cannot read standard input. %1").arg(in.errorString());
            return false;
        }
        SplitLines(lines, in.readAll());
    } else if (!LoadLines(lines, path, error)) {
        return false;
    }
    secret = lines.isEmpty() ? QByteArray() : lines.first();
    return true;
}

bool ArgumentBytes(const QString& text, QByteArray& bytes)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    bytes = text.toLatin1();
    return true;
}

int main(int argc, char* argv[])
{
    // Beyond a file-size limit a write then fails with "File too large" and the usual message,
    // instead of the process being killed part-way through a file.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellaro-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELLARO_VERSION_STRING));
    // The same translation as the window program, chosen by the system's locale.
    InstallTranslations(app, QLocale::system());

    // Before the command (and between a group and its subcommand) only the options of every
    // command may stand; they are handed to the command's parser with the rest.
    const QStringList args = QCoreApplication::arguments().mid(1);
    QStringList leading;
    qsizetype i = 0;
    for (; i < args.size() && IsOptionWord(args[i]); ++i) {
        if (IsHelp(args[i])) {
            PrintUsage(stdout);
            return CliExit::Ok;
        }
        if (const std::optional<int> rc = TakeGlobalOption(args, i, leading, {}))
            return *rc;
    }
    if (i >= args.size()) {
        PrintUsage(stderr);
        return CliExit::Usage;
    }
    // A group ("account", "fleet", "fleet password") is followed by one of its subcommands.
    QString name = args[i++];
    if (!Registry().contains(name) && Subcommands(name).isEmpty())
        return UsageFailure({}, QCoreApplication::translate("Cli", "unknown command %1").arg(name));
    while (!Registry().contains(name)) {
        if (i >= args.size()) {
            PrintGroupUsage(name, stderr);
            return CliExit::Usage;
        }
        if (IsHelp(args[i])) {
            PrintGroupUsage(name, stdout);
            return CliExit::Ok;
        }
        if (IsOptionWord(args[i])) {
            if (const std::optional<int> rc = TakeGlobalOption(args, i, leading, name))
                return *rc;
            ++i;
            continue;
        }
        const QString full = name + QLatin1Char(' ') + args[i];
        if (!Registry().contains(full) && Subcommands(full).isEmpty()) {
            CliErr(QCoreApplication::translate("Cli", "pellaro-cli %1: unknown subcommand %2").arg(name, args[i]));
            PrintGroupUsage(name, stderr);
            return CliExit::Usage;
        }
        name = full;
        ++i;
    }
    const CliCommandDef& def = Registry()[name];

    QCommandLineParser parser;
    parser.setApplicationDescription(Summary(def));
    // -h, --help and -? only: Qt's addHelpOption() would add --help-all as well, and that one
    // would be accepted as an option and the command run.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                      QCoreApplication::translate("Cli", "Show this help.")});
    AddGlobalOptions(parser);
    if (def.options)
        def.options(parser);
    if (!parser.parse(QStringList{QStringLiteral("pellaro-cli")} + leading + args.mid(i)))
        return UsageFailure(name, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        CliOutBytes(HelpText(parser, def).toLocal8Bit());
        return CliExit::Ok;
    }
    if (parser.isSet(Global::Version)) {
        PrintVersion();
        return CliExit::Ok;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < def.minArgs || (def.maxArgs >= 0 && positional.size() > def.maxArgs))
        return UsageFailure(name, QCoreApplication::translate("Cli", "usage: %1").arg(UsageLine(def)));
    if (parser.isSet(Global::Yes) && parser.isSet(Global::No))
        return UsageFailure(name, QCoreApplication::translate("Cli", "--yes and --no exclude each other"));
    const int answer = parser.isSet(Global::Yes) ? 1 : parser.isSet(Global::No) ? -1 : 0;

    QString workFolder;
    if (parser.isSet(Global::WorkFolder)) {
        if (parser.value(Global::WorkFolder).isEmpty())
            return UsageFailure(name, QCoreApplication::translate("Cli", "--workfolder needs a folder"));
        workFolder = QDir(parser.value(Global::WorkFolder)).absolutePath() + QLatin1Char('/');
    }
    try {
        if (workFolder.isEmpty()) {
            workFolder = ResolveWorkFolder();
        } else if (!QFileInfo(workFolder).isDir() &&
                   (!QDir().mkpath(workFolder) ||
                    !QFile::setPermissions(workFolder,
                                           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))) {
            CliErr(QCoreApplication::translate("Messages", "Cannot create settings directory %1")
                       .arg(workFolder.chopped(1)));
            return CliExit::Failed;
        }
    } catch (const WorkFolderError& e) {
        CliErr(QString::fromLocal8Bit(e.what()));
        return CliExit::Failed;
    }
    EnsureSubfolders(workFolder);
    // An older work folder readable by others is made private (its files hold passwords);
    // the user hears of it once, when a folder changes.
    for (const QString& path : TightenWorkFolder(workFolder)) {
        if (QFileInfo(path).isDir())
            CliErr(
                QCoreApplication::translate("Cli", "Made the folder \"%1\" private: it holds the recorder's passwords.")
                    .arg(path));
    }

    CliMessageService messages(answer);
    CliContext ctx{workFolder, name, positional, &parser, answer, parser.isSet(Global::Verbose), &messages};
    // The commands that read or write the local copy or the get folder hold the work folder's
    // lock from their first read to their last write.
    WorkFolderLock lock(workFolder);
    if (def.touchesLocalCopy) {
        QString error;
        if (!lock.Acquire(&error)) {
            CliErr(error);
            return CliExit::Failed;
        }
    }
    return def.run(ctx);
}
