// Bookmarks of the current editor from the context menu.
#include "BookmarkActions.h"

#include "Guard.h"
#include "OrvishMain.h"

#include "vxSyntMemo.h"

#include <QAction>
#include <QMenu>

// The editor is looked up at each call, so the command acts on whichever one is current when the
// item is clicked.
void ToggleBookmark(TOrvishMain &Main, int Index)
{
    if (TCustomSyntaxMemo *memo = Main.CurrentMemo())
        memo->ToggleBookmark(Index);
}

void GotoBookmark(TOrvishMain &Main, int Index)
{
    if (TCustomSyntaxMemo *memo = Main.CurrentMemo())
        memo->GotoBookmark(Index);
}

void AddBookmarkMenus(TOrvishMain &Main, QMenu &Menu)
{
    struct TSubmenu {
        const char *Name;
        const char *Caption;
        void (*Handler)(TOrvishMain &, int);
    };
    for (const TSubmenu &sub : {TSubmenu{"ToggleBookmarks", "Toggle bookmarks", ToggleBookmark},
                                TSubmenu{"GotoBookmarks", "Goto bookmarks", GotoBookmark}}) {
        QMenu *submenu = Menu.addMenu(QLatin1String(sub.Caption));
        submenu->setObjectName(QLatin1String(sub.Name));
        for (int i = 0; i <= 9; ++i) {
            QAction *item = submenu->addAction(QStringLiteral("Bookmark %1").arg(i));
            item->setObjectName(QLatin1String(sub.Name) + QString::number(i));
            item->setData(i);
            // The loop's table is gone by the time an item is clicked, so the handler pointer is
            // copied and captured by value, as is the number.
            const auto handler = sub.Handler;
            // With Main as the receiver, the connection ends when the main form is destroyed, and
            // the captured reference is not used after that.
            QObject::connect(item, &QAction::triggered, &Main, [&Main, handler, i] {
                app::Guarded("bookmark", [&Main, handler, i] { handler(Main, i); });
                Main.RequestUpdate();
            });
        }
    }
}
