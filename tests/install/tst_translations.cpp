// The window in German and in English: the translation compiled by the build is chosen by the
// locale, and without one (English, "C") the window shows its source texts unchanged.
#include "AccountRules.h"
#include "AppResources.h"
#include "ScriptedMessageService.h"
#include "Startup.h"
#include "TestFolders.h"
#include "UnitUserID.h"

#include <QApplication>
#include <QMenuBar>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainWindow_data();
    void mainWindow();
    void messages_data();
    void messages();
    void cleanup();
};

void TestTranslations::cleanup()
{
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

    QCOMPARE(InstallTranslations(*qApp, QLocale(locale)), translated);

    TempWorkFolder work;
    QVERIFY(work.isValid());
    ScriptedMessageService messages;
    ServerSetupOptions options;
    options.workFolder = work.path();
    options.programFolder = BinDir();
    options.captureDevices = [] { return QStringList(); };
    PellaroWindows windows = CreatePellaroWindows(messages, std::move(options));
    TFormServerSetup* w = windows.FormServerSetup.get();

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

    QCOMPARE(QCoreApplication::translate("Messages", CloseQuestionText.toUtf8().constData()), closeQuestion);
    QCOMPARE(DeleteAccountText("ALICE"), deleteAccount);
    ScriptedMessageService messages;
    TFormFTPAccount editor(messages);
    editor.PrepareNew();
    QCOMPARE(editor.windowTitle(), editorTitle);
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
