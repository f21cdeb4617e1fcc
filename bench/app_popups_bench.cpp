// The completion lists of a PHP document of 10 MB with 50,000 distinct variables and 5,000
// functions: collecting the document's names and adding them to the function and variable lists
// at the first showing and at later ones, the whole preparation of the variable list (sorting
// and row layout included), filtering the shown variable list per typed character; and loading
// both PHP function data files at start.
#include "BenchApplication.h"

#include "EditorFrame.h"
#include "FramePopups.h"
#include "PhpFunctionList.h"

#include "vxPopupCtrl.h"
#include "vxSyntMemo.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"

#include "ScriptedPrompts.h"
#include "StringList.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 5,000 functions, each using 10 of the 50,000 variables; then lines using the variables again
// until the text is 10 MB.
QString MakeDocument()
{
    constexpr int functions = 5000;
    constexpr int variables = 50000;
    constexpr int size = 10 * 1024 * 1024;
    QString text = QStringLiteral("<?php\n");
    text.reserve(size + 4096);
    int next = 0;
    for (int f = 0; f < functions; ++f) {
        text += QStringLiteral("function func_%1($arg)\n{\n").arg(f);
        for (int v = 0; v < variables / functions; ++v, ++next)
            text += QStringLiteral("    $var_%1 = $arg + %2;\n").arg(next).arg(v);
        text += QStringLiteral("    return $arg;\n}\n");
    }
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("$var_%1 = $var_%2 . 'text';\n").arg(i % variables).arg((i * 7) % variables);
    text += QStringLiteral("?>\n");
    return text;
}

struct TDocument {
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};
    TSyntaxManager Library;
    std::unique_ptr<TEditorFrame> Frame;

    TDocument()
    {
        Library.LoadFromFile(QStringLiteral(APP_SOURCE_DIR "/data/123.lxl"));
        Frame = std::make_unique<TEditorFrame>();
        Frame->resize(800, 600);
        Frame->show();
        Frame->EditorMaster->GetLines()->SetTextStr(MakeDocument());
        Frame->SetLexer(Library.FindAnalyzer(QStringLiteral("a.php")));
        Frame->EditorMaster->GetClientAnalyzer()->CompleteAnalysis();
        Frame->EditorMaster->SetCaretPos(QPoint(0, Frame->EditorMaster->GetLines()->GetCount() - 1));
        Frame->EditorMaster->setFocus();
    }
};

TDocument &Document()
{
    EnsureApplication();
    static TDocument *document = new TDocument;
    return *document;
}

// Both lists of a new frame's popups take the document's names: the first showing.
void BM_FirstShowingCollectAndAdd(benchmark::State &State)
{
    TDocument &document = Document();
    int added = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto popups = std::make_unique<TFramePopups>(document.Frame.get(), nullptr);
        const int before = popups->AutoCompletePopup1->Items()->Count();
        State.ResumeTiming();
        popups->AutoCompletePopup1GetAutoCompleteList();
        popups->AutoCompletePopup4GetAutoCompleteList();
        State.PauseTiming();
        added = popups->AutoCompletePopup1->Items()->Count() - before + popups->AutoCompletePopup4->Items()->Count();
        popups.reset();
        State.ResumeTiming();
    }
    State.counters["names added"] = added;
}
BENCHMARK(BM_FirstShowingCollectAndAdd)->Unit(benchmark::kMillisecond)->Iterations(5);

// The lists hold every name already: later showings add nothing.
void BM_LaterShowingCollect(benchmark::State &State)
{
    TDocument &document = Document();
    TFramePopups popups(document.Frame.get(), nullptr);
    popups.AutoCompletePopup1GetAutoCompleteList();
    popups.AutoCompletePopup4GetAutoCompleteList();
    const int count = popups.AutoCompletePopup4->Items()->Count();
    for (auto _ : State) {
        popups.AutoCompletePopup1GetAutoCompleteList();
        popups.AutoCompletePopup4GetAutoCompleteList();
    }
    if (popups.AutoCompletePopup4->Items()->Count() != count)
        State.SkipWithError("a later showing added names");
}
BENCHMARK(BM_LaterShowingCollect)->Unit(benchmark::kMillisecond)->Iterations(10);

// A line with a new variable inserted at State.range(0) percent of the text, then both lists
// shown again: only the tokens from the edit on are read. The analysis the edit calls for is not
// timed (it belongs to the edit, not to the showing). The inserted lines stay in the document.
void BM_LaterShowingAfterAnEdit(benchmark::State &State)
{
    TDocument &document = Document();
    TCustomSyntaxMemo *memo = document.Frame->EditorMaster;
    TFramePopups popups(document.Frame.get(), nullptr);
    popups.AutoCompletePopup1GetAutoCompleteList();
    popups.AutoCompletePopup4GetAutoCompleteList();
    const int caret = memo->GetCaretOffset();
    int edits = 0;
    for (auto _ : State) {
        State.PauseTiming();
        const QString &text = memo->GetLines()->GetTextStr();
        const int at = int(text.indexOf(QLatin1Char('\n'), qsizetype(text.size()) * State.range(0) / 100)) + 1;
        memo->SetCaretOffset(at);
        const QString line = QStringLiteral("$edit_%1_%2 = 1;\n").arg(State.range(0)).arg(edits++);
        memo->InsertText(line);
        memo->SetCaretOffset(at < caret ? caret + int(line.size()) : caret);
        memo->GetClientAnalyzer()->AnalyzeToPos(memo->GetCaretOffset());
        State.ResumeTiming();
        popups.AutoCompletePopup1GetAutoCompleteList();
        popups.AutoCompletePopup4GetAutoCompleteList();
    }
    if (!popups.AutoCompletePopup4->Items()->ToStringList().contains(QStringLiteral("edit_%1_0").arg(State.range(0))))
        State.SkipWithError("the edited name was not taken");
}
BENCHMARK(BM_LaterShowingAfterAnEdit)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(10);

// The variable list opened by its command from a new frame: collecting, adding, sorting 50,000
// names and laying out the rows.
void BM_FirstShowingVariableListWhole(benchmark::State &State)
{
    TDocument &document = Document();
    for (auto _ : State) {
        State.PauseTiming();
        auto popups = std::make_unique<TFramePopups>(document.Frame.get(), nullptr);
        State.ResumeTiming();
        benchmark::DoNotOptimize(popups->AutoCompletePopup4->DoExecute());
        State.PauseTiming();
        popups->AutoCompletePopup4->CloseUp(false);
        popups.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShowingVariableListWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

void Press(QWidget *Target, int Key, const QString &Text)
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(Target, &release);
}

// A character typed while the variable list of 50,000 names is shown narrows it; a Backspace
// widens it again. Each iteration is one character typed and one deleted.
void BM_FilterPerTypedCharacter(benchmark::State &State)
{
    TDocument &document = Document();
    TCustomSyntaxMemo *memo = document.Frame->EditorMaster;
    TFramePopups popups(document.Frame.get(), nullptr);
    memo->InsertText(QStringLiteral("$var_1"));
    TAutoCompletePopup *list = popups.AutoCompletePopup4;
    list->DoExecute();
    if (!list->IsShowing()) {
        State.SkipWithError("the list did not show");
        return;
    }
    for (auto _ : State) {
        Press(memo, Qt::Key_2, QStringLiteral("2"));
        Press(memo, Qt::Key_Backspace, QStringLiteral("\b"));
    }
    State.counters["shown"] = list->GetListBox()->Count();
    list->CloseUp(false);
}
BENCHMARK(BM_FilterPerTypedCharacter)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadPhpFunctionData(benchmark::State &State)
{
    for (auto _ : State) {
        TPhpFunctionList hints, descriptions;
        hints.LoadFromFile(QStringLiteral(APP_SOURCE_DIR "/data/phphints.dat"));
        descriptions.LoadFromFile(QStringLiteral(APP_SOURCE_DIR "/data/phpdescr.dat"));
        benchmark::DoNotOptimize(hints.Count() + descriptions.Count());
    }
}
BENCHMARK(BM_LoadPhpFunctionData)->Unit(benchmark::kMillisecond);

} // namespace
