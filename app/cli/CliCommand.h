#pragma once

#include "MessageService.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>

// Exit codes of pellaro-cli. A command may give 1 a narrower meaning (diff: "different").
namespace CliExit {
inline constexpr int Ok = 0;
inline constexpr int Failed = 1;
inline constexpr int Usage = 2;
} // namespace CliExit

// What a command receives once its parser has accepted the command line.
struct CliContext
{
    QString workFolder;                          // ends with '/'; holds current/, get/, pellaro.ini
    QString command;                             // "show", "account add", ...
    QStringList args;                            // the positional arguments after the command name
    const QCommandLineParser* options = nullptr; // the command's own parser, already parsed
    int answer = 0;                              // +1 --yes, -1 --no, 0 neither (questions then take their default)
    bool verbose = false;                        // --verbose: the FTP dialogue on stderr
    IMessageService* messages = nullptr;         // prints to stderr, answers from --yes/--no

    bool IsSet(const QString& name) const { return options->isSet(name); }
    QString Value(const QString& name) const { return options->value(name); }
    // "<command>: <text>" on stderr; returns CliExit::Usage.
    int UsageError(const QString& text) const;
};

using CliCommandFn = int (*)(CliContext&);
using CliOptionsFn = void (*)(QCommandLineParser&);

// One command or subcommand. Every one gets its own QCommandLineParser with -h/--help/-? and the
// options every command takes (--workfolder, --yes, --no, --verbose); options adds its own.
struct CliCommandDef
{
    const char* name;      // "show", or "account add" for a subcommand of "account"
    const char* arguments; // the positional arguments as the usage line shows them: "NAME", "[FILE]", ""
    const char* summary;   // one line for the command list and the help, marked with QT_TRANSLATE_NOOP("Cli", ...)
    int minArgs;           // positional arguments accepted
    int maxArgs;           // -1: any number
    CliOptionsFn options;  // may be null
    CliCommandFn run;
    bool touchesLocalCopy; // runs under the work folder's lock, from the first read to the last write
};

// Commands register themselves from their own source file:
//   const CliRegistration reg({"show", "", QT_TRANSLATE_NOOP("Cli", "print the local configuration"), 0, 0,
//                              &ShowOptions, &RunShow, true});
// A command with subcommands ("account list", "account add") is listed by its first word;
// "pellaro-cli account" lists its subcommands.
struct CliRegistration
{
    explicit CliRegistration(const CliCommandDef& def);
};

// Options shared by several commands.
namespace CliOption {
inline const QString Json = QStringLiteral("json");
QCommandLineOption JsonOption(const QString& what);
} // namespace CliOption

// Writes text to stderr / stdout as local 8-bit text plus a line end.
void CliErr(const QString& text);
void CliOut(const QString& text);
void CliOutBytes(const QByteArray& bytes);

// The first line of the file at path, or of standard input for "-", as bytes.
// False with *error set when it cannot be read.
bool ReadSecretFile(const QString& path, QByteArray& secret, QString* error);

// Text given on the command line as 8-bit configuration text (Latin-1). False when it holds
// a character Latin-1 cannot hold, which the window's edits do not take either.
bool ArgumentBytes(const QString& text, QByteArray& bytes);
