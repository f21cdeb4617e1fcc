// The code-template popup of the popup unit: command 701, the template list and its search, and
// the expansion of a template at the caret.

#include "vxPopupCtrl.h"

#include "Clock.h"
#include "TCanvas.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalSubLexerSteps.h"
#include "vxSyntMemoControl.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

TTemplatePopup::TTemplatePopup(QObject *Owner) : TSyntMemoPopupList(Owner), FTemplates(new TCodeTemplates(this))
{
    SetCommandID(701);
    GetListBox()->SetUniformRows(true);
}

TTemplatePopup::~TTemplatePopup()
{
    GetListBox()->setItemDelegate(nullptr);
}

void TTemplatePopup::SetTemplates(TCodeTemplates *Value)
{
    // The list on screen refers to the templates about to be replaced, so it closes first.
    CloseUp(false);
    FTemplates->Assign(Value);
}

TSyntAnalyzer *TTemplatePopup::ExternSource() const
{
    return qobject_cast<TSyntAnalyzer *>(FExternSource.data());
}

void TTemplatePopup::SetExternSource(TSyntAnalyzer *Value)
{
    if (FExternSource == Value)
        return;
    // The old source must not close the popup any more once another one is set.
    if (FExternSource)
        disconnect(FExternSource, &QObject::destroyed, this, nullptr);
    FExternSource = Value;
    // A list on screen may show entries of this lexer, so it closes when the lexer goes away.
    if (Value)
        connect(Value, &QObject::destroyed, this, [this] { CloseUp(false); });
}

void TTemplatePopup::SetOnBeforeInsertTemplateMethod(const TMethod &Value)
{
    FOnBeforeInsertMethod = Value;
    OnBeforeInsertTemplate = [this](QObject *Sender, QString &Text, int &CaretPos) {
        FOnBeforeInsertMethod.Invoke<void(QObject *, QString &, int &)>(Sender, Text, CaretPos);
    };
}

// Null stands for an index outside the list, such as -1 for no selection, and for a template
// deleted since the list was filled, as the entries are QPointers.
TCodeTemplate *TTemplatePopup::EntryTemplate(int Index) const
{
    return Index >= 0 && Index < FEntries.size() ? FEntries[Index].data() : nullptr;
}

QString TTemplatePopup::EntryText(int Index) const
{
    const TCodeTemplate *t = EntryTemplate(Index);
    if (!t)
        return {};
    // The incremental search compares with the text the list is sorted by.
    return FSortType == ctsDescription ? t->Description() : t->Name();
}

TSyntAnalyzer *TTemplatePopup::LexerAtCaret() const
{
    TCustomSyntaxMemo *memo = SyntMemo();
    const TClientSyntAnalyzer *results = memo ? memo->GetClientAnalyzer() : nullptr;
    return results ? AnalyzerAtPos(*results, memo->GetCaretOffset()) : nullptr;
}

// ---- Command 701 ---------------------------------------------------------------------------------

bool TTemplatePopup::DoExecute()
{
    // Expands the word before the caret at once when a template has that name, and otherwise opens
    // the list. The command counts as handled in each case, so the result is true throughout.
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return true;
    TSyntAnalyzer *lexer = FOptions.testFlag(ctIncludeLexer) ? LexerAtCaret() : nullptr;
    TCodeTemplates *lexerTemplates = lexer ? lexer->CodeTemplates() : nullptr;
    const int candidates = (FOptions.testFlag(ctIncludeOwn) ? FTemplates->Count() : 0)
                           + (lexerTemplates ? lexerTemplates->Count() : 0);
    if (candidates == 0)
        return true;

    const QPoint caret = memo->CaretPos();
    TSyntMemoStrings *lines = memo->GetLines();
    if (caret.y() < lines->GetCount()) {
        const QString line = lines->Get(caret.y());
        // A word is taken just when the caret stands at its end; inside a word the list opens
        // directly.
        if (caret.x() >= line.size() || !::IsWordChar(line.at(caret.x()))) {
            int start = std::min(caret.x(), int(line.size()));
            const int end = start;
            while (start > 0 && ::IsWordChar(line.at(start - 1)))
                --start;
            if (end > start) {
                const QString word = line.mid(start, end - start);
                // The selection does two jobs: InsertTemplate deletes it, which replaces the word,
                // and when no template is found GetPopupSize uses it as the filter. With the line
                // "  if" and the caret at column 4, columns 2 and 3 are selected.
                memo->SetSelection(memo->CaretToPos(QPoint(start, caret.y())), end - start);
                TCodeTemplate *found = nullptr;
                // The first match wins: own templates, then those of the lexer at the caret, then
                // those of the external source.
                if (FOptions.testFlag(ctIncludeOwn))
                    found = FTemplates->TemplateByName(word);
                if (!found && lexerTemplates)
                    found = lexerTemplates->TemplateByName(word);
                if (!found && ExternSource())
                    found = ExternSource()->CodeTemplates()->TemplateByName(word);
                if (found) {
                    InsertTemplate(found);
                    return true;
                }
            }
        }
    }
    // With neither names nor descriptions to display the rows would be blank, so the list is not
    // opened.
    if (!FOptions.testFlag(ctDisablePopup) && (FOptions & (ctDisplayShortCut | ctDisplayDesc)) && !IsShowing())
        ShowAtPos(memo->CaretPos());
    return true;
}

// ---- The list ------------------------------------------------------------------------------------

void TTemplatePopup::Fill(const QString &Filter)
{
    // Rebuilds the entries in the order own, external, lexer. The filter is a prefix of the name,
    // compared without case, and an empty filter lets everything through.
    FEntries.clear();
    const auto add = [&](const TCodeTemplates *Templates) {
        if (!Templates)
            return;
        for (int i = 0; i < Templates->Count(); ++i) {
            TCodeTemplate *t = Templates->GetItems(i);
            if (Filter.isEmpty() || t->Name().startsWith(Filter, Qt::CaseInsensitive))
                FEntries << t;
        }
    };
    if (FOptions.testFlag(ctIncludeOwn))
        add(FTemplates);
    if (ExternSource())
        add(ExternSource()->CodeTemplates());
    if (FOptions.testFlag(ctIncludeLexer))
        if (TSyntAnalyzer *lexer = LexerAtCaret())
            add(lexer->CodeTemplates());
}

TCanvas &TTemplatePopup::MeasureCanvas()
{
    if (!FCanvas) {
        const TCustomSyntaxMemo *memo = SyntMemo();
        FCanvas = memo ? memo->CreateCanvas() : std::make_unique<TCanvas>();
    }
    // The canvas is kept between calls and the callers change its style, so the font is set afresh
    // each time.
    FCanvas->Font().Assign(*Font());
    return *FCanvas;
}

// Fills and sorts the list as well as measuring it, so the entries are renewed whenever the size
// is asked for. Without entries the size is empty.
QSize TTemplatePopup::GetPopupSize(int MaxWidth)
{
    Q_UNUSED(MaxWidth);
    TCustomSyntaxMemo *memo = SyntMemo();
    const QString filter = FOptions.testFlag(ctFiltered) && memo ? memo->GetSelText() : QString();
    Fill(filter);
    // A filter that matches nothing is dropped, and the full list is shown instead.
    if (FEntries.isEmpty() && !filter.isEmpty())
        Fill(QString());
    TvxPopupListBox *list = GetListBox();
    if (FEntries.isEmpty()) {
        list->SetCount(0);
        return QSize(0, 0);
    }
    if (FSortType != ctsNone) {
        const bool byDescription = FSortType == ctsDescription;
        // The stable sort leaves entries with equal text in the order in which Fill added them.
        std::stable_sort(FEntries.begin(), FEntries.end(), [byDescription](const auto &a, const auto &b) {
            const QString x = byDescription ? a->Description() : a->Name();
            const QString y = byDescription ? b->Description() : b->Name();
            return QString::compare(x, y, Qt::CaseInsensitive) < 0;
        });
    }
    list->SetCount(int(FEntries.size()));

    const bool desc = FOptions.testFlag(ctDisplayDesc);
    const bool name = FOptions.testFlag(ctDisplayShortCut);
    TCanvas &canvas = MeasureCanvas();
    int width = 0;
    // The widest row decides. Descriptions are measured plain and names bold, as DrawItem draws
    // them.
    for (const QPointer<TCodeTemplate> &t : std::as_const(FEntries)) {
        int w = 0;
        if (desc) {
            canvas.Font().SetStyle({});
            w += canvas.TextWidth(t->Description());
        }
        if (name) {
            canvas.Font().SetStyle(fsBold);
            w += canvas.TextWidth(t->Name());
        }
        width = std::max(width, w);
    }
    canvas.Font().SetStyle({});
    if (desc && name)
        width += 15;
    // A drop-down count below 1 falls back to 8 rows. With 20 entries the list is then 8 rows high
    // and gets extra width for the scroll bar.
    const int rows = DropDownCount() >= 1 ? DropDownCount() : 8;
    if (FEntries.size() > rows)
        width += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    list->SetItemIndex(0);
    const int height = std::max(1, std::min(int(FEntries.size()), rows)) * ItemHeight();
    return QSize(width, height);
}

void TTemplatePopup::DrawItem(TCanvas &Canvas, int Index, const QRect &Rect, bool Selected)
{
    Canvas.Font().Assign(*Font());
    if (Selected)
        Canvas.Font().SetColor(clHighlightText);
    // The base class draws first, so the texts below land on top of its output.
    TSyntMemoPopupList::DrawItem(Canvas, Index, Rect, Selected);
    const TCodeTemplate *t = EntryTemplate(Index);
    if (!t)
        return;
    const bool right = FOptions.testFlag(ctRightDesc);
    const QPoint left = Rect.topLeft() + QPoint(1, 1);
    if (FOptions.testFlag(ctDisplayDesc)) {
        Canvas.Font().SetStyle({});
        // QRect::right() is the last pixel inside, hence the + 1. In a row from 0 to 199, a text
        // 50 wide with a margin of 3 starts at 147.
        const int x = right ? Rect.right() + 1 - 3 - Canvas.TextWidth(t->Description()) : left.x();
        Canvas.TextOut(x, left.y(), t->Description());
    }
    if (FOptions.testFlag(ctDisplayShortCut)) {
        // Bold is set before TextWidth, or a right-aligned name would be placed by its plain
        // width.
        Canvas.Font().SetStyle(fsBold);
        const int x = right ? left.x() : Rect.right() + 1 - 3 - Canvas.TextWidth(t->Name());
        Canvas.TextOut(x, left.y(), t->Name());
        Canvas.Font().SetStyle({});
    }
}

void TTemplatePopup::Change()
{
    TSyntMemoPopupList::Change();
    if (ToolHint()->Active() && FOptions.testFlag(ctShowCodeHint))
        if (const TCodeTemplate *t = EntryTemplate(GetListBox()->ItemIndex()))
            ToolHint()->SetText(t->Code()->Text());
}

// Adds C to the text typed so far and selects the first entry that begins with it: "b" and then
// "e" look for "be". A pause longer than SearchResetTime starts a new text. Without a match the
// selection stays where it is.
void TTemplatePopup::Search(QChar C)
{
    const platform::TTickCount now = platform::GetTickCount();
    if (platform::TicksBetween(FSearchTick, now) > std::uint32_t(SearchResetTime))
        FSearch.clear();
    FSearchTick = now;
    if (FSearch.size() < MaxSearchLength)
        FSearch += C;
    for (int i = 0; i < FEntries.size(); ++i) {
        if (EntryText(i).startsWith(FSearch, Qt::CaseInsensitive)) {
            // Change runs only for a real move, so typing on within the same entry does not
            // trigger it.
            if (i != GetListBox()->ItemIndex()) {
                GetListBox()->SetItemIndex(i);
                Change();
            }
            return;
        }
    }
}

// Sorts the editor's key presses while the popup handles them: navigation, Enter and Escape go to
// the base class, Backspace resets the search, and other keys end here with true.
bool TTemplatePopup::MemoEvent(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return TSyntMemoPopupList::MemoEvent(Watched, Event);
    auto *key = static_cast<QKeyEvent *>(Event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down: return TSyntMemoPopupList::MemoEvent(Watched, Event);
    case Qt::Key_Escape:
        FSearch.clear();
        return TSyntMemoPopupList::MemoEvent(Watched, Event);
    case Qt::Key_Backspace:
        FSearch.clear();
        return true;
    case Qt::Key_Insert: return true;
    default: break;
    }
    // Characters go to the list, never to the editor: our search takes them when it is on, else
    // the list box's own handling does.
    const QString text = key->text();
    // Texts that begin with a control character, below 32, are not search input and go on to the
    // list box.
    if (!text.isEmpty() && text.at(0) >= QChar(32) && FOptions.testFlag(ctEnableSearch)) {
        for (const QChar c : text)
            Search(c);
        return true;
    }
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(GetListBox(), &copy);
    return true;
}

void TTemplatePopup::DoAccept()
{
    // Without a selection the template is null, and InsertTemplate returns without touching the
    // text.
    InsertTemplate(EntryTemplate(GetListBox()->ItemIndex()));
}

// ---- Expansion -------------------------------------------------------------------------------------

void TTemplatePopup::InsertTemplate(TCodeTemplate *Template)
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!Template || !memo)
        return;
    // Deleting comes before the caret is read, because the caret may move with it and both the
    // indent and the offsets below count from the new place.
    memo->DeleteSelection();
    const QPoint caret = memo->CaretPos();
    const QStringList code = Template->Code()->ToStringList();
    QString text;
    for (int i = 0; i < code.size(); ++i) {
        // Later lines are indented to the caret's column. At column 4, the lines "begin" and "end"
        // become "begin", a line break, four spaces and "end".
        if (i > 0)
            text += QString(caret.x(), u' ');
        text += code[i];
        text += QStringLiteral("\r\n");
    }

    int caretAt = -1;
    QList<int> markers;
    if (Template->Advanced()) {
        static const QString caretTag = QStringLiteral("<caret>");
        static const QString pasteTag = QStringLiteral("<paste>");
        static const QString markerTag = QStringLiteral("<marker>");
        qsizetype i = 0;
        // One pass from left to right keeps the recorded offsets valid, since later removals touch
        // only text behind them. In "for <marker>x<caret>" the marker is noted at 4 and the caret
        // at 5. After a removal i stays put, so a tag that follows directly is found too. rest is
        // a view into text and is stale after a change, so each turn takes a new one.
        while ((i = text.indexOf(u'<', i)) >= 0) {
            const QStringView rest = QStringView(text).mid(i);
            if (caretAt < 0 && rest.startsWith(caretTag, Qt::CaseInsensitive)) {
                text.remove(i, caretTag.size());
                caretAt = int(i);
            } else if (rest.startsWith(pasteTag, Qt::CaseInsensitive)) {
                QString pasted;
                GetClipboardText(memo->Charset(), pasted);
                text.replace(i, pasteTag.size(), pasted);
                // Pasted text is stepped over, so tags inside the clipboard's content are not
                // expanded.
                i += pasted.size();
            } else if (rest.startsWith(markerTag, Qt::CaseInsensitive)) {
                text.remove(i, markerTag.size());
                markers << int(i);
            } else {
                ++i;
            }
        }
    } else {
        // In a simple template the first bar marks the caret: "a|b" inserts "ab" with the caret at
        // 1.
        const qsizetype bar = text.indexOf(u'|');
        if (bar >= 0) {
            text.remove(bar, 1);
            caretAt = int(bar);
        }
    }
    // Removes the line break added after the last line.
    if (text.size() > 2)
        text.chop(2);

    const int base = memo->GetCaretOffset();
    // The caret can stand beyond the end of its line. At column 10 on a line of 6 characters pad
    // is 4, and the caret and marker offsets move on by that much.
    const int pad = std::max(caret.x() - memo->LineLength(caret.y()), 0);
    // -1 means that the template names no caret place. The handler below gets text and position by
    // reference and may change both before the insertion.
    int caretPos = caretAt >= 0 ? base + pad + caretAt : -1;
    if (OnBeforeInsertTemplate)
        OnBeforeInsertTemplate(this, text, caretPos);
    memo->InsertText(text);
    if (caretPos >= 0)
        memo->SetCaretOffset(caretPos);
    // PosToCaret has to see the inserted text, so the markers come after InsertText. They are
    // dropped from last to first, which leaves the first one in the text as the latest dropped.
    for (qsizetype m = markers.size() - 1; m >= 0; --m)
        memo->DropMarker(memo->PosToCaret(base + pad + markers[m]));
    if (!markers.isEmpty())
        memo->viewport()->update();
}
