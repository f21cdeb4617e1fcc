/*
 * Builds a small dialog with an icon, a notice, a version line and one button, all in the
 * constructor. The widgets are created first with the dialog as parent, which makes Qt delete them
 * with it, and are then placed in nested layouts.
 */
#include "AboutBox.h"

#include "ListenerIcons.h"
#include "TrayState.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace listener {

AboutBox::AboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));
    auto *picture = new QLabel(this);
    picture->setPixmap(ListenerIcon(kIconRunning).pixmap(32, 32));
    auto *notice = new QLabel(QStringLiteral("Receives PHP debug sessions and hands them to your IDE.\n"
                                             "Built by the YJB PHP Editor developers."),
                              this);
    auto *version = new QLabel(QLatin1String(kAboutVersionLine), this);
    version->setObjectName(QStringLiteral("1018"));
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::HLine);
    auto *buttons = new QDialogButtonBox(this);
    // The accept role makes the box emit accepted on a click, which the connection below turns
    // into closing the dialog.
    QPushButton *ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // Created without a parent, since addLayout below hands it to the dialog's main layout.
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(notice);
    texts->addWidget(version);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame);
    layout->addWidget(buttons);
}

} // namespace listener
