// TFormUpdater offscreen: its layout and states, from "Check Update" to the OK result,
// against a real HTTP server on loopback. With PELLARO_SCREENSHOT_DIR set, the states are
// saved there as PNG files.
#include "DescriptorSigning.h"
#include "HttpTestServer.h"
#include "SignedUpdates.h"
#include "TestFolders.h"
#include "UnitUpdater.h"
#include "Updater.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <QtTest>
#include <cmath>
#include <functional>

namespace {

QString Installed()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(PELLARO_VERSION_MAJOR)
        .arg(PELLARO_VERSION_MINOR)
        .arg(PELLARO_VERSION_PATCH)
        .arg(PELLARO_VERSION_TWEAK);
}

QString Newer()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(PELLARO_VERSION_MAJOR)
        .arg(PELLARO_VERSION_MINOR)
        .arg(PELLARO_VERSION_PATCH)
        .arg(PELLARO_VERSION_TWEAK + 1);
}

// A missing object name ends the whole test run through qFatal instead of failing one check, so
// callers can use the returned pointer without a null test.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// A button stands at its design place and size; it is wider only when its caption needs it.
void ExpectPlace(QPushButton* b, const QRect& design)
{
    // Only the top-left corner and the height must match exactly; the width has two allowed
    // values.
    const QRect g = b->geometry();
    QCOMPARE(g.topLeft(), design.topLeft());
    QCOMPARE(g.height(), design.height());
    // The '&' mnemonic marker is removed before measuring because it is not drawn as a character.
    const int caption = b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&')));
    // Example: design width 65 and a caption 70 px wide allow only a width of 82, the caption plus
    // 12 px of padding.
    QVERIFY2(g.width() == design.width() || g.width() == caption + 12, qPrintable(QString::number(g.width())));
    // Whichever width was chosen, at least 4 px of padding must remain on each side of the
    // caption.
    QVERIFY(g.width() >= caption + 8);
}

// The WCAG relative luminance of an opaque colour, from 0 for black to 1 for white.
double Luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        // Each sRGB channel is scaled to 0..1 and linearised, with a straight segment below
        // 0.03928 and a 2.4 power curve above it.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The WCAG contrast ratio, independent of argument order, from 1 for equal colours up to 21 for
// black on white: (1 + 0.05) / (0 + 0.05).
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn on a widget against its background, read from its pixels:
// the background is the commonest colour, the text the colour that stands out most from it.
double TextContrast(QWidget* w)
{
    // grab() renders the widget as it currently looks, including palette, font and enabled state.
    const QImage image = w->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The strict comparison keeps the first colour reached in hash order when two counts tie.
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // Starting at 1.0 means a widget of one colour scores 1, which fails every threshold used
    // below.
    double best = 1.0;
    // Every counted colour takes part, including antialiased edge pixels, so a single pixel with
    // enough contrast is sufficient.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Contrast(it.key(), background));
    return best;
}

// A dark application palette in which only the disabled text roles are set apart, in grey, so that
// readableOnDarkPalette can measure greyed buttons.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x20, 0x21, 0x24), text(0xe8, 0xea, 0xed), grey(0x80, 0x86, 0x8b);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x17, 0x17, 0x17));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x30, 0x31, 0x34));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x8a, 0xb4, 0xf8));
    p.setColor(QPalette::HighlightedText, window);
    p.setColor(QPalette::Mid, QColor(0x5f, 0x63, 0x68));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    // Disabled WindowText, Text and ButtonText use the grey; every other disabled role keeps what
    // QPalette gives it.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grey);
    return p;
}

// The grab is checked in every run; a file is written only when PELLARO_SCREENSHOT_DIR is set.
void Shot(QWidget* w, const char* name)
{
    const QPixmap pm = w->grab();
    QVERIFY(!pm.isNull());
    const QString dir = qEnvironmentVariable("PELLARO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // The folder is created on demand, including parent folders, before the PNG is saved as
        // <name>.png.
        QDir().mkpath(dir);
        QVERIFY(pm.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
    }
}

} // namespace

// QtTest calls initTestCase once, then init, the test function and cleanup for each test function
// and each data row, in declaration order.
class TestUnitUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readyState();
    void noUpdate_data();
    void noUpdate();
    void updateAvailableToDone();
    void emptyDescription();
    void copierEndsWithOk();
    void packageInstallOnlyChecks();
    void runUpdateDialog_data();
    void runUpdateDialog();
    void activationSetsAgain();
    void downloadRefused_data();
    void downloadRefused();
    void serverTextIsPlainText();
    void labelShowsWholeText_data();
    void labelShowsWholeText();
    void readableOnDarkPalette();

private:
    // Publishes a signed descriptor with one version section and returns its URL; see the
    // definition below.
    QString Descriptor(const QByteArray& latest, const QByteArray& sectionBody, const QByteArray& files);
    TFormUpdater* NewDialog();
    // The file name is appended straight to m_work.path() with no separator added, the same way
    // uPellaro.ini is built in init.
    QString CopierLog() const { return m_work.path() + QStringLiteral("copier.log"); }

    // Loopback HTTP server that holds the published descriptors, their signatures and the files to
    // download.
    HttpTestServer m_server;
    // Signs each descriptor on publication, and its Trust call makes a dialog's updater accept
    // those signatures.
    TestSigner m_signer;
    // Temporary folder used as XDG_DATA_HOME, so the updater's data folder lies inside it.
    QTemporaryDir m_data;
    TempWorkFolder m_work;
    // The Marbeck/Updates folder under m_data, where downloaded files are expected to land.
    QString m_updates;
    std::unique_ptr<QMainWindow> m_main;
    // Declared after m_main, so on destruction the dialog goes before the window passed to its
    // constructor.
    std::unique_ptr<TFormUpdater> m_dialog;
};

void TestUnitUpdater::initTestCase()
{
    // Both temporary folders must exist before their paths are put into the environment.
    QVERIFY(m_data.isValid() && m_work.isValid());
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    qputenv("PELLARO_COPIER_LOG", CopierLog().toLocal8Bit());
    m_updates = m_data.path() + QStringLiteral("/Marbeck/Updates/");
    QVERIFY2(m_server.Start(), qPrintable(m_server.ErrorText()));
    // The 60000 and 3000 byte sizes are checked later as the progress bar's maximum and its last
    // value.
    m_server.Put(QStringLiteral("files/Pellaro"), QByteArray(60000, 'P'));
    m_server.Put(QStringLiteral("files/Pellaro.html"), QByteArray(3000, 'h'));
}

void TestUnitUpdater::init()
{
    // Each test starts with an empty download folder, no copier log and no uPellaro.ini left by an
    // earlier test.
    QDir(m_updates).removeRecursively();
    QFile::remove(CopierLog());
    QFile::remove(m_work.path() + QStringLiteral("uPellaro.ini"));
    m_main = std::make_unique<QMainWindow>();
    m_main->setWindowTitle(QStringLiteral("Pellaro"));
    // A real shown main window gives readyState a geometry to check that the dialog is centred
    // over.
    m_main->resize(555, 454);
    m_main->show();
}

void TestUnitUpdater::cleanup()
{
    // The dialog is reset before the main window it was created over.
    m_dialog.reset();
    m_main.reset();
    // Unset so that a test which publishes nothing does not reach the previous test's descriptor.
    qunsetenv("PELLARO_UPDATE_URL");
}

QString TestUnitUpdater::Descriptor(const QByteArray& latest, const QByteArray& sectionBody, const QByteArray& files)
{
    // The counter runs across the whole run, so each descriptor gets a path of its own
    // (Pellaro1.ini, Pellaro2.ini, ...) and an earlier one is never served again.
    static int n = 0;
    QByteArray text =
        "[General]\nLatestVersion=" + latest + "\nVersionCount=1\nVersionSection0=S\n[S]\n" + sectionBody + files;
    const QString url = m_signer.Publish(m_server, QStringLiteral("softwupd/Pellaro%1.ini").arg(++n), text);
    // Set for the dialog built afterwards, which reads its update URL from this variable.
    qputenv("PELLARO_UPDATE_URL", url.toLatin1());
    return url;
}

TFormUpdater* TestUnitUpdater::NewDialog()
{
    // open() shows the dialog modally and returns at once, so the test keeps control and clicks
    // its buttons.
    m_dialog = std::make_unique<TFormUpdater>(m_main.get(), m_work.path());
    m_signer.Trust(*m_dialog->ApplUpdater());
    m_dialog->ApplUpdater()->SetCopier(BinDir() + QStringLiteral("/update-copier-standin"));
    // Two seconds per transfer; noUpdate lowers this to 400 ms for the stalling server.
    m_dialog->ApplUpdater()->SetTransferTimeout(2000);
    m_dialog->open();
    // A window that is not exposed is only logged, not failed.
    if (!QTest::qWaitForWindowExposed(m_dialog.get()))
        qWarning("the dialog was not exposed");
    return m_dialog.get();
}

void TestUnitUpdater::readyState()
{
    TFormUpdater* d = NewDialog();
    // The design size of the dialog before any check.
    QCOMPARE(d->size(), QSize(451, 296));
    QCOMPARE(d->windowType(), Qt::Tool);
    QVERIFY(d->windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!d->windowFlags().testFlag(Qt::WindowCloseButtonHint)); // no close box
    QVERIFY(!d->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    QVERIFY(d->isModal());
    QCOMPARE(d->windowTitle(), QStringLiteral("Current version ") + Installed());
    QCOMPARE(d->ApplUpdater()->UpdateFile(), m_work.path() + QStringLiteral("uPellaro.ini"));
    // A tolerance of 4 px in summed x and y distance allows for rounding and frame sizes.
    const QPoint offCentre = d->geometry().center() - m_main->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 4, "the dialog is not centred over the main window");

    auto* check = Child<QPushButton>(d, "ButtonCheckUpdate");
    QVERIFY(check->isVisible() && check->isEnabled() && check->isFlat());
    QCOMPARE(check->text(), QStringLiteral("Check Update"));
    ExpectPlace(check, QRect(264, 104, 81, 22));
    QCOMPARE(Child<QLabel>(d, "Image1")->geometry(), QRect(0, 0, 121, 296));
    QVERIFY(!Child<QWidget>(d, "SimplePanelUpdate")->isVisible());
    QVERIFY(!Child<QPushButton>(d, "ButtonCancel")->isVisible()); // no Cancel before a check
    // The tag is 0 before any check; updateAvailableToDone and the other tests expect it to stay
    // 0.
    QCOMPARE(d->ProgressTag(), 0);
    Shot(d, "update-ready");

    // Sizable: the picture keeps its width and the panel fills the rest.
    d->resize(600, 400);
    // After the resize the picture keeps its 121 px width, and the panel starts at x 121 and takes
    // the rest: 600 - 121 = 479 px.
    QCOMPARE(Child<QLabel>(d, "Image1")->geometry(), QRect(0, 0, 121, 400));
    QCOMPARE(Child<QWidget>(d, "SimplePanelUpdate")->geometry(), QRect(121, 0, 479, 400));
}

void TestUnitUpdater::noUpdate_data()
{
    // Selects how noUpdate prepares the server, in one of six ways.
    QTest::addColumn<QString>("why");
    // %1 in a label is replaced with the server's base URL before comparing.
    QTest::addColumn<QString>("label"); // "...": the label begins with the text before it
    QTest::newRow("same version") << "same"
                                  << "There is no update available";
    QTest::newRow("no matching section") << "mask"
                                         << "There is no update available";
    QTest::newRow("server answers 404")
        << "404"
        << "There is no update available\n%1/softwupd/none.ini: the server answered HTTP status 404 Not Found";
    QTest::newRow("server stalls") << "stall"
                                   << "There is no update available\n...";
    // The server's endless answer is cut off at 1 MiB, and the message names the path.
    QTest::newRow("endless answer") << "endless"
                                    << "There is no update available\n%1/endless: the answer is larger than 1 MiB";
    QTest::newRow("descriptor not signed") << "unsigned"
                                           << "The update information could not be verified.";
}

void TestUnitUpdater::noUpdate()
{
    QFETCH(QString, why);
    QFETCH(QString, label);
    // Url(QString()) gives the bare server address, which starts every path named in an expected
    // message.
    label.replace(QStringLiteral("%1"), m_server.Url(QString()));
    const QByteArray file = "FileCount=1\nFileSection0=F\n[F]\nSource=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\n";
    if (why == QLatin1String("same"))
        Descriptor(Installed().toLatin1(), "", file);
    else if (why == QLatin1String("mask"))
        Descriptor(Newer().toLatin1(), "Mask=0.1\n", file);
    else if (why == QLatin1String("404"))
        qputenv("PELLARO_UPDATE_URL", m_server.Url(QStringLiteral("/softwupd/none.ini")).toLatin1());
    else if (why == QLatin1String("endless"))
        qputenv("PELLARO_UPDATE_URL", m_server.Url(QStringLiteral("/endless")).toLatin1());
    else if (why == QLatin1String("unsigned")) {
        // Publishes normally, then deletes the signature kept next to the descriptor on the
        // server.
        const QString url = Descriptor(Newer().toLatin1(), "", file);
        QVERIFY(QFile::remove(m_server.Root() + url.section(QLatin1Char('/'), 3) + QStringLiteral(".sig")));
    } else
        qputenv("PELLARO_UPDATE_URL", m_server.Url(QStringLiteral("/stall/files/Pellaro")).toLatin1());
    TFormUpdater* d = NewDialog();
    // Shortens the stalling case to 400 ms from the 2000 ms NewDialog sets.
    d->ApplUpdater()->SetTransferTimeout(400);
    auto* check = Child<QPushButton>(d, "ButtonCheckUpdate");
    // The check runs to its end inside the click, so the states below are read straight after it.
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!check->isEnabled());
    QVERIFY(Child<QWidget>(d, "SimplePanelUpdate")->isVisible());
    const QString shown = Child<QLabel>(d, "LabelUpdate")->text();
    if (label.endsWith(QLatin1String("...")))
        QVERIFY2(shown.startsWith(label.chopped(3)) && shown.size() > label.size(), qPrintable(shown));
    else
        QCOMPARE(shown, label);
    QVERIFY(Child<QPushButton>(d, "ButtonUpdate")->isHidden());
    QVERIFY(Child<QPlainTextEdit>(d, "MemoUpdate")->toPlainText().isEmpty());
    auto* cancel = Child<QPushButton>(d, "ButtonCancel");
    QVERIFY(cancel->isVisible() && cancel->isEnabled());
    QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
    if (why == QLatin1String("same"))
        Shot(d, "update-none");
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancel ends the dialog as rejected and hides it, while the main window stays shown.
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());
    QVERIFY(m_main->isVisible());
}

void TestUnitUpdater::updateAvailableToDone()
{
    // Two files in place, no restart. The descriptor and the first file come slowly (in pieces),
    // so that the dialog can be watched while it waits.
    const QString url = Descriptor(Newer().toLatin1(),
                                   "Mask=" + QByteArray::number(PELLARO_VERSION_MAJOR) + '.' +
                                       QByteArray::number(PELLARO_VERSION_MINOR) +
                                       "\nFileCount=2\nFileSection0=A\nFileSection1=B\nDescriptionCount=3\n"
                                       "Description0=New: faster loading.\nDescription1=Fixed: list sorting.\n"
                                       "Description2=Fixed: the message tab keeps the chosen law.\n",
                                   "[A]\nSource=@/slow/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nSize=60000\n"
                                   "[B]\nSource=@/files/Pellaro.html\nTarget=%MAIN_DIR%\\Pellaro.html\nSize=3000\n");
    // The descriptor is fetched through the /slow/ prefix so its progress reports arrive in
    // several pieces.
    qputenv("PELLARO_UPDATE_URL",
            QString(url).replace(QStringLiteral("/softwupd/"), QStringLiteral("/slow/softwupd/")).toLatin1());
    TFormUpdater* d = NewDialog();
    auto* check = Child<QPushButton>(d, "ButtonCheckUpdate");
    auto* panel = Child<QWidget>(d, "SimplePanelUpdate");
    auto* memo = Child<QPlainTextEdit>(d, "MemoUpdate");
    auto* bar = Child<QProgressBar>(d, "ProgressBar1");
    auto* download = Child<QPushButton>(d, "ButtonUpdate");
    auto* cancel = Child<QPushButton>(d, "ButtonCancel");

    // The dialog's own progress handler runs first; the test looks on after it.
    const TUpdater::TProgressEvent dialogHandler = d->ApplUpdater()->OnProgress;
    std::function<void(quint32)> watch;
    // watch is captured by reference, so assigning a new lambda later switches the test to the
    // next phase.
    d->ApplUpdater()->OnProgress = [&](TUpdater* sender, quint32 pos) {
        dialogHandler(sender, pos);
        if (watch)
            watch(pos);
    };

    // Checking: the button is off, the panel not yet shown, the bar hidden; closing is refused.
    int checkingReports = 0;
    watch = [&](quint32) {
        // The second report is taken, when the descriptor transfer is under way but not finished.
        if (++checkingReports != 2)
            return;
        QVERIFY(!check->isEnabled());
        QVERIFY(!panel->isVisible());
        QVERIFY(!bar->isVisible());
        QCOMPARE(d->ProgressTag(), 0);
        Shot(d, "update-checking");
        // Closing while the check runs is refused; the dialog stays visible.
        d->close();
        QVERIFY(d->isVisible());
    };
    QTest::mouseClick(check, Qt::LeftButton);
    // At least two reports show the checking phase was really observed.
    QVERIFY(checkingReports >= 2);
    QCOMPARE(Child<QLabel>(d, "LabelUpdate")->text(),
             QStringLiteral("There is an Update available from v") + Installed() + QStringLiteral(" to v") + Newer());
    QVERIFY(memo->isVisible());
    QVERIFY(!memo->isEnabled());
    // The three Description lines are joined with newlines, with none after the last.
    QCOMPARE(memo->toPlainText(), QStringLiteral("New: faster loading.\nFixed: list sorting.\n"
                                                 "Fixed: the message tab keeps the chosen law."));
    QVERIFY(!bar->isVisible()); // the descriptor's download only moved the hidden bar
    QVERIFY(download->isVisible() && download->isEnabled());
    QCOMPARE(download->text(), QStringLiteral("&Download"));
    // The design places of Download and Cancel on the available screen.
    ExpectPlace(download, QRect(192, 232, 65, 25));
    ExpectPlace(cancel, QRect(48, 232, 65, 25));
    Shot(d, "update-available");

    // Downloading: the bar has replaced the text box, both buttons are off, closing is refused.
    bool watched = false;
    int downloadReports = 0;
    watch = [&](quint32 pos) {
        // The third report falls inside the slow first file, whose 60000 bytes come in pieces.
        if (++downloadReports != 3)
            return;
        watched = true;
        QVERIFY(bar->isVisible());
        QVERIFY(!memo->isVisible());
        QVERIFY(!download->isEnabled() && !cancel->isEnabled());
        QCOMPARE(bar->maximum(), 60000);
        QCOMPARE(bar->value(), int(pos));
        // A position strictly between 0 and the full size shows the bar was caught mid-transfer.
        QVERIFY(pos > 0 && pos < 60000);
        Shot(d, "update-downloading");
        d->close();
        QVERIFY(d->isVisible());
    };
    QTest::mouseClick(download, Qt::LeftButton);
    // Fails if the download produced fewer than three progress reports.
    QVERIFY(watched);

    // Done: still open, both buttons disabled, the last progress shown.
    QVERIFY(d->isVisible());
    // QDialog's result starts at Rejected, and nothing has changed it.
    QCOMPARE(d->result(), int(QDialog::Rejected)); // not ended: result untouched
    QVERIFY(!download->isEnabled() && !cancel->isEnabled());
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->maximum(), 60000); // set once, from the first report
    // The maximum stays 60000 from file A while the value is file B's last report, its full 3000
    // bytes.
    QCOMPARE(bar->value(), 3000);    // the second file restarted from 0
    QCOMPARE(d->ProgressTag(), 0);
    // Without UseTemp both files are written under their own names in the download folder.
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("Pellaro")), QByteArray(60000, 'P'));
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("Pellaro.html")), QByteArray(3000, 'h'));
    QVERIFY(m_main->isVisible());
    Shot(d, "update-done");
    // 200 ms gives a launched copier time to write its log; no NeedRestart means none is expected.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(CopierLog()));
    d->close(); // the platform's close command ends the dialog in Done
    QVERIFY(!d->isVisible());
}

void TestUnitUpdater::emptyDescription()
{
    // No DescriptionCount is given, so the description box stays empty while Download is still
    // offered.
    Descriptor(Newer().toLatin1(), "FileCount=1\nFileSection0=F\n",
               "[F]\nSource=@/files/Pellaro.html\nTarget=%MAIN_DIR%\\Pellaro.html\n");
    TFormUpdater* d = NewDialog();
    QTest::mouseClick(Child<QPushButton>(d, "ButtonCheckUpdate"), Qt::LeftButton);
    QVERIFY(Child<QLabel>(d, "LabelUpdate")->text().startsWith(QStringLiteral("There is an Update available from v")));
    QVERIFY(Child<QPlainTextEdit>(d, "MemoUpdate")->toPlainText().isEmpty());
    QVERIFY(Child<QPushButton>(d, "ButtonUpdate")->isVisible());
}

void TestUnitUpdater::copierEndsWithOk()
{
    // UseTemp and NeedRestart send the download to a .temp file and hand it over to the copier.
    Descriptor(Newer().toLatin1(), "FileCount=1\nFileSection0=F\n",
               "[F]\nSource=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nSize=60000\nUseTemp=1\nNeedRestart=1\n");
    TFormUpdater* d = NewDialog();
    QTest::mouseClick(Child<QPushButton>(d, "ButtonCheckUpdate"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(d, "ButtonUpdate"), Qt::LeftButton);
    // Accepted and hidden: the dialog ends with OK once the copier has been started.
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->isVisible());
    // A first file with UseTemp sets the bar up with the iFileSize of before: 0.
    QCOMPARE(Child<QProgressBar>(d, "ProgressBar1")->maximum(), 0);
    // The file is written under its target name plus .temp.
    QCOMPARE(ReadTestFile(m_updates + QStringLiteral("Pellaro.temp")), QByteArray(60000, 'P'));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(CopierLog()), 5000);
    const QStringList args =
        QString::fromLocal8Bit(ReadTestFile(CopierLog())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The copier receives this process's id, the command to start the program again with -u, and
    // the final path without .temp.
    QCOMPARE(args, QStringList({QStringLiteral("-id"), QString::number(QCoreApplication::applicationPid()),
                                QStringLiteral("-p"), QCoreApplication::applicationFilePath() + QStringLiteral(" -u"),
                                QStringLiteral("-f"), m_updates + QStringLiteral("Pellaro")}));
}

void TestUnitUpdater::packageInstallOnlyChecks()
{
    // A program the package manager installed shows the new version and what is new, but
    // offers no download and says where to update.
    Descriptor(Newer().toLatin1(),
               "FileCount=1\nFileSection0=F\nDescriptionCount=1\nDescription0=New: faster loading.\n",
               "[F]\nSource=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nSize=60000\nUseTemp=1\nNeedRestart=1\n");
    TFormUpdater* d = NewDialog();
    // Must be set before the check, which builds the label, description and buttons.
    d->SetSelfUpdatable(false);
    QTest::mouseClick(Child<QPushButton>(d, "ButtonCheckUpdate"), Qt::LeftButton);
    QCOMPARE(Child<QLabel>(d, "LabelUpdate")->text(),
             QStringLiteral("There is an Update available from v") + Installed() + QStringLiteral(" to v") + Newer());
    // A blank line separates the descriptions from the note about the package manager.
    QCOMPARE(Child<QPlainTextEdit>(d, "MemoUpdate")->toPlainText(),
             QStringLiteral("New: faster loading.\n\nThis Pellaro was installed by the package manager. "
                            "Update it through the package manager."));
    QVERIFY(!Child<QPushButton>(d, "ButtonUpdate")->isVisible());
    auto* cancel = Child<QPushButton>(d, "ButtonCancel");
    QVERIFY(cancel->isVisible() && cancel->isEnabled());
    Shot(d, "update-package-install");
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(d->result(), int(QDialog::Rejected));
    // Neither a download nor a copier run happened.
    QVERIFY(!QFile::exists(m_updates + QStringLiteral("Pellaro.temp")));
    QVERIFY(!QFile::exists(CopierLog()));
}

void TestUnitUpdater::runUpdateDialog_data()
{
    QTest::addColumn<bool>("download");
    // Each row ends the dialog one way; RunUpdateDialog must return the matching result.
    QTest::newRow("cancel after the check") << false;
    QTest::newRow("download needing the copier") << true;
}

void TestUnitUpdater::runUpdateDialog()
{
    QFETCH(bool, download);
    Descriptor(Newer().toLatin1(), "FileCount=1\nFileSection0=F\n",
               "[F]\nSource=@/files/Pellaro.html\nTarget=%MAIN_DIR%\\Pellaro.html\nNeedRestart=1\n");
    // The dialog runs modally inside RunUpdateDialog; a timer plays the user.
    bool driven = false;
    // With a zero delay and the main window as context, the lambda runs once RunUpdateDialog's
    // modal loop processes events.
    QTimer::singleShot(0, m_main.get(), [&] {
        // RunUpdateDialog builds its own dialog, found here as a child of the main window.
        auto* d = m_main->findChild<TFormUpdater*>();
        QVERIFY(d);
        QVERIFY(d->isModal() && d->parentWidget() == m_main.get());
        m_signer.Trust(*d->ApplUpdater());
        d->ApplUpdater()->SetCopier(BinDir() + QStringLiteral("/update-copier-standin"));
        // click() is synchronous, so the check has finished before the second button is clicked.
        Child<QPushButton>(d, "ButtonCheckUpdate")->click();
        Child<QPushButton>(d, download ? "ButtonUpdate" : "ButtonCancel")->click();
        // Ending the dialog lets RunUpdateDialog return, so a failed expectation cannot block the
        // test.
        if (d->isVisible()) // not ended as expected: the test fails below, without hanging
            d->done(QDialog::Rejected);
        driven = true;
    });
    // True only for the download row, where the copier was started and the dialog ended with OK.
    const bool ok = RunUpdateDialog(m_main.get(), m_work.path());
    QVERIFY(driven);
    QCOMPARE(ok, download);
    QVERIFY(m_main->findChild<TFormUpdater*>() == nullptr); // freed in either case
    if (download)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(CopierLog()), 5000);
}

void TestUnitUpdater::activationSetsAgain()
{
    TFormUpdater* d = NewDialog();
    // All three values are changed so the activation below can be seen to set each one again.
    d->ApplUpdater()->SetUpdateFile(QStringLiteral("elsewhere.ini"));
    d->ApplUpdater()->SetCurrentVersion(QStringLiteral("0.0.0.1"));
    d->setWindowTitle(QString());
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers the activation synchronously, so the dialog has reacted before the
    // checks.
    QCoreApplication::sendEvent(d, &activate);
    QCOMPARE(d->ApplUpdater()->UpdateFile(), m_work.path() + QStringLiteral("uPellaro.ini"));
    QCOMPARE(d->ApplUpdater()->GetCurrentVersion(), Installed());
    QCOMPARE(d->windowTitle(), QStringLiteral("Current version ") + Installed());
}

// Each row: the file section of an update that must not be installed, and what the dialog says.
void TestUnitUpdater::downloadRefused_data()
{
    // The body of the [F] section; SERVER and UPDATES/ in the label are replaced in the test.
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("label");
    // SHA256 of other content, so the downloaded bytes do not match.
    QTest::newRow("hash differs") << QByteArray("Source=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nSHA256=") +
                                         Sha256Hex("not it") + "\n"
                                  << "The update could not be verified and was not installed.";
    // Size=100 limits a file that is 60000 bytes long.
    QTest::newRow("body past its Size")
        << QByteArray("Source=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nSize=100\n")
        << "The update could not be installed: SERVER/files/Pellaro: the answer is larger than 100 bytes";
    // The target lies in a subfolder that does not exist under the download folder, so the .temp
    // file cannot be created.
    QTest::newRow("target that cannot be written")
        << QByteArray("Source=@/files/Pellaro\nTarget=%MAIN_DIR%\\missing/Pellaro\n")
        << "The update could not be installed: cannot write UPDATES/missing/Pellaro.temp";
}

void TestUnitUpdater::downloadRefused()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, label);
    // SERVER becomes the server's base URL, as in the message for an oversized answer.
    label.replace(QStringLiteral("SERVER"), m_server.Url(QString()));
    label.replace(QStringLiteral("UPDATES/"), m_updates);
    // H is a small file without UseTemp that downloads first, so the test sees what happens to it
    // when F fails.
    Descriptor(Newer().toLatin1(), "FileCount=2\nFileSection0=H\nFileSection1=F\n",
               "[H]\nSource=@/files/Pellaro.html\nTarget=%MAIN_DIR%\\Pellaro.html\n"
               "[F]\n" +
                   section + "UseTemp=1\nNeedRestart=1\n");
    TFormUpdater* d = NewDialog();
    QTest::mouseClick(Child<QPushButton>(d, "ButtonCheckUpdate"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(d, "ButtonUpdate"), Qt::LeftButton);
    // Done, not OK: the program keeps running, and the user reads why.
    QVERIFY(d->isVisible());
    // Still visible with its initial Rejected result: the dialog did not end with OK.
    QCOMPARE(d->result(), int(QDialog::Rejected));
    auto* shown = Child<QLabel>(d, "LabelUpdate");
    QCOMPARE(shown->text(), label);
    QVERIFY(shown->isVisible());
    // The message stays inside the panel horizontally and is not cut off at its right edge.
    QVERIFY(shown->geometry().right() < Child<QWidget>(d, "SimplePanelUpdate")->width());
    QCOMPARE(FilesIn(m_updates), QStringList()); // the first file went again with the failed run
    QTest::qWait(200);
    // A refused update never reaches the copier.
    QVERIFY(!QFile::exists(CopierLog()));
    d->close();
}

void TestUnitUpdater::serverTextIsPlainText()
{
    // Markup inside LatestVersion; shown as rich text it would be a large red "beta".
    const QByteArray markup = "<font color=#ff0000 size=6>beta</font>";
    Descriptor("99." + markup, "FileCount=1\nFileSection0=F\nDescriptionCount=1\nDescription0=<b>bold</b> &amp;\n",
               "[F]\nSource=@/files/Pellaro.html\nTarget=%MAIN_DIR%\\Pellaro.html\n");
    TFormUpdater* d = NewDialog();
    QTest::mouseClick(Child<QPushButton>(d, "ButtonCheckUpdate"), Qt::LeftButton);
    auto* label = Child<QLabel>(d, "LabelUpdate");
    const QString expected = QStringLiteral("There is an Update available from v") + Installed() +
                             QStringLiteral(" to v99.") + QString::fromLatin1(markup);
    // The label shows the characters exactly, tags included.
    QCOMPARE(label->text(), expected);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // Shown as the characters themselves: as wide as the plain text, not a large red "beta".
    const QFontMetrics fm(label->font());
    // Rendered as plain text the label must be at least as wide as the tag characters themselves.
    QVERIFY(label->sizeHint().width() >= fm.horizontalAdvance(QString::fromLatin1(markup)));
    // The tooltip holds the markup escaped as &lt; and &gt;, so it too shows the tags as
    // characters.
    QVERIFY(label->toolTip().contains(QStringLiteral("&lt;font color=#ff0000 size=6&gt;")));
    // The description box also receives the server's text literally, entities unconverted.
    QCOMPARE(Child<QPlainTextEdit>(d, "MemoUpdate")->toPlainText(), QStringLiteral("<b>bold</b> &amp;"));
}

void TestUnitUpdater::labelShowsWholeText_data()
{
    // The other rows set a larger point size on the whole dialog.
    QTest::addColumn<int>("points"); // 0: the dialog's own font
    QTest::newRow("dialog font") << 0;
    QTest::newRow("10 pt") << 10;
    QTest::newRow("11 pt") << 11;
}

void TestUnitUpdater::labelShowsWholeText()
{
    QFETCH(int, points);
    // A version with a non-numeric part lengthens the label so it may need wrapping.
    Descriptor("99.2.0.(beta)", "FileCount=1\nFileSection0=F\nDescriptionCount=1\nDescription0=d\n",
               "[F]\nSource=@/files/Pellaro.html\nTarget=%MAIN_DIR%\\Pellaro.html\n");
    TFormUpdater* d = NewDialog();
    if (points > 0) {
        QFont f = d->font();
        f.setPointSize(points);
        // The font set on the dialog passes to its children that have no font of their own.
        d->setFont(f);
    }
    QTest::mouseClick(Child<QPushButton>(d, "ButtonCheckUpdate"), Qt::LeftButton);
    auto* label = Child<QLabel>(d, "LabelUpdate");
    auto* panel = Child<QWidget>(d, "SimplePanelUpdate");
    auto* memo = Child<QPlainTextEdit>(d, "MemoUpdate");
    const QString text = label->text();
    QVERIFY(text.endsWith(QStringLiteral(" to v99.2.0.(beta)")));
    // Inside the panel, tall enough for every wrapped line, and not covered by the text box.
    const QRect g = label->geometry();
    QVERIFY2(g.left() >= 0 && g.right() < panel->width(),
             qPrintable(QStringLiteral("%1..%2").arg(g.left()).arg(g.right())));
    const QFontMetrics fm(label->font());
    // A height of 10000 is effectively unbounded, so the rectangle is the full wrapped size of the
    // text at the label's width.
    const QRect needed = fm.boundingRect(QRect(0, 0, g.width(), 10000), Qt::TextWordWrap, text);
    QVERIFY2(needed.width() <= g.width() && needed.height() <= g.height(),
             qPrintable(QStringLiteral("needs %1x%2 in %3x%4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(g.width())
                            .arg(g.height())));
    // The description box starts below the label, keeps at least 40 px and ends above Cancel.
    QVERIFY(memo->geometry().top() > g.bottom());
    QVERIFY(memo->height() >= 40);
    QVERIFY(memo->geometry().bottom() < Child<QPushButton>(d, "ButtonCancel")->geometry().top());
    if (points == 11)
        Shot(d, "update-available-11pt");
}

void TestUnitUpdater::readableOnDarkPalette()
{
    const QPalette saved = QApplication::palette();
    // The guard restores the application palette even when a failed check returns from the test
    // early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
    QApplication::setPalette(DarkPalette());
    Descriptor(Newer().toLatin1(), "FileCount=1\nFileSection0=F\nDescriptionCount=1\nDescription0=New: dark.\n",
               "[F]\nSource=@/files/Pellaro\nTarget=%MAIN_DIR%\\Pellaro\nSHA256=" + Sha256Hex("other") + "\n");
    TFormUpdater* d = NewDialog();
    auto* check = Child<QPushButton>(d, "ButtonCheckUpdate");
    // 4.5 is the WCAG minimum contrast for normal text; it applies to enabled widgets here.
    QVERIFY2(TextContrast(check) >= 4.5, qPrintable(QString::number(TextContrast(check))));
    QTest::mouseClick(check, Qt::LeftButton);
    for (const char* name : {"ButtonCancel", "ButtonUpdate"}) {
        auto* b = Child<QPushButton>(d, name);
        QVERIFY2(TextContrast(b) >= 4.5,
                 qPrintable(QString::fromLatin1(name) + QLatin1Char(' ') + QString::number(TextContrast(b))));
    }
    auto* label = Child<QLabel>(d, "LabelUpdate");
    QVERIFY2(TextContrast(label) >= 4.5, qPrintable(QString::number(TextContrast(label))));
    auto* memo = Child<QPlainTextEdit>(d, "MemoUpdate");
    // A QPlainTextEdit draws its text on its viewport, so the viewport is grabbed.
    QVERIFY2(TextContrast(memo->viewport()) >= 4.5, qPrintable(QString::number(TextContrast(memo->viewport()))));
    Shot(d, "update-available-dark");
    // Greyed buttons after a refused download still read.
    QTest::mouseClick(Child<QPushButton>(d, "ButtonUpdate"), Qt::LeftButton);
    for (const char* name : {"ButtonCancel", "ButtonUpdate"}) {
        auto* b = Child<QPushButton>(d, name);
        QVERIFY(!b->isEnabled());
        // Greyed buttons are held to the lower threshold of 3.0, while the label keeps 4.5.
        QVERIFY2(TextContrast(b) >= 3.0,
                 qPrintable(QString::fromLatin1(name) + QLatin1Char(' ') + QString::number(TextContrast(b))));
    }
    QVERIFY2(TextContrast(label) >= 4.5, qPrintable(QString::number(TextContrast(label))));
    d->close();
}

// Creates the application object, runs every slot above and returns the failure count as the exit
// status.
QTEST_MAIN(TestUnitUpdater)
#include "TestUnitUpdater.moc"
