/*
 * Connects a drawing grid to a query model: the grid's handlers are forwarded to virtual methods,
 * through which a derived class supplies texts, editors and changes to the model. An event filter
 * on the grid, its viewport and its in-place editor keeps the editing option up to date and passes
 * the Delete key to DeleteKey. For pick lists, AddColumnItems caches the model's columns and
 * ColumnOfItem finds a picked one again by its index. A change of model goes through
 * SetSelectSource, which closes the editor and then calls ModelChanged.
 */
#include "ModelGrid.h"

#include "EventGuard.h"
#include "Prompts.h"
#include "TCanvas.h"

#include <QChildEvent>
#include <algorithm>
#include <QKeyEvent>

// The handlers capture `this` and call virtual methods, so they take effect through the derived
// class once it is constructed.
TModelGrid::TModelGrid(TDrawGridEx *grid) : FGrid(grid)
{
    grid->OnSelectCell = [this](int col, int row, bool &) { SetEditing(CanEditCell(col, row)); };
    grid->OnGetEditText = [this](int col, int row, QString &value) { value = CellText(col, row); };
    grid->OnSetEditText = [this](int col, int row, const QString &value) { SetEditText(col, row, value); };
    grid->OnGetEditStyle = [this](int col, int row, TEditStyle &style) { style = EditStyle(col, row); };
    grid->OnDrawCell = [this](int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas) {
        DrawCell(col, row, rect, state, canvas);
    };
    grid->installEventFilter(this);
    // The in-place editor is made on first use, as a child of the viewport.
    grid->viewport()->installEventFilter(this);
    // An editor that already exists sends no further child event, so it gets the filter here.
    if (grid->Editor())
        grid->Editor()->installEventFilter(this);
}

TModelGrid::~TModelGrid()
{
    // The grid may be destroyed first, and then there is nothing to unhook. If it lives on, its
    // handlers must go, including those set by derived classes, since they would call into a
    // destroyed object.
    if (!FGrid)
        return;
    FGrid->OnSelectCell = nullptr;
    FGrid->OnGetEditText = nullptr;
    FGrid->OnSetEditText = nullptr;
    FGrid->OnGetEditStyle = nullptr;
    FGrid->OnDrawCell = nullptr;
    FGrid->OnGetPickListitems = nullptr;
    FGrid->OnGetListValue = nullptr;
    FGrid->OnDblClick = nullptr;
    FGrid->OnDragOver = nullptr;
    FGrid->OnDragDrop = nullptr;
}

void TModelGrid::SetSelectSource(std::function<TSelect *()> source)
{
    // The editor is closed while the old source is still set, so its text cannot end up in the new
    // model.
    FGrid->CancelEditor();
    FSelectSource = std::move(source);
    ModelChanged();
}

void TModelGrid::SetSelect(TSelect *select)
{
    // Only the pointer is captured: the model must outlive its use here or be replaced by another
    // call.
    SetSelectSource([select] { return select; });
}

// The cached entries point to columns and FROM items of the old model. Once cleared, ColumnOfItem
// finds nothing until a pick list is filled again.
void TModelGrid::ModelChanged() { FAvailableColumns.clear(); }

// Changes only the goEditing bit; the other options stay as the derived class set them.
void TModelGrid::SetEditing(bool on)
{
    FGrid->SetOptions(on ? FGrid->Options() | goEditing : FGrid->Options() & ~goEditing);
}

// OnSelectCell decides only when a cell is selected. This decides again for the current cell,
// whose content may have changed in place.
void TModelGrid::RefreshEditing() { SetEditing(CanEditCell(FGrid->Col(), FGrid->Row())); }

// The cells are painted on the viewport, so updating the grid widget itself would not redraw them.
void TModelGrid::Repaint() { FGrid->viewport()->update(); }

namespace {

// Where DrawCell puts the texts in their cells, and the room kept right of them.
constexpr int HeaderIndent = 5;
constexpr int CellIndent = 1;
constexpr int RightMargin = 5;

} // namespace

void TModelGrid::FitHeaders()
{
    if (!FGrid)
        return;
    // Measured as drawn: a canvas with the drawing font and no painter only measures.
    const TCanvas measure;
    const QStringList headers = HeaderTexts();
    // The shorter of the two counts limits the loop, so missing or surplus headers do no harm.
    for (int col = 0; col < std::min<int>(FGrid->ColCount(), headers.size()); ++col) {
        // A header 40 wide needs 5 + 40 + 5 = 50. Columns are only widened, so one of 90 keeps its
        // width.
        const int needed = HeaderIndent + measure.TextWidth(headers[col]) + RightMargin;
        if (needed > FGrid->ColWidth(col))
            FGrid->SetColWidth(col, needed);
    }
}

void TModelGrid::FitCellTexts()
{
    if (!FGrid)
        return;
    const TCanvas measure;
    for (int col = 0; col < FGrid->ColCount(); ++col) {
        if (!FitsCellTexts(col))
            continue;
        int needed = 0;
        // Starts below the header, which FitHeaders measures. Each row's text is fetched anew
        // through CellText.
        for (int row = 1; row < FGrid->RowCount(); ++row)
            needed = std::max(needed, CellIndent + measure.TextWidth(CellText(col, row)) + RightMargin);
        if (needed > FGrid->ColWidth(col))
            FGrid->SetColWidth(col, needed);
    }
}

void TModelGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state, TCanvas &canvas)
{
    // With a clear brush the text does not paint over the cell's background.
    canvas.Brush().SetStyle(bsClear);
    // A fixed cell keeps the normal text colour even when the grid reports it as selected.
    const bool selected = (state & gdSelected) && !(state & gdFixed);
    canvas.Font().SetColor(selected ? clHighlightText : clWindowText);
    if (row == 0) {
        const QStringList headers = HeaderTexts();
        if (col < headers.size())
            canvas.TextOut(rect.left() + HeaderIndent, rect.top() + 1, headers[col]);
    } else {
        const QString text = CellText(col, row);
        if (!text.isEmpty())
            canvas.TextOut(rect.left() + CellIndent, rect.top() + 1, text);
    }
    // Later drawing on this canvas finds a solid brush. The font colour is not put back, as each
    // call sets its own.
    canvas.Brush().SetStyle(bsSolid);
}

void TModelGrid::AddColumnItems(TStrings *items, bool skipStar)
{
    // Cleared even without a model, so that indexes from an earlier list no longer resolve.
    FAvailableColumns.clear();
    if (!Select())
        return;
    Select()->GetAvailableColumns(FAvailableColumns, false, skipStar);
    for (int i = 0; i < FAvailableColumns.size(); ++i) {
        const TAvailableColumn &column = FAvailableColumns[i];
        // The item carries the candidate's index, not a pointer. Index 0 is stored as a null
        // pointer, so null here means the first column, not a missing one.
        items->AddObject(column.FromItem->Name() + QLatin1Char('.') + column.Column->Name,
                         reinterpret_cast<void *>(quintptr(i)));
    }
}

// The returned pointer leads into the cache and is valid only until the cache is next cleared or
// refilled.
const TAvailableColumn *TModelGrid::ColumnOfItem(const TStrings *items, int index) const
{
    if (index < 0 || index >= items->Count())
        return nullptr;
    const auto object = reinterpret_cast<qintptr>(items->GetObject(index));
    if (object < 0 || object >= FAvailableColumns.size())
        return nullptr;
    return &FAvailableColumns[static_cast<int>(object)];
}

void TModelGrid::Inform(const QString &text) { platform::Prompts().MessageDlg(text, mtInformation, mbOK); }

// Puts the model's text back into an open editor. Shown and committed text are both set, so that
// they agree again.
void TModelGrid::RestoreEditor()
{
    if (!FGrid->EditorMode())
        return;
    const QString text = CellText(FGrid->Col(), FGrid->Row());
    FGrid->Editor()->setText(text);
    FGrid->Editor()->SetCommittedText(text);
}

bool TModelGrid::eventFilter(QObject *watched, QEvent *event)
{
    return GuardedEvent("TModelGrid", event, [&] {
        // When a child is added it is not yet fully constructed and the cast would fail; by the
        // time it is polished its real type is known.
        if (FGrid && watched == FGrid->viewport() && event->type() == QEvent::ChildPolished) {
            if (auto *editor = qobject_cast<TInplaceEditList *>(static_cast<QChildEvent *>(event)->child()))
                editor->installEventFilter(this);
            return false;
        }
        if (!FGrid)
            return false;
        // The window may have replaced the model under the current cell: whether it can be edited is
        // decided again before a click or a key may open the editor.
        if ((watched == FGrid->viewport() && event->type() == QEvent::MouseButtonPress) ||
            (watched == FGrid.data() && event->type() == QEvent::KeyPress))
            RefreshEditing();
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Delete)
            return false;
        // Delete on the number pad carries an extra modifier. Removing it makes both keys act
        // alike.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool fromEditor = watched == FGrid->Editor();
        // In the editor only Ctrl+Delete is the grid's; plain Delete edits the text.
        if ((watched == FGrid.data() || (fromEditor && mods == Qt::ControlModifier)) && DeleteKey(mods)) {
            // The event is consumed only if DeleteKey did something; otherwise the grid or the
            // editor handles the key as usual.
            key->accept();
            return true;
        }
        return false;
    });
}
