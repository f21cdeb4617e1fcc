// Display columns (tabs expanded to the tab stops) and the selected text.

#include "vxSyntMemoControl.h"

#include "vxTabList.h"

#include "vxMemoStrings.h"

#include <algorithm>

// Converts between caret positions, which count characters, and display columns, where a tab
// reaches to the next stop of FTabList, and builds the selected text with that conversion. A tab's
// width depends on where it starts, so LinePosToColumn and ColumnToCaretPos walk the line from its
// beginning. Past the end of the text both count one column per position, so a caret there
// survives the round trip. GetSelText maps the edges of a column selection back to characters line
// by line.
int TCustomSyntaxMemo::LinePosToColumn(const QString &Text, int X) const
{
    const int walked = std::min<int>(std::max(X, 0), int(Text.size()));
    int column = 0;
    for (int i = 0; i < walked; ++i)
        column = Text[i] == QLatin1Char('\t') ? FTabList->NextTabPos(column) : column + 1;
    return column + std::max(X - walked, 0);
}

QString TCustomSyntaxMemo::TabsExpanded(const QString &Text, int Column) const
{
    QString result;
    result.reserve(Text.size() + Text.count(QLatin1Char('\t')) * 3);
    for (const QChar c : Text) {
        if (c == QLatin1Char('\t')) {
            const int next = FTabList->NextTabPos(Column);
            // A tab at column 2 with the next stop at 4 becomes two blanks; a tab yields at least
            // one.
            result += QString(std::max(next - Column, 1), QLatin1Char(' '));
            Column = next;
            continue;
        }
        result += c;
        Column = c == QLatin1Char('\r') || c == QLatin1Char('\n') ? 0 : Column + 1;
    }
    return result;
}

QPoint TCustomSyntaxMemo::CaretToDisplay(QPoint Caret) const
{
    const TSyntMemoStrings *lines = GetLines();
    if (Caret.y() < 0 || Caret.y() >= lines->GetCount())
        return Caret;
    return QPoint(LinePosToColumn(lines->Get(Caret.y()), Caret.x()), Caret.y());
}

QPoint TCustomSyntaxMemo::ColumnToCaretPos(QPoint Display) const
{
    const TSyntMemoStrings *lines = GetLines();
    if (Display.y() < 0 || Display.y() >= lines->GetCount())
        return Display;
    const QString text = lines->Get(Display.y());
    const int target = Display.x();
    int column = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int next = text[i] == QLatin1Char('\t') ? FTabList->NextTabPos(column) : column + 1;
        // A column inside a tab gives the tab itself: if it covers columns 2 to 7, target 5
        // returns the tab's index.
        if (next > target)
            return QPoint(i, Display.y());
        column = next;
    }
    return QPoint(int(text.size()) + std::max(target - column, 0), Display.y());
}

QString TCustomSyntaxMemo::GetSelText() const
{
    if (!HasSelection())
        return QString();
    const TSyntMemoStrings *lines = GetLines();
    if (FSelectionMode == msColumn) {
        QString result;
        for (int line = FSelRect.top(); line <= FSelRect.bottom(); ++line) {
            const int left = ColumnToCaretPos(QPoint(FSelRect.left(), line)).x();
            const int right = ColumnToCaretPos(QPoint(FSelRect.right(), line)).x();
            const QString text = lines->Get(line);
            // A line that ends left of the block adds just its line break, so the result keeps one
            // row per selected line.
            if (left < text.size())
                result += text.mid(left, std::min<int>(right, int(text.size())) - left);
            result += QStringLiteral("\r\n");
        }
        return result;
    }
    return lines->GetTextStr().mid(FSelStart, FSelLength);
}
