// The code browser's search in a tree of 20,000 nodes (2,000 classes of 4 methods, 4 variables
// and a constant each): find first of a name whose only node is the last one, and find next
// from the first node to a match at the end, the worst cases of both walks.
#include "BenchApplication.h"

#include "CodeBrowser.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kClasses = 2000;

struct TTree : TApplicationFirst {
    QTreeWidget Tree;
    QTreeWidgetItem *First = nullptr;

    TTree()
    {
        QList<QTreeWidgetItem *> roots;
        for (int c = 0; c < kClasses; ++c) {
            auto *node = new QTreeWidgetItem(QStringList{QStringLiteral("clas : Class%1").arg(c)});
            for (int m = 0; m < 4; ++m)
                node->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("func : method%1_%2").arg(c).arg(m)}));
            for (int v = 0; v < 4; ++v)
                node->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("Line %1").arg(c * 10 + v)}));
            node->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("cons : VALUE%1").arg(c)}));
            roots << node;
        }
        Tree.addTopLevelItems(roots);
        First = Tree.topLevelItem(0);
    }
    int Count()
    {
        int count = 0;
        for (QTreeWidgetItemIterator it(&Tree); *it; ++it)
            ++count;
        return count;
    }
};

TTree &Shared()
{
    static auto *tree = new TTree;
    return *tree;
}

void BM_FindFirstLastNode(benchmark::State &State)
{
    TTree &tree = Shared();
    const QString name = QStringLiteral("value%1").arg(kClasses - 1);
    for (auto _ : State) {
        QTreeWidgetItem *found = FindTreeNode(tree.Tree, name, false);
        benchmark::DoNotOptimize(found);
        if (!found)
            State.SkipWithError("not found");
    }
    State.counters["nodes"] = tree.Count();
}
BENCHMARK(BM_FindFirstLastNode)->Unit(benchmark::kMillisecond);

void BM_FindNextToTheEnd(benchmark::State &State)
{
    TTree &tree = Shared();
    const QString name = QStringLiteral("VALUE%1").arg(kClasses - 1);
    for (auto _ : State) {
        QTreeWidgetItem *found = FindNextTreeNode(tree.Tree, tree.First, name, false);
        benchmark::DoNotOptimize(found);
        if (!found)
            State.SkipWithError("not found");
    }
    State.counters["nodes"] = tree.Count();
}
BENCHMARK(BM_FindNextToTheEnd)->Unit(benchmark::kMillisecond);

} // namespace
