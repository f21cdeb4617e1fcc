// Our editor control beside the other editor component packaged by Debian (QScintilla for Qt 6,
// libqscintilla2-qt6-dev), on real PHP files of 100 KB, 1 MB, 10 MB and 37 MB: the PHP files of the
// php-symfony packages joined in name order (each island closed), made when the benchmark starts
// and never stored. Both are shown offscreen at 1200 x 800 in DejaVu Sans Mono 10, ours with the
// PHP lexer of "123.lxl" and line numbers, theirs with its HTML lexer (which styles PHP) and a
// line-number margin.
//
// BM_Edit/<size>/<side> (side 0 ours, 1 theirs), one iteration each, counters in milliseconds:
//   key_p50, key_p99    200 character keys in the middle of the file, each from the key event to
//                       the end of the paint it causes
//   pagedown_p50        30 Page Down presses with their paints
//   undo_p50            undo of one typed character with its paint (20 samples)
//   paste_1mb           pasting 1 MB of tab-indented PHP at the middle, with its paint
//   paste_undo          undoing that paste, with its paint
//   peak_rss_mb         the process's peak resident set after the run (meaningful only when
//                       the run is alone in its process: use --benchmark_filter)

#include "BenchApplication.h"
#include "BenchSupport.h"
#include "lexlib_corpus.h"

#include "vxLineNumbers.h"
#include "vxSyntMemo.h"

#include "vxMemoStrings.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QClipboard>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using benchsupport::Percentile;

// Real PHP of about Bytes bytes: whole files of the php-symfony packages in name order.
QString RealPhp(qsizetype Bytes)
{
    static QStringList files = [] {
        QStringList list;
        QDirIterator it(QStringLiteral("/usr/share/php/Symfony"), {QStringLiteral("*.php")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            list << it.next();
        list.sort();
        return list;
    }();
    QByteArray text;
    for (int round = 0; text.size() < Bytes && !files.isEmpty(); ++round)
        for (const QString &file : files) {
            if (text.size() >= Bytes)
                break;
            text += platform::ReadWholeFile(file);
            text += "\n?>\n";
        }
    return QString::fromUtf8(text);
}

// 1 MB of the same PHP with each leading run of four blanks as a tab, as copied from a
// tab-indented file.
QString TabIndentedPhp()
{
    QString text = RealPhp(1024 * 1024);
    static const QRegularExpression indent(QStringLiteral("(?m)^((?:    )+)"));
    QString result;
    result.reserve(text.size());
    qsizetype last = 0;
    auto it = indent.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += QString(match.capturedLength() / 4, QLatin1Char('\t'));
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

double Ms(const QElapsedTimer &Timer) { return double(Timer.nsecsElapsed()) / 1e6; }

// One side: its widget, how to reach the middle of its text, undo, and its text length.
struct TSide {
    QWidget *Widget = nullptr;
    std::function<void()> GoToMiddle;
    std::function<void()> Undo;
    std::function<void()> Complete; // the analysis brought to the end, where a side has one
};

void Run(benchmark::State &State, TSide &Side)
{
    QWidget *w = Side.Widget;
    w->resize(1200, 800);
    w->show();
    w->activateWindow();
    w->setFocus();
    if (!QTest::qWaitForWindowExposed(w)) {
        State.SkipWithError("the editor was not shown");
        return;
    }
    QCoreApplication::processEvents();
    Side.Complete();
    QElapsedTimer timer;
    const auto timed = [&](const std::function<void()> &Action) {
        timer.start();
        Action();
        QCoreApplication::processEvents();
        return Ms(timer);
    };
    std::vector<double> keys, pages, undos;
    double paste = 0;
    double pasteUndo = 0;
    for (auto _ : State) {
        Side.GoToMiddle();
        QCoreApplication::processEvents();
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz $->();";
        for (int i = 0; i < 200; ++i)
            keys.push_back(timed([&] { QTest::keyClick(w, letters[i % (sizeof letters - 1)]); }));
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(w, 'q');
            QCoreApplication::processEvents();
            undos.push_back(timed(Side.Undo));
        }
        for (int i = 0; i < 30; ++i)
            pages.push_back(timed([&] { QTest::keyClick(w, Qt::Key_PageDown); }));
        Side.GoToMiddle();
        QGuiApplication::clipboard()->setText(TabIndentedPhp());
        paste = timed([&] { QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier); });
        pasteUndo = timed(Side.Undo);
    }
    State.counters["key_p50"] = Percentile(keys, 0.5);
    State.counters["key_p99"] = Percentile(keys, 0.99);
    State.counters["pagedown_p50"] = Percentile(pages, 0.5);
    State.counters["undo_p50"] = Percentile(undos, 0.5);
    State.counters["paste_1mb"] = paste;
    State.counters["paste_undo"] = pasteUndo;
    State.counters["peak_rss_mb"] = double(lexlib::PeakKilobytes()) / 1024.0;
}

const qsizetype kSizes[] = {100 * 1024, 1024 * 1024, 10 * 1024 * 1024, 37 * 1024 * 1024};

void BM_Edit(benchmark::State &State)
{
    EnsureApplication();
    const QString text = RealPhp(kSizes[State.range(0)]);
    if (text.isEmpty()) {
        State.SkipWithError("no PHP files (install php-symfony)");
        return;
    }
    TSide side;
    if (State.range(1) == 0) {
        TComponent form;
        auto *library = new TSyntaxManager(&form);
        TSyntaxMemo memo;
        memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        memo.Font()->SetSize(10);
        memo.SetMonoFontMode(mfAuto);
        memo.GetLines()->SetTextStr(text);
        memo.SetSyntaxAnalyzer(lexlib::LoadLexer(*library, QStringLiteral("SyntAnal16")));
        memo.LineNumbers()->SetVisible(true);
        side.Widget = &memo;
        side.GoToMiddle = [&memo] {
            const QPoint at = memo.PosToCaret(memo.GetTextLength() / 2);
            memo.SetCaretPos(QPoint(0, at.y()));
        };
        side.Undo = [&memo] { memo.Undo(); };
        side.Complete = [] {};
        Run(State, side);
        return;
    }
    QsciScintilla editor;
    QsciLexerHTML lexer;
    QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    lexer.setDefaultFont(font);
    editor.setUtf8(true);
    editor.setLexer(&lexer);
    editor.setMarginLineNumbers(0, true);
    editor.setMarginWidth(0, QStringLiteral("00000000"));
    editor.setFolding(QsciScintilla::BoxedTreeFoldStyle);
    editor.setText(text);
    side.Widget = &editor;
    side.GoToMiddle = [&editor] {
        int line = 0;
        int index = 0;
        editor.lineIndexFromPosition(int(editor.length() / 2), &line, &index);
        editor.setCursorPosition(line, 0);
    };
    side.Undo = [&editor] { editor.undo(); };
    side.Complete = [] {};
    Run(State, side);
}

BENCHMARK(BM_Edit)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"size", "theirs"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
