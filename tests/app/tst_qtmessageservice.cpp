// The program's message boxes: caption, icon, buttons and the answer of each button.
#include "ModalHelper.h"
#include "QtMessageService.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestQtMessageService : public QObject
{
    Q_OBJECT

private slots:
    void ask_data();
    void ask();
    void plainMessageAndError();
    void markupIsShownAsText();
};

void TestQtMessageService::ask_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press"); // standard button clicked, or 0 for Escape
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("standard"); // the box's buttons
    // All three standard buttons of the YesNoCancel rows; the rows compare it with the box's
    // standardButtons() as a plain int flag set.
    const int ync = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QTest::newRow("YesNoCancel, Yes") << int(MsgButtons::YesNoCancel) << int(QMessageBox::Yes) << int(MsgResult::Yes)
                                      << ync;
    QTest::newRow("YesNoCancel, No") << int(MsgButtons::YesNoCancel) << int(QMessageBox::No) << int(MsgResult::No)
                                     << ync;
    // A press of 0 takes the Escape branch: with Yes, No and Cancel shown, Escape must give the
    // Cancel result, as it does in the OkCancel row with only OK and Cancel.
    QTest::newRow("YesNoCancel, Escape") << int(MsgButtons::YesNoCancel) << 0 << int(MsgResult::Cancel) << ync;
    QTest::newRow("YesNo, No") << int(MsgButtons::YesNo) << int(QMessageBox::No) << int(MsgResult::No)
                               << int(QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("OkCancel, OK") << int(MsgButtons::OkCancel) << int(QMessageBox::Ok) << int(MsgResult::Ok)
                                  << int(QMessageBox::Ok | QMessageBox::Cancel);
    QTest::newRow("OkCancel, Escape") << int(MsgButtons::OkCancel) << 0 << int(MsgResult::Cancel)
                                      << int(QMessageBox::Ok | QMessageBox::Cancel);
}

void TestQtMessageService::ask()
{
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, expected);
    QFETCH(int, standard);
    QtMessageService service;
    QString caption, text;
    int shownButtons = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The handler is armed before Ask because the box opens inside Ask and must be read and closed
    // there; the captured values are compared only after Ask has returned.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        shownButtons = int(box->standardButtons());
        // press holds a QMessageBox::StandardButton as int; casting it back picks that button on
        // the box, e.g. QMessageBox::No in the "YesNoCancel, No" row.
        if (press)
            box->button(QMessageBox::StandardButton(press))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    const MsgResult r = service.Ask(QStringLiteral("Some data has changed."), QStringLiteral("Closing"),
                                    MsgIcon::Question, MsgButtons(buttons));
    // Compared as ints because the rows store the MsgResult values as int.
    QCOMPARE(int(r), expected);
    QCOMPARE(caption, QStringLiteral("Closing"));
    QCOMPARE(text, QStringLiteral("Some data has changed."));
    QCOMPARE(icon, QMessageBox::Question);
    // The box must carry exactly the row's buttons: YesNo gets Yes and No and no Cancel beside
    // them.
    QCOMPARE(shownButtons, standard);
}

void TestQtMessageService::plainMessageAndError()
{
    QtMessageService service;
    QStringList seen;
    // Each box becomes one "caption|text|icon|buttons" string, so that a single comparison checks
    // both boxes and the order in which they opened.
    const auto record = [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seen << box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon()) + "|" +
                    QString::number(int(box->standardButtons()));
        box->button(QMessageBox::Ok)->click();
    };
    // A handler serves one box, so WhenModal is armed again before each call that opens a box.
    WhenModal(record);
    service.ShowMessage(QStringLiteral("FTP Username john is already in use."));
    WhenModal(record);
    service.ShowError(QStringLiteral("Cannot create file \"x\"."));
    // Both kinds carry the program's name as caption and only an OK button; they differ only in
    // the icon, none for a message and Critical for an error.
    QCOMPARE(seen, (QStringList{"Pellaro|FTP Username john is already in use.|" + QString::number(QMessageBox::NoIcon) +
                                    "|" + QString::number(int(QMessageBox::Ok)),
                                "Pellaro|Cannot create file \"x\".|" + QString::number(QMessageBox::Critical) + "|" +
                                    QString::number(int(QMessageBox::Ok))}));
}

// Texts carry names and server replies: a tag in them is shown as typed, in every kind of box.
void TestQtMessageService::markupIsShownAsText()
{
    QtMessageService service;
    // The text holds a font tag: rendered as rich text, the tag would disappear and the word would
    // be drawn large and red.
    const QString text =
        QStringLiteral("The update to version 9.<font color=#ff0000 size=6>beta</font> was installed.");
    QList<Qt::TextFormat> formats;
    QStringList texts;
    const auto record = [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        formats << box->textFormat();
        texts << box->text();
        // Message and error boxes have OK; the YesNo question has no OK, so Yes closes it.
        box->button(box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Yes)->click();
    };
    WhenModal(record);
    service.ShowMessage(text);
    WhenModal(record);
    service.ShowError(text);
    WhenModal(record);
    service.Ask(text, QStringLiteral("Closing"), MsgIcon::Question, MsgButtons::YesNo);
    // Every box must be set to plain text, since QMessageBox's default AutoText would take this
    // text for rich text.
    QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText, Qt::PlainText}));
    // The text must also reach the box unchanged, so escaping it into HTML would fail here as
    // well.
    QCOMPARE(texts, (QStringList{text, text, text}));
}

QTEST_MAIN(TestQtMessageService)
#include "tst_qtmessageservice.moc"
