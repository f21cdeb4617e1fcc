// The bookkeeping of one edit in the editor control (TextChanged without analysis): every search
// mark, bookmark and marker after the edit moves. The edit is in the middle of the document;
// arguments: document size in MB, number of kept search marks. Each iteration reports one
// insertion or deletion of one character (alternating, so the records end where they began).

#include "BenchApplication.h"
#include "vxSyntMemo.h"

#include "vxMemoStrings.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_EditBookkeeping(benchmark::State &State)
{
    EnsureApplication();
    const int megabytes = int(State.range(0));
    const int marks = int(State.range(1));
    TSyntaxMemo memo;
    memo.SetOptionsEx(memo.OptionsEx() | soKeepSearchMarks);

    // Lines of 64 characters with their line break.
    const QString line = QString(62, QLatin1Char('x')) + QStringLiteral("\r\n");
    QString text;
    text.reserve(megabytes * 1024 * 1024);
    while (text.size() < megabytes * 1024 * 1024)
        text += line;
    memo.GetLines()->SetTextStr(text);
    const int length = memo.GetTextLength();

    // Marks of 5 characters spread over the text, never at the edit point.
    const int step = marks > 0 ? std::max(length / marks, 8) : length;
    for (int i = 0; i < marks && i * step + 5 < length; ++i)
        memo.SearchMarks().Add(std::make_unique<TRange>(i * step + 1, i * step + 6));
    for (int i = 0; i < 10; ++i) {
        TBookmark *bookmark = memo.Bookmarks()->Add();
        bookmark->SetBmIndex(i);
        bookmark->SetPosition(length / 10 * i + 3);
    }
    for (int i = 0; i < 1000; ++i) {
        memo.Markers().push_back(std::make_unique<TMarker>());
        memo.Markers().back()->Position = length / 1000 * i + 2;
    }

    int pos = length / 2;
    while (pos % step <= 7)
        ++pos;
    TSyntMemoStrings *lines = memo.GetLines();
    bool insert = true;
    for (auto _ : State) {
        memo.TextChanged(lines, pos, insert ? 1 : -1, 0);
        insert = !insert;
    }
    State.counters["marks"] = double(memo.SearchMarks().GetCount());
}

BENCHMARK(BM_EditBookkeeping)
    ->Args({1, 100000})
    ->Args({10, 0})
    ->Args({10, 1000})
    ->Args({10, 10000})
    ->Args({10, 100000})
    ->Args({40, 100000})
    ->Unit(benchmark::kMicrosecond);

} // namespace
