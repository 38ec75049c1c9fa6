/*
 * A modal dialog that collects an FTP user name, a password, and either a telephone number or a
 * line number. The caller calls PrepareEditor with the account list and the mode first, then
 * PrepareNew or PrepareEdit; PrepareEditor empties every field, so calling it after PrepareEdit
 * would discard the loaded account. Every field change reruns AccountAcceptable to enable OK. OK
 * keeps the dialog open and shows a message when FindDuplicateAccount reports a match. Typed
 * spaces are swallowed by the event filter, and spaces pasted into the user name are stripped
 * afterwards.
 */
#include "UnitUserID.h"

#include "AccountRules.h"
#include "DesignSize.h"
#include "ListMode.h"
#include "TextInput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormFTPAccount::TFormFTPAccount(IMessageService& messages, QWidget* parent) : QDialog(parent), m_messages(messages)
{
    setObjectName(QStringLiteral("FormFTPAccount"));
    setProperty("helpContext", 11);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    LabelUser = new QLabel(tr("FTP Username :"), this);
    LabelUser->setObjectName(QStringLiteral("LabelUser"));
    LMDSimpleLabel1 = new QLabel(tr("FTP Password :"), this);
    LMDSimpleLabel1->setObjectName(QStringLiteral("LMDSimpleLabel1"));
    LMDSimpleLabel2 = new QLabel(tr("Number :"), this);
    LMDSimpleLabel2->setObjectName(QStringLiteral("LMDSimpleLabel2"));

    // One validator is shared by all three edits and is parented to the dialog, so it is deleted
    // with it.
    auto* latin1 = new Latin1Validator(this);
    EditUsername = new QLineEdit(this);
    EditUsername->setObjectName(QStringLiteral("EditUsername"));
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    // The style gets its parent separately because setStyle does not take ownership; the dialog
    // deletes it.
    auto* hashStyle = new HashPasswordStyle;
    hashStyle->setParent(this);
    EditPassword->setStyle(hashStyle);
    EditNumber = new QLineEdit(this);
    EditNumber->setObjectName(QStringLiteral("EditNumber"));
    for (QLineEdit* edit : {EditUsername, EditPassword, EditNumber}) {
        edit->setValidator(latin1);
        // Routes the edit's key presses through eventFilter below before the edit sees them.
        edit->installEventFilter(this); // EditNameKeyPress
    }

    SpinEditLine = new QSpinBox(this);
    SpinEditLine->setObjectName(QStringLiteral("SpinEditLine"));
    // Lines run from 1 to 8; PrepareEditor restores the same default of 4.
    SpinEditLine->setRange(1, 8);
    SpinEditLine->setValue(4);

    ButtonOK = new QPushButton(tr("&Ok"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(tr("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(LabelUser, 0, 0);
    grid->addWidget(EditUsername, 0, 1);
    grid->addWidget(LMDSimpleLabel1, 1, 0);
    grid->addWidget(EditPassword, 1, 1);
    grid->addWidget(LMDSimpleLabel2, 2, 0);
    // The number edit and the spin field share one place; only one is shown.
    grid->addWidget(EditNumber, 2, 1);
    // AlignLeft keeps the spin box at its own width instead of stretching it across the column
    // like the edit.
    grid->addWidget(SpinEditLine, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    SpinEditLine->setMinimumWidth(70);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {ButtonOK, ButtonCancel}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setTabOrder(EditUsername, EditPassword);
    setTabOrder(EditPassword, EditNumber);
    setTabOrder(EditNumber, SpinEditLine);
    setTabOrder(SpinEditLine, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    // The design size, or more when the font needs it.
    KeepDesignMinimum(this, QSize(340, 210));
    // The dialog opens at exactly the minimum that KeepDesignMinimum computed.
    resize(minimumSize());

    // The user name passes through EditUsernameChange, which strips pasted spaces before the
    // acceptance rule runs; the other fields go straight to the rule.
    connect(EditUsername, &QLineEdit::textChanged, this, &TFormFTPAccount::EditUsernameChange);
    connect(EditPassword, &QLineEdit::textChanged, this, &TFormFTPAccount::SomethingChanged);
    connect(EditNumber, &QLineEdit::textChanged, this, &TFormFTPAccount::SomethingChanged);
    connect(SpinEditLine, &QSpinBox::valueChanged, this, &TFormFTPAccount::SomethingChanged);
    connect(ButtonOK, &QPushButton::clicked, this, &TFormFTPAccount::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormFTPAccount::ButtonCancelClick);

    // Starts in telephone-number mode with no list, so the dialog is consistent even before a
    // caller prepares it.
    PrepareEditor(nullptr, false);
}

bool TFormFTPAccount::LineMode() const
{
    // Uses isHidden rather than isVisible, because isVisible is false while the dialog itself is
    // closed; the mode must be readable before show.
    return !SpinEditLine->isHidden();
}

void TFormFTPAccount::PrepareEditor(const QList<tFTPInfo>* accounts, bool lineMode)
{
    // Only the pointer is kept, so the list must stay valid for as long as PrepareEdit or OK may
    // read it.
    m_accounts = accounts;
    ButtonOK->setEnabled(false);
    LMDSimpleLabel2->setText(lineMode ? tr("Line :") : tr("Telephone number :"));
    SpinEditLine->setHidden(!lineMode);
    EditNumber->setHidden(lineMode);
    EditUsername->clear();
    EditPassword->clear();
    EditNumber->clear();
    SpinEditLine->setValue(4);
    // Clearing the edits ran the acceptance rule; the fields are empty, so OK stays disabled.
    ButtonOK->setEnabled(false);
    EditUsername->setFocus();
}

void TFormFTPAccount::PrepareNew()
{
    // -1 marks a new account when the index is handed to FindDuplicateAccount.
    m_EditingIndex = -1;
    setWindowTitle(tr("New FTP User"));
}

void TFormFTPAccount::PrepareEdit(int index)
{
    m_EditingIndex = index;
    setWindowTitle(tr("Edit FTP User"));
    // An index outside the list keeps the empty fields from PrepareEditor, but m_EditingIndex
    // still holds that index.
    if (!m_accounts || index < 0 || index >= m_accounts->size())
        return;
    const tFTPInfo& account = (*m_accounts)[index];
    // Each setText fires textChanged, so OK ends up enabled or disabled to match the loaded
    // account.
    EditUsername->setText(QString::fromLatin1(account.Name));
    EditPassword->setText(QString::fromLatin1(account.Password));
    // Only the field of the current mode is filled; in line mode, EditorLine turns the stored
    // Number into the spin value.
    if (!EditNumber->isHidden())
        EditNumber->setText(QString::fromLatin1(account.Number));
    if (!SpinEditLine->isHidden())
        SpinEditLine->setValue(EditorLine(account.Number));
}

QByteArray TFormFTPAccount::UserNameText() const
{
    return EditUsername->text().toLatin1();
}

QByteArray TFormFTPAccount::PasswordText() const
{
    return EditPassword->text().toLatin1();
}

QByteArray TFormFTPAccount::NumberText() const
{
    return EditNumber->text().toLatin1();
}

int TFormFTPAccount::LineValue() const
{
    return SpinEditLine->value();
}

bool TFormFTPAccount::eventFilter(QObject* watched, QEvent* event)
{
    // EditNameKeyPress: a typed space is discarded in all three edits.
    if (event->type() == QEvent::KeyPress &&
        (watched == EditUsername || watched == EditPassword || watched == EditNumber)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Compares the produced text rather than the key code; returning true drops the event, so
        // other keys reach the edit unchanged.
        if (key->text() == QLatin1String(" "))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormFTPAccount::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through the Cancel button, so it takes the same path as a click on it.
        ButtonCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormFTPAccount::EditUsernameChange()
{
    // Pasted text may hold spaces; a user name never does.
    const QString text = EditUsername->text();
    const QString cleaned = WithoutSpaces(text);
    if (cleaned != text) {
        // Example: for "ab c|d" with the cursor at 4, the kept text before the cursor is "abc"
        // (size 3). The cursor lands at 3, still just before "d".
        const int cursor = EditUsername->cursorPosition();
        const int removedBefore = WithoutSpaces(text.left(cursor)).size();
        EditUsername->setText(cleaned); // runs this handler again, with nothing left to remove
        EditUsername->setCursorPosition(removedBefore);
        return;
    }
    SomethingChanged();
}

void TFormFTPAccount::SomethingChanged()
{
    // The rule is recomputed from all current fields and the mode on every change, so OK reflects
    // only the latest state.
    ButtonOK->setEnabled(AccountAcceptable(EditUsername->text(), EditPassword->text(), EditNumber->text(), LineMode()));
}

void TFormFTPAccount::ButtonOKClick()
{
    // The duplicate search gets the edited index, or -1 for a new account. On a match the dialog
    // stays open with its fields unchanged.
    if (m_accounts && FindDuplicateAccount(*m_accounts, UserNameText(), m_EditingIndex) != -1) {
        m_messages.ShowMessage(DuplicateAccountText(EditUsername->text()));
        return;
    }
    accept();
}

void TFormFTPAccount::ButtonCancelClick()
{
    reject();
}
