// How long the criteria grid takes to show a tree, to repaint its visible rows, and to run AND,
// Delete, collapse and expand, on a flat AND group and on groups of five nested three deep.
// Each should stay within one frame (16 ms) at 300 conditions; 3,000 shows how they scale.

#include "BenchApplication.h"
#include "CriteriaGrid.h"
#include "TCanvas.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TCriterion> Condition(int n)
{
    auto node = std::make_unique<TCriterion>();
    node->Left.Text = QStringLiteral("t.column%1").arg(n % 20);
    node->Operator = QStringLiteral("=");
    node->Right.Text = QString::number(n);
    return node;
}

std::unique_ptr<TCriterion> Group(quint8 kind)
{
    auto node = std::make_unique<TCriterion>();
    node->Kind = kind;
    return node;
}

// The WHERE root over one AND group of `count` conditions: flat, or groups of five as
// c1 OR (c2 AND c3 AND (c4 OR c5)), three levels below the top group.
std::unique_ptr<TCriterion> Tree(int count, bool nested)
{
    auto root = Group(TCriterion::KindAnd);
    root->Hidden = true;
    TCriterion *top = root->Children.Add(Group(TCriterion::KindAnd));
    for (int n = 0; n < count;) {
        if (!nested) {
            top->Children.Add(Condition(n++));
            continue;
        }
        TCriterion *level1 = top->Children.Add(Group(TCriterion::KindOr));
        level1->Children.Add(Condition(n++));
        TCriterion *level2 = level1->Children.Add(Group(TCriterion::KindAnd));
        level2->Children.Add(Condition(n++));
        level2->Children.Add(Condition(n++));
        TCriterion *level3 = level2->Children.Add(Group(TCriterion::KindOr));
        level3->Children.Add(Condition(n++));
        level3->Children.Add(Condition(n++));
    }
    return root;
}

// Opens every row that has a box, so that all conditions have rows.
void ExpandAll(TCriteriaRows &rows)
{
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.HasBox(i) && !rows.Rows[i].Expanded)
            rows.Expand(i);
}

void BM_SetRoot(benchmark::State &state)
{
    auto root = Tree(static_cast<int>(state.range(0)), state.range(1) != 0);
    TCriteriaRows rows;
    for (auto _ : state) {
        rows.SetRoot(root.get());
        benchmark::DoNotOptimize(rows.Rows.data());
    }
    state.counters["rows"] = rows.Count();
}

void BM_Repaint(benchmark::State &state)
{
    EnsureApplication();
    auto root = Tree(static_cast<int>(state.range(0)), state.range(1) != 0);
    TCriteriaGrid grid;
    grid.resize(580, 340);
    grid.SetRoot(root.get());
    QImage image(580, 340, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        TCanvas canvas(&painter);
        grid.PaintCells(canvas);
    }
    state.counters["rows"] = grid.Logic().Count();
}

void BM_AndOnLastRow(benchmark::State &state)
{
    auto root = Tree(static_cast<int>(state.range(0)), state.range(1) != 0);
    TCriteriaRows rows;
    rows.SetRoot(root.get());
    ExpandAll(rows);
    for (auto _ : state) {
        const int added = rows.AddCriterion(rows.Count() - 1, 1, TCriterion::KindAnd);
        state.PauseTiming();
        rows.DeleteCriterion(added, 1);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows.Count();
}

void BM_DeleteMiddleRow(benchmark::State &state)
{
    auto root = Tree(static_cast<int>(state.range(0)), state.range(1) != 0);
    TCriteriaRows rows;
    rows.SetRoot(root.get());
    ExpandAll(rows);
    // A row of a simple condition in the middle.
    int row = rows.Count() / 2;
    while (row > 1 && !rows.CellCriterion(row, 0, false)->IsLeaf())
        --row;
    for (auto _ : state) {
        rows.DeleteCriterion(row, 0);
        state.PauseTiming();
        root = Tree(static_cast<int>(state.range(0)), state.range(1) != 0);
        rows.SetRoot(root.get());
        ExpandAll(rows);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows.Count();
}

void BM_CollapseExpandTop(benchmark::State &state)
{
    auto root = Tree(static_cast<int>(state.range(0)), state.range(1) != 0);
    TCriteriaRows rows;
    rows.SetRoot(root.get());
    ExpandAll(rows);
    for (auto _ : state) {
        rows.Collapse(0);
        rows.Expand(0);
    }
    state.counters["rows"] = rows.Count();
}

void Sizes(benchmark::internal::Benchmark *b)
{
    for (int count : {300, 3000})
        for (int nested : {0, 1})
            b->Args({count, nested});
    b->ArgNames({"conditions", "nested"})->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_SetRoot)->Apply(Sizes);
BENCHMARK(BM_Repaint)->Apply(Sizes);
BENCHMARK(BM_AndOnLastRow)->Apply(Sizes);
BENCHMARK(BM_DeleteMiddleRow)->Apply(Sizes);
BENCHMARK(BM_CollapseExpandTop)->Apply(Sizes);
