/*
 * Builds the style collection dialog and offers it to the engine as a hook. Showing it hands the
 * collection to the collection frame; each selection there is passed by StyleChanged to the style
 * frame for editing. CustomizeStyleSet runs the dialog modally on the given set and reports
 * whether OK closed it.
 */
#include "vxStlDlg.h"

#include "vxEventGuard.h"
#include "vxsnColEdit.h"
#include "vxsnStyleEdit.h"

#include "vxSyntAnalDialogHooks.h"
#include "vxSyntAnalStyles.h"

#include "Prompts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TStylesColEdit::TStylesColEdit(TSyntStyles &Styles, bool ShowListPanels, QWidget *Parent)
    : QDialog(Parent), FStyles(Styles)
{
    setObjectName(QStringLiteral("StylesColEdit"));
    setWindowTitle(QStringLiteral("Styles Collection"));
    auto *layout = new QVBoxLayout(this);
    auto *frames = new QHBoxLayout;
    FColFrame = new TSyntColFrame(this);
    FColFrame->ShowListPanels(ShowListPanels);
    FStyleFrame = new TSyntStyleFrame(this);
    frames->addWidget(FColFrame, 1);
    frames->addWidget(FStyleFrame);
    layout->addLayout(frames);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *button : {ok, cancel}) {
        button->setProperty(KeepEnabledProperty, true);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    // Connected before the collection is set in showEvent, so a selection made while the list
    // fills also reaches the style frame.
    FColFrame->OnSelectItem = [this](TSyntColFrame *) { StyleChanged(); };
    // The result must be mrOk, because CustomizeStyleSet compares with it.
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TStylesColEdit::showEvent(QShowEvent *Event)
{
    GuardedHandler("styles, show", [&] {
        QDialog::showEvent(Event);
        // A repeated show with the same collection does not set it again.
        if (FColFrame->Collection() != FStyles.Styles())
            FColFrame->SetCollection(FStyles.Styles());
    });
}

void TStylesColEdit::StyleChanged()
{
    // The cast is unchecked: the frame must hold a collection of TSyntaxFormat items, as it does
    // with FStyles.Styles().
    FStyleFrame->SetFormat(static_cast<TSyntaxFormat *>(FColFrame->GetSelectedItem()));
}

bool CustomizeStyleSet(TSyntStyles &Copy, bool ShowListPanels)
{
    TStylesColEdit dialog(Copy, ShowListPanels);
    return platform::Prompts().ShowModal(&dialog) == mrOk;
}

void InstallCustomizeStyleSetHook()
{
    LexerDialogHooks().CustomizeStyleSet = CustomizeStyleSet;
}
