// The context menu: the default one from the key mapping's captions and enabling, its items
// running their commands, a menu set by the application, and commands the mapping lacks.

#include "InputTestSupport.h"

#include "vxKeyMap.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

using inputtest::ShownMemo;

namespace {

// Builds the memo's context menus and compares them with expected lists of caption, command number
// and enabled state, then runs an item and right-clicks to see which menu appears. Items reads a
// menu out in order, and RightClick sends the context menu event straight to the view, so the
// handler has run when it returns.
class SyntMemoPopupMenu : public ShownMemo {
protected:
    struct TItem {
        QString Caption;
        int Command;
        bool Enabled;
        bool operator==(const TItem &) const = default;
    };
    static std::vector<TItem> Items(const QMenu &Menu)
    {
        std::vector<TItem> result;
        for (const QAction *action : Menu.actions())
            result.push_back({action->isSeparator() ? QStringLiteral("-") : action->text(), action->data().toInt(), action->isEnabled()});
        return result;
    }
    void RightClick(QPoint Pt)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, Pt, View()->mapToGlobal(Pt));
        QApplication::sendEvent(View(), &event);
    }
};

TEST_F(SyntMemoPopupMenu, DefaultMenuFromTheKeyMapping)
{
    // The expected list has Paste disabled, which needs an empty clipboard; clearing may take
    // effect later, hence the wait.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(memotest::WaitFor([] { return QApplication::clipboard()->text().isEmpty(); }, 5000));
    Text("abc def");
    Memo->SetSelection(0, 3);
    QMenu *menu = Memo->BuildDefaultPopup();
    const std::vector<TItem> expected{
        {QStringLiteral("&Undo"), 304, false}, {QStringLiteral("&Redo"), 305, false}, {QStringLiteral("-"), 0, true},
        {QStringLiteral("Cu&t"), 302, true},   {QStringLiteral("&Copy"), 301, true},  {QStringLiteral("&Paste"), 303, false},
        {QStringLiteral("&Delete"), 307, true}, {QStringLiteral("-"), 0, true},        {QStringLiteral("Select &All"), 306, true},
    };
    EXPECT_EQ(Items(*menu), expected);

    // An item runs its command.
    menu->actions().at(6)->trigger();
    // Separators count in the index, so item 6 is Delete, and it removed the selected abc.
    EXPECT_EQ(Text(), QStringLiteral(" def"));
    // Built afresh each time; the previous one goes.
    QPointer<QMenu> previous = menu;
    QMenu *next = Memo->BuildDefaultPopup();
    EXPECT_NE(next, menu);
    EXPECT_TRUE(Items(*next).front().Enabled);
    // Deferred deletion only happens when its event is delivered, so it is forced here before the
    // old menu is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(previous.isNull());
}

TEST_F(SyntMemoPopupMenu, ARightClickShowsTheSetMenuOrTheDefault)
{
    Text("abc");
    RightClick(At(1, 0));
    ASSERT_TRUE(Memo->DefaultPopupMenu());
    EXPECT_TRUE(Memo->DefaultPopupMenu()->isVisible());
    Memo->DefaultPopupMenu()->hide();

    QMenu own;
    own.addAction(QStringLiteral("Own"));
    Memo->SetPopupMenu(&own);
    // The default menu is remembered to show that the application's menu is used without building
    // a new default one.
    QPointer<QMenu> before = Memo->DefaultPopupMenu();
    RightClick(At(1, 0));
    EXPECT_TRUE(own.isVisible());
    EXPECT_EQ(Memo->DefaultPopupMenu(), before.data());
    own.hide();
    Memo->SetPopupMenu(nullptr);

    Memo->SetDefaultPopup(false);
    RightClick(At(1, 0));
    EXPECT_FALSE(Memo->DefaultPopupMenu()->isVisible());
}

TEST_F(SyntMemoPopupMenu, CommandsTheMappingLacksGetNoItem)
{
    // Only 304 and 306 are known here. The separators stay even with nothing between them, so two
    // stand side by side.
    TSyntKeyMapping mapping;
    mapping.AddCommand(304, QStringLiteral("Edit"), QStringLiteral("Take back"), QStringLiteral("Undo"), 0);
    mapping.AddCommand(306, QStringLiteral("Edit"), QStringLiteral("Everything"), QStringLiteral("Select all"), 0);
    Memo->SetKeyMapping(&mapping);
    Text("abc");
    QMenu *menu = Memo->BuildDefaultPopup();
    const std::vector<TItem> expected{
        {QStringLiteral("Take back"), 304, false}, {QStringLiteral("-"), 0, true}, {QStringLiteral("-"), 0, true},
        {QStringLiteral("Everything"), 306, true},
    };
    EXPECT_EQ(Items(*menu), expected);
    // The mapping is a local that dies before the memo, so it is detached first.
    Memo->SetKeyMapping(nullptr);
}

} // namespace
