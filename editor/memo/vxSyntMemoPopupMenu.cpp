// The context menu: a menu the application set, or the default one built afresh from the key
// mapping's captions on every request.

#include "vxSyntMemoControl.h"

#include "vxKeyMap.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

namespace {

// The commands of the default menu in their order; 0 is a separator.
constexpr int DefaultPopupCommands[] = {304, 305, 0, 302, 301, 303, 307, 0, 306};

} // namespace

QMenu *TCustomSyntaxMemo::BuildDefaultPopup()
{
    // The previous menu may be the one whose item runs right now; it goes once that is over.
    if (FDefaultPopupMenu)
        FDefaultPopupMenu->deleteLater();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DefaultPopup"));
    const TSyntKeyMapping *mapping = FKeyMapping ? FKeyMapping.data() : DefaultKeyMapping();
    for (const int command : DefaultPopupCommands) {
        if (command == 0) {
            menu->addSeparator();
            continue;
        }
        const TvxCommandItem *item = mapping->FindCommand(command);
        if (!item)
            continue;
        QAction *action = menu->addAction(item->Caption());
        action->setData(command);
        action->setEnabled(CommandEnabled(command));
        connect(action, &QAction::triggered, this,
                [this, command] { Guarded("context menu command", [this, command] { ExecuteCommand(command); }); });
    }
    FDefaultPopupMenu = menu;
    return menu;
}

void TCustomSyntaxMemo::contextMenuEvent(QContextMenuEvent *Event)
{
    Event->accept();
    Guarded("context menu", [this, Event] {
        QPoint global = Event->globalPos();
        if (Event->reason() != QContextMenuEvent::Mouse)
            global = viewport()->mapToGlobal(CaretPosToPixel(FCaretPos));
        else if (Event->pos().x() < TextAreaRect().left())
            return;
        if (FPopupMenu) {
            FPopupMenu->popup(global);
            return;
        }
        if (FSettings.DefaultPopup)
            BuildDefaultPopup()->popup(global);
    });
}
