/*
 * Builds a fixed-size dialog of labels in code and makes two of them behave as links. The version
 * and system texts are filled in whenever the box is shown, not in the constructor. Mouse moves
 * drive the link colours: the event filter gives a link its hot colour and consumes the move,
 * while a move that reaches the dialog sets both links back. A left-button release on a link goes
 * from the filter to that link's click handler, which passes the address to the opener service.
 */
#include "QuorvaneAbout.h"

#include "EventGuard.h"
#include "Opener.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Only web pages and mail are ever opened from the box.
void OpenAddress(const QUrl &url)
{
    // A URL with another scheme, or with none, is dropped without a message.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        platform::Opener().OpenUrl(url);
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Quorvane for MySQL"));
    // Without tracking, Qt reports moves only while a button is held. The dialog and its labels
    // both turn it on, or the hover colours would not change.
    setMouseTracking(true);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setMouseTracking(true);
        return l;
    };
    lbTitle = label("lbTitle", QStringLiteral("Quorvane for MySQL"));
    QFont titleFont = lbTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lbTitle->setFont(titleFont);
    lbAddIn = label("lbAddIn", QStringLiteral("Add-in"));
    lbVersionCaption = label("lbVersionCaption", QStringLiteral("Version "));
    lbVersion = label("lbVersion", QString());
    lbWebCaption = label("lbWebCaption", QStringLiteral("Web:"));
    lbWeb = label("lbWeb", QString::fromLatin1(QuorvaneAddresses::Web));
    lbMailCaption = label("lbMailCaption", QStringLiteral("eMail:"));
    lbMail = label("lbMail", QString::fromLatin1(QuorvaneAddresses::SupportMail));
    lbOsVersion = label("lbOsVersion", QString());
    for (QLabel *link : {lbWeb, lbMail}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
        SetColor(link, LinkColor);
    }

    auto *grid = new QGridLayout;
    grid->addWidget(lbVersionCaption, 0, 0);
    grid->addWidget(lbVersion, 0, 1);
    grid->addWidget(lbWebCaption, 1, 0);
    grid->addWidget(lbWeb, 1, 1);
    grid->addWidget(lbMailCaption, 2, 0);
    grid->addWidget(lbMail, 2, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTitle);
    layout->addWidget(lbAddIn);
    layout->addLayout(grid);
    layout->addWidget(lbOsVersion);
    layout->addWidget(buttons);
    // The layout holds the dialog at its size hint, so the box resizes itself when FormShow fills
    // the labels that start empty.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TAboutForm::OsVersionText()
{
    return QStringLiteral("%1 (%2 %3)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                                            QSysInfo::kernelVersion());
}

void TAboutForm::SetColor(QLabel *label, TColor color)
{
    // TColor keeps red in the low byte and blue in the third, so the bytes are taken out one by
    // one. HotLinkColor, 4227327 or 0x4080FF, gives red 255, green 128 and blue 64.
    QPalette palette = label->palette();
    const int bgr = static_cast<int>(color);
    palette.setColor(QPalette::WindowText, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    label->setPalette(palette);
}

// The inverse of SetColor: red 255, green 128 and blue 64 give 255 + 32768 + 4194304 = 4227327.
TColor TAboutForm::ColorOf(const QLabel *label)
{
    const QColor c = label->palette().color(QPalette::WindowText);
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded("TAboutForm", [this] { FormShow(); });
}

void TAboutForm::FormShow()
{
    lbVersion->setText(Version());
    lbOsVersion->setText(OsVersionText());
}

void TAboutForm::mouseMoveEvent(QMouseEvent *event)
{
    RunGuarded("TAboutForm", [&] {
        // Moves over the plain labels arrive here too, because Qt passes an unhandled mouse event
        // on to the parent widget.
        QDialog::mouseMoveEvent(event);
        FormMouseMove();
    });
}

void TAboutForm::FormMouseMove()
{
    SetColor(lbWeb, LinkColor);
    SetColor(lbMail, LinkColor);
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    // A watched object that is not a label casts to null, which matches neither link.
    if (link != lbWeb && link != lbMail)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        SetColor(link, HotLinkColor);
        // Consuming the move keeps it from going on to the dialog, where FormMouseMove would set
        // the colour back at once.
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            RunGuarded("TAboutForm", [&] { link == lbWeb ? lbWebClick() : lbMailClick(); });
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::lbWebClick()
{
    OpenAddress(QUrl(QString::fromLatin1(QuorvaneAddresses::Web)));
    SetColor(lbWeb, LinkColor);
}

void TAboutForm::lbMailClick()
{
    // The stored address has no scheme. Without the prefix OpenAddress would drop it.
    OpenAddress(QUrl(QStringLiteral("mailto:") + QString::fromLatin1(QuorvaneAddresses::SupportMail)));
    SetColor(lbMail, LinkColor);
}
