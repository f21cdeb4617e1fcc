#include "EditedSpan.h"

#include "vxSyntMemo.h"

#include <algorithm>

TEditedSpan::TEditedSpan(TCustomSyntaxMemo *Memo, QObject *Parent) : QObject(Parent)
{
    if (Memo)
        Memo->AddPlugin(this);
}

void TEditedSpan::TextChanged(TSyntMemoStrings *, int Pos, int, int)
{
    // An insertion or deletion at Pos leaves the text before it in place; text after it only
    // moves, yet the lexer may read it differently, so the readers go on to the end from here.
    FFirst = Pos < 0 ? 0 : std::min(FFirst, Pos);
}

void TEditedSpan::FormatChanged()
{
    FFirst = 0;
}
