// The account editor dialog, driven through its real widgets.
#include "AccountEditorCases.h"
#include "ScriptedMessageService.h"
#include "UnitUserID.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QtTest>

// Each test function gets a fresh dialog and message service from init and loses both in cleanup,
// so typed text, a mode or a recorded box from one test never reaches the next. m_accounts is a
// new copy of the sample accounts on each run, and PrepareEditor is given its address.
class TestAccountEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modes_data();
    void modes();
    void typedSpacesAreDiscarded();
    void pastedSpaces_data();
    void pastedSpaces();
    void acceptance_data();
    void acceptance();
    void duplicateRefused_data();
    void duplicateRefused();
    void prepareEditShowsAccount_data();
    void prepareEditShowsAccount();
    void escapeCancels();
    void nextUseStartsEmpty();
    void passwordShownAsHash();
    void onlyLatin1Accepted();

private:
    ScriptedMessageService* m_messages = nullptr;
    TFormFTPAccount* m_dlg = nullptr;
    QList<tFTPInfo> m_accounts;
};

void TestAccountEditor::init()
{
    m_messages = new ScriptedMessageService;
    m_dlg = new TFormFTPAccount(*m_messages);
    m_accounts = AccountEditorCases::Accounts();
}

void TestAccountEditor::cleanup()
{
    // The dialog is deleted first, because it was built on a reference to the message service.
    delete m_dlg;
    delete m_messages;
}

void TestAccountEditor::modes_data()
{
    QTest::addColumn<bool>("lineMode");
    QTest::addColumn<QString>("label");
    QTest::newRow("Ixta: line") << true << "Line :";
    QTest::newRow("other devices: telephone number") << false << "Telephone number :";
}

// After PrepareNew the dialog is in its new-account state: the spin field is at 4 within 1 to 8,
// OK is disabled while the fields are empty, and EditingIndex is -1. Size and focus are checked
// only after the window is exposed.
void TestAccountEditor::modes()
{
    QFETCH(bool, lineMode);
    QFETCH(QString, label);
    m_dlg->PrepareEditor(&m_accounts, lineMode);
    m_dlg->PrepareNew();
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("New FTP User"));
    QCOMPARE(m_dlg->LMDSimpleLabel2->text(), label);
    QCOMPARE(m_dlg->SpinEditLine->isHidden(), !lineMode);
    QCOMPARE(m_dlg->EditNumber->isHidden(), lineMode);
    QCOMPARE(m_dlg->SpinEditLine->value(), 4);
    QCOMPARE(m_dlg->SpinEditLine->minimum(), 1);
    QCOMPARE(m_dlg->SpinEditLine->maximum(), 8);
    QVERIFY(!m_dlg->ButtonOK->isEnabled());
    QCOMPARE(m_dlg->EditingIndex(), -1);
    QCOMPARE(m_dlg->LabelUser->text(), QStringLiteral("FTP Username :"));
    QCOMPARE(m_dlg->LMDSimpleLabel1->text(), QStringLiteral("FTP Password :"));
    QCOMPARE(m_dlg->ButtonOK->text(), QStringLiteral("&Ok"));
    QCOMPARE(m_dlg->ButtonCancel->text(), QStringLiteral("&Cancel"));
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    QCOMPARE(m_dlg->size(), QSize(340, 210));
    QCOMPARE(QApplication::focusWidget(), m_dlg->EditUsername);
}

// Spaces typed into any of the three fields are dropped. With name, password and number all
// non-empty in number mode, OK becomes enabled.
void TestAccountEditor::typedSpacesAreDiscarded()
{
    m_dlg->PrepareEditor(&m_accounts, false);
    m_dlg->PrepareNew();
    QTest::keyClicks(m_dlg->EditUsername, QStringLiteral("jo hn"));
    QTest::keyClicks(m_dlg->EditPassword, QStringLiteral(" p w "));
    QTest::keyClicks(m_dlg->EditNumber, QStringLiteral("030 123"));
    QCOMPARE(m_dlg->EditUsername->text(), QStringLiteral("john"));
    QCOMPARE(m_dlg->EditPassword->text(), QStringLiteral("pw"));
    QCOMPARE(m_dlg->EditNumber->text(), QStringLiteral("030123"));
    QVERIFY(m_dlg->ButtonOK->isEnabled());
}

void TestAccountEditor::pastedSpaces_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("one space") << "jo hn"
                               << "john"
                               << "jo hn";
    // With only spaces pasted, the user name ends empty, so OK stays disabled even though the
    // password holds three spaces.
    QTest::newRow("only spaces") << "   "
                                 << ""
                                 << "   ";
    QTest::newRow("leading and trailing") << " a b "
                                          << "ab"
                                          << " a b ";
}

void TestAccountEditor::pastedSpaces()
{
    QFETCH(QString, pasted);
    QFETCH(QString, user);
    QFETCH(QString, password);
    m_dlg->PrepareEditor(&m_accounts, true);
    m_dlg->PrepareNew();
    QApplication::clipboard()->setText(pasted);
    // Where the clipboard does not hand back the text just set, the test is skipped rather than
    // failed.
    if (QApplication::clipboard()->text() != pasted)
        QSKIP("no clipboard on this platform");
    // Pasting into the user name removes the spaces; the password keeps them.
    QTest::keyClick(m_dlg->EditUsername, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(m_dlg->EditPassword, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_dlg->EditUsername->text(), user);
    QCOMPARE(m_dlg->EditPassword->text(), password);
    // UserNameText gives the name as 8-bit bytes, here the Latin-1 form of the expected text.
    QCOMPARE(m_dlg->UserNameText(), user.toLatin1());
    QCOMPARE(m_dlg->ButtonOK->isEnabled(), !user.isEmpty());
}

void TestAccountEditor::acceptance_data()
{
    AccountEditorCases::AcceptanceRows();
}

void TestAccountEditor::acceptance()
{
    // AccountEditorCases::AcceptanceRows must provide these five columns with these names and
    // types.
    QFETCH(bool, lineMode);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, number);
    QFETCH(bool, enabled);
    m_dlg->PrepareEditor(&m_accounts, lineMode);
    m_dlg->PrepareNew();
    QTest::keyClicks(m_dlg->EditUsername, user);
    QTest::keyClicks(m_dlg->EditPassword, password);
    if (!lineMode)
        QTest::keyClicks(m_dlg->EditNumber, number);
    QCOMPARE(m_dlg->ButtonOK->isEnabled(), enabled);
    if (lineMode) {
        // The spin value never blocks.
        m_dlg->SpinEditLine->setValue(1);
        QCOMPARE(m_dlg->ButtonOK->isEnabled(), enabled);
    }
    // Emptying a required field disables OK again.
    if (enabled) {
        m_dlg->EditPassword->clear();
        QVERIFY(!m_dlg->ButtonOK->isEnabled());
    }
}

void TestAccountEditor::duplicateRefused_data()
{
    AccountEditorCases::DuplicateRows();
}

void TestAccountEditor::duplicateRefused()
{
    QFETCH(int, editing);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    m_dlg->PrepareEditor(&m_accounts, true);
    // A negative editing index means a new account. Otherwise the dialog opens on that account,
    // and selectAll makes the typed name replace its current name.
    if (editing >= 0)
        m_dlg->PrepareEdit(editing);
    else
        m_dlg->PrepareNew();
    m_dlg->EditUsername->selectAll();
    QTest::keyClicks(m_dlg->EditUsername, typed);
    // A password is filled in only when the field is empty, so nothing but the duplicate rule can
    // block OK.
    if (m_dlg->EditPassword->text().isEmpty())
        QTest::keyClicks(m_dlg->EditPassword, QStringLiteral("pw"));
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    // The mouse click needs the dialog shown and exposed.
    QTest::mouseClick(m_dlg->ButtonOK, Qt::LeftButton);
    if (accepted) {
        QVERIFY(m_messages->entries.isEmpty());
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        QVERIFY(!m_dlg->isVisible());
    } else {
        // A refused name gives exactly one plain message naming the typed text, and the dialog
        // keeps that text for correction.
        QCOMPARE(m_messages->Texts(), QStringList{"FTP Username " + typed + " is already in use."});
        QCOMPARE(m_messages->entries[0].kind, ScriptedMessageService::Entry::Message);
        QVERIFY(m_dlg->isVisible()); // stays open with the typed values
        QCOMPARE(m_dlg->EditUsername->text(), typed);
    }
}

void TestAccountEditor::prepareEditShowsAccount_data()
{
    QTest::addColumn<bool>("lineMode");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("number");
    QTest::newRow("Ixta, line 3") << true << 0 << 3 << "";
    // Row 2 expects 4, the value the editor shows when the stored number is not a whole number.
    // The number field stays empty in line mode.
    QTest::newRow("Ixta, not a whole number shows 4") << true << 2 << 4 << "";
    QTest::newRow("other devices, telephone number") << false << 1 << 4 << "+49 30 123";
}

void TestAccountEditor::prepareEditShowsAccount()
{
    QFETCH(bool, lineMode);
    QFETCH(int, index);
    QFETCH(int, line);
    QFETCH(QString, number);
    m_dlg->PrepareEditor(&m_accounts, lineMode);
    m_dlg->PrepareEdit(index);
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Edit FTP User"));
    QCOMPARE(m_dlg->EditingIndex(), index);
    QCOMPARE(m_dlg->UserNameText(), m_accounts[index].Name);
    QCOMPARE(m_dlg->PasswordText(), m_accounts[index].Password);
    QCOMPARE(m_dlg->LineValue(), line);
    QCOMPARE(m_dlg->EditNumber->text(), number);
    QVERIFY(m_dlg->ButtonOK->isEnabled());
}

void TestAccountEditor::escapeCancels()
{
    m_dlg->PrepareEditor(&m_accounts, true);
    m_dlg->PrepareNew();
    QTest::keyClicks(m_dlg->EditUsername, QStringLiteral("x"));
    QTest::keyClicks(m_dlg->EditPassword, QStringLiteral("y"));
    // The spy shows that Escape works by clicking Cancel exactly once, rather than only closing
    // the dialog.
    QSignalSpy cancelled(m_dlg->ButtonCancel, &QPushButton::clicked);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    QTest::keyClick(m_dlg->EditPassword, Qt::Key_Escape);
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    QVERIFY(!m_dlg->isVisible());
}

void TestAccountEditor::nextUseStartsEmpty()
{
    m_dlg->PrepareEditor(&m_accounts, false);
    // Editing an account in number mode and then starting a new one in line mode must clear every
    // field and reset the spin field to 4.
    m_dlg->PrepareEdit(1);
    m_dlg->PrepareEditor(&m_accounts, true);
    m_dlg->PrepareNew();
    QVERIFY(m_dlg->EditUsername->text().isEmpty());
    QVERIFY(m_dlg->EditPassword->text().isEmpty());
    QVERIFY(m_dlg->EditNumber->text().isEmpty());
    QCOMPARE(m_dlg->SpinEditLine->value(), 4);
    QVERIFY(!m_dlg->ButtonOK->isEnabled());
}

void TestAccountEditor::passwordShownAsHash()
{
    QCOMPARE(m_dlg->EditPassword->echoMode(), QLineEdit::Password);
    // The mask character is read as the style's hint for this very field, so whatever style the
    // dialog sets on it decides; '#' is expected.
    QCOMPARE(
        m_dlg->EditPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, m_dlg->EditPassword),
        int('#'));
}

void TestAccountEditor::onlyLatin1Accepted()
{
    m_dlg->PrepareEditor(&m_accounts, false);
    m_dlg->PrepareNew();
    // Each character goes in as a key event with Key_unknown and the character as its text, so
    // only the text matters and no keyboard layout is involved.
    for (const QChar c : QStringLiteral("J\u00f6rg\u20ac")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(m_dlg->EditUsername, &press);
    }
    // The euro sign has no 8-bit form in the program's code page and is refused; ö is kept.
    QCOMPARE(m_dlg->EditUsername->text(), QStringLiteral("J\u00f6rg"));
    // ö is stored as the single byte 0xF6, its Latin-1 code.
    QCOMPARE(m_dlg->UserNameText(), QByteArray("J\xf6rg"));
}

// QTEST_MAIN creates the QApplication the widgets need.
QTEST_MAIN(TestAccountEditor)
#include "tst_accounteditor.moc"
