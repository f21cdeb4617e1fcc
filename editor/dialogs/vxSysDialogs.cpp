/*
 * Hosts frames in a modal OK/Cancel dialog and holds small helpers for fields, captions and
 * integers. In ShowFrameDialog both buttons lead to TFrameDialog::done, where the close query can
 * refuse; after the modal loop a local guard object detaches the frame if asked and frees the
 * dialog.
 */
#include "vxSysDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The host of ShowFrameDialog: the close query decides before any result is taken.
class TFrameDialog : public QDialog {
public:
    TFrameDialog(const TFrameCloseQuery &CloseQuery) : FCloseQuery(CloseQuery) {}

    // Escape and the window's close button also arrive here, through QDialog::reject. Returning
    // without calling the base keeps the dialog open; an empty query lets every close through.
    void done(int Result) override
    {
        // The query sees mrCancel for a rejection, while QDialog::done still receives the original
        // code.
        const TModalResult modal = Result == QDialog::Rejected ? mrCancel : Result;
        if (FCloseQuery && !FCloseQuery(modal))
            return;
        QDialog::done(Result);
    }

private:
    TFrameCloseQuery FCloseQuery;
};

} // namespace

TModalResult ShowFrameDialog(QWidget *Frame, const QString &Caption, int HelpContext, bool Detach,
                             const TFrameCloseQuery &CloseQuery)
{
    auto *dialog = new TFrameDialog(CloseQuery);
    QPointer<QDialog> guard = dialog;
    dialog->setObjectName(QStringLiteral("FrameDialog"));
    dialog->setWindowTitle(Caption);
    dialog->setProperty("HelpContext", HelpContext);

    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->done(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(dialog);
    // The layout makes Frame a child of the dialog, which is why it is freed with it unless
    // detached.
    layout->addWidget(Frame, 1);
    layout->addLayout(buttons);
    // A frame hidden explicitly, as detaching does below, would otherwise stay hidden when shown
    // in a dialog again.
    Frame->show();
    // Tab order can be set only between widgets of one window, so this has to follow the layout.
    QWidget::setTabOrder(Frame, ok);
    QWidget::setTabOrder(ok, cancel);

    // Its destructor runs after the result is taken and also when an exception leaves the
    // function. The guarded pointers turn null if the dialog or frame was destroyed meanwhile; the
    // frame must leave its parent before the delete, and from then on belongs to the caller.
    struct TFree {
        QPointer<QDialog> Dialog;
        QPointer<QWidget> Frame;
        bool Detach;
        ~TFree()
        {
            if (Detach && Frame && Dialog && Frame->parent() == Dialog) {
                Frame->hide();
                Frame->setParent(nullptr);
            }
            delete Dialog;
        }
    } free{guard, Frame, Detach};
    return platform::Prompts().ShowModal(dialog);
}

void SetEditEnabled(QWidget *Control, bool Enabled)
{
    if (!Control)
        return;
    Control->setEnabled(Enabled);
    QPalette palette = Control->palette();
    // Taken from the default palette, not the control's own, so enabling undoes the grey of an
    // earlier disabling.
    const QColor colour = Enabled ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    Control->setPalette(palette);
    // Enabling does not bring back text that disabling has cleared.
    if (Enabled)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(Control))
        edit->clear();
    else if (auto *combo = qobject_cast<QComboBox *>(Control))
        combo->setEditText(QString());
    else if (auto *list = qobject_cast<QListWidget *>(Control))
        list->setCurrentRow(-1);
}

QLabel *CaptionBand(const QString &Caption, QWidget *Buddy, QWidget *Parent)
{
    auto *label = new QLabel(Caption, Parent);
    label->setBuddy(Buddy);
    // Without this the label would not paint the Window colour set below.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    label->setPalette(palette);
    return label;
}

// Value changes only on success: " 42 " gives 42, while "", "4x" and "3000000000" (beyond int)
// return false.
bool TryStrToInt(const QString &Text, int &Value)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok, 10);
    if (ok)
        Value = value;
    return ok;
}

QString InvalidIntegerMessage(const QString &Text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(Text);
}
