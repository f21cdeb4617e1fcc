/*
 * Edits the item list behind the lexer menu and emits Changed only once the list really differs,
 * so a listener reads the finished state.
 */
#include "vxSyntAnalLibraryMenu.h"

void TLexerMenuModel::Add(TLexerMenuItem Item)
{
    FItems.append(std::move(Item));
    emit Changed();
}

void TLexerMenuModel::RemoveItemsOf(const QObject *Maker)
{
    const qsizetype removed = FItems.removeIf([Maker](const TLexerMenuItem &item) { return item.Maker == Maker; });
    if (removed > 0)
        emit Changed();
}

void TLexerMenuModel::SetChecked(int Index, bool Value)
{
    // Setting the value an item already has stays silent, which spares the GUI a rebuild.
    if (Index < 0 || Index >= Count() || FItems[Index].Checked == Value)
        return;
    FItems[Index].Checked = Value;
    emit Changed();
}

void TLexerMenuModel::Click(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // The handler may rebuild the menu: work on a copy.
    const TLexerMenuItem item = FItems.at(Index);
    if (item.OnClick)
        item.OnClick(item.Tag);
}
