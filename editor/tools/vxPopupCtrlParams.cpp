// The parameter hint of the popup unit: finding the call around the caret, asking for its
// declarations, and laying them out with the current parameter in bold.

#include "vxPopupCtrl.h"

#include "Graphics.h"
#include "ImageList.h"
#include "TCanvas.h"
#include "vxComplRend.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntGramma.h"
#include "vxSyntMemoControl.h"

#include <QPainter>
#include <QToolButton>

#include <algorithm>

// ---- The window ------------------------------------------------------------------------------------

namespace {

// The height of the up-down control and its top in the window.
constexpr int UpDownHeight = 17;
constexpr int UpDownTop = 2;

// NoFocus keeps the keyboard in the editor when an arrow is clicked. The button belongs to Parent,
// which deletes it.
QToolButton *MakeArrow(QWidget *Parent, const char *Name)
{
    auto *button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    return button;
}

} // namespace

// The arrows are built as children of FUpDown, so the class must declare FUpDown ahead of FPrior
// and FNext: members are initialised in declaration order, not in the order written here.
TParamComplWindow::TParamComplWindow(TParamCompletion *Owner)
    : FOwner(Owner), FUpDown(new QWidget(this)), FPrior(MakeArrow(FUpDown, "UpDownPrior")),
      FNext(MakeArrow(FUpDown, "UpDownNext"))
{
    setFocusPolicy(Qt::NoFocus);
    FUpDown->setObjectName(QStringLiteral("UpDown"));
    FUpDown->setFocusPolicy(Qt::NoFocus);
    connect(FPrior, &QToolButton::clicked, this, [this] {
        // The index may run one past either end here; StepDeclaration wraps it.
        TCustomSyntaxMemo::Guarded("parameter hint", [this] { FOwner->StepDeclaration(FOwner->DeclIndex() - 1); });
    });
    connect(FNext, &QToolButton::clicked, this, [this] {
        TCustomSyntaxMemo::Guarded("parameter hint", [this] { FOwner->StepDeclaration(FOwner->DeclIndex() + 1); });
    });
    LayoutUpDown();
}

TParamComplWindow::~TParamComplWindow() = default;

// Places the two arrows from the owner's width, orientation and switch. It reads them from the
// owner, so a setter has to store its new value before calling it.
void TParamComplWindow::LayoutUpDown()
{
    // A width of at least 2 leaves each horizontal arrow one pixel or more. An odd width gives the
    // spare pixel to FNext: 15 splits into 7 and 8.
    const int width = std::max(FOwner->UpDownWidth(), 2);
    FUpDown->resize(width, UpDownHeight);
    if (FOwner->UpDownOrientation() == TParamCompletion::udHorizontal) {
        FPrior->setArrowType(Qt::LeftArrow);
        FNext->setArrowType(Qt::RightArrow);
        FPrior->setGeometry(0, 0, width / 2, UpDownHeight);
        FNext->setGeometry(width / 2, 0, width - width / 2, UpDownHeight);
    } else {
        // In the vertical layout the upper arrow steps forward and the lower one back. The height
        // of 17 splits into 8 above and 9 below.
        FNext->setArrowType(Qt::UpArrow);
        FPrior->setArrowType(Qt::DownArrow);
        FNext->setGeometry(0, 0, width, UpDownHeight / 2);
        FPrior->setGeometry(0, UpDownHeight / 2, width, UpDownHeight - UpDownHeight / 2);
    }
    FUpDown->setVisible(FOwner->UpDownSwitch());
}

// Builds the renderer for formatted items and works out which parameter each placeholder belongs
// to. The items are parsed twice, since the callback needs the placeholder counts of the lines
// before it can answer. GetPopupSize calls it before each measurement, so changed items or a
// changed parameter index are picked up there.
void TParamComplWindow::PrepareRender(TCanvas *Canvas)
{
    FElementCounts.clear();
    FElementOffsets.clear();
    // Without formatting there is no renderer, and Render takes the path that draws pieces.
    if (!FOwner->FmtEnable()) {
        FRender.reset();
        return;
    }
    FRender = std::make_unique<TComplexRender>();
    if (TSyntStyles *styles = FOwner->FmtStyles())
        FRender->SetStyles(styles->Styles());
    FRender->SetImages(FOwner->FmtImages());
    FRender->SetFont(FOwner->Font());
    FRender->SetCanvas(Canvas);
    FRender->SetWithColumns(false);
    // The placeholders of every line first, so that the callback can number them within their
    // declaration; the lines are parsed again with the callback's answers.
    FRender->OnGetElement = [](int, int, QString &, int &, int &) {};
    // First parse, with a callback that changes nothing: it serves to make the placeholders
    // countable.
    FRender->SetLines(FOwner->Items());
    const int lines = FOwner->Items()->Count();
    for (int line = 0; line < lines; ++line)
        FElementCounts.append(FRender->GetCustomElemCount(line));
    FElementOffsets.fill(0, lines);
    // Placeholder numbers run on through the lines of one declaration and start again at 0 with
    // the next. Two lines with 4 and 2 placeholders get the offsets 0 and 4, so the first
    // placeholder of the second line is number 4.
    for (const QList<int> &declaration : FOwner->DeclarationLines()) {
        int offset = 0;
        for (const int line : declaration) {
            FElementOffsets[line] = offset;
            offset += FElementCounts[line];
        }
    }
    FRender->OnGetElement = [this](int LineIndex, int ElementIndex, QString &, int &StyleIndex, int &ImageIndex) {
        GetElement(LineIndex, ElementIndex, StyleIndex, ImageIndex);
    };
    // Second parse, now with the offsets filled, so that GetElement can mark the current
    // parameter.
    FRender->SetLines(FOwner->Items());
    // The callers' canvas is a local of theirs, while FRender outlives the call, so the pointer
    // must not stay behind. Render sets a canvas again before it draws.
    FRender->SetCanvas(nullptr);
}

// Placeholders come in pairs around a parameter: 2n opens parameter n and 2n + 1 closes it. With
// offset 4, element 1 is number 5, which closes parameter 2. For other parameters the style and
// image keep the values they came in with.
void TParamComplWindow::GetElement(int LineIndex, int ElementIndex, int &StyleIndex, int &ImageIndex) const
{
    if (LineIndex < 0 || LineIndex >= FElementOffsets.size())
        return;
    const int number = FElementOffsets[LineIndex] + ElementIndex;
    if (number / 2 != FOwner->ParamIndex())
        return;
    if (number % 2 == 0) {
        StyleIndex = FOwner->FmtSelParamStyleIndex();
        ImageIndex = FOwner->FmtSelStartImage();
    } else {
        StyleIndex = 0;
        ImageIndex = FOwner->FmtSelEndImage();
    }
}

// Measures and paints in one routine, so that the size given to the popup and the painted layout
// follow the same steps; Draw switches the output on. The result is the size needed, or an empty
// size when no declaration is shown.
QSize TParamComplWindow::Render(TCanvas &Canvas, int MaxWidth, bool Draw)
{
    Canvas.Font().Assign(*FOwner->Font());
    const int lineHeight = Canvas.TextHeight(QStringLiteral("W"));
    const bool formatted = FOwner->FmtEnable();
    // GetPopupSize normally prepares the renderer; this covers a paint that comes without one.
    if (formatted && !FRender)
        PrepareRender(&Canvas);
    const QList<QList<int>> lines = FOwner->DeclarationLines();
    const QList<QList<TParamCompletion::TPiece>> pieces = formatted ? QList<QList<TParamCompletion::TPiece>>()
                                                                    : FOwner->Declarations();
    const int current = FOwner->ParamIndex();
    int x = 2;
    int y = 1;
    int measured = 0;
    bool first = true;
    for (int d = 0; d < lines.size(); ++d) {
        int count = 0;
        if (formatted) {
            // Two placeholders make one parameter, so half the sum over the lines is the count
            // that IsDeclShown compares.
            for (const int line : lines[d])
                count += FElementCounts.value(line);
            count /= 2;
        } else {
            count = int(pieces[d].size());
        }
        if (!FOwner->IsDeclShown(d, count))
            continue;
        // The separator goes above each shown declaration but the first. It takes no height of its
        // own, so measuring can leave it out.
        if (!first && Draw) {
            Canvas.Pen().Assign(FOwner->SeparatorPen()->Pen());
            Canvas.MoveTo(1, y);
            Canvas.LineTo(width() - 3, y);
        }
        first = false;
        x = 2;
        if (FOwner->UpDownSwitch()) {
            // The counter is one-based: index 1 of 5 declarations reads "2 from 5".
            const QString text = QStringLiteral("%1 from %2").arg(FOwner->DeclIndex() + 1).arg(lines.size());
            const int textWidth = Canvas.TextWidth(text);
            if (Draw) {
                const TColor color = Canvas.Font().Color();
                Canvas.Font().SetColor(clBlue);
                Canvas.TextOut(2, y + 1, text);
                Canvas.Font().SetColor(color);
            }
            // The arrows are moved while measuring as well as while painting. With a counter 50
            // wide and a control 20 wide, the control stands at 53 and the text begins at 75.
            FUpDown->move(textWidth + 3, UpDownTop);
            x = textWidth + 3 + FOwner->UpDownWidth() + 2;
        }
        if (formatted) {
            FRender->SetCanvas(&Canvas);
            for (const int line : lines[d]) {
                // The line is cut to the room left of MaxWidth, and to 0 when the counter has
                // already used it up.
                const int w = std::min(FRender->GetLineWidth(line), std::max(MaxWidth - x, 0));
                int h = FRender->GetLineHeight(line);
                // A line for which the renderer reports no height still takes a normal text row.
                if (h < 1)
                    h = lineHeight;
                if (Draw)
                    FRender->DrawLine(line, QRect(x, y + 1, w, h), false);
                measured = std::max(measured, x + w);
                y += h + 2;
                // Only the first line of a declaration stands beside the counter; the following
                // ones begin at the left margin.
                x = 2;
            }
            FRender->SetCanvas(nullptr);
            // The renderer works on the same canvas, so the hint's font is set again before
            // anything else is measured or drawn.
            Canvas.Font().Assign(*FOwner->Font());
            continue;
        }
        const QList<TParamCompletion::TPiece> &row = pieces[d];
        for (int k = 0; k < row.size(); ++k) {
            TFontStyles style = Canvas.Font().Style();
            // Bold has to be set before the width is taken, because bold text is usually wider and
            // the pieces after it are placed by that width.
            style.setFlag(TFont::fsBold, k == current);
            Canvas.Font().SetStyle(style);
            const int w = Canvas.TextWidth(row[k].Text);
            // A new row begins when the piece would pass MaxWidth or comes from another item. At x
            // 250 a piece 80 wide passes a MaxWidth of 300 and wraps. The first piece stays beside
            // the counter, and a piece at the left margin is not wrapped for its width, since a
            // new row would give it no more room.
            if (k > 0 && ((x + w > MaxWidth && x != 2) || row[k].Line != row[k - 1].Line)) {
                measured = std::max(measured, std::min(x, MaxWidth));
                x = 2;
                y += lineHeight + 1;
            }
            if (Draw)
                Canvas.TextOut(x, y + 1, row[k].Text);
            x += w;
        }
        Canvas.Font().SetStyle({});
        measured = std::max(measured, std::min(x, MaxWidth));
        y += lineHeight + 2;
    }
    // y starts at 1 and a shown declaration adds its row height plus 2, so a value this small
    // means that nothing was shown.
    if (y <= 3)
        return QSize(0, 0);
    return QSize(measured + 5, y + 1);
}

void TParamComplWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TCustomSyntaxMemo::Guarded("parameter hint", [&] {
        // The canvas lives inside the lambda, so it is gone before the painter it draws through.
        TCanvas canvas(&painter);
        canvas.Brush().SetColor(FOwner->Color());
        canvas.FillRect(rect());
        painter.setPen(QPen(Qt::gray, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        canvas.Pen().SetColor(clBlack);
        // The width kept from the last GetPopupSize makes the rows break where they broke when the
        // window was measured; the window's own width stands in until one is set.
        Render(canvas, FMaxWidth > 0 ? FMaxWidth : width(), true);
    });
}

// ---- The hint --------------------------------------------------------------------------------------

TParamCompletion::TParamCompletion(QObject *Owner)
    : TSyntMemoPopup(Owner), FItems(new TStringList(this)), FFont(new TFont(this)),
      FSeparatorPen(new TPublishedPen(this))
{
    // The window's constructor calls back into this object for the arrow settings, so it is
    // created in the body, when the members are already initialised.
    FWindow = new TParamComplWindow(this);
    SetCommandID(702);
    SetLayoutSide(lsTop);
    Container()->SetBordered(false);
    SetControl(FWindow);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this,
            [this] { TCustomSyntaxMemo::Guarded("parameter hint", [this] { TimerFired(); }); });
    // A new font changes the size of the text, so a hint on screen is laid out again.
    connect(FFont, &TFont::Changed, this, [this] {
        if (IsShowing())
            UpdatePosition();
    });
}

TParamCompletion::~TParamCompletion()
{
    FTimer.stop();
}

// An open hint was found and split with the old characters. The setters of the five characters
// therefore close it before they store the new value.
void TParamCompletion::SetOpenChar(QChar Value)
{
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
    // Colour has no effect on the size, so a repaint is enough.
    FColor = Value;
    FWindow->update();
}

void TParamCompletion::SetFont(TFont *Value)
{
    // The value is copied and FFont stays the same object, which keeps the Changed connection from
    // the constructor working. Null is ignored.
    if (Value)
        FFont->Assign(*Value);
}

void TParamCompletion::SetSeparatorPen(TPublishedPen *Value)
{
    if (Value && Value != FSeparatorPen)
        FSeparatorPen->Assign(*Value);
}

void TParamCompletion::SetUpDownSwitch(bool Value)
{
    CloseUp(false);
    FUpDownSwitch = Value;
    FWindow->LayoutUpDown();
}

void TParamCompletion::SetUpDownWidth(int Value)
{
    FUpDownWidth = Value;
    FWindow->LayoutUpDown();
}

void TParamCompletion::SetUpDownOrientation(TUDOrientation Value)
{
    FUpDownOrientation = Value;
    FWindow->LayoutUpDown();
}

void TParamCompletion::SetFmtEnable(bool Value)
{
    if (Value != FFmtEnable)
        CloseUp(false);
    FFmtEnable = Value;
}

void TParamCompletion::SetFmtStyles(TSyntStyles *Value)
{
    if (Value != FFmtStyles)
        CloseUp(false);
    FFmtStyles = Value;
}

TImageList *TParamCompletion::FmtImages() const
{
    return qobject_cast<TImageList *>(FFmtImages.data());
}

void TParamCompletion::SetFmtImages(TImageList *Value)
{
    if (Value != FmtImages())
        CloseUp(false);
    FFmtImages = Value;
}

void TParamCompletion::SetFmtSelParamStyleIndex(int Value)
{
    FFmtSelParamStyleIndex = Value;
    if (IsShowing())
        UpdatePosition();
}

// Groups the items into declarations. Neighbouring items with the same non-zero object form one
// declaration, and an item with object 0 stands alone. Objects 0, 7, 7, 0, 0 give the lines {0},
// {1, 2}, {3}, {4}. Equal objects that are not adjacent stay apart.
QList<QList<int>> TParamCompletion::DeclarationLines() const
{
    QList<QList<int>> result;
    quintptr group = 0;
    for (int line = 0; line < FItems->Count(); ++line) {
        const auto object = quintptr(FItems->GetObject(line));
        if (line == 0 || object == 0 || object != group)
            result.append(QList<int>());
        group = object;
        result.last().append(line);
    }
    return result;
}

// Cuts each declaration into one piece per parameter for the unformatted hint. With a comma as
// separator, "a, b" gives "a," and " b": the separator stays at the end of its piece, so the
// pieces drawn side by side show the full text. Each piece keeps its item's line, by which Render
// breaks the rows.
QList<QList<TParamCompletion::TPiece>> TParamCompletion::Declarations() const
{
    QList<QList<TPiece>> result;
    for (const QList<int> &lines : DeclarationLines()) {
        result.append(QList<TPiece>());
        for (const int line : lines) {
            const QString text = FItems->Get(line);
            qsizetype from = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) == FDeclSeparator) {
                    result.last().append({text.mid(from, i + 1 - from), line});
                    from = i + 1;
                }
            }
            if (from < text.size())
                result.last().append({text.mid(from), line});
        }
    }
    return result;
}

// Count is the declaration's number of parameters. With the switch on, the index alone decides.
// Otherwise the filter hides declarations too short for the current parameter: at index 2, a count
// of 2 is hidden and a count of 3 is shown.
bool TParamCompletion::IsDeclShown(int Index, int Count) const
{
    if (FUpDownSwitch)
        return Index == FDeclIndex;
    return !FFilterItems || FParamIndex < Count;
}

void TParamCompletion::StepDeclaration(int Value)
{
    const int count = int(DeclarationLines().size());
    if (count == 0)
        return;
    // The arrows pass a neighbour of the current index, which wraps at both ends: of 5
    // declarations, -1 becomes 4 and 5 becomes 0. The return above keeps a zero count away from
    // the modulo.
    Value = Value < 0 ? Value + count : Value % count;
    if (Value != FDeclIndex) {
        FDeclIndex = Value;
        Change();
    }
}

// Finds the function name in front of the bracket at Pos by matching FFuncPathRule backwards over
// the tokens, then hands it to the event handlers. It returns nothing: GetParams judges success by
// whether FItems has been filled.
void TParamCompletion::GetParamsByGrammar(TClientSyntAnalyzer *Results, int Pos)
{
    TSyntAnalyzer *lexer = Results->Owner();
    TGrammaAnalyzer *grammar = lexer ? lexer->Gramma() : nullptr;
    const TParserRule *pathRule = grammar ? grammar->RuleByName(FFuncPathRule) : nullptr;
    if (!pathRule)
        return;
    // Pos is the bracket itself, so the match starts from the token that covers or precedes the
    // character before it.
    const int token = Results->TokenIndexAtOrBefore(Pos - 1);
    if (token < 0)
        return;
    std::unique_ptr<TParserBranchNode> tree;
    try {
        tree = grammar->ParseBackward(token, pathRule, Results);
    } catch (const EGrammaError &) {
        // A grammar that loops finds no name: the hint stays closed.
        return;
    }
    if (!tree)
        return;
    const QString &text = SyntMemo()->GetLines()->GetTextStr();
    // The text from the node's first token to its last, and where it ends.
    const auto span = [&](const TParserNode *Node, QString &Name, int &End) {
        const int firstToken = Node->FirstTokenIndex();
        const int lastToken = Node->LastTokenIndex();
        if (firstToken < 0 || lastToken < 0)
            return false;
        const int start = Results->GetTokens(firstToken)->StartPos;
        End = Results->GetTokens(lastToken)->EndPos;
        Name = text.mid(start, End - start);
        return true;
    };
    if (!FFuncNameRule.isEmpty()) {
        const TParserRule *nameRule = grammar->RuleByName(FFuncNameRule);
        if (!nameRule)
            return;
        TStringList names;
        QList<int> ends;
        // Children keep the order of a backward match, so the last child comes first in the text.
        const std::function<void(const TParserNode *)> collect = [&](const TParserNode *Node) {
            const auto *branch = dynamic_cast<const TParserBranchNode *>(Node);
            if (!branch)
                return;
            QString name;
            int end = 0;
            // A matching node is taken whole and not searched further, so a name nested in another
            // name is not listed separately.
            if (branch->Branch() && branch->Branch()->Rule() == nameRule) {
                if (span(branch, name, end)) {
                    names.Add(name);
                    ends.append(end);
                }
                return;
            }
            for (int i = branch->GetCount() - 1; i >= 0; --i)
                collect(branch->GetNodes(i));
        };
        collect(tree.get());
        // OnGetParamsEx receives the full path, even an empty one, and takes precedence.
        // OnGetParams receives just the last name, the one nearest the bracket: c for the names a,
        // b, c. ends runs parallel to names, so last() is the end of that same name.
        if (OnGetParamsEx)
            OnGetParamsEx(this, &names);
        else if (OnGetParams && names.Count() > 0)
            OnGetParams(this, names.Get(names.Count() - 1), ends.last());
        return;
    }
    QString name;
    int end = 0;
    // Without a name rule the whole matched path serves as the name.
    if (OnGetParams && span(tree.get(), name, end))
        OnGetParams(this, name, end);
}

// Asks for the declarations of the call whose bracket stands at Pos, and returns true when there
// is at least one. The items are cleared first, so a failed search leaves the list empty.
bool TParamCompletion::GetParams(int Pos)
{
    FItems->Clear();
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return false;
    if (!FFuncPathRule.isEmpty()) {
        if (TClientSyntAnalyzer *results = memo->GetClientAnalyzer()) {
            GetParamsByGrammar(results, Pos);
            return FItems->Count() > 0;
        }
    }
    const QString &text = memo->GetLines()->GetTextStr();
    int end = std::min(Pos, int(text.size()));
    // Spaces may stand between the name and the bracket, as in "Foo (".
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    int start = end;
    while (start > 0 && ::IsWordChar(text.at(start - 1)))
        --start;
    // No word in front means a plain grouping bracket, and the handler is not asked.
    if (start == end)
        return false;
    if (OnGetParams)
        OnGetParams(this, text.mid(start, end - start), Pos);
    return FItems->Count() > 0;
}

// Walks back from Pos to the first bracket left open and counts the separators on the way. In
// "Foo(a, Bar(b, c), " the comma between b and c lies at depth 1 and is skipped, the other two
// count, and the result is Foo's bracket with index 2. OpenPos stays -1 when no call with
// declarations is found.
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
                // The bracket of the hint on screen is accepted without asking again, since
                // GetParams would clear the items in use. The walk ends here either way, so a
                // grouping bracket without declarations hides the call around it.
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
    // Walking tokens instead of characters skips brackets and separators inside longer tokens,
    // such as a string the lexer reads as one token.
    TClientSyntAnalyzer *results = FUseParserResults ? memo->GetClientAnalyzer() : nullptr;
    if (results) {
        // The analysis has to reach Pos before the token index is looked up.
        results->AnalyzeToPos(Pos);
        int i = results->TokenIndexAtOrAfter(Pos);
        if (i < 0)
            i = results->GetTokenCount() - 1;
        // The walk starts at the last token that begins before Pos; one starting at Pos lies after
        // the caret.
        if (i >= 0 && results->GetTokens(i)->StartPos >= Pos)
            --i;
        for (; i >= 0; --i) {
            const TSyntToken *token = results->GetTokens(i);
            if (token->StartPos < limit)
                break;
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

// Brings the hint in line with the call around Pos: closes it, moves the current parameter, or
// opens it for another call. True means that a call was found.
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
    // For the same bracket only the parameter can have changed, so the chosen declaration is kept.
    // Another bracket starts again at declaration 0, with the items FindCall has just fetched.
    if (IsShowing() && open == FOpenPos) {
        if (param != FParamIndex && param >= 0) {
            FParamIndex = param;
            Change();
        }
    } else {
        FOpenPos = open;
        FParamIndex = param;
        FDeclIndex = 0;
        ShowAtPos(SyntMemo()->PosToCaret(open));
    }
    return true;
}

QSize TParamCompletion::GetPopupSize(int MaxWidth)
{
    // Kept for paintEvent, which must break rows at the same width.
    FWindow->SetMaxWidth(MaxWidth);
    const TCustomSyntaxMemo *memo = SyntMemo();
    std::unique_ptr<TCanvas> canvas = memo ? memo->CreateCanvas() : std::make_unique<TCanvas>();
    FWindow->PrepareRender(canvas.get());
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
    // The search starts from the caret's present place, not from where the bracket was typed.
    if (!IsShowing())
        DoExecute();
}

// A visible hint follows the caret. A pending one is dropped once the caret leaves FLastPos, the
// place behind the last change.
bool TParamCompletion::CaretPosChanged()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return false;
    if (IsShowing()) {
        if (FAutomatic && !Closing())
            Update(memo->GetCaretOffset());
    } else if (FTimer.isActive() && memo->GetCaretOffset() != FLastPos) {
        FTimer.stop();
    }
    return false;
}

void TParamCompletion::TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)
{
    Q_UNUSED(LineChange);
    if (Pos < 0)
        return;
    // Recorded ahead of the checks, so that further typing during the delay moves the expected
    // caret place along and the timer keeps running.
    FLastPos = Pos + Count;
    if (!FAutomatic || !FEnabled || Count != 1 || !Sender)
        return;
    const QString &text = Sender->GetTextStr();
    if (Pos >= text.size() || text.at(Pos) != u'(')
        return;
    // Pos + 1 lies just behind the bracket, which makes the bracket the first character the search
    // meets.
    if (FDelay == 0)
        Update(Pos + 1);
    else
        FTimer.start(FDelay);
}
