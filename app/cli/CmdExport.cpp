// pellaro-cli export / import: the whole local configuration as one JSON document.
#include "CliCommand.h"
#include "ConfigExport.h"
#include "WorkFolder.h"

#include <QFile>

namespace {

// With no argument, or with "-", the document goes to standard output; otherwise it is written to
// the named file.
int RunExport(CliContext& ctx)
{
    ConfigExport config;
    if (!ReadConfigExport(CurrentFolderOf(ctx.workFolder), *ctx.messages, config))
        return CliExit::Failed;
    const QByteArray document = ExportDocument(config);
    // The registration allows zero or one argument, so value(0, "-") falls back to standard output
    // when none is given.
    const QString file = ctx.args.value(0, QStringLiteral("-"));
    if (file == QLatin1String("-")) {
        CliOutBytes(document);
        return CliExit::Ok;
    }
    // The document holds the passwords: the file is private to its owner, as the work folder's are.
    QString error;
    if (!WriteFileBytes(file, document, &error)) {
        CliErr(error);
        return CliExit::Failed;
    }
    return CliExit::Ok;
}

// The registration asks for exactly one argument, so args holds one element here.
int RunImport(CliContext& ctx)
{
    const QString file = ctx.args.first();
    QByteArray document;
    QString error;
    if (file == QLatin1String("-")) {
        // QFile::open(FILE*) wraps the already open standard input, so "-" reads a piped document
        // to its end.
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            CliErr(QCoreApplication::translate("Cli", "Cannot read standard input. %1").arg(in.errorString()));
            return CliExit::Failed;
        }
        document = in.readAll();
    } else if (!ReadFileBytes(file, document, &error)) {
        CliErr(error);
        return CliExit::Failed;
    }
    // Everything is checked before anything is written.
    ConfigExport config;
    // Parsing reads the whole document before ImportConfig runs, so a broken document leaves the
    // work folder as it was.
    if (!ParseExportDocument(document, config, &error)) {
        CliErr(QCoreApplication::translate("Cli", "%1: %2. Nothing was changed.").arg(file, error));
        return CliExit::Failed;
    }
    // ImportConfig gets both the work folder and its current folder; failures are reported through
    // ctx.messages, so nothing more is printed here.
    if (!ImportConfig(config, ctx.workFolder, CurrentFolderOf(ctx.workFolder), *ctx.messages))
        return CliExit::Failed;
    return CliExit::Ok;
}

const CliRegistration regExport(
    {"export", "[FILE]",
     QT_TRANSLATE_NOOP("Cli", "write the whole local configuration, passwords and message included, as one JSON "
                              "document to FILE (default, or \"-\": standard output)"),
     0, 1, nullptr, &RunExport, true});
const CliRegistration
    regImport({"import", "FILE",
               QT_TRANSLATE_NOOP("Cli", "replace the local copy with an exported document (\"-\": standard input); the "
                                        "document is checked whole before anything is written"),
               1, 1, nullptr, &RunImport, true});

} // namespace
