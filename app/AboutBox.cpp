/*
 * Builds the About dialog once in its constructor, then fills it from a set of addresses that can
 * be replaced later. The constructor ends by passing the default addresses to SetAddresses, which
 * sets the link texts, hides what has no valid URL and fixes the window size again. Clicks on the
 * links and on Button2 build their URL from the stored addresses and hand it to OpenAddress.
 */
#include "AboutBox.h"

#include "DialogParts.h"
#include "Guard.h"

#include <QFont>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TLinkLabel::TLinkLabel(const QString &Text, QWidget *Parent) : QLabel(Text, Parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(palette);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *Event)
{
    app::Guarded("link label, click", [&] {
        QLabel::mouseReleaseEvent(Event);
        // The release must still be inside the label, so pressing, dragging off and letting go
        // cancels the click.
        if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
            emit clicked();
    });
}

TForm1::TForm1(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    Title = Named(new QLabel(QStringLiteral("YJB PHP Editor"), this), "Title");
    QFont big = Title->font();
    big.setBold(true);
    // The title scales with the inherited font: 10 points become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    Title->setFont(big);
    Title->setAlignment(Qt::AlignCenter);
    // A label leaves its background unpainted by default; without this the band colour set below
    // would not show.
    Title->setAutoFillBackground(true);
    QPalette band = Title->palette();
    band.setColor(QPalette::Window, QColor(0x33, 0x4d, 0x80));
    band.setColor(QPalette::WindowText, Qt::white);
    Title->setPalette(band);
    Title->setMinimumHeight(56);
    layout->addWidget(Title);

    Version = Named(new QLabel(QStringLiteral("Version 3.2.1"), this), "Version");
    Version->setAlignment(Qt::AlignCenter);
    layout->addWidget(Version);

    Label1 = Named(new TLinkLabel(QString(), this), "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);

    auto *support = new QHBoxLayout;
    SupportLine = Named(new QLabel(QStringLiteral("Support:"), this), "Label2");
    Label3 = Named(new TLinkLabel(QString(), this), "Label3");
    support->addStretch();
    support->addWidget(SupportLine);
    support->addWidget(Label3);
    support->addStretch();
    layout->addLayout(support);

    auto *buttons = new QHBoxLayout;
    Button2 = Named(new QPushButton(QStringLiteral("Support project!"), this), "Button2");
    Button1 = Named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button1->setDefault(true);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button1);
    layout->addLayout(buttons);

    // OK is the default and the cancel button alike: Escape closes as it does.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, [this] { app::Guarded("Button2Click", [this] { Button2Click(); }); });
    connect(Label1, &TLinkLabel::clicked, this, [this] { app::Guarded("Label1Click", [this] { Label1Click(); }); });
    connect(Label3, &TLinkLabel::clicked, this, [this] { app::Guarded("Label3Click", [this] { Label3Click(); }); });

    // Must stay last: SetAddresses writes to the labels and Button2 and uses the layout, which are
    // all created above.
    SetAddresses(THelpAddresses::Defaults());
}

void TForm1::SetAddresses(const THelpAddresses &Addresses)
{
    // Kept because the click handlers read the addresses from here, not from the label texts.
    FAddresses = Addresses;
    const QString site = Addresses.ProjectPage.trimmed();
    Label1->setText(site);
    Label1->setVisible(ProjectPageUrl(site).isValid());
    Button2->setVisible(ProjectPageUrl(site).isValid());
    Label3->setText(Addresses.Support.trimmed());
    const bool mail = SupportMailUrl(Addresses.Support).isValid();
    Label3->setVisible(mail);
    SupportLine->setVisible(mail);
    // A fixed dialog sized for the lines it shows now.
    setMinimumSize(0, 0);
    // Lifts the limits that an earlier setFixedSize left, before the layout is worked out again
    // without the hidden widgets.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    // The width is at least 340 and the height follows the content: a hint of 290 by 180 gives 340
    // by 180, while 400 by 180 stays as it is.
    setFixedSize(layout()->sizeHint().expandedTo(QSize(340, 0)));
}

void TForm1::Label1Click()
{
    OpenAddress(ProjectPageUrl(FAddresses.ProjectPage));
}

void TForm1::Label3Click()
{
    OpenAddress(SupportMailUrl(FAddresses.Support));
}

void TForm1::Button2Click()
{
    OpenAddress(ProjectPageUrl(FAddresses.ProjectPage));
}
