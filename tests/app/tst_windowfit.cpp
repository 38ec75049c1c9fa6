// Every window at the desktop's font sizes and on a dark palette: no text is cut off, every
// text stands out from its background, and a screen reader finds names for what the main
// window shows. Run once at scale 1 and once with QT_SCALE_FACTOR=2.
#include "AboutBox.h"
#include "Contrast.h"
#include "Mbbuttonsf.h"
#include "QtMessageService.h"
#include "ScriptedMessageService.h"
#include "Startup.h"
#include "TestFolders.h"
#include "UnitConnect.h"
#include "UnitProgress.h"
#include "UnitUserID.h"
#include "WindowParts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Members are built in declaration order, so the work folder and the message service exist before
// Start fills windows, and outlive it when the run is destroyed.
struct Run
{
    TempWorkFolder work;
    ScriptedMessageService messages;
    PellaroWindows windows;
    // The pointer is owned by windows and is valid only while the Run lives.
    TFormServerSetup* w() const { return windows.FormServerSetup.get(); }
};

std::unique_ptr<Run> Start()
{
    // Builds the windows over a temporary work folder with sample files and fixed hooks, so no
    // test depends on the machine's audio devices, and openUrl reports success without opening
    // anything.
    auto run = std::make_unique<Run>();
    // Sample data with the longer captions: a telephone-number column, accounts and numbers.
    const QString cur = run->work.current();
    // Sample files use CRLF line ends and are written before the windows are created.
    WriteTestFile(cur + "USR.RECEPTION", "r\r\n+49 40 555 0101\r\n");
    WriteTestFile(cur + "BLACK.TXT", "0301234567\r\n");
    ServerSetupOptions options;
    options.workFolder = run->work.path();
    options.programFolder = BinDir();
    // One fixed capture device with a long name, which the device list's width has to hold.
    options.captureDevices = [] { return QStringList{QStringLiteral("Built-in Audio Analog Stereo")}; };
    options.openUrl = [](const QUrl&) { return true; };
    run->windows = CreatePellaroWindows(run->messages, std::move(options));
    return run;
}

// Returns text as displayed without mnemonic marks, e.g. "Save && &Load" becomes "Save \x01
// &Load", then "Save \x01 Load", then "Save & Load".
QString Plain(QString text)
{
    // A mnemonic's "&" takes no room; "&&" shows one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Names a widget for a failure message, by object name or by class name when it has none, e.g.
// QLabel "Port:" in SomeForm: 40x17.
QString Describe(const QWidget* w, const QString& text)
{
    return QStringLiteral("%1 \"%2\" in %3: %4x%5")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(), text,
             w->window()->objectName())
        .arg(w->width())
        .arg(w->height());
}

// The visible texts of window that its widgets cut off: each widget must be at least as large
// as its text needs (the widget's own minimum size hint, and the text's width for labels,
// tab captions and column captions).
QStringList CutTexts(QWidget* window)
{
    QStringList cut;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Skips widgets hidden within the window and widgets of other windows parented to it,
        // which are checked as windows of their own.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Word-wrapped labels take more height instead of more width, so the width checks
            // below do not apply to them.
            if (label->text().isEmpty() || label->wordWrap())
                continue;
            const QSize need = label->minimumSizeHint();
            bool fits = label->width() >= need.width() && label->height() >= need.height();
            // Markup would be measured as raw characters, so rich-text labels are judged by their
            // size hint alone.
            if (!Qt::mightBeRichText(label->text()))
                fits = fits && fm.horizontalAdvance(Plain(label->text())) <= label->contentsRect().width();
            if (!fits)
                cut << Describe(label, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            const QSize need = button->sizeHint();
            // Buttons need their full sizeHint, not just the minimum, and at least the bare width
            // of their text.
            if (button->width() < need.width() || button->height() < need.height() ||
                button->width() < fm.horizontalAdvance(Plain(button->text())))
                cut << Describe(button, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->width() < group->minimumSizeHint().width() ||
                group->width() < fm.horizontalAdvance(group->title()))
                cut << Describe(group, group->title());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect r = tabs->tabRect(i);
                // A tab whose right edge reaches the bar's width is scrolled off or elided.
                if (r.right() >= tabs->width() || r.width() < fm.horizontalAdvance(Plain(tabs->tabText(i))))
                    cut << Describe(tabs, tabs->tabText(i));
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // The header margin lies on both sides of the caption, hence twice the style's value.
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                const QString text = header->model()->headerData(i, header->orientation()).toString();
                // E.g. a caption 80 px wide with a margin of 2 × 4 px needs a section of at least
                // 88 px.
                if (header->sectionSize(i) < fm.horizontalAdvance(text) + margin)
                    cut << Describe(header, text);
            }
        }
    }
    return cut;
}

// Shows window at its least size, as a user may make it, and returns the texts cut off there.
QStringList CutAtMinimum(QWidget* window)
{
    window->show();
    // Posted layout requests are delivered before the remaining events are handled, so the layout
    // has settled and minimumSize is current before it is read.
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    // Shrinks the window as far as a user could; the second flush lets the layout hand out the
    // smaller space before the texts are measured.
    window->resize(window->minimumSize());
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    return CutTexts(window);
}

// Light text (#eeeeee) on near-black window and base colours, with a light blue highlight that
// carries black text.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    return p;
}

QAccessibleInterface* Accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textsFit_data();
    void textsFit();
    void readableShade_data();
    void readableShade();
    void darkPalette_data();
    void darkPalette();
    void accessibleNames();
    void transportStripFromTheKeyboard();
    void tabLandsOnCheckedRadio_data();
    void tabLandsOnCheckedRadio();
    void numberEditorHasFrame();
    void titleMarkFollowsModified();

private:
    // The application-wide font and palette seen before each test, restored afterwards because the
    // tests change both for the whole application.
    QFont m_font;
    QPalette m_palette;
};

// Runs before each test function and each data row; cleanup runs after it, also when a check has
// failed.
void TestWindowFit::init()
{
    m_font = QApplication::font();
    m_palette = QApplication::palette();
}

void TestWindowFit::cleanup()
{
    QApplication::setFont(m_font);
    QApplication::setPalette(m_palette);
}

void TestWindowFit::textsFit_data()
{
    QTest::addColumn<int>("points");
    // One row per desktop font size, from 9 to 12 points.
    for (int pt : {9, 10, 11, 12})
        QTest::addRow("%d pt", pt) << pt;
}

void TestWindowFit::textsFit()
{
    QFETCH(int, points);
    QFont font = QApplication::font();
    font.setPointSize(points);
    // Set before Start, so that every window is built with this font.
    QApplication::setFont(font);

    auto run = Start();
    TFormServerSetup* w = run->w();
    // The main window's least size holds every tab's texts, with either recorder type's column.
    for (int type : {0, 1}) {
        w->Snapshot().RecorderType = type;
        // ShowSnapshot must follow the change so the window shows the other recorder type's
        // column.
        w->ShowSnapshot();
        // Each tab is checked in turn because only the current tab's page is visible, and CutTexts
        // skips hidden widgets.
        for (int tab = 0; tab < PageControl1(w)->count(); ++tab) {
            PageControl1(w)->setCurrentIndex(tab);
            const QStringList cut = CutAtMinimum(w);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        }
    }
    // Its first size is the design size, or larger when the texts need it.
    QVERIFY(w->minimumSize().width() >= 420 && w->minimumSize().height() >= 405);

    TFormFTPAccount* editor = run->windows.FormFTPAccount;
    for (bool lineMode : {true, false}) {
        // Both values of lineMode are checked; the editor is hidden after each, so that the next
        // CutAtMinimum shows it afresh.
        editor->PrepareEditor(&w->Snapshot().Accounts, lineMode);
        editor->PrepareNew();
        const QStringList cut = CutAtMinimum(editor);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // Besides fitting its texts, the editor must not shrink below 340 × 210.
        QVERIFY(editor->width() >= 340 && editor->height() >= 210);
        editor->hide();
    }

    TFormConnect* connect = run->windows.FormConnect;
    connect->PreparePrompt(QStringLiteral("Load from Sonvault"));
    QStringList cut = CutAtMinimum(connect);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    connect->hide();

    TFormProgress* progress = run->windows.FormProgress;
    progress->ShowProgress();
    // A long file name in the progress text makes the progress window show that it is wide enough
    // for it.
    progress->SetText(QStringLiteral("Downloading USR.RECEPTION-AND-FRONT-DESK from the recorder"));
    cut = CutAtMinimum(progress);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    progress->HideProgress();

    // A stack object parented to w; it is destroyed at the end of this function.
    TAboutBox about(w);
    cut = CutAtMinimum(&about);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

    // A box with a short text is still wide enough for its caption in the title bar.
    for (const QString& caption : {QStringLiteral("Pellaro"), QStringLiteral("Closing")}) {
        // A short text makes a narrow box, so only the caption can set the width here.
        QMessageBox box(QMessageBox::Question, caption, QStringLiteral("OK?"), QMessageBox::Yes | QMessageBox::No);
        // Applied before show, so the widened width is in place when it is measured.
        KeepCaptionVisible(box);
        box.show();
        QApplication::processEvents();
        QFont bold = box.font();
        bold.setBold(true);
        // The caption is measured in bold as a wider estimate of a title-bar font, plus the room
        // taken by the title bar's buttons.
        QVERIFY2(box.width() >= QFontMetrics(bold).horizontalAdvance(caption) + TitleBarButtonsWidth,
                 qPrintable(QStringLiteral("%1 is %2 wide").arg(caption).arg(box.width())));
        cut = CutTexts(&box);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
}

void TestWindowFit::readableShade_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("unchanged");
    // Navy on white already reaches 4.5:1 and stays; pure red on white is just under 4:1 and must
    // be darkened.
    QTest::newRow("navy on white stays") << QColor(0, 0, 128) << QColor(Qt::white) << true;
    QTest::newRow("red on white darkens") << QColor(255, 0, 0) << QColor(Qt::white) << false;
    QTest::newRow("navy on dark grey lightens") << QColor(0, 0, 128) << QColor(0x1e, 0x1e, 0x1e) << false;
    QTest::newRow("red on dark grey lightens") << QColor(255, 0, 0) << QColor(0x1e, 0x1e, 0x1e) << false;
    // Pure red on black is above 4.5:1, so it stays as it is.
    QTest::newRow("red on black stays") << QColor(255, 0, 0) << QColor(Qt::black) << true;
    // On mid grey the test asks only for some readable shade of the same hue, whether lighter or
    // darker.
    QTest::newRow("navy on mid grey") << QColor(0, 0, 128) << QColor(0x80, 0x80, 0x80) << false;
}

void TestWindowFit::readableShade()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(bool, unchanged);
    // The ratios follow WCAG: black on white is the maximum of 21, any colour on itself is 1, and
    // 4.5 is the least readable ratio for normal text.
    QCOMPARE(ContrastRatio(QColor(Qt::black), QColor(Qt::white)), 21.0);
    QCOMPARE(ContrastRatio(colour, colour), 1.0);
    const QColor shade = ReadableShade(colour, background);
    QVERIFY2(ContrastRatio(shade, background) >= 4.5, qPrintable(shade.name()));
    // The shade equals the colour exactly when the colour was already readable.
    QCOMPARE(shade == colour, unchanged);
    // Only lightness may change; the hue is kept, so red still reads as red.
    QCOMPARE(shade.toHsl().hslHue(), colour.toHsl().hslHue());
}

void TestWindowFit::darkPalette_data()
{
    QTest::addColumn<QString>("style");
    // One row for each style installed on this machine.
    for (const QString& key : QStyleFactory::keys())
        QTest::newRow(qPrintable(key)) << key;
}

void TestWindowFit::darkPalette()
{
    QFETCH(QString, style);
    QStyle* previous = QApplication::style();
    // The name is taken first because QApplication::setStyle deletes the previous style object.
    const QString previousName = previous->name();
    QApplication::setStyle(style);
    // Restores the style even when a check returns early; the palette is restored by cleanup.
    auto restore = qScopeGuard([&] { QApplication::setStyle(previousName); });
    // The palette is set after the style, since changing the style resets the application palette.
    QApplication::setPalette(DarkPalette());

    auto run = Start();
    TFormServerSetup* w = run->w();
    w->show();
    // The second tab is shown, since widgets on hidden pages are skipped below.
    PageControl1(w)->setCurrentIndex(1);
    QApplication::processEvents();

    // Every widget of every window draws its text in its palette's colours, and those stand out.
    run->windows.FormFTPAccount->show();
    run->windows.FormConnect->show();
    run->windows.FormProgress->ShowProgress();
    TAboutBox about(w);
    about.show();
    QApplication::processEvents();
    QStringList unreadable;
    QList<QWidget*> all = w->findChildren<QWidget*>();
    all << &about << run->windows.FormProgress;
    for (QWidget* widget : all) {
        // Skips widgets hidden within their window and widgets of windows that are not shown.
        if (!widget->isVisibleTo(widget->window()) || !widget->window()->isVisible())
            continue;
        const QPalette& p = widget->palette();
        // Each widget is checked with its own palette and its own foreground and background roles,
        // so a widget that changes either is measured as it draws.
        const double ratio = ContrastRatio(p.color(widget->foregroundRole()), p.color(widget->backgroundRole()));
        if (ratio < 4.5)
            unreadable << QStringLiteral("%1 %2").arg(Describe(widget, QString())).arg(ratio);
    }
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));

    // The level bar keeps its meanings, navy and red, readable on the dark base.
    const QColor base = RecordLevelPg(w)->palette().color(QPalette::Base);
    // 50 and 100 are sample levels for the normal and the full colour; only their lightness may
    // differ from navy and red.
    const QColor normal = w->LevelColour(50);
    const QColor full = w->LevelColour(100);
    QVERIFY(ContrastRatio(normal, base) >= 4.5);
    QVERIFY(ContrastRatio(full, base) >= 4.5);
    QCOMPARE(normal.toHsl().hslHue(), QColor(0, 0, 128).toHsl().hslHue());
    QCOMPARE(full.toHsl().hslHue(), QColor(255, 0, 0).toHsl().hslHue());

    // The strip is painted on the tab's dark page, not on a light block of its own.
    const QImage strip = MbButtons1(w)->grab().toImage();
    // A pixel just inside the strip's corner shows its background, which must contrast with the
    // light window text, i.e. be dark as the page is.
    const QColor corner = strip.pixelColor(1, 1);
    QVERIFY2(ContrastRatio(corner, w->palette().color(QPalette::WindowText)) >= 4.5, qPrintable(corner.name()));
}

void TestWindowFit::accessibleNames()
{
    auto run = Start();
    TFormServerSetup* w = run->w();
    w->show();
    PageControl1(w)->setCurrentIndex(1);
    QApplication::processEvents();

    // The names a screen reader must announce for these views and bars.
    const QList<std::pair<QWidget*, QString>> named{
        {ListViewUserID(w), "FTP accounts"},
        {NumberListView(w), "Number list"},
        {RecordLevelPg(w), "Recording level"},
        {DurationPB(w), "Playback position"},
    };
    for (const auto& [widget, name] : named) {
        QAccessibleInterface* iface = Accessible(widget);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
    }
    // The device list is labelled by the help file's "Recording device:" (on Linux a drop-down
    // list's name is its current item; a screen reader reads the label through the relation).
    QAccessibleInterface* devices = Accessible(RecordDevicesCB(w));
    QVERIFY(devices);
    QStringList labels;
    // The widgets that label the device list; there must be exactly one, with this text.
    const auto relations = devices->relations(QAccessible::Label);
    for (const auto& relation : relations)
        labels << relation.first->text(QAccessible::Name);
    QCOMPARE(labels, QStringList{"Recording device:"});

    // The strip's buttons are push buttons with names, and pressing one through the
    // accessibility interface clicks it.
    QAccessibleInterface* strip = Accessible(MbButtons1(w));
    QVERIFY(strip);
    // Five children, one per button; the loop checks each one's order, role, name, action and hit
    // test.
    QCOMPARE(strip->childCount(), 5);
    const QStringList names{"Back 15 seconds", "Play / Pause", "Stop", "Forward 15 seconds", "Record"};
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* button = strip->child(i);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::PushButton);
        QCOMPARE(button->text(QAccessible::Name), names[i]);
        // The parent-to-child and child-to-parent links must agree in both directions.
        QCOMPARE(strip->indexOfChild(button), i);
        QCOMPARE(button->parent(), strip);
        QVERIFY(button->actionInterface());
        QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Where a screen reader's pointer finds the button.
        const QPoint centre = button->rect().center();
        // rect() is in screen coordinates, as childAt expects; the centre of each button must lead
        // back to that button.
        QCOMPARE(strip->childAt(centre.x(), centre.y()), button);
    }
    QList<int> clicks;
    // The strip's handler is replaced by one that records the index; 2 is Stop in the list of
    // names.
    MbButtons1(w)->OnButtonClick = [&clicks](TMbButtons*, std::int32_t i) { clicks << i; };
    strip->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks, QList<int>{2});
    // A press through accessibility also gives the strip the focus and makes the pressed button
    // its focus child.
    QVERIFY(MbButtons1(w)->hasFocus());
    QCOMPARE(strip->focusChild(), strip->child(2));
}

void TestWindowFit::transportStripFromTheKeyboard()
{
    auto run = Start();
    TFormServerSetup* w = run->w();
    w->show();
    w->activateWindow();
    // Key clicks reach only the active window, so the test waits until it is active.
    QVERIFY(QTest::qWaitForWindowActive(w));
    PageControl1(w)->setCurrentIndex(1);
    QApplication::processEvents();

    // Tab reaches the strip from the device list's neighbours.
    TMbButtons* strip = MbButtons1(w);
    QVERIFY(strip->focusPolicy() & Qt::TabFocus);
    ButtonUpdateFaxServer2(w)->setFocus();
    // At most ten presses; each Tab goes to whichever widget holds the focus at that moment,
    // following the focus chain.
    for (int i = 0; i < 10 && !strip->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(strip->hasFocus());

    // With the focus the strip draws a ring that it does not draw without.
    const QImage focused = strip->grab().toImage();
    ButtonUpdateFaxServer2(w)->setFocus();
    const QImage unfocused = strip->grab().toImage();
    // The two images differ only if the strip draws a focus ring.
    QVERIFY(focused != unfocused);
}

void TestWindowFit::tabLandsOnCheckedRadio_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("checked");
    // Each row gives a tab index, a group box's object name and the item to check; radios are
    // found by names such as "NumberListGrpItem2".
    QTest::newRow("recorder type, other devices") << 0 << "RecorderType" << 1;
    QTest::newRow("audio format, mu-law") << 1 << "AudioFormatChoice" << 1;
    QTest::newRow("number list, white list") << 2 << "NumberListGrp" << 2;
    // With item 0 checked, landing on the group's first radio is the right answer too, so this row
    // and the others together show that Tab follows the checked item.
    QTest::newRow("number list, none") << 2 << "NumberListGrp" << 0;
}

void TestWindowFit::tabLandsOnCheckedRadio()
{
    QFETCH(int, tab);
    QFETCH(QString, group);
    QFETCH(int, checked);
    auto run = Start();
    TFormServerSetup* w = run->w();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    PageControl1(w)->setCurrentIndex(tab);
    auto* box = w->findChild<QGroupBox*>(group);
    QVERIFY(box);
    auto* radio = box->findChild<QAbstractButton*>(group + QStringLiteral("Item%1").arg(checked));
    QVERIFY(radio);
    // click() checks the radio and runs its handlers as a user's click would.
    radio->click();
    QApplication::processEvents();

    // Walk the focus chain with Tab; the first stop in the group is its checked item.
    QWidget* start = PageControl1(w)->tabBar();
    start->setFocus();
    QWidget* landed = nullptr;
    // Stops at the first focus inside the group box, after at most thirty presses.
    for (int i = 0; i < 30 && !landed; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (box->isAncestorOf(QApplication::focusWidget()))
            landed = QApplication::focusWidget();
    }
    // The cast gives both sides of QCOMPARE the same pointer type.
    QCOMPARE(landed, static_cast<QWidget*>(radio));
}

void TestWindowFit::numberEditorHasFrame()
{
    auto run = Start();
    TFormServerSetup* w = run->w();
    w->show();
    PageControl1(w)->setCurrentIndex(2);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The new number opens the in-place editor named "NumberEditor" inside the list.
    NewNumberBtn(w)->click();
    auto* editor = NumberListView(w)->findChild<QLineEdit*>(QStringLiteral("NumberEditor"));
    QVERIFY(editor);
    QVERIFY(editor->hasFrame());
}

void TestWindowFit::titleMarkFollowsModified()
{
    auto run = Start();
    TFormServerSetup* w = run->w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // "[*]" is Qt's placeholder, which shows the modified mark only while isWindowModified() is
    // true.
    QVERIFY(w->windowTitle().contains(QStringLiteral("[*]")));
    QVERIFY(!w->isWindowModified());

    // An edit marks the title at once.
    PageControl1(w)->setCurrentIndex(2);
    NewNumberBtn(w)->click();
    QVERIFY(w->Snapshot().Modified);
    QVERIFY(w->isWindowModified());

    // A change made outside the window's handlers (a save clears Modified) shows on the next
    // tick of the 200 ms timer.
    w->Snapshot().Modified = false;
    // Calling the timer slot directly stands in for one tick, with no wait.
    w->Timer1Timer();
    QVERIFY(!w->isWindowModified());
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
