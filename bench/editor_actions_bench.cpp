// The update pass of the editor actions, which runs at every idle moment.
//
// BM_UpdatePass: one pass over the 58 actions a main form holds (every command class, the
// command actions for redo, indent, unindent, collapse selection with its key-mapping sync and
// the bracket jump, the search, print, export, user-range, customizing, tree, synchronous-editing
// and multi-replace actions), all following the focus, with the focus in an editor holding the
// real PHP code of the lexer-library corpus cut at 10 MB (analysed by the shipped PHP lexer
// beforehand), the caret in the middle of the text, and text on the clipboard.

#include "vxActns.h"
#include "vxSyntMemo.h"

#include "BenchApplication.h"
#include "lexlib_corpus.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <QClipboard>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int TenMegabytes = 10 * 1024 * 1024;

struct MainForm {
    TSyntaxManager Library;
    QWidget Window;
    TSyntaxMemo *Memo = new TSyntaxMemo(&Window);
    TvxActionList List;
    TSyntaxTreeView *Tree = new TSyntaxTreeView(&Window);
    TSyntAutoReplace AutoReplace;
    TvxMultiReplace MultiReplace;

    MainForm()
    {
        QString text = QString::fromUtf8(lexlib::Corpus());
        text.truncate(TenMegabytes);
        Memo->GetLines()->SetTextStr(text);
        Memo->SetSyntaxAnalyzer(lexlib::LoadLexer(Library, QStringLiteral("SyntAnal16")));
        Memo->GetClientAnalyzer()->CompleteAnalysis();
        Memo->SetCaretOffset(text.size() / 2);
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard text"));
        List.IdleTimer()->stop();
        Window.resize(800, 600);
        Window.show();
        Memo->setFocus();
        for (int i = 0; i < 20 && !Memo->hasFocus(); ++i)
            QCoreApplication::processEvents();

        QObject *const owner = &Window;
        const auto add = [this](TvxBaseAction *Action) { List.Add(Action); };
        add(new TvxCopy(owner));
        add(new TvxCopyAsRTF(owner));
        add(new TvxCut(owner));
        add(new TvxPaste(owner));
        add(new TvxClear(owner));
        add(new TvxSelectAll(owner));
        add(new TvxUndo(owner));
        add(new TvxLowerCase(owner));
        add(new TvxUpperCase(owner));
        add(new TvxToggleCase(owner));
        add(new TvxToggleCollapse(owner));
        add(new TvxFullCollapse(owner));
        add(new TvxFullExpand(owner));
        add(new TvxIncrementalSearch(owner));
        add(new TvxToggleNonPrinted(owner));
        add(new TvxToggleWordWrap(owner));
        add(new TvxToggleFolding(owner));
        add(new TvxCommentLines(owner));
        add(new TvxUnCommentLines(owner));
        add(new TvxSortAscending(owner));
        add(new TvxSortDescending(owner));
        add(new TvxGotoLine(owner));
        add(new TvxInSelCollapse(owner));
        add(new TvxInSelExpand(owner));
        add(new TvxMacroRecord(owner));
        add(new TvxMacroStop(owner));
        add(new TvxMacroCancel(owner));
        add(new TvxMacroPlay(owner));
        for (const int command : {305, 350, 351, 525, 433}) {
            auto *action = new TvxCommandAction(owner);
            action->SetCommand(command);
            action->SetKeyMappingSync(command == 525);
            add(action);
        }
        add(new TvxSearch(owner));
        add(new TvxReplace(owner));
        add(new TvxSearchAgain(owner));
        add(new TvxFindCurrentWordNextAction(owner));
        add(new TvxFindCurrentWordPriorAction(owner));
        add(new TvxPrintAction(owner));
        add(new TvxPreviewAction(owner));
        add(new TvxPageSetupAction(owner));
        add(new TvxExportRTFAction(owner));
        add(new TvxExportHTMLAction(owner));
        add(new TvxUserRangeDelete(owner));
        add(new TvxUserRangeCollapsable(owner));
        add(new TvxUserRangeTopLine(owner));
        add(new TvxUserRangeBottomLine(owner));
        add(new TvxUserRangeLineHighlight(owner));
        add(new TvxCustomizeEditorOptionsAction(owner));
        add(new TvxCustomizeSyntaxHighlightingAction(owner));
        add(new TvxCustomizeLexerPropertiesAction(owner));
        add(new TvxCustomizeKeyMappingAction(owner));
        add(new TvxCustomizeUserStylesAction(owner));
        auto *library = new TvxCustomizeLexerLib(owner);
        library->SetSyntaxManager(&Library);
        add(library);
        auto *autoReplace = new TvxCustomizeAutoReplace(owner);
        autoReplace->SetAutoReplace(&AutoReplace);
        add(autoReplace);
        auto *tree = new TvxToggleSyntTreeSync(owner);
        tree->SetSyntaxTree(Tree);
        add(tree);
        add(new TvxSyncEditMode(owner));
        auto *multi = new TvxMultiReplaceSelectExecuteAction(owner);
        multi->SetMultiReplace(&MultiReplace);
        add(multi);
    }
};

void BM_UpdatePass(benchmark::State &state)
{
    EnsureApplication();
    static MainForm *form = new MainForm;
    if (form->List.Target() != form->Memo) {
        state.SkipWithError("the editor did not get the focus");
        return;
    }
    for (auto _ : state)
        form->List.UpdateActions();
    state.counters["actions"] = form->List.Count();
}
BENCHMARK(BM_UpdatePass)->Unit(benchmark::kMicrosecond);

} // namespace
