/*
 * Builds the connect dialog that asks for the recorder's host, FTP port, user name and password.
 * PromptConnect fills host and port from the RecorderAddress given at construction, focuses the
 * first empty field and runs the dialog modally. Afterwards the caller reads the entries through
 * Host, Port, UserName and PassWord. Ok is enabled once host, user name and password all hold
 * text. User name and password are never refilled, so a dialog that is prompted again keeps what
 * was typed last.
 */
#include "UnitConnect.h"

#include "DesignSize.h"
#include "TextInput.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TFormConnect::TFormConnect(QWidget* owner, const RecorderAddress& address) : QDialog(owner), m_address(address)
{
    setObjectName(QStringLiteral("FormConnect"));
    setProperty("helpContext", HelpContext);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    IPAddressEditBox = new QLineEdit(this);
    IPAddressEditBox->setObjectName(QStringLiteral("IPAddressEditBox"));
    PortEdit = new QSpinBox(this);
    PortEdit->setObjectName(QStringLiteral("PortEdit"));
    // The spin box covers every valid TCP port; 21 is the standard FTP control port.
    PortEdit->setRange(1, 65535);
    PortEdit->setValue(21);
    PortEdit->setMinimumWidth(90);
    UsernameEditBox = new QLineEdit(this);
    UsernameEditBox->setObjectName(QStringLiteral("UsernameEditBox"));
    PasswordEditBox = new QLineEdit(this);
    PasswordEditBox->setObjectName(QStringLiteral("PasswordEditBox"));
    PasswordEditBox->setEchoMode(QLineEdit::Password);
    auto* style = new HashPasswordStyle;
    // QWidget::setStyle does not take ownership, so the dialog is made the style's parent and
    // deletes it.
    style->setParent(this);
    PasswordEditBox->setStyle(style);
    OkButton = new QPushButton(tr("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    // Starts disabled; only IPAddressEditBoxChange enables it.
    OkButton->setEnabled(false);
    CancelButton = new QPushButton(tr("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Host name or IP address:"), IPAddressEditBox);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(PortEdit);
    portRow->addStretch(1);
    form->addRow(tr("FTP Port number:"), portRow);
    form->addRow(tr("FTP Username:"), UsernameEditBox);
    form->addRow(tr("FTP Password:"), PasswordEditBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(14, 14, 14, 12);
    main->setSpacing(14);
    main->addLayout(form);
    main->addLayout(buttons);
    IPAddressEditBox->setMinimumWidth(220);
    KeepDesignMinimum(this, QSize(400, 0));

    QWidget::setTabOrder(IPAddressEditBox, PortEdit);
    QWidget::setTabOrder(PortEdit, UsernameEditBox);
    QWidget::setTabOrder(UsernameEditBox, PasswordEditBox);
    QWidget::setTabOrder(PasswordEditBox, OkButton);
    QWidget::setTabOrder(OkButton, CancelButton);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit* edit : {IPAddressEditBox, UsernameEditBox, PasswordEditBox})
        connect(edit, &QLineEdit::textChanged, this, &TFormConnect::IPAddressEditBoxChange);
    // The port shares the same handler, although the check ignores the port's value.
    connect(PortEdit, &QSpinBox::textChanged, this, &TFormConnect::IPAddressEditBoxChange);

    // The port's text is selected whenever the field is entered, also by a click.
    PortEdit->installEventFilter(this);
}

bool TFormConnect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PortEdit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, PortEdit, &QSpinBox::selectAll);
    return QDialog::eventFilter(watched, event);
}

void TFormConnect::IPAddressEditBoxChange()
{
    // This check only ever enables the button. PreparePrompt disables it first, so each prompt
    // starts from the current field contents.
    if (!IPAddressEditBox->text().isEmpty() && !UsernameEditBox->text().isEmpty() && !PasswordEditBox->text().isEmpty())
        OkButton->setEnabled(true);
}

void TFormConnect::PreparePrompt(const QString& title)
{
    setWindowTitle(title);
    // Address holds bytes, read here as Latin-1.
    IPAddressEditBox->setText(QString::fromLatin1(m_address.Address));
    PortEdit->setValue(m_address.Port);
    if (IPAddressEditBox->text().isEmpty())
        IPAddressEditBox->setFocus();
    else if (UsernameEditBox->text().isEmpty())
        UsernameEditBox->setFocus();
    else
        PasswordEditBox->setFocus();
    OkButton->setEnabled(false);
    IPAddressEditBoxChange();
}

bool TFormConnect::PromptConnect(const QString& title)
{
    PreparePrompt(title);
    // True only when the dialog closes through accept, that is through Ok; Cancel or closing the
    // window gives false.
    return exec() == QDialog::Accepted;
}

QString TFormConnect::Host() const
{
    return IPAddressEditBox->text();
}

int TFormConnect::Port() const
{
    return PortEdit->value();
}

QByteArray TFormConnect::UserName() const
{
    // toLatin1 turns characters outside Latin-1 into '?', so such a user name is sent altered.
    return UsernameEditBox->text().toLatin1();
}

QByteArray TFormConnect::PassWord() const
{
    // The same Latin-1 conversion applies to the password.
    return PasswordEditBox->text().toLatin1();
}
