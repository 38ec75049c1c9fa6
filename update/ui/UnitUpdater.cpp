#include "UnitUpdater.h"

#include "InstallPaths.h"
#include "Updater.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr int PictureWidth = 121;

// The decorative picture on the left: a blue band with a download sign.
QPixmap UpdaterPicture()
{
    const QSize size(PictureWidth, TFormUpdater::DesignHeight);
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, size.height());
    bg.setColorAt(0.0, QColor(0x1d, 0x4e, 0x89));
    bg.setColorAt(1.0, QColor(0x4f, 0x93, 0xce));
    p.fillRect(pm.rect(), bg);

    // Faint rings behind the sign.
    const QPointF centre(size.width() / 2.0, 112);
    p.setPen(QPen(QColor(255, 255, 255, 28), 2));
    for (int r = 30; r <= 150; r += 24)
        p.drawEllipse(centre, r, r);

    // A disc holding a downward arrow onto a tray.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawEllipse(centre, 36, 36);
    const QColor ink(0x1d, 0x4e, 0x89);
    p.setBrush(ink);
    QPainterPath arrow;
    arrow.moveTo(centre.x() - 7, centre.y() - 22);
    arrow.lineTo(centre.x() + 7, centre.y() - 22);
    arrow.lineTo(centre.x() + 7, centre.y() - 2);
    arrow.lineTo(centre.x() + 17, centre.y() - 2);
    arrow.lineTo(centre.x(), centre.y() + 14);
    arrow.lineTo(centre.x() - 17, centre.y() - 2);
    arrow.lineTo(centre.x() - 7, centre.y() - 2);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.drawRoundedRect(QRectF(centre.x() - 20, centre.y() + 18, 40, 5), 2, 2);

    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRect(0, 168, size.width(), 22), Qt::AlignCenter, QStringLiteral("Pellaro"));
    f.setBold(false);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 190));
    p.drawText(QRect(0, 188, size.width(), 18), Qt::AlignCenter,
               QCoreApplication::translate("TFormUpdater", "Software update"));
    return pm;
}

QPushButton* FlatButton(const QString& caption, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// a, moved toward b by the fraction t.
QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Puts a button at its design place; one whose caption would be cut grows to the right.
void PlaceButton(QPushButton* b, const QRect& design)
{
    QRect r = design;
    r.setWidth(std::max(design.width(), b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 12));
    b->setGeometry(r);
}

} // namespace

TFormUpdater::TFormUpdater(QWidget* owner, const QString& workFolder)
    : QDialog(owner), m_workFolder(workFolder), m_selfUpdatable(InstallPaths::SelfUpdatable())
{
    setObjectName(QStringLiteral("FormUpdater"));
    // A sizable tool window without caption buttons: no close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // The fixed positions and sizes were drawn for an 8-point dialog font.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    resize(DesignWidth, DesignHeight);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(UpdaterPicture());
    Image1->setScaledContents(true);

    ButtonCheckUpdate = FlatButton(tr("Check Update"), this, "ButtonCheckUpdate");

    SimplePanelUpdate = new QFrame(this);
    SimplePanelUpdate->setObjectName(QStringLiteral("SimplePanelUpdate"));
    SimplePanelUpdate->setFrameShape(QFrame::NoFrame);
    SimplePanelUpdate->setAutoFillBackground(true);
    SimplePanelUpdate->hide();

    LabelUpdate = new QLabel(SimplePanelUpdate);
    LabelUpdate->setObjectName(QStringLiteral("LabelUpdate"));
    // Versions and reasons come from the server: shown as the characters they are, never as markup.
    LabelUpdate->setTextFormat(Qt::PlainText);
    LabelUpdate->setWordWrap(true);

    MemoUpdate = new QPlainTextEdit(SimplePanelUpdate);
    MemoUpdate->setObjectName(QStringLiteral("MemoUpdate"));
    MemoUpdate->setEnabled(false);
    MemoUpdate->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    ProgressBar1 = new QProgressBar(SimplePanelUpdate);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    SetProgressTag(0);

    ButtonCancel = FlatButton(tr("&Cancel"), SimplePanelUpdate, "ButtonCancel");
    ButtonUpdate = FlatButton(tr("&Download"), SimplePanelUpdate, "ButtonUpdate");

    m_ApplUpdater = new TUpdater(this);
    m_ApplUpdater->setObjectName(QStringLiteral("ApplUpdater"));
    m_ApplUpdater->OnProgress = [this](TUpdater* sender, quint32 pos) { ApplUpdaterProgress(sender, pos); };

    connect(ButtonCheckUpdate, &QPushButton::clicked, this, [this] { ButtonCheckUpdateClick(); });
    connect(ButtonUpdate, &QPushButton::clicked, this, [this] { ButtonUpdateClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });

    ApplyPalette();
    LayOut();
}

void TFormUpdater::ApplyPalette()
{
    if (m_applyingPalette || !MemoUpdate)
        return;
    m_applyingPalette = true;
    const QPalette pal = palette();
    const QColor face = pal.color(QPalette::Active, QPalette::Button);
    const QColor text = pal.color(QPalette::Active, QPalette::ButtonText);
    const QColor accent = pal.color(QPalette::Active, QPalette::Highlight);
    // Flat buttons get a thin frame, so that they read as buttons on every style. Every colour
    // comes from the palette, so a dark colour theme gives light text on dark buttons; greyed
    // text keeps enough contrast to be read.
    const QString sheet =
        QStringLiteral("QPushButton[flat=\"true\"] { border: 1px solid %1; border-radius: 3px; background: %2;"
                       " color: %3; padding: 0px 4px; }"
                       "QPushButton[flat=\"true\"]:hover { border-color: %4; background: %5; }"
                       "QPushButton[flat=\"true\"]:pressed { background: %6; }"
                       "QPushButton[flat=\"true\"]:focus { border-color: %4; }"
                       "QPushButton[flat=\"true\"]:disabled { border-color: %7; color: %8; background: %2; }")
            .arg(Mix(text, face, 0.55).name(), face.name(), text.name(), accent.name(), Mix(face, accent, 0.12).name(),
                 Mix(face, accent, 0.25).name(), Mix(text, face, 0.75).name(), Mix(text, face, 0.4).name());
    if (sheet != m_styleSheet) {
        m_styleSheet = sheet;
        setStyleSheet(sheet);
    }
    // The description is greyed (disabled) but stays readable on the palette's base colour.
    QPalette memo = pal;
    memo.setColor(QPalette::Disabled, QPalette::Text,
                  Mix(pal.color(QPalette::Active, QPalette::Text), pal.color(QPalette::Active, QPalette::Base), 0.25));
    memo.setColor(QPalette::Disabled, QPalette::Base, pal.color(QPalette::Active, QPalette::Base));
    MemoUpdate->setPalette(memo);
    m_applyingPalette = false;
}

void TFormUpdater::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        ApplyPalette();
    else if (e->type() == QEvent::FontChange)
        LayOut();
}

TFormUpdater::~TFormUpdater() = default;

void TFormUpdater::LayOut()
{
    if (!ButtonUpdate)
        return; // still being built (the font is set first)
    const int w = width();
    const int h = height();
    Image1->setGeometry(0, 0, PictureWidth, h);
    PlaceButton(ButtonCheckUpdate, QRect(264, 104, 81, 22));
    SimplePanelUpdate->setGeometry(PictureWidth, 0, std::max(0, w - PictureWidth), h);
    const int panelWidth = SimplePanelUpdate->width();
    // The result text stands at 40, 32. A text too long for the rest of the panel moves left
    // (down to 4 px) and, when it still does not fit, wraps onto further lines: it is never cut.
    const QFontMetrics fm(LabelUpdate->font());
    const int natural = fm.boundingRect(QRect(0, 0, 100000, 100000), 0, LabelUpdate->text()).width() + 2;
    const int room = std::max(1, panelWidth - 4 - 6);
    const int textWidth = std::min(natural, room);
    const int left = std::clamp(panelWidth - 6 - textWidth, 4, 40);
    const int textHeight = std::max(LabelUpdate->heightForWidth(textWidth), fm.height());
    LabelUpdate->setGeometry(left, 32, textWidth, textHeight);
    const int below = 32 + textHeight + 4;
    // The text box keeps its place and height unless the text above needs the room; it is never
    // wider than the panel, so that its right border stays in sight.
    const int memoTop = std::max(48, below);
    MemoUpdate->setGeometry(0, memoTop, std::min(425, panelWidth), std::max(40, 193 - memoTop));
    ProgressBar1->setGeometry(40, std::max(56, below), 241, 20);
    PlaceButton(ButtonCancel, QRect(48, 232, 65, 25));
    PlaceButton(ButtonUpdate, QRect(192, 232, 65, 25));
}

void TFormUpdater::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    LayOut();
}

bool TFormUpdater::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TFormUpdater::showEvent(QShowEvent* e)
{
    // Also on showing: a window system that never activates the dialog still gets the caption.
    FormActivate();
    QDialog::showEvent(e);
}

void TFormUpdater::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

int TFormUpdater::ProgressTag() const
{
    return ProgressBar1->property("Tag").toInt();
}

void TFormUpdater::SetProgressTag(int tag)
{
    ProgressBar1->setProperty("Tag", tag);
}

void TFormUpdater::FormActivate()
{
    m_ApplUpdater->SetUpdateFile(m_workFolder + QStringLiteral("uPellaro.ini"));
    m_ApplUpdater->SetCurrentVersion(CompiledVersion());
    setWindowTitle(tr("Current version %1").arg(m_ApplUpdater->GetCurrentVersion()));
}

void TFormUpdater::ShowResult(const QString& text)
{
    LabelUpdate->setText(text);
    // Rich text in a tool tip is taken as markup: the text goes in escaped.
    LabelUpdate->setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    LayOut();
}

void TFormUpdater::ButtonCheckUpdateClick()
{
    if (m_busy)
        return;
    ButtonCheckUpdate->setEnabled(false);
    m_ApplUpdater->SetURL(UpdateDescriptorURL());
    SetProgressTag(0);
    m_busy = true;
    const bool found = m_ApplUpdater->CheckUpdate();
    m_busy = false;
    SimplePanelUpdate->show();
    SimplePanelUpdate->raise();
    if (!found) {
        ButtonUpdate->hide();
        if (m_ApplUpdater->DescriptorRead())
            ShowResult(tr("There is no update available"));
        else if (m_ApplUpdater->Failure() == TUpdateFailure::Verification)
            ShowResult(tr("The update information could not be verified."));
        else
            ShowResult(tr("There is no update available\n%1").arg(m_ApplUpdater->FailureText()));
        return;
    }
    ShowResult(tr("There is an Update available from v%1 to v%2")
                   .arg(m_ApplUpdater->GetCurrentVersion(), m_ApplUpdater->LatestVersion()));
    for (int i = 0; i < m_ApplUpdater->GetDescriptionCount(); ++i)
        MemoUpdate->appendPlainText(m_ApplUpdater->GetDescription(i));
    // A package install is updated by the package manager, never by the copier.
    if (!m_selfUpdatable) {
        ButtonUpdate->hide();
        if (!MemoUpdate->document()->isEmpty())
            MemoUpdate->appendPlainText(QString());
        MemoUpdate->appendPlainText(tr("This Pellaro was installed by the package manager. "
                                       "Update it through the package manager."));
    }
}

void TFormUpdater::ButtonUpdateClick()
{
    if (m_busy)
        return;
    ButtonCancel->setEnabled(false);
    ButtonUpdate->setEnabled(false);
    SetProgressTag(1);
    m_busy = true;
    const bool done = m_ApplUpdater->DoUpdate();
    m_busy = false;
    if (done && m_ApplUpdater->RestartNeeded() && m_ApplUpdater->CopierStarted()) {
        accept();
        return;
    }
    // Done: a failed run says why (nothing of it was kept).
    switch (m_ApplUpdater->Failure()) {
    case TUpdateFailure::None:
        break;
    case TUpdateFailure::Verification:
        ShowResult(tr("The update could not be verified and was not installed."));
        break;
    default:
        ShowResult(tr("The update could not be installed: %1").arg(m_ApplUpdater->FailureText()));
        break;
    }
}

void TFormUpdater::ButtonCancelClick()
{
    reject();
}

void TFormUpdater::ApplUpdaterProgress(TUpdater* Sender, quint32 dwPosition)
{
    Q_UNUSED(Sender);
    if (ProgressTag() == 1) {
        MemoUpdate->hide();
        ProgressBar1->show();
        // A maximum of 0 (no size known) shows the bar's busy indication.
        ProgressBar1->setRange(0, std::max(0, m_ApplUpdater->iFileSize()));
        SetProgressTag(0);
    }
    // The bar ignores values outside its range; a file larger than its stated Size fills it.
    const qint64 max = ProgressBar1->maximum();
    ProgressBar1->setValue(static_cast<int>(std::min<qint64>(dwPosition, max)));
}

bool RunUpdateDialog(QWidget* owner, const QString& workFolder)
{
    TFormUpdater dialog(owner, workFolder);
    return dialog.exec() == QDialog::Accepted;
}
