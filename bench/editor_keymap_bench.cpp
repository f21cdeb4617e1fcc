// Key mapping speed: what one key press costs (queue plus matching over the whole default table),
// and one update cycle of the editor's actions (55 command lookups) right after an item changed,
// which rebuilds the command-number index.
#include "vxKeyMap.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GetCommandByKeys(benchmark::State &state)
{
    const TSyntKeyMapping *mapping = DefaultKeyMapping();
    // Typing with a chord now and then: plain letters, Ctrl+K then B, a cursor key.
    const TShortCut keys[] = {'A', 'B', scCtrl | 'K', 'B', VK_LEFT, scShift | scCtrl | VK_RIGHT, 'X', scCtrl | 'C'};
    TKeyQueue queue;
    std::size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        queue.Add(keys[i++ % std::size(keys)]);
        found += mapping->GetCommandByKeys(queue) != 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCommandByKeys);

void BM_FindCommandAfterChange(benchmark::State &state)
{
    TSyntKeyMapping mapping;
    FillDefaultKeyMapping(&mapping);
    // The commands actions look up: spread over the whole table.
    std::vector<int> commands;
    for (int i = 0; i < mapping.Items()->Count() && commands.size() < 55; i += 3)
        commands.push_back(mapping.Items()->GetItem(i)->Command());
    TvxCommandItem *changed = mapping.FindCommand(301);
    bool flip = false;
    for (auto _ : state) {
        changed->SetCaption(flip ? QStringLiteral("&Copy") : QStringLiteral("Cop&y"));
        flip = !flip;
        for (int command : commands)
            benchmark::DoNotOptimize(mapping.FindCommand(command));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lookups"] = double(commands.size());
}
BENCHMARK(BM_FindCommandAfterChange);

} // namespace
