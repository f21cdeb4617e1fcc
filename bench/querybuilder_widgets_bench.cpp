// How long a column pick list of 2,000 items takes to open and to follow one typed letter, and
// how long the sorting frame takes to rebuild its lists for a large query (it does so each time
// its page is shown).

#include "BenchApplication.h"
#include "DrawGridEx.h"
#include "MetaData.h"
#include "OrderFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

class MemoryMetaData : public TMetaData {
public:
    MemoryMetaData(int tables, int columns)
    {
        for (int t = 0; t < tables; ++t) {
            auto table = std::make_unique<TDataTable>(QStringLiteral("SHOP"), QStringLiteral("table%1").arg(t),
                                                      TDataTable::KindTable);
            for (int c = 0; c < columns; ++c)
                table->AddColumn(QStringLiteral("column%1").arg(c));
            Tables.push_back(std::move(table));
        }
    }
    QString GetDefaultOwner() override { return QStringLiteral("SHOP"); }
};

// A model with every table in FROM (aliased t0, t1, ...).
void FillFrom(TSelect &select, TMetaData &metaData)
{
    for (int t = 0; t < metaData.TableCount(); ++t)
        select.FromList.Add(std::make_unique<TFromListItem>(QStringLiteral("t%1").arg(t), metaData.GetTableByIndex(t)));
}

// A grid whose column 1 offers every column of 100 tables of 20 columns, as the criteria and
// selection grids do.
struct PickListStand {
    MemoryMetaData MetaData{100, 20};
    TSelect Select{&MetaData};
    QWidget Window;
    TDrawGridEx *Grid = new TDrawGridEx(&Window);
    qint64 Now = 0;

    PickListStand()
    {
        FillFrom(Select, MetaData);
        Window.resize(600, 400);
        Grid->setGeometry(0, 0, 600, 400);
        Grid->SetColCount(2);
        Grid->SetRowCount(10);
        Grid->SetColWidth(1, 200);
        Grid->SetOptions(Grid->Options() | goEditing);
        Grid->OnGetEditStyle = [](int, int, TEditStyle &style) { style = esPickList; };
        Grid->OnGetPickListitems = [this](int, int, TStrings *items) {
            TAvailableColumns columns;
            Select.GetAvailableColumns(columns, false, true);
            for (int i = 0; i < columns.size(); ++i)
                items->AddObject(columns[i].FromItem->Name() + QLatin1Char('.') + columns[i].Column->Name,
                                 reinterpret_cast<void *>(quintptr(i)));
        };
        Window.show();
        Grid->FocusCell(1, 1);
        Grid->ShowEditor();
        Grid->Editor()->PickList()->Clock = [this] { return Now; };
    }
};

void BM_PickListOpen(benchmark::State &state)
{
    EnsureApplication();
    PickListStand stand;
    TInplaceEditList *editor = stand.Grid->Editor();
    for (auto _ : state) {
        editor->UpdateContents(); // the next drop-down fetches the items again
        editor->DropDown();
        state.PauseTiming();
        const bool right = editor->ActiveList()->count() == 2000 && editor->ListVisible();
        editor->CloseUp(false);
        state.ResumeTiming();
        if (!right) {
            state.SkipWithError("the list did not open with 2000 items");
            break;
        }
    }
}
BENCHMARK(BM_PickListOpen)->Unit(benchmark::kMillisecond);

// One letter typed into the open list after a pause: a new search over all items. The letter
// matches nothing, so every item is compared.
void BM_PickListTypeAhead(benchmark::State &state)
{
    EnsureApplication();
    PickListStand stand;
    TInplaceEditList *editor = stand.Grid->Editor();
    editor->DropDown();
    for (auto _ : state) {
        stand.Now += 2001;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(editor, &key);
    }
    if (!editor->ListVisible())
        state.SkipWithError("the list closed");
}
BENCHMARK(BM_PickListTypeAhead)->Unit(benchmark::kMicrosecond);

// The sorting frame over 50 tables of 30 columns with 60 selected columns, 10 of them sorted.
void BM_OrderRefreshLists(benchmark::State &state)
{
    EnsureApplication();
    MemoryMetaData metaData(50, 30);
    TSelect select(&metaData);
    FillFrom(select, metaData);
    for (int i = 0; i < 60; ++i) {
        TFromListItem *from = select.FromList[i % 50];
        TSelectListItem *item = select.AddColumn(from->Table->GetColumn(1 + i % 30), from, -1);
        if (i % 6 == 0) {
            TOrderByItem *entry = select.OrderBy.Add(std::make_unique<TOrderByItem>());
            entry->SetSelectItem(item);
            entry->Expression.Text = TSelect::SelectItemName(item);
            entry->Expression.FromItem = from;
        }
    }
    TfrOrder frame;
    frame.SetSelect(&select);
    for (auto _ : state) {
        frame.RefreshLists();
        benchmark::DoNotOptimize(frame.lbxColumns->count());
    }
    state.counters["candidates"] = frame.GetCandidates().size();
}
BENCHMARK(BM_OrderRefreshLists)->Unit(benchmark::kMillisecond);

} // namespace
