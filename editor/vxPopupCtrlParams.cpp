// The parameter hint of the popup unit: finding the call around the caret, asking for its
// declarations, and laying them out with the current parameter in bold.

#include "vxPopupCtrl.h"

#include "Graphics.h"
#include "TCanvas.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"
#include "vxSyntMemoControl.h"

#include <QPainter>

#include <algorithm>

// ---- The window ------------------------------------------------------------------------------------

TParamComplWindow::TParamComplWindow(TParamCompletion *Owner) : FOwner(Owner)
{
    setFocusPolicy(Qt::NoFocus);
}

// Measures and draws with the same walk, so the size from GetPopupSize fits what paintEvent shows;
// Draw only adds the output calls. The width limit must be the same in both runs, as the wrapping
// depends on it.
QSize TParamComplWindow::Render(TCanvas &Canvas, int MaxWidth, bool Draw)
{
    Canvas.Font().Assign(*FOwner->Font());
    const int lineHeight = Canvas.TextHeight(QStringLiteral("W"));
    const QList<QList<TParamCompletion::TPiece>> declarations = FOwner->Declarations();
    const int current = FOwner->ParamIndex();
    int x = 2;
    int y = 1;
    int measured = 0;
    bool first = true;
    for (int d = 0; d < declarations.size(); ++d) {
        const QList<TParamCompletion::TPiece> &pieces = declarations[d];
        if (!FOwner->IsDeclShown(d, int(pieces.size())))
            continue;
        if (!first && Draw) {
            Canvas.MoveTo(1, y);
            Canvas.LineTo(width() - 3, y);
        }
        first = false;
        x = 2;
        for (int k = 0; k < pieces.size(); ++k) {
            TFontStyles style = Canvas.Font().Style();
            // Set before the width is taken, because bold text can be wider and would then overlap
            // the next piece.
            style.setFlag(TFont::fsBold, k == current);
            Canvas.Font().SetStyle(style);
            const int w = Canvas.TextWidth(pieces[k].Text);
            // A piece starts a new row when it comes from another source line or would pass the
            // limit: at x 80, a piece 30 wide does not fit in 100. One that is too wide even at
            // the row start stays there, and the measured width is capped to the limit.
            if (k > 0 && ((x + w > MaxWidth && x != 2) || pieces[k].Line != pieces[k - 1].Line)) {
                measured = std::max(measured, std::min(x, MaxWidth));
                x = 2;
                y += lineHeight + 1;
            }
            if (Draw)
                Canvas.TextOut(x, y + 1, pieces[k].Text);
            x += w;
        }
        Canvas.Font().SetStyle({});
        measured = std::max(measured, std::min(x, MaxWidth));
        y += lineHeight + 2;
    }
    // Each shown declaration adds its line height and 2 to the starting 1, so 3 or less means that
    // none was shown.
    if (y <= 3)
        return QSize(0, 0);
    return QSize(measured + 5, y + 1);
}

void TParamComplWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TCustomSyntaxMemo::Guarded("parameter hint", [&] {
        TCanvas canvas(&painter);
        canvas.Brush().SetColor(FOwner->Color());
        canvas.FillRect(rect());
        painter.setPen(QPen(Qt::gray, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        canvas.Pen().SetColor(clBlack);
        Render(canvas, FMaxWidth > 0 ? FMaxWidth : width(), true);
    });
}

// ---- The hint --------------------------------------------------------------------------------------

TParamCompletion::TParamCompletion(QObject *Owner)
    : TSyntMemoPopup(Owner), FWindow(new TParamComplWindow(this)), FItems(new TStringList(this)),
      FFont(new TFont(this))
{
    SetCommandID(702);
    SetLayoutSide(lsTop);
    Container()->SetBordered(false);
    SetControl(FWindow);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this,
            [this] { TCustomSyntaxMemo::Guarded("parameter hint", [this] { TimerFired(); }); });
    connect(FFont, &TFont::Changed, this, [this] {
        if (IsShowing())
            UpdatePosition();
    });
}

TParamCompletion::~TParamCompletion()
{
    FTimer.stop();
}

void TParamCompletion::SetOpenChar(QChar Value)
{
    // The shown call was found with the old character, so the hint closes before the change; the
    // next four setters do the same.
    CloseUp(false);
    FOpenChar = Value;
}

void TParamCompletion::SetCloseChar(QChar Value)
{
    CloseUp(false);
    FCloseChar = Value;
}

void TParamCompletion::SetSeparator(QChar Value)
{
    CloseUp(false);
    FSeparator = Value;
}

void TParamCompletion::SetDeclSeparator(QChar Value)
{
    CloseUp(false);
    FDeclSeparator = Value;
}

void TParamCompletion::SetTerminateChar(QChar Value)
{
    CloseUp(false);
    FTerminateChar = Value;
}

void TParamCompletion::SetColor(TColor Value)
{
    FColor = Value;
    FWindow->update();
}

void TParamCompletion::SetFont(TFont *Value)
{
    if (Value)
        FFont->Assign(*Value);
}

// Builds declarations from the item lines. Neighbouring lines with the same non-zero object form
// one declaration, and a line with a zero object starts its own: objects 0, 5, 5, 7 give three.
QList<QList<TParamCompletion::TPiece>> TParamCompletion::Declarations() const
{
    QList<QList<TPiece>> result;
    quintptr group = 0;
    for (int line = 0; line < FItems->Count(); ++line) {
        const auto object = quintptr(FItems->GetObject(line));
        if (line == 0 || object == 0 || object != group)
            result.append(QList<TPiece>());
        group = object;
        const QString text = FItems->Get(line);
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == FDeclSeparator) {
                // The separator stays with the piece before it: with ";", "a: T; b: T" gives "a:
                // T;" and " b: T".
                result.last().append({text.mid(from, i + 1 - from), line});
                from = i + 1;
            }
        }
        if (from < text.size())
            result.last().append({text.mid(from), line});
    }
    return result;
}

bool TParamCompletion::IsDeclShown(int Index, int Count) const
{
    Q_UNUSED(Index);
    // With the filter on, a declaration needs more pieces than the current index: at index 2, one
    // with two pieces is hidden.
    return !FFilterItems || FParamIndex < Count;
}

// Takes the word before the opening character at Pos, past any spaces, and lets OnGetParams fill
// FItems for it. False without such a word, or when no items were added.
bool TParamCompletion::GetParams(int Pos)
{
    FItems->Clear();
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return false;
    const QString &text = memo->GetLines()->GetTextStr();
    int end = std::min(Pos, int(text.size()));
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    int start = end;
    while (start > 0 && ::IsWordChar(text.at(start - 1)))
        --start;
    if (start == end)
        return false;
    if (OnGetParams)
        OnGetParams(this, text.mid(start, end - start), Pos);
    return FItems->Count() > 0;
}

// Walks back from the caret to the opening character of the call around it, counting separators on
// the way. With "(", ")" and "," in "Foo(a, Bar(b, c), " it passes over Bar's brackets and reaches
// Foo's with ParamIndex 2. OpenPos stays -1 when no call with declarations is found.
void TParamCompletion::FindCall(int Pos, int &OpenPos, int &ParamIndex)
{
    OpenPos = -1;
    ParamIndex = 0;
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return;
    int depth = 0;
    // True ends the walk.
    const auto step = [&](QChar C, int P) {
        if (C == FOpenChar) {
            if (depth <= 0) {
                // The call already shown is not asked for again, so its items stay as they are.
                // Either way the walk ends here; outer calls are not tried.
                if ((IsShowing() && P == FOpenPos) || GetParams(P))
                    OpenPos = P;
                return true;
            }
            --depth;
            return false;
        }
        if (C == FCloseChar) {
            ++depth;
            return false;
        }
        if (C == FTerminateChar)
            return true;
        if (C == FSeparator && depth == 0)
            ++ParamIndex;
        return false;
    };
    const QString &text = memo->GetLines()->GetTextStr();
    Pos = std::clamp(Pos, 0, int(text.size()));
    const int limit = std::max(Pos - SearchLimit, 0);
    TClientSyntAnalyzer *results = FUseParserResults ? memo->GetClientAnalyzer() : nullptr;
    if (results) {
        results->AnalyzeToPos(Pos);
        int i = results->TokenIndexAtOrAfter(Pos);
        if (i < 0)
            i = results->GetTokenCount() - 1;
        // The walk must begin with a token that starts before the caret; one at or after it
        // belongs to the text behind.
        if (i >= 0 && results->GetTokens(i)->StartPos >= Pos)
            --i;
        for (; i >= 0; --i) {
            const TSyntToken *token = results->GetTokens(i);
            if (token->StartPos < limit)
                break;
            // Only tokens of one character count, so a separator or bracket within a longer token,
            // such as a string, is passed over.
            if (token->EndPos - token->StartPos == 1 && token->StartPos < text.size()
                && step(text.at(token->StartPos), token->StartPos))
                break;
        }
        return;
    }
    for (int p = Pos - 1; p >= limit; --p)
        if (step(text.at(p), p))
            break;
}

bool TParamCompletion::Update(int Pos)
{
    FTimer.stop();
    int open = -1;
    int param = 0;
    FindCall(Pos, open, param);
    if (open < 0) {
        CloseUp(false);
        return false;
    }
    if (IsShowing() && open == FOpenPos) {
        if (param != FParamIndex && param >= 0) {
            FParamIndex = param;
            Change();
        }
    } else {
        // Set before showing, since Render reads the index to pick the bold piece. SyntMemo cannot
        // be null here, as FindCall then leaves the position at -1.
        FOpenPos = open;
        FParamIndex = param;
        FDeclIndex = 0;
        ShowAtPos(SyntMemo()->PosToCaret(open));
    }
    return true;
}

QSize TParamCompletion::GetPopupSize(int MaxWidth)
{
    // Kept for paintEvent, which must wrap at the width measured here.
    FWindow->SetMaxWidth(MaxWidth);
    const TCustomSyntaxMemo *memo = SyntMemo();
    std::unique_ptr<TCanvas> canvas = memo ? memo->CreateCanvas() : std::make_unique<TCanvas>();
    return FWindow->Render(*canvas, MaxWidth, false);
}

void TParamCompletion::Change()
{
    UpdatePosition();
    FWindow->update();
    TSyntMemoPopup::Change();
}

bool TParamCompletion::DoExecute()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo || !FAutomatic || memo->GetTextLength() == 0)
        return false;
    return Update(memo->GetCaretOffset());
}

void TParamCompletion::TimerFired()
{
    FTimer.stop();
    if (!IsShowing())
        DoExecute();
}

bool TParamCompletion::CaretPosChanged()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return false;
    if (IsShowing()) {
        if (FAutomatic && !Closing())
            Update(memo->GetCaretOffset());
    } else if (FTimer.isActive() && memo->GetCaretOffset() != FLastPos) {
        // Typing "(" at offset 10 sets FLastPos to 11, just behind it; a caret at another offset
        // has moved on, and the delayed hint is dropped.
        FTimer.stop();
    }
    return false;
}

void TParamCompletion::TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)
{
    Q_UNUSED(LineChange);
    if (Pos < 0)
        return;
    FLastPos = Pos + Count;
    if (!FAutomatic || !FEnabled || Count != 1 || !Sender)
        return;
    const QString &text = Sender->GetTextStr();
    if (Pos >= text.size() || text.at(Pos) != u'(')
        return;
    // Pos + 1 is the offset behind the bracket, so the backward walk meets the bracket first. With
    // a delay, TimerFired uses the caret position of that later moment.
    if (FDelay == 0)
        Update(Pos + 1);
    else
        FTimer.start(FDelay);
}
