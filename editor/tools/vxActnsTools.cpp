// The editor actions that work through another component: search dialogs, printers, exporters,
// the customizing dialogs, the lexer library, auto-replace and the code tree; and the
// process-wide find dialog, replace dialog and printer.

#include "vxActns.h"

#include "vxCustEditDlg.h"
#include "vxKeyMap.h"
#include "vxPreviewFm.h"

#include "Prompts.h"

#include <QCoreApplication>
#include <QPrinter>

#include <algorithm>

// ---- Process-wide objects -----------------------------------------------------------------------

namespace {

// Made on first need and owned by the application object, so freed at program end.
template <class T>
T *ApplicationObject(QPointer<T> &Slot)
{
    // The QPointer clears itself when its object is destroyed, so a later call makes a new object
    // instead of returning a dangling pointer.
    if (!Slot)
        Slot = new T(QCoreApplication::instance());
    return Slot;
}

} // namespace

TSyntFindDialog *DefaultFindDialog()
{
    // The slot is local to this function because each accessor needs one of its own. The dialog is
    // made by the first call, not at program start, so an application that never searches never
    // builds it.
    static QPointer<TSyntFindDialog> dialog;
    return ApplicationObject(dialog);
}

TSyntReplaceDialog *DefaultReplaceDialog()
{
    static QPointer<TSyntReplaceDialog> dialog;
    return ApplicationObject(dialog);
}

TvxSyntPrinter *DefaultSyntPrinter()
{
    static QPointer<TvxSyntPrinter> printer;
    return ApplicationObject(printer);
}

// ---- Actions on a linked component ------------------------------------------------------------

TvxCustomizeLexerLib::TvxCustomizeLexerLib(QObject *AOwner) : TvxBaseCompAction(AOwner) {}

void TvxCustomizeLexerLib::DoExecute()
{
    if (TSyntaxManager *library = SyntaxManager(); library && library->Customize())
        FireExecuteOK();
}

TvxCustomizeAutoReplace::TvxCustomizeAutoReplace(QObject *AOwner) : TvxBaseCompAction(AOwner) {}

void TvxCustomizeAutoReplace::DoExecute()
{
    if (TSyntAutoReplace *tool = AutoReplace(); tool && tool->Customize())
        FireExecuteOK();
}

TvxToggleSyntTreeSync::TvxToggleSyntTreeSync(QObject *AOwner) : TvxBaseCompAction(AOwner)
{
    setCheckable(true);
}

void TvxToggleSyntTreeSync::Update()
{
    TvxBaseCompAction::Update();
    const TCustomSyntaxTreeView *tree = SyntaxTree();
    // The check mark mirrors the tree and is no state of the action itself. A missing or disabled
    // tree shows as unchecked, even if its synchronize flag is set.
    SetCheckedIfChanged(tree && tree->isEnabled() && tree->AutoSynchronize());
}

void TvxToggleSyntTreeSync::DoExecute()
{
    if (TCustomSyntaxTreeView *tree = SyntaxTree()) {
        // Only the tree's flag is flipped here; Update() brings the check mark into line with it.
        tree->SetAutoSynchronize(!tree->AutoSynchronize());
        FireExecuteOK();
    }
}

// ---- Search actions -----------------------------------------------------------------------------

namespace {

// The dialog of the class the editor's own search commands use: a replace dialog for the replace
// rows, a find dialog that is no replace dialog for the others.
bool HasSearchPlugin(const TCustomSyntaxMemo &Memo, const QMetaObject *DialogClass)
{
    // A replace dialog is also a find dialog, so inheritance alone cannot tell the two apart. With
    // only a replace dialog plugged in, a find action gets false here and goes on to the shared
    // find dialog.
    const bool replace = DialogClass == &TSyntReplaceDialog::staticMetaObject;
    for (int i = 0; i < Memo.PluginCount(); ++i) {
        const QObject *plugin = Memo.Plugins(i);
        if (!plugin)
            continue;
        const QMetaObject *meta = plugin->metaObject();
        if (replace ? meta->inherits(&TSyntReplaceDialog::staticMetaObject)
                    : meta->inherits(&TSyntFindDialog::staticMetaObject)
                          && !meta->inherits(&TSyntReplaceDialog::staticMetaObject))
            return true;
    }
    return false;
}

} // namespace

const QMetaObject *TvxBaseSearchAction::DialogClass() const
{
    // This one answer steers the whole class: which dialogs SetDialog() accepts, which plugin
    // counts in HasSearchPlugin(), and which shared dialog is used. An override such as that of
    // TvxReplace changes all three together.
    return &TSyntFindDialog::staticMetaObject;
}

void TvxBaseSearchAction::SetDialog(TSyntFindDialog *Value)
{
    // The classes must be equal; inheriting is not enough. A find action therefore refuses a
    // replace dialog, and also a derived dialog that has a meta-object of its own. The check comes
    // before SetLinked(), so a refused value leaves the present link alone, and null passes and
    // clears it.
    if (Value && Value->metaObject() != DialogClass())
        throw Exception(QStringLiteral("You have to assign %s")
                            .replace(QLatin1String("%s"), QLatin1String(DialogClass()->className())));
    SetLinked(Value);
}

TSyntFindDialog *TvxBaseSearchAction::SharedDialog() const
{
    if (DialogClass() == &TSyntReplaceDialog::staticMetaObject)
        return DefaultReplaceDialog();
    return DefaultFindDialog();
}

bool TvxBaseSearchAction::FollowsFocus() const
{
    const TSyntFindDialog *dialog = Dialog();
    // An editor set on the action, or one already bound to its linked dialog, settles where the
    // search runs. Only when both are absent is the choice left to the focus.
    return !SyntMemo() && (!dialog || !dialog->Control());
}

bool TvxBaseSearchAction::CanSearch(TCustomSyntaxMemo *Memo, TSyntFindDialog *Dialog)
{
    // By default an editor is enough. Searches that need a search text or a word at the caret
    // narrow this down in their own version.
    Q_UNUSED(Memo);
    Q_UNUSED(Dialog);
    return true;
}

QObject *TvxBaseSearchAction::GetTarget(TCustomSyntaxMemo *Memo)
{
    if (!Memo)
        return nullptr;
    // The editor's own command is asked only when it is the one that will run.
    if (!Dialog() && HasSearchPlugin(*Memo, DialogClass()))
        return TvxCustomCommandAction::GetTarget(Memo);
    // The order matches DoExecute(): linked dialog first, then the editor's plugin, then the
    // shared dialog. If the two drift apart, the action is judged by one dialog and run with
    // another. Note that SharedDialog() creates the process-wide dialog on first need, so a mere
    // state query can bring it into being.
    return CanSearch(Memo, Dialog() ? Dialog() : SharedDialog()) ? Memo : nullptr;
}

void TvxBaseSearchAction::DoExecute()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    // A dialog linked to the action is rebound to the action's editor and stays bound after the
    // run, unlike the shared one below. Without an editor it searches in whatever control it
    // already has.
    if (TSyntFindDialog *dialog = Dialog()) {
        if (memo)
            dialog->SetControl(memo);
        if (DoSearch())
            FireExecuteOK();
        return;
    }
    if (!memo)
        return;
    if (HasSearchPlugin(*memo, DialogClass())) {
        TvxCustomCommandAction::DoExecute();
        return;
    }
    // The process-wide dialog serves this run only: linked and bound to the editor now, and back
    // where it was afterwards, so that the editor does not keep it as its own.
    TSyntFindDialog *shared = SharedDialog();
    // Undoing this in a destructor covers every way out, including an exception from DoSearch().
    // The old control is read while the object is built, so it must stand before SetControl(memo)
    // below. The QPointers are there because the dialog or the earlier editor may be destroyed
    // while the search runs; an editor that is gone is restored as null.
    struct TRestore {
        TvxBaseSearchAction *Action;
        QPointer<TSyntFindDialog> Dialog;
        QPointer<TCustomSyntaxMemo> Control;
        ~TRestore()
        {
            Action->SetLinked(nullptr);
            if (Dialog)
                Dialog->SetControl(Control);
        }
    } restore{this, shared, shared->Control()};
    // DoSearch() finds its dialog through Dialog(), so the shared one has to be linked before the
    // call.
    SetLinked(shared);
    shared->SetControl(memo);
    // FireExecuteOK() still runs with the shared dialog linked and bound, since the restoring
    // happens only when the function is left.
    if (DoSearch())
        FireExecuteOK();
}

bool TvxSearch::DoSearch()
{
    return Dialog() && Dialog()->Execute();
}

const QMetaObject *TvxReplace::DialogClass() const
{
    return &TSyntReplaceDialog::staticMetaObject;
}

bool TvxSearchAgain::DoSearch()
{
    // No text check is needed for a null dialog only; the empty search text is ruled out
    // beforehand by CanSearch().
    return Dialog() && Dialog()->FindNext();
}

bool TvxSearchAgain::CanSearch(TCustomSyntaxMemo *Memo, TSyntFindDialog *Dialog)
{
    Q_UNUSED(Memo);
    // There is nothing to repeat until the dialog holds a search text, so the action has no target
    // before that.
    return Dialog && !Dialog->FindText().isEmpty();
}

bool TvxFindCurrentWordNextAction::CanSearch(TCustomSyntaxMemo *Memo, TSyntFindDialog *Dialog)
{
    Q_UNUSED(Dialog);
    int start = 0;
    int end = 0;
    Memo->WordBounds(Memo->CaretPos(), start, end);
    // With no word at the caret both bounds are equal, and the action has no target.
    return end > start;
}

bool TvxFindCurrentWordNextAction::FindCurrentWord(bool Forward)
{
    // The editor is taken from the dialog and not from SyntMemo(), because a linked dialog may
    // carry its own control while the action has none. DoExecute() has already bound the action's
    // editor if there is one.
    TSyntFindDialog *dialog = Dialog();
    TCustomSyntaxMemo *memo = dialog ? dialog->Control() : nullptr;
    if (!memo)
        return false;
    int start = 0;
    int end = 0;
    memo->WordBounds(memo->CaretPos(), start, end);
    if (end <= start)
        return false;
    // The word replaces the dialog's search text and stays there after the run, as nothing puts
    // the old text back.
    dialog->SetFindText(memo->GetText().mid(start, end - start));
    // The caret first goes to the edge that faces the search, so that the word it stands in is not
    // found again. For a word from 10 to 14, the forward search starts at 14 and the backward
    // search at 10. If nothing is found, the caret is not put back here.
    memo->SetCaretOffset(Forward ? end : start);
    return Forward ? dialog->FindForward() : dialog->FindBackward();
}

bool TvxFindCurrentWordNextAction::DoSearch()
{
    return FindCurrentWord(true);
}

bool TvxFindCurrentWordPriorAction::DoSearch()
{
    return FindCurrentWord(false);
}

// ---- Print actions ------------------------------------------------------------------------------

TvxCustomPrinter *TvxBasePrintAction::GetPrinter()
{
    // The linked printer is only the first proposal: the handler sees it and may exchange it or
    // set it to null. The shared printer comes last, so it also steps in when the handler leaves
    // null, provided the action allows it.
    TvxCustomPrinter *printer = SyntPrinter();
    FOnGetPrinter.Invoke<TGetPrinterEvent>(this, printer);
    if (!printer && FUseSharedPrinter)
        printer = DefaultSyntPrinter();
    return printer;
}

QObject *TvxBasePrintAction::GetTarget(TCustomSyntaxMemo *Memo)
{
    if (!Memo)
        return nullptr;
    // DoExecute() makes the same test first. An editor with its own printer plugin takes the
    // command route even when the action has a printer linked.
    if (Memo->FindPlugin(&TvxSyntPrinter::staticMetaObject))
        return TvxCommandAction::GetTarget(Memo);
    // The action brings a printer of its own.
    return SyntPrinter() || FOnGetPrinter.Assigned() || FUseSharedPrinter ? Memo : nullptr;
}

void TvxBasePrintAction::DoExecute()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (memo && memo->FindPlugin(&TvxSyntPrinter::staticMetaObject)) {
        TvxCommandAction::DoExecute();
        return;
    }
    TvxCustomPrinter *printer = GetPrinter();
    // GetTarget() accepts the action as soon as a handler is assigned, but that handler may still
    // supply no printer. The run then ends without FireExecuteOK().
    if (!printer)
        return;
    // A printer given the editor for this run leaves it afterwards: the editor would otherwise
    // keep it as its own printer and the next run would take the editor's command instead.
    auto *syntPrinter = qobject_cast<TvxSyntPrinter *>(printer);
    // Bound is kept apart from Memo because null is a valid earlier state: a printer that had no
    // editor must be set back to none. The destructor also runs when RunPrinter() throws, and the
    // QPointers cover a printer or editor destroyed meanwhile.
    struct TRestore {
        QPointer<TvxSyntPrinter> Printer;
        QPointer<TCustomSyntaxMemo> Memo;
        bool Bound;
        ~TRestore()
        {
            if (Bound && Printer)
                Printer->SetSyntMemo(Memo);
        }
    } restore{syntPrinter, syntPrinter ? syntPrinter->SyntMemo() : nullptr, syntPrinter && memo};
    // Without an editor the printer keeps the one it has, and a printer of another class is run as
    // it stands.
    if (syntPrinter && memo)
        syntPrinter->SetSyntMemo(memo);
    if (RunPrinter(printer))
        FireExecuteOK();
}

TvxPrintAction::TvxPrintAction(QObject *AOwner) : TvxBasePrintAction(AOwner)
{
    SetCommandNumber(630);
}

TvxPrintAction::~TvxPrintAction() = default;

TPrintDialog *TvxPrintAction::PrintDialog() const
{
    return qobject_cast<TPrintDialog *>(FPrintDialog.data());
}

void TvxPrintAction::SetPrintDialog(TPrintDialog *Value)
{
    FPrintDialog = Value;
}

bool TvxPrintAction::RunPrinter(TvxCustomPrinter *Printer)
{
    // Declared outside the branch because the dialog is still asked for range and copies after it
    // has closed.
    std::unique_ptr<TPrintDialog> temporary;
    TPrintDialog *dialog = PrintDialog();
    if (!dialog) {
        temporary = std::make_unique<TPrintDialog>();
        temporary->SetOptions(TPrintDialog::poPageNums | TPrintDialog::poWarning);
        dialog = temporary.get();
    }
    QPrinter &system = *Printer->SystemPrinter();
    // The pages are laid out before they are counted, as the count becomes the upper limit and the
    // preset range of the dialog.
    Printer->UpdatePages();
    const int pageCount = Printer->GetPageCount();
    dialog->SetMinPage(1);
    dialog->SetMaxPage(pageCount);
    dialog->SetFromPage(1);
    dialog->SetToPage(pageCount);
    // Execute() works on this same QPrinter, so the old names have to be saved before the call for
    // the comparison after it.
    const QString printerBefore = system.printerName();
    const QString fileBefore = system.outputFileName();
    if (!dialog->Execute(system))
        return false;
    // Another device can break the text into pages differently, so the layout made before the
    // dialog no longer holds.
    if (system.printerName() != printerBefore || system.outputFileName() != fileBefore) {
        Printer->InvalidatePages();
        Printer->UpdatePages();
    }
    // The count is read again after a possible new layout. If the dialog opened with 12 pages and
    // the chosen printer needs 10, a full print runs from 1 to 10.
    int from = 1;
    int to = Printer->GetPageCount();
    if (dialog->PrintRange() == TPrintDialog::prPageNums) {
        from = dialog->FromPage();
        to = dialog->ToPage();
    }
    // The copies are made here, one print of the range each; the printer makes none of its own,
    // or every page would come out copies squared times.
    system.setCopyCount(1);
    // A count of 0 still prints once. For pages 2 to 4 in 3 copies, PrintRange(2, 4) is called
    // three times, so each copy is complete before the next begins.
    const int copies = std::max(dialog->Copies(), 1);
    for (int copy = 0; copy < copies; ++copy)
        Printer->PrintRange(from, to, false);
    return true;
}

bool TvxPreviewAction::RunPrinter(TvxCustomPrinter *Printer)
{
    ShowPrintPreview(Printer);
    // Opening the preview counts as success, whatever the user does in it.
    return true;
}

TvxPageSetupAction::TvxPageSetupAction(QObject *AOwner) : TvxBasePrintAction(AOwner)
{
    SetCommandNumber(633);
    // Page setup never falls back on the process-wide printer. It needs the editor's own printer,
    // a linked one, or one from the handler.
    FUseSharedPrinter = false;
}

bool TvxPageSetupAction::RunPrinter(TvxCustomPrinter *Printer)
{
    return Printer->PageSetup();
}

// ---- Export actions -----------------------------------------------------------------------------

QObject *TvxBaseExportAction::GetTarget(TCustomSyntaxMemo *Memo)
{
    return Memo;
}

void TvxBaseExportAction::DoExecute()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return;
    std::unique_ptr<TPlainTextSyntExport> exporter = CreateExporter();
    // Only the formatted exporters know this option; for a plain one the cast gives null and the
    // option is skipped.
    if (auto *formatted = qobject_cast<TBaseFormattedExport *>(exporter.get()))
        formatted->SetUseCaseFormatting(FUseCaseFormatting);
    TFileDialogRequest request;
    request.Filter = FFilter;
    request.InitialDir = FInitialDir;
    // The dialog request gets the extension without its leading dot, so ".RTF" is passed as "RTF".
    // Both spellings work as the property value.
    request.DefaultExt = FDefaultExt.startsWith(QLatin1Char('.')) ? FDefaultExt.mid(1) : FDefaultExt;
    exporter->SetExportType(FExportType);
    exporter->SetSyntMemo(memo);
    // The dialog writes the chosen name into the request. On cancel nothing is written, and the
    // exporter is freed with its unique_ptr.
    if (!platform::Prompts().SaveFileDialog(request))
        return;
    exporter->SaveToFile(request.FileName);
    FireExecuteOK();
}

TvxExportRTFAction::TvxExportRTFAction(QObject *AOwner) : TvxBaseExportAction(AOwner)
{
    SetDefaultExt(QStringLiteral(".RTF"));
    SetFilter(QStringLiteral("Rich text files (*.rtf)|*.rtf|All files (*.*)|*.*"));
}

std::unique_ptr<TPlainTextSyntExport> TvxExportRTFAction::CreateExporter()
{
    return std::make_unique<TRTFSyntExport>();
}

TvxExportHTMLAction::TvxExportHTMLAction(QObject *AOwner) : TvxBaseExportAction(AOwner)
{
    SetDefaultExt(QStringLiteral(".HTML"));
    SetFilter(QStringLiteral("HTML files (*.htm, *.html)|*.htm;*.html|All files (*.*)|*.*"));
}

std::unique_ptr<TPlainTextSyntExport> TvxExportHTMLAction::CreateExporter()
{
    return std::make_unique<THTMLSyntExport>();
}

// ---- Customizing actions ------------------------------------------------------------------------

TvxCustomizeEditorOptionsAction::TvxCustomizeEditorOptionsAction(QObject *AOwner) : TvxBaseMemoAction(AOwner) {}

QObject *TvxCustomizeEditorOptionsAction::GetTarget(TCustomSyntaxMemo *Memo)
{
    return Memo;
}

void TvxCustomizeEditorOptionsAction::DoExecute()
{
    if (TCustomSyntaxMemo *memo = SyntMemo(); memo && CustomizeSyntMemo(memo))
        FireExecuteOK();
}

QObject *TvxBaseLexerCustomize::GetTarget(TCustomSyntaxMemo *Memo)
{
    if (!Memo)
        return nullptr;
    // The editor's own lexer takes precedence over that of its text source. With neither, the
    // action has no target.
    if (TSyntAnalyzer *lexer = Memo->SyntaxAnalyzer())
        return lexer;
    return Memo->TextSource() ? Memo->TextSource()->GetSyntaxAnalyzer() : nullptr;
}

void TvxBaseLexerCustomize::DoExecute()
{
    // Customize() takes a reference, so the null check belongs here and the derived actions can do
    // without one.
    if (TSyntAnalyzer *lexer = SyntAnalyzer(); lexer && Customize(*lexer))
        FireExecuteOK();
}

TvxCustomizeSyntaxHighlightingAction::TvxCustomizeSyntaxHighlightingAction(QObject *AOwner)
    : TvxBaseLexerCustomize(AOwner)
{
}

bool TvxCustomizeSyntaxHighlightingAction::Customize(TSyntAnalyzer &Lexer)
{
    return Lexer.CustomizeStyles();
}

TvxCustomizeLexerPropertiesAction::TvxCustomizeLexerPropertiesAction(QObject *AOwner) : TvxBaseLexerCustomize(AOwner)
{
}

bool TvxCustomizeLexerPropertiesAction::Customize(TSyntAnalyzer &Lexer)
{
    return Lexer.CustomizeLexer();
}

QObject *TvxBaseKeyMappingCustomize::GetTarget(TCustomSyntaxMemo *Memo)
{
    // The target is the key mapping itself and not the editor, so an editor without one leaves the
    // action no target.
    return Memo ? Memo->KeyMapping() : nullptr;
}

TvxCustomizeKeyMappingAction::TvxCustomizeKeyMappingAction(QObject *AOwner) : TvxBaseKeyMappingCustomize(AOwner) {}

void TvxCustomizeKeyMappingAction::DoExecute()
{
    if (TSyntKeyMapping *mapping = KeyMapping(); mapping && mapping->Customize())
        FireExecuteOK();
}

QObject *TvxBaseUserStylesCustomize::GetTarget(TCustomSyntaxMemo *Memo)
{
    return Memo ? Memo->UserStyles() : nullptr;
}

TvxCustomizeUserStylesAction::TvxCustomizeUserStylesAction(QObject *AOwner) : TvxBaseUserStylesCustomize(AOwner) {}

void TvxCustomizeUserStylesAction::DoExecute()
{
    if (TSyntStyles *styles = UserStyles(); styles && styles->Customize(true))
        FireExecuteOK();
}
