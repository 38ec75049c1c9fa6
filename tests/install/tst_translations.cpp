// The window in German and in English: the translation compiled by the build is chosen by the
// locale, and without one (English, "C") the window shows its source texts unchanged.
#include "AccountRules.h"
#include "AppResources.h"
#include "AudioImport.h"
#include "CliRunner.h"
#include "ConfigExport.h"
#include "ConnectLogin.h"
#include "FtpClient.h"
#include "FtpReplyParser.h"
#include "Inventory.h"
#include "LoadSave.h"
#include "RecorderRules.h"
#include "ScriptedMessageService.h"
#include "SoundSystem.h"
#include "Startup.h"
#include "TestFolders.h"
#include "UnitConnect.h"
#include "UnitUserID.h"
#include "Updater.h"
#include "WaveFormat.h"
#include "WaveOut.h"

#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

// Each test installs the locale's translation on qApp through InstallTranslations; cleanup runs
// after every test function and every data row, so one row's translation never decides the texts
// of the next.
class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainWindow_data();
    void mainWindow();
    void messages_data();
    void messages();
    void connectDialog_data();
    void connectDialog();
    void transferMessages_data();
    void transferMessages();
    void audioMessages_data();
    void audioMessages();
    void reasons_data();
    void reasons();
    void commandLine_data();
    void commandLine();
    void germanComplete();
    void cleanup();
};

void TestTranslations::cleanup()
{
    // Only QTranslator objects that are children of qApp are found here; a translator with another
    // parent would stay installed for the rows that follow.
    const QList<QTranslator*> translators = qApp->findChildren<QTranslator*>();
    for (QTranslator* t : translators) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

void TestTranslations::mainWindow_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("menus");

    const QStringList englishTabs{"FTP accounts", "Notification message", "Black / White List"};
    const QStringList englishMenus{"&File", "Edit", "&Help"};
    const QStringList germanTabs{"FTP-Konten", "Ansage", "Black- / Whitelist"};
    const QStringList germanMenus{"&Datei", "Bearbeiten", "&Hilfe"};
    // de_AT is a German locale other than de_DE and still gets the German texts. fr_FR has no
    // translation, so InstallTranslations returns false and the window keeps its English source
    // texts, just as for en_US and C.
    QTest::newRow("de_DE") << "de_DE" << true << germanTabs << germanMenus;
    QTest::newRow("de_AT") << "de_AT" << true << germanTabs << germanMenus;
    QTest::newRow("en_US") << "en_US" << false << englishTabs << englishMenus;
    QTest::newRow("C") << "C" << false << englishTabs << englishMenus;
    QTest::newRow("fr_FR") << "fr_FR" << false << englishTabs << englishMenus;
}

void TestTranslations::mainWindow()
{
    QFETCH(QString, locale);
    QFETCH(bool, translated);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, menus);

    // The return value says whether a translation was installed for the locale.
    QCOMPARE(InstallTranslations(*qApp, QLocale(locale)), translated);

    TempWorkFolder work;
    QVERIFY(work.isValid());
    ScriptedMessageService messages;
    ServerSetupOptions options;
    options.workFolder = work.path();
    options.programFolder = BinDir();
    // The device lister returns an empty list, so building the window lists no capture device.
    options.captureDevices = [] { return QStringList(); };
    PellaroWindows windows = CreatePellaroWindows(messages, std::move(options));
    // windows owns the forms; w stays valid only while windows is alive, which is until the end of
    // this function.
    TFormServerSetup* w = windows.FormServerSetup.get();

    // The tab widget is found by its objectName, so renaming it in the form breaks this lookup.
    auto* pages = w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QVERIFY(pages);
    QStringList shownTabs;
    for (int i = 0; i < pages->count(); ++i)
        shownTabs << pages->tabText(i);
    QCOMPARE(shownTabs, tabs);
    QStringList shownMenus;
    const QList<QAction*> actions = w->menuBar()->actions();
    for (const QAction* a : actions)
        shownMenus << a->text();
    QCOMPARE(shownMenus, menus);
    // Building the window must not raise any message in any locale.
    QVERIFY(messages.entries.isEmpty());
}

void TestTranslations::messages_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("closeQuestion");
    QTest::addColumn<QString>("deleteAccount");
    QTest::addColumn<QString>("editorTitle");

    QTest::newRow("de_DE") << "de_DE"
                           << "Es wurden Daten geändert. Möchten Sie sie zum Sonvault hochladen?"
                           << "Möchten Sie den Eintrag für ALICE löschen?"
                           << "Neuer FTP-Benutzer";
    QTest::newRow("en_GB") << "en_GB"
                           << "Some data has changed. Do you want to upload it to the Sonvault?"
                           << "Do you want to delete the entry for ALICE?"
                           << "New FTP User";
}

// The texts of the message boxes: the fixed ones (translated where the message service shows
// them) and those built with a name; and a dialog's caption.
void TestTranslations::messages()
{
    QFETCH(QString, locale);
    QFETCH(QString, closeQuestion);
    QFETCH(QString, deleteAccount);
    QFETCH(QString, editorTitle);
    InstallTranslations(*qApp, QLocale(locale));

    // The fixed question is kept as its source text and translated where it is shown, in context
    // "Messages". Translating it here the same way gives what the user sees. DeleteAccountText, by
    // contrast, is compared as returned, already holding the name.
    QCOMPARE(QCoreApplication::translate("Messages", CloseQuestionText.toUtf8().constData()), closeQuestion);
    QCOMPARE(DeleteAccountText("ALICE"), deleteAccount);
    ScriptedMessageService messages;
    TFormFTPAccount editor(messages);
    // PrepareNew sets up the editor for a new account, and with it the window title checked here.
    editor.PrepareNew();
    QCOMPARE(editor.windowTitle(), editorTitle);
}

void TestTranslations::connectDialog_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("de_DE") << "de_DE"
                           << QStringList{"Hostname oder IP-Adresse:", "FTP-Portnummer:", "FTP-Benutzername:",
                                          "FTP-Passwort:"}
                           << QStringList{"OK", "Abbrechen"};
    // Under C the buttons show their source texts unchanged, so "Ok" is expected here while the
    // German row has "OK".
    QTest::newRow("C") << "C"
                       << QStringList{"Host name or IP address:", "FTP Port number:", "FTP Username:", "FTP Password:"}
                       << QStringList{"Ok", "Cancel"};
}

// The connect dialog's field labels (in the order of its form) and its buttons.
void TestTranslations::connectDialog()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, buttons);
    InstallTranslations(*qApp, QLocale(locale));

    RecorderAddress address;
    TFormConnect form(nullptr, address);
    // The first QFormLayout found is read row by row, so the labels are compared in the form's
    // order.
    auto* layout = form.findChild<QFormLayout*>();
    QVERIFY(layout);
    QStringList shownLabels;
    for (int row = 0; row < layout->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(layout->itemAt(row, QFormLayout::LabelRole)->widget());
        QVERIFY(label);
        shownLabels << label->text();
    }
    QCOMPARE(shownLabels, labels);
    QStringList shownButtons;
    // The buttons are found by objectName, not by their position in the dialog.
    for (const char* name : {"OkButton", "CancelButton"}) {
        auto* button = form.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button);
        shownButtons << button->text();
    }
    QCOMPARE(shownButtons, buttons);
}

void TestTranslations::transferMessages_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("uploadCancelled");
    QTest::addColumn<QString>("loginWrong");
    QTest::addColumn<QString>("ftpError");
    QTest::addColumn<QString>("loginTitle");

    QTest::newRow("de_DE") << "de_DE"
                           << "Hochladen abgebrochen"
                           << "Benutzername und/oder Passwort falsch"
                           << "FTP-Fehler, Status: 451"
                           << "Vom Sonvault laden: Anmeldung";
    QTest::newRow("en_US") << "en_US"
                           << "Upload cancelled"
                           << "Username and/or password wrong"
                           << "FTP Error, Status: 451"
                           << "Load from Sonvault: Login";
}

// The load and save procedures' texts: a fixed one as the window's message service shows it
// (looked up in context "Messages"), and those the procedures build with a value.
void TestTranslations::transferMessages()
{
    QFETCH(QString, locale);
    QFETCH(QString, uploadCancelled);
    QFETCH(QString, loginWrong);
    QFETCH(QString, ftpError);
    QFETCH(QString, loginTitle);
    InstallTranslations(*qApp, QLocale(locale));

    // Does what the window's message service does with a fixed text: looks it up in context
    // "Messages".
    const auto shown = [](const QString& text) {
        return QCoreApplication::translate("Messages", text.toUtf8().constData());
    };
    QCOMPARE(shown(TransferText::UploadCancelled), uploadCancelled);
    // A code with a fixed text goes through shown, like the message service; the code 451 gives a
    // text built with its number, and that text is compared as returned.
    QCOMPARE(shown(FtpErrorText(FtpCode::NotLoggedIn)), loginWrong);
    QCOMPARE(FtpErrorText(451), ftpError);
    QCOMPARE(LoadLoginTitle(), loginTitle);
}

void TestTranslations::audioMessages_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("deviceInUse");
    QTest::addColumn<QString>("deviceFailed");
    QTest::addColumn<QString>("rateTooLow");
    QTest::addColumn<QString>("noSound");

    // The %1 in the last two texts is filled with the imported file's path by the checks at the
    // end of audioMessages.
    QTest::newRow("de_DE")
        << "de_DE"
        << "Das Audiogerät wird bereits von einem anderen Programm verwendet."
        << "Open, Nicht definierter Fehler : 999"
        << "%1 hat eine Abtastrate von 500 Hz; eine Ansage entsteht aus Quellen mit 1000 Hz oder mehr"
        << "Die Audiodatei %1 enthält keinen Ton";
    QTest::newRow("C") << "C"
                       << "The sound device is already in use by another program."
                       << "Open, Undefined error : 999"
                       << "%1 has a sample rate of 500 Hz; a message is made from sources of 1000 Hz or more"
                       << "The audio file %1 holds no sound";
}

namespace {

// A 16-bit mono PCM WAV file of frames samples of silence.
QByteArray SilentWave(quint32 rate, quint32 frames)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // The RIFF size covers everything after its own field: 4 ("WAVE") + 8 (fmt header) + 16 (fmt
    // body) + 8 (data header) = 36, plus 2 bytes per frame. For SilentWave(500, 800) that gives
    // 1600 data bytes, a RIFF size of 1636 and a file of 1644 bytes.
    s << quint32(36 + frames * 2);
    s.writeRawData("WAVEfmt ", 8);
    // fmt body: size 16, PCM format 1, one channel, the rate, a byte rate of rate*2, block align
    // 2, 16 bits per sample.
    s << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(frames * 2);
    // The frame count is widened to qsizetype before doubling; the zero bytes are the silence.
    b.append(QByteArray(static_cast<qsizetype>(frames) * 2, '\0'));
    return b;
}

} // namespace

// The sound layer's texts, which reach the user in the window's message boxes and in the
// command line's errors: a device error, an engine failure, and the import's refusal and error.
void TestTranslations::audioMessages()
{
    QFETCH(QString, locale);
    QFETCH(QString, deviceInUse);
    QFETCH(QString, deviceFailed);
    QFETCH(QString, rateTooLow);
    QFETCH(QString, noSound);
    InstallTranslations(*qApp, QLocale(locale));

    QString text;
    // NoError is the call's own result, meaning a text was found for the code; the text is written
    // to text.
    QCOMPARE(WaveGetErrorText(MMSYSERR::Allocated, text), MMSYSERR::NoError);
    QCOMPARE(text, deviceInUse);
    // The code 999 yields the undefined-error wording, which is joined with the operation name and
    // the number.
    QCOMPARE(TWaveOut::ErrorMessage("Open", 999), deviceFailed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScriptedMessageService messages;
    // Writes the wave into a file in dir and returns the import's errorText. A failed write
    // returns a text of its own, which then fails the comparison and names the file.
    const auto import = [&](const QString& name, const QByteArray& wave) -> QString {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(wave) != wave.size())
            return QStringLiteral("cannot write ") + f.fileName();
        f.close();
        return ImportAudioFile(f.fileName(), dir.filePath(QStringLiteral("out.wav")), WaveTag::ALaw, messages)
            .errorText;
    };
    // 500 Hz is below the 1000 Hz floor, so the import refuses the file.
    QCOMPARE(import(QStringLiteral("low.wav"), SilentWave(500, 800)), rateTooLow.arg(dir.filePath("low.wav")));
    // No frames at all: a valid header without sound.
    QCOMPARE(import(QStringLiteral("empty.wav"), SilentWave(8000, 0)), noSound.arg(dir.filePath("empty.wav")));
}

void TestTranslations::reasons_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("de_DE") << "de_DE"
                           << QStringList{"Ungültiger Port: 99x",
                                          "Fehlerhafte Antwortzeile: hello",
                                          "keine Pellaro-Konfiguration: Das Dokument ist kein JSON-Objekt",
                                          "keine Pellaro-Konfiguration: „format“ ist nicht „pellaro-config“",
                                          "die Signatur fehlt",
                                          "inventory.ini, Rekorder [site-a]: Host fehlt.",
                                          "inventory.ini, Rekorder [site-a]: Password darf nur „keyring“ sein; ein "
                                          "Passwort wird nie im Inventar gespeichert (verwenden Sie PasswordFile oder "
                                          "den Schlüsselbund)."};
    QTest::newRow("en_US") << "en_US"
                           << QStringList{"Bad port: 99x",
                                          "Malformed reply line: hello",
                                          "not a Pellaro configuration: the document is no JSON object",
                                          "not a Pellaro configuration: \"format\" is not \"pellaro-config\"",
                                          "the signature is missing",
                                          "inventory.ini, recorder [site-a]: Host is missing.",
                                          "inventory.ini, recorder [site-a]: Password may only be \"keyring\"; a "
                                          "password is never kept in the inventory (use PasswordFile or the "
                                          "keyring)."};
}

// The reasons the FTP client, the configuration import and the updater give after a
// translated sentence, and the faults of a fleet inventory (each naming the file and the
// recorder's section); what the recorder sent (the reply line), the names of the document's
// fields and the inventory's keys stay as they are.
void TestTranslations::reasons()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    InstallTranslations(*qApp, QLocale(locale));

    QStringList shown;
    TFtpClient ftp;
    ftp.HostName = QStringLiteral("127.0.0.1");
    ftp.Port = QStringLiteral("99x");
    // The port "99x" is not a number, so Connect fails and ErrorText holds the reason.
    QVERIFY(!ftp.Connect());
    shown << ftp.ErrorText();

    FtpReplyParser parser;
    parser.Append("hello\r\n");
    QByteArray line;
    bool done = false;
    FtpReplyParser::Reply reply;
    // "hello" is a complete line but not a valid reply, so Next reports Error; the reason quotes
    // the line untranslated.
    QCOMPARE(parser.Next(line, done, reply), FtpReplyParser::Status::Error);
    shown << parser.ErrorText();

    // "[]" is valid JSON but not an object. The second document is an object whose format field is
    // wrong. Each one gives its own reason.
    for (const QByteArray& document : {QByteArray("[]"), QByteArray(R"({"format": "other"})")}) {
        ConfigExport config;
        QString error;
        QVERIFY(!ParseExportDocument(document, config, &error));
        shown << error;
    }

    QString why;
    // An empty signature argument gives the reason that the signature is missing.
    QVERIFY(!VerifyDescriptor("[General]", QByteArray(), QByteArray(32, 'k'), &why));
    shown << why;

    // A section without Host and with a password written into the file: both faults, the
    // password itself never repeated.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("inventory.ini"));
    // The section lacks Host and holds a written password, so ReadInventory reports two faults,
    // each naming the file and the section.
    QVERIFY(WriteTestFile(path, "[site-a]\nUser=ADMIN\nPassword=secret\n"));
    Inventory inventory;
    QStringList faults;
    QVERIFY(!ReadInventory(path, inventory, &faults));
    for (QString& fault : faults)
        shown << fault.replace(dir.path() + QLatin1Char('/'), QString());
    // The order is fixed by the code above: FTP client, reply parser, the two imports, the
    // descriptor, then the inventory's faults in the order ReadInventory gave them.
    QCOMPARE(shown, texts);
}

void TestTranslations::commandLine_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("german");

    QTest::newRow("LANG=de_DE") << QStringList{"LANG=de_DE.UTF-8"} << true;
    // LC_ALL is set to German over an English LANG, and the German texts are expected.
    QTest::newRow("LC_ALL=de_AT") << QStringList{"LANG=C.UTF-8", "LC_ALL=de_AT.UTF-8"} << true;
    QTest::newRow("LANG=en_US") << QStringList{"LANG=en_US.UTF-8"} << false;
    // LANGUAGE=C over a German LANG is expected to give English.
    QTest::newRow("LANGUAGE=C") << QStringList{"LANG=de_DE.UTF-8", "LANGUAGE=C"} << false;
}

// pellaro-cli loads the window program's translation by the locale: its help, its usage
// errors, its own refusals, its progress lines and the texts of the libraries it prints (the
// sound layer's import refusal, the configuration import's reason, the fleet's refusal of a
// password file). What scripts read stays English in every language: the show table, --json,
// the list outputs, the fleet table's headings and result words.
void TestTranslations::commandLine()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, german);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited language settings are removed, so only the row's settings decide the language
    // of pellaro-cli.
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QLatin1String(name));
    for (const QString& setting : std::as_const(environment))
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    TempWorkFolder work;
    QVERIFY(work.isValid());
    const QString lowRate = work.path() + QStringLiteral("low.wav");
    QFile wave(lowRate);
    QVERIFY(wave.open(QIODevice::WriteOnly));
    // The same low-rate wave as in audioMessages, which message import refuses.
    wave.write(SilentWave(500, 800));
    wave.close();
    // A fleet whose one recorder is refused before any connection: its password file is
    // readable by others. Not in the work folder, whose files pellaro-cli makes private.
    QTemporaryDir fleet;
    QVERIFY(fleet.isValid());
    const QString inventory = fleet.filePath(QStringLiteral("inventory.ini"));
    const QString openPassword = fleet.filePath(QStringLiteral("site-1.pw"));
    const QString history = work.path() + QStringLiteral("history");
    QVERIFY(WriteTestFile(inventory, "[site-1]\nHost=127.0.0.1\nUser=ADMIN\nPasswordFile=site-1.pw\n"));
    QVERIFY(WriteTestFile(openPassword, "secret\n"));
    // Mode 0644, which the expected refusal quotes along with the file's path.
    QVERIFY(QFile::setPermissions(openPassword, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Three cases run this backup, each starting pellaro-cli afresh and checking a different line
    // of its output.
    const QStringList backup{"fleet", "backup", inventory, "--history", history};

    enum Stream { Out, Err };
    // A case gives the arguments, the text sent to stdin, the stream to search, and the line
    // expected in English and in German.
    struct Case
    {
        QStringList args;
        QByteArray input;
        Stream stream;
        QString english;
        QString deutsch;
    };
    // Several cases share their arguments and check different lines of separate runs. The last
    // three expect the same text in both languages, because that is the output scripts read.
    const QList<Case> cases{
        {{"--help"},
         {},
         Out,
         "Usage: pellaro-cli [--workfolder DIR] [--yes|--no] [--verbose] COMMAND [OPTIONS] [ARGS]",
         "Aufruf: pellaro-cli [--workfolder DIR] [--yes|--no] [--verbose] COMMAND [OPTIONS] [ARGS]"},
        {{"--help"},
         {},
         Out,
         "list the FTP accounts (name and line or telephone number)",
         "die FTP-Konten auflisten (Name und Leitung oder Telefonnummer)"},
        {{"account", "list", "--help"}, {}, Out, "Print the accounts as JSON.", "Die Konten als JSON ausgeben."},
        {{"bogus"}, {}, Err, "pellaro-cli: unknown command bogus", "pellaro-cli: unbekannter Befehl bogus"},
        {{"bogus"}, {}, Err, "Try 'pellaro-cli --help'.", "Siehe 'pellaro-cli --help'."},
        {{"account", "remove", "NOBODY"}, {}, Err, "There is no FTP account NOBODY.", "Es gibt kein FTP-Konto NOBODY."},
        {{"message", "import", lowRate},
         {},
         Err,
         lowRate + " has a sample rate of 500 Hz; a message is made from sources of 1000 Hz or more. "
                   "Nothing was changed.",
         lowRate + " hat eine Abtastrate von 500 Hz; eine Ansage entsteht aus Quellen mit 1000 Hz oder mehr. "
                   "Es wurde nichts geändert."},
        {{"message", "import", lowRate},
         {},
         Err,
         "Use --force to import it all the same.",
         "Verwenden Sie --force, um die Datei trotzdem zu importieren."},
        {{"import", "-"},
         "[]",
         Err,
         "-: not a Pellaro configuration: the document is no JSON object. Nothing was changed.",
         "-: keine Pellaro-Konfiguration: Das Dokument ist kein JSON-Objekt. Es wurde nichts geändert."},
        {{"fleet", "backup", "--help"},
         {},
         Out,
         "load every recorder of the inventory and commit each changed configuration to the backup history (git)",
         "jeden Rekorder des Inventars laden und jede geänderte Konfiguration in den Sicherungsverlauf (git) "
         "eintragen"},
        {backup,
         {},
         Err,
         "fleet backup: 1 recorder(s), up to 1 at a time, into " + history,
         "fleet backup: 1 Rekorder, bis zu 1 gleichzeitig, in " + history},
        // The result word stays English, the fleet library's reason is translated.
        {backup,
         {},
         Err,
         "[1/1] site-1: failed The password file " + openPassword +
             " can be read or changed by others (mode 0644); it is not used. Make it private: chmod 600 " +
             openPassword + " (0.0 s)",
         "[1/1] site-1: failed Die Passwortdatei " + openPassword +
             " kann von anderen gelesen oder geändert werden (Modus 0644); sie wird nicht verwendet. Machen Sie sie "
             "privat: chmod 600 " +
             openPassword + " (0.0 s)"},
        {backup, {}, Out, "RECORDER  RESULT  COMMIT  DETAIL", "RECORDER  RESULT  COMMIT  DETAIL"},
        {{"show"}, {}, Out, "Recorder type:  Other devices", "Recorder type:  Other devices"},
        {{"number", "list", "--json"}, {}, Out, "[", "["},
    };
    for (const Case& c : cases) {
        // Every command gets --workfolder pointing at the test's folder, the case's input on
        // stdin, and the row's environment.
        const CliRun r = RunPellaroCliWithInput(QStringList{"--workfolder", work.path()} + c.args, c.input, env);
        // Only a negative exit code fails here; refusals end with other codes, and the line check
        // decides those cases.
        QVERIFY2(r.exitCode >= 0, qPrintable(c.args.join(' ')));
        // The chosen output is decoded as UTF-8 and split at '\n'.
        const QStringList lines = QString::fromUtf8(c.stream == Out ? r.out : r.err).split(QLatin1Char('\n'));
        const QString& expected = german ? c.deutsch : c.english;
        // A whole line, or the end of one (help texts stand in an indented column).
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            // For example, "  x  Print the accounts as JSON." matches the expected "Print the
            // accounts as JSON.", because the line starts with a space and ends with a space
            // followed by the expected text.
            return line == expected ||
                   (line.startsWith(QLatin1Char(' ')) && line.endsWith(QLatin1Char(' ') + expected));
        });
        QVERIFY2(found, qPrintable(QStringLiteral("pellaro-cli %1: no line \"%2\" in:\n%3")
                                       .arg(c.args.join(' '), expected, lines.join('\n'))));
    }
}

// Every text of the German translation is translated, and keeps the placeholders (%1, %2 ...)
// of its English source, so that no value goes missing from a German message.
void TestTranslations::germanComplete()
{
    // The German .ts source in the source tree is checked, not the compiled translation.
    QFile ts(SourceDir() + QStringLiteral("/translations/pellaro_de.ts"));
    QVERIFY2(ts.open(QIODevice::ReadOnly), qPrintable(ts.fileName()));
    // %\d+ matches %1 as well as %12. Sorting and removing duplicates make order and repeats
    // irrelevant: "%2 %1 %1" and "%1 %2" give the same list.
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        found.removeDuplicates();
        return found;
    };
    QXmlStreamReader xml(&ts);
    QString context;
    QString source;
    QStringList problems;
    // Each name element sets the current context and each source element sets the current source,
    // so every translation is checked against the last source read before it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString translation = xml.readElementText();
            // A non-empty type attribute (such as Qt Linguist's "unfinished") or an empty
            // translation counts as untranslated.
            if (!type.isEmpty() || translation.isEmpty())
                problems << QStringLiteral("%1: \"%2\" is not translated (%3)").arg(context, source, type);
            else if (placeholders(translation) != placeholders(source))
                problems << QStringLiteral("%1: \"%2\" lost a placeholder").arg(context, source);
        }
    }
    // Checked after the loop, so a malformed file fails the test even when no problems were
    // collected.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Widgets are built, so a QApplication-based main is needed here.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
