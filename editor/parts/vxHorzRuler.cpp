/*
 * Draws a column ruler along the top of an editor control and keeps the caret mark on it up to
 * date. Geometry and caret position are read through FSite each time they are needed, so SetSite
 * has to come first for anything to be painted or marked. Setting changes leave through OnChange,
 * while height and visibility changes go through HeightChanged, because they also move the text
 * area. UpdateCurrentPos stores the caret column in FCurrentPos, and DrawRuler later turns it into
 * a pixel position.
 */
#include "vxHorzRuler.h"

#include "TCanvas.h"

#include <cmath>

TvxHorzRuler::TvxHorzRuler(QObject *Owner)
    : TPersistent(Owner), FFont(new TFont(this)), FBackGround(new TvxBackGround(this))
{
    // Edits made directly on the font or background object bypass the setters, so their own
    // notices are forwarded to OnChange.
    connect(FFont, &TFont::Changed, this, [this] { Changed(); });
    FBackGround->OnChange = [this] { Changed(); };
}

void TvxHorzRuler::Changed()
{
    if (OnChange)
        OnChange();
}

void TvxHorzRuler::SetFont(TFont *Value)
{
    if (Value && Value != FFont)
        FFont->Assign(*Value);
}

void TvxHorzRuler::SetBackGround(TvxBackGround *Value)
{
    if (Value && Value != FBackGround)
        FBackGround->Assign(Value);
}

void TvxHorzRuler::HeightChanged()
{
    // The text area moves first, so that UpdateCurrentPos reads the site's geometry after the
    // move.
    if (FSite)
        FSite->TextAreaMoved();
    UpdateCurrentPos();
}

void TvxHorzRuler::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    HeightChanged();
}

void TvxHorzRuler::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    HeightChanged();
    // Once hidden, UpdateCurrentPos returns early and repaints nothing, so the repaint is
    // requested here.
    if (!Value)
        Changed();
}

void TvxHorzRuler::SetShowCurrentPos(bool Value)
{
    if (Value == FShowCurrentPos)
        return;
    FShowCurrentPos = Value;
    if (Value)
        UpdateCurrentPos();
    else
        FCurrentPos = -1;
}

void TvxHorzRuler::UpdateCurrentPos()
{
    if (!FShowCurrentPos || FHeight <= 0 || !FVisible || !FSite)
        return;
    const int column = FSite->CaretColumn();
    if (column == FCurrentPos)
        return;
    // Stored before the repaint, so a site that paints at once already draws the new column.
    FCurrentPos = column;
    const int left = FSite->TextLeft();
    FSite->Repaint(QRect(left, 0, FSite->ClientRect().width() - left, FHeight));
}

void TvxHorzRuler::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TvxHorzRuler *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    {
        // Keeps the font from reporting a change while the remaining settings still hold their old
        // values; Changed() at the end covers it.
        const QSignalBlocker quiet(FFont);
        FFont->Assign(*other->FFont);
    }
    FColor = other->FColor;
    FBackGround->Assign(other->FBackGround);
    FShowCurrentPos = other->FShowCurrentPos;
    if (!FShowCurrentPos)
        FCurrentPos = -1;
    // Goes through SetHeight rather than the field so that the text area is moved too.
    if (FHeight != other->FHeight)
        SetHeight(other->FHeight);
    Changed();
}

void TvxHorzRuler::Paint(TCanvas &Canvas)
{
    if (!FSite || FHeight == 0 || !FVisible)
        return;
    const QRect client = FSite->ClientRect();
    if (client.width() == 0)
        return;
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge just
    // past it.
    DrawRuler(Canvas, client, FSite->TextLeft(), client.right() + 1, FSite->FirstColumn(), FSite->ColumnWidth(),
              FSite->ControlColor());
}

void TvxHorzRuler::DrawRuler(TCanvas &Canvas, const QRect &Client, int TextLeft, int TextRight, int FirstColumn,
                             int ColumnWidth, TColor ControlColor) const
{
    const int top = Client.top();
    FBackGround->FillRect(Canvas, QRect(Client.left(), top, Client.width(), FHeight), FColor == clNone ? ControlColor : FColor);
    int y = top + FHeight - 1;
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(psSolid);
    // The separator takes the bottom row and pushes ticks and labels up by one: with top 0 and
    // height 17 it lies at y 16 and ticks start at 15.
    if (FSeparatorColor != clNone) {
        Canvas.Pen().SetColor(FSeparatorColor);
        Canvas.MoveTo(Client.left(), y);
        Canvas.LineTo(Client.right() + 1, y);
        --y;
    }
    const int x0 = TextLeft;
    const int x1 = TextRight;
    const int w = ColumnWidth;
    // A step of zero or less would keep the tick loop below from advancing to x1.
    if (w <= 0)
        return;
    for (int x = x0, c = FirstColumn; x <= x1; x += w, ++c) {
        int length = 0;
        if (FMajorTicksInterval > 0 && c % FMajorTicksInterval == 0) {
            length = std::max(FMajorTicksLength, 0);
            Canvas.Pen().SetColor(FMajorTicksColor);
        }
        // Where both kinds fall on one column, the minor tick wins only if it is longer. With the
        // defaults, column 10 keeps the major length 5 over the minor 2.
        if (FMinorTicksInterval > 0 && c % FMinorTicksInterval == 0 && FMinorTicksLength > length) {
            length = FMinorTicksLength;
            Canvas.Pen().SetColor(FMinorTicksColor);
        }
        if (length > 0) {
            Canvas.MoveTo(x, y);
            Canvas.LineTo(x, y - length);
        }
    }
    if (FLabelInterval > 0) {
        Canvas.Font().Assign(*FFont);
        Canvas.Brush().SetStyle(bsClear);
        y -= 2;
        int n = FirstColumn;
        int x = x0;
        // Moves on to the first labelled column in view: from first column 13 with interval 10, n
        // becomes 20 and x advances by 7 column widths.
        if (n % FLabelInterval != 0) {
            n = (n / FLabelInterval + 1) * FLabelInterval;
            x += (n - FirstColumn) * w;
        }
        while (x <= x1) {
            const QString label = QString::number(n);
            const QSize size = Canvas.TextExtent(label);
            Canvas.TextOut(x - size.width() / 2, y - size.height(), label);
            n += FLabelInterval;
            x += FLabelInterval * w;
        }
    }
    // The comparison skips a caret scrolled off to the left.
    if (FShowCurrentPos && FCurrentPos >= FirstColumn) {
        const int x = x0 + w * (FCurrentPos - FirstColumn);
        if (x < x1) {
            Canvas.Pen().SetColor(clBlack);
            Canvas.MoveTo(x - 3, top);
            Canvas.LineTo(x + 4, top);
            Canvas.MoveTo(x, top + 1);
            Canvas.LineTo(x, top + 5);
        }
    }
}
