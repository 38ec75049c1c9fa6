// Grabs the program's windows with sample data into PNG files (for looking at them and for docs/).
// Usage: pellaro_screens OUTPUT_FOLDER [POINT_SIZE] [dark]
// POINT_SIZE sets the application font's size; "dark" shows the windows on a dark palette.
#include "AboutBox.h"
#include "QtMessageService.h"
#include "ScriptedMessageService.h"
#include "Startup.h"
#include "TestFolders.h"
#include "UnitConnect.h"
#include "UnitProgress.h"
#include "UnitUserID.h"
#include "WindowParts.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

void Grab(QWidget* w, const QString& path)
{
    w->grab().save(path);
    fprintf(stderr, "wrote %s (%dx%d)\n", qPrintable(path), w->width(), w->height());
}

// Sets only the roles listed; any other role keeps the default palette's colour. Base (0x1e grey)
// is darker than Window and Button (0x2b, 0x3a), and the shade roles step down from Light 0x50 to
// Dark 0x18 for bevels on the dark ground.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    return p;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // The point size is read only when a second argument is given. The dark palette needs the
    // third argument, so it can be chosen only together with a size.
    if (argc > 2) {
        QFont font = QApplication::font();
        font.setPointSize(QString::fromLocal8Bit(argv[2]).toInt());
        QApplication::setFont(font);
    }
    if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("dark"))
        QApplication::setPalette(DarkPalette());

    TempWorkFolder work;
    const QString cur = work.current();
    // All sample files are written into the work folder's current folder before
    // CreatePellaroWindows is called: six USR.<name> files of two CRLF-ended lines each, and four
    // numbers in BLACK.TXT.
    WriteTestFile(cur + "osreply.txt", "SONVAULT IXTA 8L V2.31 ISE1\r\n");
    const char* users[][3] = {{"ALAN", "a1", "1"},     {"Alice", "a2", "2"}, {"bob", "b", "3"},
                              {"RECEPTION", "r", "4"}, {"SALES", "s", "5"},  {"SUPPORT", "t", "6"}};
    for (const auto& u : users)
        WriteTestFile(cur + "USR." + u[0], QByteArray(u[1]) + "\r\n" + u[2] + "\r\n");
    WriteTestFile(cur + "BLACK.TXT", "0301234567\r\n+49 40 555 0101\r\n08001234\r\n017612345678\r\n");
    WriteTestFile(cur + "CFG.USR", "a\rb\rc\r1\re\r1\r0\rh\r");
    WriteTestFile(cur + "MESS340.6", "RIFF");

    ScriptedMessageService messages;
    ServerSetupOptions options;
    options.workFolder = work.path();
    // The capture devices come from this lambda, which always lists one input; unlike the
    // message-tab program, no sound system is set here.
    options.captureDevices = [] { return QStringList{QStringLiteral("Built-in Audio Analog Stereo")}; };
    options.openUrl = [](const QUrl&) { return true; };
    PellaroWindows w = CreatePellaroWindows(messages, options);
    TFormServerSetup* main = w.FormServerSetup.get();
    // The message length is written into the snapshot, and ShowSnapshot is called after it so the
    // window shows 12 s. The status text is set by hand for the picture.
    main->Snapshot().MessageSeconds = 12;
    main->ShowSnapshot();
    main->statusBar()->showMessage(QStringLiteral("Loaded 6 accounts and 4 numbers from 192.168.1.20 at 14:03"));
    main->show();
    QApplication::processEvents();

    const char* tabs[] = {"main-accounts.png", "main-message.png", "main-numbers.png"};
    // Index i selects the tab whose picture goes to tabs[i]. On the accounts tab the second row is
    // selected first, so that grab shows a selection.
    for (int i = 0; i < 3; ++i) {
        PageControl1(main)->setCurrentIndex(i);
        if (i == 0)
            ListViewUserID(main)->setCurrentItem(ListViewUserID(main)->topLevelItem(1));
        QApplication::processEvents();
        Grab(main, out + "/" + tabs[i]);
    }
    // The minimum-size picture is taken on the message tab, after the window is resized to its own
    // minimum size.
    main->resize(main->minimumSize());
    PageControl1(main)->setCurrentIndex(1);
    QApplication::processEvents();
    Grab(main, out + "/main-minimum.png");

    TFormFTPAccount* editor = w.FormFTPAccount;
    // The editor is shown twice on the same account list. The first time it is in line mode,
    // editing account 0. The second time it is in number mode, as a new account with typed values.
    // It is hidden in between.
    editor->PrepareEditor(&main->Snapshot().Accounts, true);
    editor->PrepareEdit(0);
    editor->show();
    QApplication::processEvents();
    Grab(editor, out + "/editor-line.png");
    editor->hide();
    editor->PrepareEditor(&main->Snapshot().Accounts, false);
    editor->PrepareNew();
    editor->EditUsername->setText(QStringLiteral("anna"));
    editor->EditPassword->setText(QStringLiteral("secret"));
    editor->EditNumber->setText(QStringLiteral("+49 30 1234567"));
    editor->show();
    QApplication::processEvents();
    Grab(editor, out + "/editor-number.png");
    editor->hide();

    w.FormProgress->ShowProgress();
    w.FormProgress->SetText(QStringLiteral("Uploading USR.RECEPTION"));
    w.FormProgress->SetPosition(40);
    QApplication::processEvents();
    Grab(w.FormProgress, out + "/progress.png");
    w.FormProgress->HideProgress();

    w.FormConnect->PreparePrompt(QStringLiteral("Load from Sonvault"));
    w.FormConnect->show();
    QApplication::processEvents();
    Grab(w.FormConnect, out + "/connect.png");
    w.FormConnect->hide();

    // The box is built here rather than through the message service, and show() is used instead of
    // exec(), so control stays in main and the box can be grabbed.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Closing"),
                    QStringLiteral("Some data has changed. Do you want to upload it to the Sonvault?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, main);
    KeepCaptionVisible(box);
    box.show();
    QApplication::processEvents();
    Grab(&box, out + "/message-box.png");
    box.hide();

    TAboutBox about(main);
    about.show();
    QApplication::processEvents();
    Grab(&about, out + "/about.png");
    // Unlike the message-tab program, the exit status does not depend on the scripted messages.
    return 0;
}
