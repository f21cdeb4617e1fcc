/*
 * Lets the user edit a lexer through a private copy, FCopy; the target changes when the copy is
 * assigned to it, in Apply or in CustomizeSyntLexer after OK. The constructor builds the pages and
 * ties most controls to the copy, the selected rules or the selected rule's pen through five
 * TPropertyBindings, and ShowLexer fills everything, again after an import. Selecting an item in a
 * collection frame loads that item's controls. Lists of styles, blocks, token types and grammar
 * rules are rebuilt when their source changes, guarded so that refilling writes nothing. Apply,
 * export and OK run StorePendingFields first, because some edits wait in their controls.
 */
#include "vxSyntLexFm.h"

#include "vxColorCombo.h"
#include "vxImpRulesDlg.h"
#include "vxPopupCtrl.h"
#include "vxSyntLexBinding.h"
#include "vxSyntLexConditions.h"
#include "vxSyntLexGrammar.h"
#include "vxSyntLexLexers.h"
#include "vxSyntMemo.h"
#include "vxSyntTree.h"
#include "vxSysDialogs.h"
#include "vxsnCodeTempl.h"
#include "vxsnColEdit.h"
#include "vxsnRuleStates.h"
#include "vxsnStyleEdit.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalDialogHooks.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalSubLexers.h"

#include "Exception.h"
#include "Prompts.h"
#include "StringList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString LexerFilter = QStringLiteral("Lexer config (*.lcf)|*.lcf|All files (*.*)|*.*");

template <class T>
T *Named(T *Widget, const char *Name)
{
    // Returning the widget lets a control be created, named and stored in one expression.
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

QLineEdit *LineEdit(QWidget *Parent, const char *Name) { return Named(new QLineEdit(Parent), Name); }
QCheckBox *CheckBox(QWidget *Parent, const char *Name, const QString &Caption)
{
    return Named(new QCheckBox(Caption, Parent), Name);
}
QComboBox *ComboBox(QWidget *Parent, const char *Name, const QStringList &Entries = {})
{
    auto *combo = Named(new QComboBox(Parent), Name);
    // Adding the first entry moves the index from -1 to 0. That writes nothing here, because the
    // callers connect the combo only after this function has returned.
    combo->addItems(Entries);
    return combo;
}
// A one- or few-line editor highlighted by Lexer.
TSyntaxMemo *PatternEditor(QWidget *Parent, const char *Name, TSyntAnalyzer *Lexer)
{
    auto *memo = Named(new TSyntaxMemo(Parent), Name);
    // The memo only refers to the lexer. The destructor of the dialog detaches it before the
    // lexers go.
    memo->SetSyntaxAnalyzer(Lexer);
    memo->Gutter()->SetVisible(false);
    memo->setMinimumHeight(40);
    return memo;
}

// The "-" entry carries no data and index -1 has no entry; in both cases the result is null.
QObject *ItemObject(const QComboBox *Combo, int Index) { return Combo->itemData(Index).value<QObject *>(); }

template <class T>
T *SelectedObject(const QComboBox *Combo)
{
    // Null for "-" as well, so a store function that passes this result on clears the property
    // when the user picks "-".
    return qobject_cast<T *>(ItemObject(Combo, Combo->currentIndex()));
}

// Selects the entry of Object; the first ("-") without one.
void SelectObject(QComboBox *Combo, const QObject *Object)
{
    // Entry 0 is "-" and is left out of the search. An object that is not in the list also shows
    // "-", and an empty combo gets -1.
    int index = 0;
    for (int i = 1; Object && i < Combo->count(); ++i)
        if (ItemObject(Combo, i) == Object)
            index = i;
    Combo->setCurrentIndex(Combo->count() > 0 ? index : -1);
}

// "-" and then one entry per object.
template <class T>
void FillObjectList(QComboBox *Combo, const QList<T *> &Objects)
{
    // Refilling moves the index to -1 and then to 0, which the write handlers would take for the
    // user picking "-" and store as null. Callers therefore block the signals of the combo.
    Combo->clear();
    Combo->addItem(QStringLiteral("-"));
    // The entries hold bare pointers to the objects, so a list has to be rebuilt once an object in
    // it is deleted; the list-changed handlers in ConnectFrames do that. The cast to QObject lets
    // ItemObject read lists of styles and of blocks alike.
    for (T *object : Objects)
        Combo->addItem(object->DisplayName(), QVariant::fromValue(static_cast<QObject *>(object)));
}

QList<TSyntaxFormat *> StylesOf(const TSyntAnalyzer *Lexer)
{
    QList<TSyntaxFormat *> styles;
    for (int i = 0; i < Lexer->Formats()->Count(); ++i)
        styles << Lexer->Formats()->GetItems(i);
    return styles;
}

QList<TTagBlockCondition *> BlockRulesOf(const TSyntAnalyzer *Lexer, TTagBlockCondition::TTagBlockType Type)
{
    QList<TTagBlockCondition *> rules;
    // The rules keep their order in the collection, so the lists on the pages show them in the
    // order of the block frame.
    for (int i = 0; i < Lexer->BlockRules()->Count(); ++i)
        if (Lexer->BlockRules()->GetItems(i)->BlockType() == Type)
            rules << Lexer->BlockRules()->GetItems(i);
    return rules;
}

// The five styles of the "Common" page, in its order: default, selection mark, search mark,
// current line, collapse mark.
TSyntaxFormat *MarkStyle(const TSyntAnalyzer &Lexer, int Index)
{
    // Index is also the position in the name and caption arrays of BuildCommonPage. SetMarkStyle
    // has to map the numbers in the same way, or a list would show one style and write another.
    switch (Index) {
    case 0: return Lexer.DefStyle();
    case 1: return Lexer.MarkedBlock();
    case 2: return Lexer.SearchMatch();
    case 3: return Lexer.CurrentLine();
    default: return Lexer.CollapseStyle();
    }
}

void SetMarkStyle(TSyntAnalyzer &Lexer, int Index, TSyntaxFormat *Style)
{
    switch (Index) {
    case 0: Lexer.SetDefStyle(Style); break;
    case 1: Lexer.SetMarkedBlock(Style); break;
    case 2: Lexer.SetSearchMatch(Style); break;
    case 3: Lexer.SetCurrentLine(Style); break;
    default: Lexer.SetCollapseStyle(Style); break;
    }
}

// The copy: of the target's class, with its name and owner, so that it reads and writes one-lexer
// files exactly as the target does (references and events relative to the same owner).
TSyntAnalyzer *MakeCopy(const TSyntAnalyzer &Target)
{
    // A target owned by a library is the exception to the same owner: its copy gets the owner of
    // the library, not the library itself.
    QObject *owner = Target.Owner();
    if (auto *library = qobject_cast<TSyntaxManager *>(owner))
        owner = library->Owner();
    TSyntAnalyzer *copy = qobject_cast<const TLibSyntAnalyzer *>(&Target) ? new TLibSyntAnalyzer(owner)
                                                                          : new TSyntAnalyzer(owner);
    // The owner checks names for clashes; the copy shares the target's on purpose.
    copy->setObjectName(Target.objectName());
    // Assign brings over the contents of the target; from here on the two are edited apart until
    // the copy is assigned back.
    copy->Assign(&Target);
    return copy;
}

} // namespace

// ---- Construction ------------------------------------------------------------------------------

TSyntLexerDlg::TSyntLexerDlg(TSyntAnalyzer &Target, QWidget *Parent)
    : QDialog(Parent), FTarget(&Target), FCopy(MakeCopy(Target))
{
    setObjectName(QStringLiteral("SyntLexerDlg"));
    setWindowTitle(QStringLiteral("Syntax Lexer"));
    setSizeGripEnabled(true);
    setMinimumSize(415, 400);
    resize(563, 637);

    // Both lexers must exist before the pages are built, because the pattern editors and the
    // grammar editor take them as they are created.
    FRegExprLexer = CreateRegExprEditLexer(this);
    FGrammaLexer = CreateGrammaHighlighter(this);

    // Each set asks its function for the object whenever it needs it, so nothing has to be bound
    // again when the selection changes; calling Show is enough. The sets must exist before the
    // pages, which register their controls in them.
    FCommonBindings = new TPropertyBindings(this, [this] { return FCopy; });
    FTokenBindings = new TPropertyBindings(this, [this] { return SelectedTokenRule(); });
    FBlockBindings = new TPropertyBindings(this, [this] { return SelectedBlockRule(); });
    // The pen belongs to the selected block rule, so this set has no object when no rule is
    // selected. The return type is written out because the two results of the conditional become a
    // plain QObject pointer for the set.
    FPenBindings = new TPropertyBindings(this, [this]() -> QObject * {
        TTagBlockCondition *rule = SelectedBlockRule();
        return rule ? rule->Pen() : nullptr;
    });
    FSubBindings = new TPropertyBindings(this, [this] { return SelectedSubRule(); });
    // RebuildStyleLists walks this list, since style combos are spread over several of the sets.
    FAllBindings = {FCommonBindings, FTokenBindings, FBlockBindings, FPenBindings, FSubBindings};

    auto *layout = new QVBoxLayout(this);
    auto *splitter = Named(new QSplitter(Qt::Vertical, this), "Splitter1");
    FPages = Named(new QTabWidget(splitter), "PageControl1");
    // The pages are built empty. Filling waits for ShowLexer, because one list can feed several
    // pages: the token type names of the first page also go to the parser page and the rules page.
    FPages->addTab(BuildCommonPage(), QStringLiteral("Common"));
    FPages->addTab(BuildStylesPage(), QStringLiteral("Styles"));
    FPages->addTab(BuildParserPage(), QStringLiteral("Parser"));
    FPages->addTab(BuildRulesPage(), QStringLiteral("Rules"));
    FPages->addTab(BuildSubLexersPage(), QStringLiteral("Sub lexers"));
    FPages->addTab(BuildGrammarPage(), QStringLiteral("Grammar"));
    FPages->addTab(BuildCodeTemplatesPage(), QStringLiteral("Code templates"));
    FPages->addTab(BuildNotesPage(), QStringLiteral("Notes"));
    FPages->setMinimumHeight(365);
    BuildPreview(splitter);
    // With factor 0 for the pages and 1 for the preview, extra height goes to the preview when the
    // window grows.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto *buttons = new QHBoxLayout;
    auto *exportButton = Named(new QPushButton(QStringLiteral("&Export"), this), "btnExport");
    auto *importButton = Named(new QPushButton(QStringLiteral("&Import"), this), "btnImport");
    auto *apply = Named(new QPushButton(QStringLiteral("&Apply"), this), "btnApply");
    auto *ok = Named(new QPushButton(QStringLiteral("&OK"), this), "btnOK");
    auto *cancel = Named(new QPushButton(QStringLiteral("&Cancel"), this), "btnCancel");
    ok->setDefault(true);
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    for (QPushButton *button : {exportButton, importButton, apply, ok, cancel})
        button->setProperty(KeepEnabledProperty, true);

    connect(apply, &QPushButton::clicked, this, [this] { Guarded([this] { Apply(); }); });
    // OK is not wired to accept, because the dialog has to stay open when a field cannot be
    // stored.
    connect(ok, &QPushButton::clicked, this, &TSyntLexerDlg::CommitAndClose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            TFileDialogRequest request;
            request.Title = QStringLiteral("Save Lexer Resource");
            request.Filter = LexerFilter;
            request.DefaultExt = QStringLiteral("lcf");
            // Nothing is stored or written when the file dialog is cancelled; ExportTo takes in
            // the pending fields only once there is a file name.
            if (platform::Prompts().SaveFileDialog(request))
                ExportTo(request.FileName);
        });
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            TFileDialogRequest request;
            request.Title = QStringLiteral("Open Lexer Resource");
            request.Filter = LexerFilter;
            request.DefaultExt = QStringLiteral("lcf");
            if (platform::Prompts().OpenFileDialog(request))
                ImportFrom(request.FileName);
        });
    });
    // The signal comes after the switch, so FShownPage still holds the page being left and is the
    // only record of it. It is updated last, and also when compiling has reported an error.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int Index) {
        // Leaving the grammar page compiles what was typed there.
        if (FPages->widget(FShownPage) == FGrammarPage && Index != FShownPage)
            Guarded([this] { CompileGramma(); });
        FShownPage = Index;
    });

    // Rule import takes the lexers of the target's library.
    FOldImportHook = TSyntColFrame::ImportHook();
    // The hook is shared by every TSyntColFrame in the program and this function captures the
    // dialog, so the destructor has to put the saved hook back. Dialogs that overlap must close in
    // reverse order for that to restore the right one.
    TSyntColFrame::ImportHook() = [this](QWidget *Owner, TSyntCollection *Collection) {
        TImportRules dialog(Owner);
        dialog.SetLibrary(Library());
        dialog.SetCollection(Collection);
        return dialog.Execute();
    };

    // This and ShowLexer come last because they reach into controls of nearly all the pages.
    ConnectFrames();
    ShowLexer();
    // The middle of the window is placed on the middle of the usable area. At 563 by 637 the
    // window's own centre is (281, 318), so an area of 1920 by 1040 starting at 0, 0, with its
    // centre at (959, 519), puts the corner at (678, 201).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TSyntLexerDlg::~TSyntLexerDlg()
{
    TSyntColFrame::ImportHook() = FOldImportHook;
    // The views highlighted by the copy and by the dialog's own lexers go before them.
    delete FGrammaCompletion;
    // Child widgets are destroyed by the base class after this body has run, when the copy no
    // longer exists. Each view is therefore detached by hand, the tree first because it follows
    // the sample editor.
    FTree->SetSyntaxMemo(nullptr);
    for (TSyntaxMemo *memo : {FSample, FAutoCloseText, FTemplates->CodeEditor(), FRuleExpression, FStartCondition,
                              FEndCondition, FGramma})
        memo->SetSyntaxAnalyzer(nullptr);
    // These two frames hold objects that belong to the copy, its code templates and one of its
    // styles, and must let go of them before it is deleted.
    FTemplates->SetTemplates(nullptr);
    FStyleFrame->SetFormat(nullptr);
    // The copy takes its owner from the target and is no child of the dialog, so it would outlive
    // the dialog without this line.
    delete FCopy;
}

QWidget *TSyntLexerDlg::BuildCommonPage()
{
    // The page has no parent yet; adding it as a tab gives it one, and with that an owner.
    auto *page = Named(new QWidget, "tsCommon");
    auto *layout = new QGridLayout(page);
    auto *form = new QFormLayout;
    FExtensions = LineEdit(page, "edExtentions");
    FLexerName = LineEdit(page, "edLexerName");
    form->addRow(QStringLiteral("File extensions:"), FExtensions);
    form->addRow(QStringLiteral("Lexer name:"), FLexerName);
    layout->addLayout(form, 0, 0, 1, 2);

    auto *names = new QVBoxLayout;
    FTokenTypeNames = Named(new QPlainTextEdit(page), "edTokenTypeNames");
    names->addWidget(CaptionBand(QStringLiteral("Token type names"), FTokenTypeNames, page));
    names->addWidget(FTokenTypeNames, 1);
    layout->addLayout(names, 1, 0);

    auto *right = new QFormLayout;
    const char *styleNames[] = {"cbDefStyle", "cbMarkedBlock", "cbSearchMatch", "cbCurrentLine", "cbCollapseStyle"};
    const QString styleCaptions[] = {QStringLiteral("Default style:"), QStringLiteral("Selection mark style:"),
                                     QStringLiteral("Search mark style:"), QStringLiteral("Current line style:"),
                                     QStringLiteral("Collapse mark style:")};
    // One counter selects the object name, the caption and the style in MarkStyle and
    // SetMarkStyle, so all four must agree on the order. It is captured by value because the
    // functions run long after the loop.
    for (int i = 0; i < 5; ++i) {
        QComboBox *combo = ComboBox(page, styleNames[i]);
        right->addRow(styleCaptions[i], combo);
        // Combos in this list are refilled by RebuildStyleLists whenever a style is added, removed
        // or renamed.
        FStyleLists << combo;
        auto write = FCommonBindings->Custom(
            combo, TWriteMoment::AtOnce, [this, combo, i] { SelectObject(combo, MarkStyle(*FCopy, i)); },
            [this, combo, i] { SetMarkStyle(*FCopy, i, SelectedObject<TSyntaxFormat>(combo)); });
        // The write function takes no argument, so Qt drops the index of the signal and the store
        // function reads the current entry itself.
        connect(combo, &QComboBox::currentIndexChanged, this, write);
    }
    auto *fullRefresh = LineEdit(page, "edFullRefreshSize");
    auto *lineComment = LineEdit(page, "edLineComment");
    right->addRow(QStringLiteral("Disable full refresh if text length is greater than"), fullRefresh);
    right->addRow(QStringLiteral("Line comment string"), lineComment);
    FSkipSpaces = CheckBox(page, "chkSkipSpaces", QStringLiteral("Skip spaces while parsing"));
    auto *restart = CheckBox(page, "chkRestartFromLineStart", QStringLiteral("Restart analysis from the line start"));
    FParseEndOfLine = CheckBox(page, "chkParseEndOfLine", QStringLiteral("Do not skip end of line"));
    auto *alwaysSync = CheckBox(page, "chkAlwaysSyncBlockAnal", QStringLiteral("Always synchronized block analysis"));
    for (QCheckBox *box : {FSkipSpaces, restart, FParseEndOfLine, alwaysSync})
        right->addRow(box);
    layout->addLayout(right, 1, 1);

    // The pending fields in the order they are stored.
    FCommonBindings->Text(FExtensions, "Extentions", TWriteMoment::OnCommit);
    FCommonBindings->Text(FLexerName, "LexerName", TWriteMoment::OnCommit);
    FCommonBindings->Number(fullRefresh, "FullRefreshSize", TWriteMoment::OnCommit);
    FCommonBindings->Text(lineComment, "LineComment", TWriteMoment::OnCommit);
    FCommonBindings->Check(alwaysSync, "AlwaysSyncBlockAnal", TWriteMoment::OnCommit);
    FCommonBindings->Check(FSkipSpaces, "SkipSpaces", TWriteMoment::AtOnce);
    FCommonBindings->Check(restart, "RestartFromLineStart", TWriteMoment::AtOnce);
    FCommonBindings->Check(FParseEndOfLine, "ParseEndOfLine", TWriteMoment::AtOnce);
    // The modified flag of the document serves as the test for a change, so passing through the
    // field without typing does not rebuild the token type lists. The returned function is not
    // needed, since nothing is written while the user types.
    FCommonBindings->Custom(
        FTokenTypeNames, TWriteMoment::OnLeave, [this] { ShowTokenTypeNames(); }, [this] { StoreTokenTypeNames(); },
        [this] { return FTokenTypeNames->document()->isModified(); });
    // The signal comes only when the box changes. ShowLexer sets the enabled state itself for the
    // case that the loaded value equals the one already shown.
    connect(FSkipSpaces, &QCheckBox::toggled, FParseEndOfLine, &QWidget::setEnabled);
    return page;
}

QWidget *TSyntLexerDlg::BuildStylesPage()
{
    auto *page = Named(new QWidget, "tsStyles");
    auto *layout = new QHBoxLayout(page);
    // The left frame lists the styles and the right one edits the selected style; ConnectFrames
    // joins them.
    FStylesFrame = new TSyntColFrame(page);
    FStylesFrame->setObjectName(QStringLiteral("StylesFrame"));
    FStyleFrame = new TSyntStyleFrame(page);
    layout->addWidget(FStylesFrame, 1);
    layout->addWidget(FStyleFrame);
    return page;
}

QWidget *TSyntLexerDlg::BuildParserPage()
{
    auto *page = Named(new QWidget, "tsParser");
    auto *layout = new QHBoxLayout(page);
    FTokenFrame = new TSyntColFrame(page);
    FTokenFrame->setObjectName(QStringLiteral("TokenRulesFrame"));
    layout->addWidget(FTokenFrame, 1);

    auto *right = new QVBoxLayout;
    FRuleExpression = PatternEditor(page, "edRuleExpr", FRegExprLexer);
    right->addWidget(CaptionBand(QStringLiteral("Rule expression"), FRuleExpression, page));
    right->addWidget(FRuleExpression, 1);
    auto *form = new QFormLayout;
    FTokenType = ComboBox(page, "cbTokenType");
    FTokenStyle = ComboBox(page, "cbTokenStyle");
    FTokenParent = ComboBox(page, "cbTokenParent");
    form->addRow(QStringLiteral("Token type"), FTokenType);
    form->addRow(QStringLiteral("Token style"), FTokenStyle);
    form->addRow(QStringLiteral("Parent block"), FTokenParent);
    auto *columns = new QHBoxLayout;
    auto *from = LineEdit(page, "edColumnFrom");
    auto *to = LineEdit(page, "edColumnTo");
    columns->addWidget(new QLabel(QStringLiteral("from"), page));
    columns->addWidget(from);
    columns->addWidget(new QLabel(QStringLiteral("to"), page));
    columns->addWidget(to);
    form->addRow(QStringLiteral("Position in line:"), columns);
    right->addLayout(form);
    auto *strict = CheckBox(page, "chkTokenStrictParent", QStringLiteral("Strict parent block"));
    auto *notParent = CheckBox(page, "chkTokenNotParent", QStringLiteral("Not a parent"));
    auto *always = CheckBox(page, "chkTokenAlwaysEnabled", QStringLiteral("Always enabled"));
    for (QCheckBox *box : {strict, notParent, always})
        right->addWidget(box);
    FTokenStates = new TRuleStatesFrame(page);
    right->addWidget(FTokenStates);
    layout->addLayout(right, 2);
    // Membership in these two lists is what keeps the combos up to date: the style list follows
    // the styles of the copy, the parent list its range start rules.
    FStyleLists << FTokenStyle;
    FBlockLists << FTokenParent;

    // The functions use the selected rule without a null test. They can, because a binding neither
    // shows nor writes while its set has no object. The same holds for the other custom bindings
    // on the rule pages.
    FTokenBindings->Custom(
        FRuleExpression, TWriteMoment::OnLeave,
        [this] {
            FRuleExpression->GetLines()->SetTextStr(SelectedTokenRule()->Expression());
            // Loaded text must not count as a change, or leaving the editor would write it back
            // and reset the clients for nothing.
            FRuleExpression->SetModified(false);
        },
        [this] {
            SelectedTokenRule()->SetExpression(FRuleExpression->GetText());
            FRuleExpression->SetModified(false);
            FCopy->ResetClients();
            // An emptied expression lists its rule in red.
            FTokenFrame->findChild<QListWidget *>(QStringLiteral("lbItems"))->viewport()->update();
        },
        [this] { return FRuleExpression->GetModified(); });
    FTokenBindings->Choice(FTokenType, "TokenType", TWriteMoment::AtOnce);
    // Qt runs slots in the order they were connected, so with Choice called first the new token
    // type is in the rule before the clients are reset. The test for updating keeps a mere change
    // of selection from resetting them.
    connect(FTokenType, &QComboBox::currentIndexChanged, this, [this] {
        if (!FTokenBindings->Updating() && SelectedTokenRule())
            FCopy->ResetClients();
    });
    // Picking "-" stores a null style, and a null style shows "-" again. The parent block below
    // works the same way.
    auto style = FTokenBindings->Custom(
        FTokenStyle, TWriteMoment::AtOnce, [this] { SelectObject(FTokenStyle, SelectedTokenRule()->Style()); },
        [this] { SelectedTokenRule()->SetStyle(SelectedObject<TSyntaxFormat>(FTokenStyle)); });
    connect(FTokenStyle, &QComboBox::currentIndexChanged, this, style);
    auto parent = FTokenBindings->Custom(
        FTokenParent, TWriteMoment::AtOnce, [this] { SelectObject(FTokenParent, SelectedTokenRule()->Block()); },
        [this] { SelectedTokenRule()->SetBlock(SelectedObject<TTagBlockCondition>(FTokenParent)); });
    connect(FTokenParent, &QComboBox::currentIndexChanged, this, parent);
    // The last argument makes an empty edit and 0 the same thing: a rule with column 0 shows an
    // empty field, and clearing the field stores 0.
    FTokenBindings->Number(from, "ColumnFrom", TWriteMoment::OnLeave, true);
    FTokenBindings->Number(to, "ColumnTo", TWriteMoment::OnLeave, true);
    FTokenBindings->Check(strict, "StrictParent", TWriteMoment::AtOnce);
    FTokenBindings->Check(notParent, "NotParent", TWriteMoment::AtOnce);
    FTokenBindings->Check(always, "AlwaysEnabled", TWriteMoment::AtOnce);
    return page;
}

QWidget *TSyntLexerDlg::BuildRulesPage()
{
    auto *page = Named(new QWidget, "tsRules");
    auto *layout = new QHBoxLayout(page);
    FBlockFrame = new TSyntColFrame(page);
    FBlockFrame->setObjectName(QStringLiteral("BlockRulesFrame"));
    layout->addWidget(FBlockFrame, 1);
    FRulePages = Named(new QTabWidget(page), "RulePages");
    FRulePages->addTab(BuildBlockPropertiesPage(), QStringLiteral("Properties"));
    FRulePages->addTab(BuildTextRangePage(), QStringLiteral("Text range"));
    FRulePages->addTab(BuildHighlightPage(), QStringLiteral("Highlight"));
    // This page writes to the rule by itself and not through the bindings. That is why
    // BlockRuleSelected hands it the rule and StorePendingFields calls its StoreKeys separately.
    FConditions = new TBlockConditionsPage;
    FRulePages->addTab(FConditions, QStringLiteral("Conditions"));
    layout->addWidget(FRulePages, 2);
    return page;
}

QWidget *TSyntLexerDlg::BuildBlockPropertiesPage()
{
    auto *page = Named(new QWidget, "tsBlockProperties");
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    // The entry index is stored as the block type, so the entries must stay in the order of the
    // enumeration.
    FBlockType = ComboBox(page, "cbBlockType",
                          {QStringLiteral("Tag detector"), QStringLiteral("Line separator"), QStringLiteral("Range start"),
                           QStringLiteral("Range end")});
    auto *identIndex = LineEdit(page, "edIdentIndex");
    FBlockOffset = LineEdit(page, "edBlockOffset");
    FPartnerLabel = new QLabel(QStringLiteral("Range end condition"), page);
    FPartnerLabel->setObjectName(QStringLiteral("lblPartner"));
    FPartner = ComboBox(page, "cbPartner");
    FBlockParent = ComboBox(page, "cbBlockParent");
    auto *groupIndex = LineEdit(page, "edGroupIndex");
    FGrammaRule = ComboBox(page, "cbGrammaRule");
    FChangeTokenTypeLabel = new QLabel(QStringLiteral("Change token type"), page);
    FChangeTokenTypeLabel->setObjectName(QStringLiteral("lblChangeTokenType"));
    FChangeTokenType = ComboBox(page, "cbChangeTokenType");
    FLinePosLabel = new QLabel(QStringLiteral("Line break position"), page);
    FLinePosLabel->setObjectName(QStringLiteral("lblLinePos"));
    FLinePos = ComboBox(page, "cbLinePos", {QStringLiteral("Top"), QStringLiteral("Bottom")});
    form->addRow(QStringLiteral("Block type"), FBlockType);
    form->addRow(QStringLiteral("Identifier index"), identIndex);
    form->addRow(QStringLiteral("Block offset"), FBlockOffset);
    form->addRow(FPartnerLabel, FPartner);
    form->addRow(QStringLiteral("Parent block"), FBlockParent);
    form->addRow(QStringLiteral("Group index"), groupIndex);
    form->addRow(QStringLiteral("Grammar rule"), FGrammaRule);
    form->addRow(FChangeTokenTypeLabel, FChangeTokenType);
    form->addRow(FLinePosLabel, FLinePos);
    layout->addLayout(form);
    FSameIdent = CheckBox(page, "chkSameIdent", QStringLiteral("Require same ident"));
    auto *refToCondEnd = CheckBox(page, "chkRefToCondEnd", QStringLiteral("Relative to end of condition"));
    auto *strict = CheckBox(page, "chkBlockStrictParent", QStringLiteral("Strict parent block"));
    auto *notParent = CheckBox(page, "chkBlockNotParent", QStringLiteral("Not a parent"));
    auto *cancelNext = CheckBox(page, "chkCancelNextRules", QStringLiteral("Cancel next rules"));
    auto *always = CheckBox(page, "chkBlockAlwaysEnabled", QStringLiteral("Always enabled"));
    auto *boxes = new QGridLayout;
    const QList<QCheckBox *> all{FSameIdent, refToCondEnd, strict, notParent, cancelNext, always};
    // Two columns, filled row by row: box 3 goes to row 1, column 1. The order of the list above
    // is thus the order on the page.
    for (int i = 0; i < all.size(); ++i)
        boxes->addWidget(all[i], i / 2, i % 2);
    layout->addLayout(boxes);
    FBlockStates = new TRuleStatesFrame(page);
    layout->addWidget(FBlockStates);
    layout->addStretch();
    FBlockLists << FBlockParent;

    FBlockBindings->Choice(FBlockType, "BlockType", TWriteMoment::AtOnce);
    // Both calls below read the block type from the rule, so this handler has to be connected
    // after Choice has set up the write. The new type decides which rules can be partners and
    // which controls apply.
    connect(FBlockType, &QComboBox::currentIndexChanged, this, [this] {
        if (FBlockBindings->Updating() || !SelectedBlockRule())
            return;
        RebuildBlockLists();
        UpdateBlockEnabled();
    });
    FBlockBindings->Number(identIndex, "IdentIndex", TWriteMoment::OnLeave);
    FBlockBindings->Number(FBlockOffset, "BlockOffset", TWriteMoment::OnLeave);
    // What this list offers depends on the type of the selected rule; RebuildBlockLists picks the
    // candidates.
    auto partner = FBlockBindings->Custom(
        FPartner, TWriteMoment::AtOnce, [this] { SelectObject(FPartner, SelectedBlockRule()->BlockEndCond()); },
        [this] { SelectedBlockRule()->SetBlockEndCond(SelectedObject<TTagBlockCondition>(FPartner)); });
    connect(FPartner, &QComboBox::currentIndexChanged, this, partner);
    auto parent = FBlockBindings->Custom(
        FBlockParent, TWriteMoment::AtOnce, [this] { SelectObject(FBlockParent, SelectedBlockRule()->Block()); },
        [this] { SelectedBlockRule()->SetBlock(SelectedObject<TTagBlockCondition>(FBlockParent)); });
    connect(FBlockParent, &QComboBox::currentIndexChanged, this, parent);
    FBlockBindings->Number(groupIndex, "GroupIndex", TWriteMoment::OnLeave);
    auto gramma = FBlockBindings->Custom(
        FGrammaRule, TWriteMoment::AtOnce,
        [this] {
            // The match ignores case. A name that no rule of the grammar has gives -1 and leaves
            // the combo blank.
            const int index = FGrammaRule->findText(SelectedBlockRule()->GrammaRuleName(), Qt::MatchFixedString);
            FGrammaRule->setCurrentIndex(index);
        },
        [this] {
            // A blank combo writes nothing, so a name the present grammar does not know stays in
            // the rule. Picking the empty first entry does clear the name.
            if (FGrammaRule->currentIndex() >= 0)
                SelectedBlockRule()->SetGrammaRuleName(FGrammaRule->currentText());
        });
    connect(FGrammaRule, &QComboBox::currentIndexChanged, this, gramma);
    // The offset makes room for the "-" entry: entry 0 stands for -1, no change, and entry 3 for
    // token type 2.
    FBlockBindings->Choice(FChangeTokenType, "TokenType", TWriteMoment::AtOnce, -1);
    FBlockBindings->Choice(FLinePos, "LinePos", TWriteMoment::AtOnce);
    FBlockBindings->Check(FSameIdent, "SameIdent", TWriteMoment::AtOnce);
    FBlockBindings->Check(refToCondEnd, "RefToCondEnd", TWriteMoment::AtOnce);
    FBlockBindings->Check(strict, "StrictParent", TWriteMoment::AtOnce);
    FBlockBindings->Check(notParent, "NotParent", TWriteMoment::AtOnce);
    FBlockBindings->Check(cancelNext, "CancelNextRules", TWriteMoment::AtOnce);
    FBlockBindings->Check(always, "AlwaysEnabled", TWriteMoment::AtOnce);
    return page;
}

QWidget *TSyntLexerDlg::BuildTextRangePage()
{
    auto *page = Named(new QWidget, "tsTextRange");
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    auto *nameFmt = LineEdit(page, "edNameFmt");
    auto *groupFmt = LineEdit(page, "edGroupFmt");
    auto *collapseFmt = LineEdit(page, "edCollapseFmt");
    form->addRow(QStringLiteral("Name format string"), nameFmt);
    form->addRow(QStringLiteral("Group format string"), groupFmt);
    form->addRow(QStringLiteral("Collapsed text icon"), collapseFmt);
    layout->addLayout(form);
    auto *endOfText = CheckBox(page, "chkEndOfTextClose", QStringLiteral("Close block at end of text"));
    auto *selfClose = CheckBox(page, "chkSelfClose", QStringLiteral("Self closing range"));
    FNoEndRule = CheckBox(page, "chkNoEndRule", QStringLiteral("Initially closed (no end rule)"));
    auto *inTree = CheckBox(page, "chkDisplayInTree", QStringLiteral("Display in syntax tree"));
    auto *notCollapsed = CheckBox(page, "chkNotCollapsed", QStringLiteral("Can not be collapsed"));
    auto *staple = CheckBox(page, "chkDrawStaple", QStringLiteral("Draw block staple"));
    auto *ignoreAsParent = CheckBox(page, "chkIgnoreAsParent", QStringLiteral("Ignore as parent"));
    auto *boxes = new QGridLayout;
    const QList<QCheckBox *> all{endOfText, selfClose, FNoEndRule, inTree, notCollapsed, staple, ignoreAsParent};
    for (int i = 0; i < all.size(); ++i)
        boxes->addWidget(all[i], i / 2, i % 2);
    layout->addLayout(boxes);
    auto *autoForm = new QFormLayout;
    // The entry index is stored as the mode here too, so the order of the entries is fixed.
    FAutoCloseMode = ComboBox(page, "cbAutoCloseMode",
                              {QStringLiteral("Disabled"), QStringLiteral("Close nearest range"),
                               QStringLiteral("Close opened range")});
    autoForm->addRow(QStringLiteral("Auto closing text:"), FAutoCloseMode);
    layout->addLayout(autoForm);
    FAutoCloseText = PatternEditor(page, "edAutoCloseText", FCopy);
    layout->addWidget(FAutoCloseText, 1);
    // These controls are enabled together for a range start and disabled for other types. The text
    // editor is left out because it also depends on the closing mode.
    FRangeStartOnly << nameFmt << groupFmt << collapseFmt << endOfText << notCollapsed << inTree << staple << selfClose
                    << FNoEndRule << ignoreAsParent << FAutoCloseMode;

    FBlockBindings->Text(nameFmt, "NameFmt", TWriteMoment::OnLeave);
    FBlockBindings->Text(groupFmt, "GroupFmt", TWriteMoment::OnLeave);
    FBlockBindings->Text(collapseFmt, "CollapseFmt", TWriteMoment::OnLeave);
    FBlockBindings->Check(endOfText, "EndOfTextClose", TWriteMoment::AtOnce);
    FBlockBindings->Check(selfClose, "SelfClose", TWriteMoment::AtOnce);
    FBlockBindings->Check(FNoEndRule, "NoEndRule", TWriteMoment::AtOnce);
    FBlockBindings->Check(inTree, "DisplayInTree", TWriteMoment::AtOnce);
    FBlockBindings->Check(notCollapsed, "NotCollapsed", TWriteMoment::AtOnce);
    FBlockBindings->Check(staple, "DrawStaple", TWriteMoment::AtOnce);
    FBlockBindings->Check(ignoreAsParent, "IgnoreAsParent", TWriteMoment::AtOnce);
    FBlockBindings->Choice(FAutoCloseMode, "AutoCloseMode", TWriteMoment::AtOnce);
    // Two properties on this page affect other controls: the box for no end rule disables the
    // partner list on the properties page, and the closing mode disables the text editor. The
    // handler is connected after the bindings, so it reads the new values.
    const auto redo = [this] {
        if (!FBlockBindings->Updating() && SelectedBlockRule())
            UpdateBlockEnabled();
    };
    connect(FNoEndRule, &QCheckBox::toggled, this, redo);
    connect(FAutoCloseMode, &QComboBox::currentIndexChanged, this, redo);
    auto autoText = FBlockBindings->Custom(
        FAutoCloseText, TWriteMoment::AtOnce,
        [this] { FAutoCloseText->GetLines()->SetTextStr(SelectedBlockRule()->AutoCloseText()); },
        [this] { SelectedBlockRule()->SetAutoCloseText(FAutoCloseText->GetText()); });
    // The memo reports changes through a callback of its own and not through a Qt signal, so the
    // write function is wrapped to fit. Filling the editor can run it too, but the updating flag
    // then stops the write.
    FAutoCloseText->SetOnChange(
        TMethod(QStringLiteral("AutoCloseTextChange"), std::function<TMemoNotifyEvent>([autoText](TCustomSyntaxMemo *) { autoText(); })));
    return page;
}

QWidget *TSyntLexerDlg::BuildHighlightPage()
{
    auto *page = Named(new QWidget, "tsHighlight");
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    FBlockStyle = ComboBox(page, "cbBlockStyle");
    // This combo and the caret position below store their entry index as the value, so new entries
    // cannot be inserted in the middle.
    auto *dynHighlight = ComboBox(page, "cbDynHighlight",
                                  {QStringLiteral("Disabled"), QStringLiteral("Only bounding tokens"),
                                   QStringLiteral("All tokens without bound"), QStringLiteral("All range")});
    form->addRow(QStringLiteral("Style"), FBlockStyle);
    form->addRow(QStringLiteral("Highlight type"), dynHighlight);
    layout->addLayout(form);
    auto *highlight = CheckBox(page, "chkHighlight", QStringLiteral("Highlight lines of block"));
    auto *invert = CheckBox(page, "chkInvertColors", QStringLiteral("Invert colors of selection"));
    layout->addWidget(highlight);
    layout->addWidget(invert);

    auto *active = Named(new QGroupBox(QStringLiteral("Active highlighting"), page), "gbActiveHighlighting");
    auto *activeForm = new QFormLayout(active);
    auto *caretPos = ComboBox(active, "cbHighlightPos",
                              {QStringLiteral("Any position (always)"), QStringLiteral("Bounds of the range"),
                               QStringLiteral("Bounding tokens"), QStringLiteral("In the range"),
                               QStringLiteral("Begin of bounding tokens"), QStringLiteral("Out of range")});
    auto *selectMin = CheckBox(active, "chkDynSelectMin", QStringLiteral("Select minimal range"));
    activeForm->addRow(QStringLiteral("Caret position"), caretPos);
    activeForm->addRow(selectMin);
    layout->addWidget(active);

    auto *tree = Named(new QGroupBox(QStringLiteral("Syntax tree decoration"), page), "gbTreeDecoration");
    auto *treeGrid = new QGridLayout(tree);
    FTreeItemStyle = ComboBox(tree, "cbTreeItemStyle");
    FTreeGroupStyle = ComboBox(tree, "cbTreeGroupStyle");
    auto *itemImage = LineEdit(tree, "edTreeItemImage");
    auto *groupImage = LineEdit(tree, "edTreeGroupImage");
    treeGrid->addWidget(new QLabel(QStringLiteral("Style"), tree), 0, 1);
    treeGrid->addWidget(new QLabel(QStringLiteral("Image index"), tree), 0, 2);
    treeGrid->addWidget(new QLabel(QStringLiteral("Item:"), tree), 1, 0);
    treeGrid->addWidget(FTreeItemStyle, 1, 1);
    treeGrid->addWidget(itemImage, 1, 2);
    treeGrid->addWidget(new QLabel(QStringLiteral("Group:"), tree), 2, 0);
    treeGrid->addWidget(FTreeGroupStyle, 2, 1);
    treeGrid->addWidget(groupImage, 2, 2);
    layout->addWidget(tree);

    auto *pen = Named(new QGroupBox(QStringLiteral("Pen"), page), "gbPen");
    auto *penForm = new QFormLayout(pen);
    auto *customPen = CheckBox(pen, "chkUseCustomPen", QStringLiteral("Use custom pen"));
    auto *penWidth = LineEdit(pen, "edPenWidth");
    FPenColor = Named(new TColorCombo(pen), "cbPenColor");
    // The pen styles the lexer model holds.
    auto *penStyle = ComboBox(pen, "cbPenStyle",
                              {QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"),
                               QStringLiteral("DashDot"), QStringLiteral("DashDotDot"), QStringLiteral("Clear")});
    penForm->addRow(customPen);
    penForm->addRow(QStringLiteral("Width"), penWidth);
    penForm->addRow(QStringLiteral("Color"), FPenColor);
    penForm->addRow(QStringLiteral("Style"), penStyle);
    layout->addWidget(pen);
    layout->addStretch();
    FStyleLists << FBlockStyle << FTreeItemStyle << FTreeGroupStyle;
    // These join the controls of the text range page, so that UpdateBlockEnabled can switch both
    // pages in one loop.
    FRangeStartOnly << highlight << invert << selectMin << dynHighlight << caretPos;

    auto style = FBlockBindings->Custom(
        FBlockStyle, TWriteMoment::AtOnce, [this] { SelectObject(FBlockStyle, SelectedBlockRule()->Style()); },
        [this] { SelectedBlockRule()->SetStyle(SelectedObject<TSyntaxFormat>(FBlockStyle)); });
    connect(FBlockStyle, &QComboBox::currentIndexChanged, this, style);
    FBlockBindings->Choice(dynHighlight, "DynHighlight", TWriteMoment::AtOnce);
    FBlockBindings->Check(highlight, "Highlight", TWriteMoment::AtOnce);
    FBlockBindings->Check(invert, "InvertColors", TWriteMoment::AtOnce);
    FBlockBindings->Choice(caretPos, "HighlightPos", TWriteMoment::AtOnce);
    FBlockBindings->Check(selectMin, "DynSelectMin", TWriteMoment::AtOnce);
    // These two properties hold the name of a style and not the style itself, so they cannot use
    // SelectObject. They are read and written by property name, which lets one pair of functions
    // serve both combos.
    for (const auto &entry : {std::pair{FTreeItemStyle, "TreeItemStyle"}, std::pair{FTreeGroupStyle, "TreeGroupStyle"}}) {
        QComboBox *combo = entry.first;
        const char *property = entry.second;
        auto write = FBlockBindings->Custom(
            combo, TWriteMoment::AtOnce,
            [this, combo, property] {
                // A name without a matching style gives -1 and shows "-". Showing it does not
                // write, so the rule keeps the name until the user picks an entry.
                const int index = combo->findText(SelectedBlockRule()->property(property).toString(), Qt::MatchExactly);
                combo->setCurrentIndex(index > 0 ? index : 0);
            },
            [this, combo, property] {
                // Entry 0 is "-" and is stored as an empty name; any later entry is stored as its
                // text.
                SelectedBlockRule()->setProperty(property, combo->currentIndex() > 0 ? combo->currentText() : QString());
            });
        connect(combo, &QComboBox::currentIndexChanged, this, write);
    }
    FBlockBindings->Number(itemImage, "TreeItemImage", TWriteMoment::OnLeave);
    FBlockBindings->Number(groupImage, "TreeGroupImage", TWriteMoment::OnLeave);
    // Whether the pen is used is a property of the rule; its width, color and style are properties
    // of the pen and belong to the other set.
    FBlockBindings->Check(customPen, "UseCustomPen", TWriteMoment::AtOnce);
    FPenBindings->Number(penWidth, "Width", TWriteMoment::OnLeave);
    // Going through the rule to its pen needs no null test, because this set has an object only
    // while a block rule is selected.
    auto color = FPenBindings->Custom(
        FPenColor, TWriteMoment::AtOnce, [this] { FPenColor->SetSelected(SelectedBlockRule()->Pen()->Color()); },
        [this] { SelectedBlockRule()->Pen()->SetColor(FPenColor->Selected()); });
    connect(FPenColor, &TColorCombo::ColorChanged, this, color);
    FPenBindings->Choice(penStyle, "Style", TWriteMoment::AtOnce);
    return page;
}

QWidget *TSyntLexerDlg::BuildSubLexersPage()
{
    auto *page = Named(new QWidget, "tsSubLexers");
    auto *layout = new QHBoxLayout(page);
    FSubFrame = new TSyntColFrame(page);
    FSubFrame->setObjectName(QStringLiteral("SubLexersFrame"));
    layout->addWidget(FSubFrame, 1);
    auto *right = new QVBoxLayout;
    FStartCondition = PatternEditor(page, "edStartExpr", FRegExprLexer);
    right->addWidget(CaptionBand(QStringLiteral("Start condition"), FStartCondition, page));
    right->addWidget(FStartCondition, 1);
    FEndCondition = PatternEditor(page, "edEndExpr", FRegExprLexer);
    right->addWidget(CaptionBand(QStringLiteral("End condition"), FEndCondition, page));
    right->addWidget(FEndCondition, 1);
    auto *form = new QFormLayout;
    FSubStyle = ComboBox(page, "cbSubStyle");
    FSubParent = ComboBox(page, "cbSubParent");
    FSubLexer = ComboBox(page, "cbSubLexer");
    form->addRow(QStringLiteral("Style"), FSubStyle);
    form->addRow(QStringLiteral("Parent block"), FSubParent);
    form->addRow(QStringLiteral("Sub lexer"), FSubLexer);
    right->addLayout(form);
    auto *strict = CheckBox(page, "chkSubStrictParent", QStringLiteral("Strict parent block"));
    auto *notParent = CheckBox(page, "chkSubNotParent", QStringLiteral("Not a parent"));
    auto *always = CheckBox(page, "chkSubAlwaysEnabled", QStringLiteral("Always enabled"));
    auto *fromBegin = CheckBox(page, "chkFromTextBegin", QStringLiteral("Start at the begin of text"));
    auto *toEnd = CheckBox(page, "chkToTextEnd", QStringLiteral("End at the end of text"));
    auto *bounds = CheckBox(page, "chkIncludeBounds", QStringLiteral("Include bound text"));
    auto *boxes = new QGridLayout;
    const QList<QCheckBox *> all{strict, notParent, always, fromBegin, toEnd, bounds};
    for (int i = 0; i < all.size(); ++i)
        boxes->addWidget(all[i], i / 2, i % 2);
    right->addLayout(boxes);
    FSubStates = new TRuleStatesFrame(page);
    right->addWidget(FSubStates);
    layout->addLayout(right, 2);
    FStyleLists << FSubStyle;
    FBlockLists << FSubParent;

    // Both editors work alike and differ in the property they edit. The memo and the property name
    // are copied into the functions, which outlive the loop.
    for (const auto &entry : {std::pair{FStartCondition, "StartExpression"}, std::pair{FEndCondition, "EndExpression"}}) {
        TSyntaxMemo *memo = entry.first;
        const char *property = entry.second;
        FSubBindings->Custom(
            memo, TWriteMoment::OnLeave,
            [this, memo, property] {
                memo->GetLines()->SetTextStr(SelectedSubRule()->property(property).toString());
                memo->SetModified(false);
            },
            [this, memo, property] {
                // The flag is cleared after the write, so that a following StorePending does not
                // store the same text and reset the clients again.
                SelectedSubRule()->setProperty(property, memo->GetText());
                memo->SetModified(false);
                FCopy->ResetClients();
            },
            [memo] { return memo->GetModified(); });
    }
    auto style = FSubBindings->Custom(
        FSubStyle, TWriteMoment::AtOnce, [this] { SelectObject(FSubStyle, SelectedSubRule()->Style()); },
        [this] { SelectedSubRule()->SetStyle(SelectedObject<TSyntaxFormat>(FSubStyle)); });
    connect(FSubStyle, &QComboBox::currentIndexChanged, this, style);
    auto parent = FSubBindings->Custom(
        FSubParent, TWriteMoment::AtOnce, [this] { SelectObject(FSubParent, SelectedSubRule()->Block()); },
        [this] { SelectedSubRule()->SetBlock(SelectedObject<TTagBlockCondition>(FSubParent)); });
    connect(FSubParent, &QComboBox::currentIndexChanged, this, parent);
    // FSubLexers runs parallel to the entries, so the position is enough to find the lexer. A rule
    // whose lexer is not in the library shows a blank combo, and the range test then leaves that
    // lexer in place.
    auto lexer = FSubBindings->Custom(
        FSubLexer, TWriteMoment::AtOnce,
        [this] { FSubLexer->setCurrentIndex(FSubLexers.indexOf(SelectedSubRule()->SyntAnalyzer())); },
        [this] {
            const int index = FSubLexer->currentIndex();
            if (index >= 0 && index < FSubLexers.size())
                SelectedSubRule()->SetSyntAnalyzer(FSubLexers.at(index));
        });
    connect(FSubLexer, &QComboBox::currentIndexChanged, this, lexer);
    FSubBindings->Check(strict, "StrictParent", TWriteMoment::AtOnce);
    FSubBindings->Check(notParent, "NotParent", TWriteMoment::AtOnce);
    FSubBindings->Check(always, "AlwaysEnabled", TWriteMoment::AtOnce);
    FSubBindings->Check(fromBegin, "FromTextBegin", TWriteMoment::AtOnce);
    FSubBindings->Check(toEnd, "ToTextEnd", TWriteMoment::AtOnce);
    FSubBindings->Check(bounds, "IncludeBounds", TWriteMoment::AtOnce);
    // Once either flag is written, both condition editors are loaded again from the rule, so they
    // show the expressions it reports in its new state.
    for (QCheckBox *box : {fromBegin, toEnd})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!FSubBindings->Updating() && SelectedSubRule())
                ShowSubConditions();
        });
    return page;
}

QWidget *TSyntLexerDlg::BuildGrammarPage()
{
    // The page is kept in a member because the tab handler compares against it to notice that the
    // user is leaving.
    FGrammarPage = Named(new QWidget, "tsGrammar");
    auto *layout = new QVBoxLayout(FGrammarPage);
    auto *split = Named(new QSplitter(Qt::Horizontal, FGrammarPage), "GrammaSplitter");
    FGramma = Named(new TSyntaxMemo(split), "edGramma");
    // This editor has no binding. Its text reaches the copy through CompileGramma: on the button,
    // on leaving the page and when pending fields are stored.
    FGramma->SetSyntaxAnalyzer(FGrammaLexer);
    FGrammaTree = Named(new QTreeWidget(split), "tvGramma");
    FGrammaTree->setHeaderHidden(true);
    layout->addWidget(split, 1);
    auto *compile = Named(new QPushButton(QStringLiteral("Compile gramma"), FGrammarPage), "btnCompileGramma");
    auto *row = new QHBoxLayout;
    row->addWidget(compile);
    row->addStretch();
    layout->addLayout(row);
    connect(compile, &QPushButton::clicked, this, [this] { Guarded([this] { CompileGramma(); }); });
    // The function is asked for the names when they are needed, so token types edited on the first
    // page are offered without any update here. It reads the copy, so the completion has to be
    // deleted before the copy is.
    FGrammaCompletion = CreateGrammaCompletion(this, FGramma, [this] { return FCopy->TokenTypeNames()->ToStringList(); });
    return FGrammarPage;
}

QWidget *TSyntLexerDlg::BuildCodeTemplatesPage()
{
    FTemplates = new TSyntCodeTemplFrame;
    // Template code is highlighted by the copy, so it follows the rules as they are being edited.
    FTemplates->CodeEditor()->SetSyntaxAnalyzer(FCopy);
    return FTemplates;
}

QWidget *TSyntLexerDlg::BuildNotesPage()
{
    auto *page = Named(new QWidget, "tsNotes");
    auto *layout = new QVBoxLayout(page);
    // The notes have no binding either; StorePendingFields writes them when the document was
    // modified.
    FNotes = Named(new QPlainTextEdit(page), "edNotes");
    layout->addWidget(FNotes);
    return page;
}

void TSyntLexerDlg::BuildPreview(QWidget *Bottom)
{
    auto *preview = Named(new QSplitter(Qt::Horizontal, Bottom), "PreviewSplitter");
    FTree = new TSyntaxTreeView(preview);
    FTree->setObjectName(QStringLiteral("SyntaxTreeView"));
    FTree->SetAutoSynchronize(false);
    FSample = Named(new TSyntaxMemo(preview), "SampleMemo");
    // The preview uses the copy and not the target, so edits show here before they are applied.
    FSample->SetSyntaxAnalyzer(FCopy);
    FSample->SetReadOnly(true);
    // The tree takes its content from the sample editor, which therefore has to exist first.
    FTree->SetSyntaxMemo(FSample);
    preview->setStretchFactor(0, 1);
    preview->setStretchFactor(1, 3);
}

void TSyntLexerDlg::ConnectFrames()
{
    // The cast gives null when nothing is selected, and the style frame is then told to edit
    // nothing.
    FStylesFrame->OnSelectItem = [this](TSyntColFrame *) {
        FStyleFrame->SetFormat(qobject_cast<TSyntaxFormat *>(FStylesFrame->GetSelectedItem()));
    };
    FStylesFrame->OnNameChanged = [this](TSyntColFrame *) { RebuildStyleLists(); };
    FStylesFrame->OnListChanged = [this](TSyntColFrame *) { RebuildStyleLists(); };
    // No list on the pages names a token rule or a sub lexer rule, so these two frames need just
    // the selection. Styles and block rules appear in combos elsewhere and report new names and
    // changed lists as well.
    FTokenFrame->OnSelectItem = [this](TSyntColFrame *) { TokenRuleSelected(); };
    FBlockFrame->OnSelectItem = [this](TSyntColFrame *) { BlockRuleSelected(); };
    FBlockFrame->OnNameChanged = [this](TSyntColFrame *) { RebuildBlockLists(); };
    FBlockFrame->OnListChanged = [this](TSyntColFrame *) { RebuildBlockLists(); };
    FSubFrame->OnSelectItem = [this](TSyntColFrame *) { SubRuleSelected(); };
}

// ---- Filling -----------------------------------------------------------------------------------

TSyntaxManager *TSyntLexerDlg::Library() const
{
    // The library is looked up through the target and not the copy. The result is null for a lexer
    // of another class and also when the target has been deleted meanwhile.
    const auto *lexer = qobject_cast<const TLibSyntAnalyzer *>(FTarget.data());
    return lexer ? lexer->Library() : nullptr;
}

TTokenRule *TSyntLexerDlg::SelectedTokenRule() const
{
    // Null when nothing is selected, as with the two functions below. The binding sets call these
    // each time, so they act on the rule selected at that moment.
    return qobject_cast<TTokenRule *>(FTokenFrame->GetSelectedItem());
}

TTagBlockCondition *TSyntLexerDlg::SelectedBlockRule() const
{
    return qobject_cast<TTagBlockCondition *>(FBlockFrame->GetSelectedItem());
}

TSubAnalyzerRule *TSyntLexerDlg::SelectedSubRule() const
{
    return qobject_cast<TSubAnalyzerRule *>(FSubFrame->GetSelectedItem());
}

void TSyntLexerDlg::ShowLexer()
{
    // While this flag is set the rebuild functions fill their lists but show no selection in them,
    // since the frames may not have their collections yet.
    FFilling = true;
    // The library's lexers for the "Sub lexer" list.
    FSubLexers.clear();
    // This combo is filled without the updating flag. With live signals, its first entry would
    // become current and be stored as the lexer of the sub rule that is still selected.
    FSubLexer->blockSignals(true);
    FSubLexer->clear();
    if (TSyntaxManager *library = Library())
        for (int i = 0; i < library->AnalyzerCount(); ++i) {
            // Both lists grow together, so that the combo index is also the index in FSubLexers.
            FSubLexers << library->Analyzers(i);
            FSubLexer->addItem(library->Analyzers(i)->LexerName());
        }
    FSubLexer->blockSignals(false);

    ShowTokenTypeNames();
    FSample->GetLines()->SetTextStr(FCopy->SampleText()->Text());
    // The lists have to be filled before the bindings show their values, because SelectObject can
    // find a style or block only among entries that are already there.
    RebuildStyleLists();
    RebuildBlockLists();
    FCommonBindings->Show();
    // Set by hand, as the box sends no signal when its state did not change.
    FParseEndOfLine->setEnabled(FSkipSpaces->isChecked());

    FStylesFrame->SetCollection(FCopy->Formats());
    FTokenFrame->SetCollection(FCopy->TokenRules());
    FBlockFrame->SetCollection(FCopy->BlockRules());
    FSubFrame->SetCollection(FCopy->SubAnalyzers());
    FTemplates->SetTemplates(FCopy->CodeTemplates());
    FNotes->setPlainText(FCopy->Notes()->ToStringList().join(u'\n'));
    // Filling the notes must not count as editing them, or they would be written back on every
    // store.
    FNotes->document()->setModified(false);

    FGramma->GetLines()->SetTextStr(FCopy->Gramma()->GetGramma());
    // With the flag clear, CompileGramma leaves the source in the copy as it is and just refreshes
    // the tree and the rule list.
    FGramma->SetModified(false);
    FillGrammaTree(FGrammaTree, *FCopy->Gramma());
    RebuildGrammaRuleList();
    // Cleared before the three calls below, because BlockRuleSelected rebuilds the block lists and
    // these show their selection only when no filling is going on.
    FFilling = false;
    TokenRuleSelected();
    BlockRuleSelected();
    SubRuleSelected();
}

void TSyntLexerDlg::ShowTokenTypeNames()
{
    // Nothing should react to the text being replaced; the lists that depend on it are rebuilt
    // explicitly below.
    const QSignalBlocker blocker(FTokenTypeNames);
    FTokenTypeNames->setPlainText(FCopy->TokenTypeNames()->ToStringList().join(u'\n'));
    FTokenTypeNames->document()->setModified(false);
    RebuildTokenTypeLists();
}

void TSyntLexerDlg::RebuildTokenTypeLists()
{
    const QStringList names = FCopy->TokenTypeNames()->ToStringList();
    // The two combos belong to different sets and each set has its own flag, so both flags are
    // raised. Without them, clearing a combo would write to the selected rule.
    FBlockBindings->Filling([&] {
        FTokenBindings->Filling([&] {
            FTokenType->clear();
            FTokenType->addItems(names);
            FChangeTokenType->clear();
            // This entry shifts the names by one, which the offset of -1 in the binding of this
            // combo makes good.
            FChangeTokenType->addItem(QStringLiteral("-"));
            FChangeTokenType->addItems(names);
        });
    });
    // The conditions page shows the names in its entries and in its own editor and rebuilds both.
    FConditions->SetTokenTypeNames(names);
    if (FFilling)
        return;
    // Rules hold the number of a token type, so the selection is restored by position: type 2
    // shows whatever name is now third in the list.
    FTokenBindings->ShowControls({FTokenType});
    FBlockBindings->ShowControls({FChangeTokenType});
}

void TSyntLexerDlg::RebuildStyleLists()
{
    const QList<TSyntaxFormat *> styles = StylesOf(FCopy);
    // Every pass refills all the combos while only one set has its flag raised. The blocked
    // signals are what keep the combos of the other sets from writing.
    for (TPropertyBindings *bindings : FAllBindings)
        bindings->Filling([&] {
            for (QComboBox *combo : FStyleLists) {
                const QSignalBlocker blocker(combo);
                FillObjectList(combo, styles);
            }
        });
    // Each list shows its property again.
    if (FFilling)
        return;
    const QList<QWidget *> lists(FStyleLists.begin(), FStyleLists.end());
    // Each set picks out its own controls and ignores the rest, so the same list can be passed to
    // all of them.
    for (TPropertyBindings *bindings : FAllBindings)
        bindings->ShowControls(lists);
}

void TSyntLexerDlg::RebuildBlockLists()
{
    const QList<TTagBlockCondition *> starts = BlockRulesOf(FCopy, TTagBlockCondition::btRangeStart);
    const TTagBlockCondition *rule = SelectedBlockRule();
    // Ends are paired with starts: for a range end the list offers range starts, for a range start
    // it offers range ends. The other types also get range ends, but the list is hidden for them.
    const auto partnerType = rule && rule->BlockType() == TTagBlockCondition::btRangeEnd ? TTagBlockCondition::btRangeStart
                                                                                         : TTagBlockCondition::btRangeEnd;
    for (QComboBox *combo : FBlockLists) {
        const QSignalBlocker blocker(combo);
        // Only range starts are offered as parent blocks, whatever the type of the selected rule.
        FillObjectList(combo, starts);
    }
    {
        const QSignalBlocker blocker(FPartner);
        FillObjectList(FPartner, BlockRulesOf(FCopy, partnerType));
    }
    if (FFilling)
        return;
    QList<QWidget *> lists(FBlockLists.begin(), FBlockLists.end());
    lists << FPartner;
    // After the refill the combos stand on "-" while the rules still hold their blocks. Showing
    // the controls again brings the two together without writing.
    for (TPropertyBindings *bindings : {FTokenBindings, FBlockBindings, FSubBindings})
        bindings->ShowControls(lists);
}

void TSyntLexerDlg::RebuildGrammaRuleList()
{
    FBlockBindings->Filling([&] {
        FGrammaRule->clear();
        // The empty entry stands for no grammar rule and also matches a rule whose name is empty.
        FGrammaRule->addItem(QString());
        const TGrammaAnalyzer *gramma = FCopy->Gramma();
        for (int i = 0; i < gramma->GetRuleCount(); ++i)
            FGrammaRule->addItem(gramma->GetRules(i)->Name());
    });
    // The names are matched again, so a rule that is gone from the grammar leaves the combo blank,
    // while the block rule keeps the name.
    if (!FFilling)
        FBlockBindings->ShowControls({FGrammaRule});
}

void TSyntLexerDlg::TokenRuleSelected()
{
    TTokenRule *rule = SelectedTokenRule();
    FTokenStates->SetRule(rule);
    // Without a rule the bindings have nothing to show, and the expression of the last rule would
    // stay visible if it were not emptied here.
    if (rule)
        FTokenBindings->Show();
    else
        FRuleExpression->GetLines()->SetTextStr(QString());
}

void TSyntLexerDlg::BlockRuleSelected()
{
    TTagBlockCondition *rule = SelectedBlockRule();
    FBlockStates->SetRule(rule);
    FConditions->SetRule(rule);
    // The partner candidates depend on the type of the new rule, so the lists are rebuilt before
    // the bindings select in them. The enabling comes last and reads the rule, not the controls.
    RebuildBlockLists();
    if (rule) {
        FBlockBindings->Show();
        FPenBindings->Show();
        UpdateBlockEnabled();
    }
}

void TSyntLexerDlg::SubRuleSelected()
{
    TSubAnalyzerRule *rule = SelectedSubRule();
    FSubStates->SetRule(rule);
    if (rule) {
        FSubBindings->Show();
        return;
    }
    // Here too the bindings cannot fill the controls, so they are emptied by hand, under the flag
    // so that moving the combos counts as filling.
    FSubBindings->Filling([this] {
        FStartCondition->GetLines()->SetTextStr(QString());
        FEndCondition->GetLines()->SetTextStr(QString());
        for (QComboBox *combo : {FSubStyle, FSubParent, FSubLexer})
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    });
}

void TSyntLexerDlg::ShowSubConditions()
{
    // The caller has to make sure a sub rule is selected. Both expressions are read before either
    // editor is touched.
    FSubBindings->Filling([this] {
        for (auto [memo, text] : {std::pair{FStartCondition, SelectedSubRule()->StartExpression()},
                                  std::pair{FEndCondition, SelectedSubRule()->EndExpression()}}) {
            memo->GetLines()->SetTextStr(text);
            memo->SetModified(false);
        }
    });
}

void TSyntLexerDlg::UpdateBlockEnabled()
{
    const TTagBlockCondition *rule = SelectedBlockRule();
    if (!rule)
        return;
    // Some controls are hidden when they do not apply and others just disabled. Those that are
    // hidden have labels that go with them.
    const auto type = rule->BlockType();
    const bool start = type == TTagBlockCondition::btRangeStart;
    const bool end = type == TTagBlockCondition::btRangeEnd;
    FBlockOffset->setEnabled(start || end);
    FBlockStyle->setEnabled(!end);
    FTreeItemStyle->setEnabled(start);
    FTreeGroupStyle->setEnabled(start);
    FPartnerLabel->setVisible(start || end);
    FPartner->setVisible(start || end);
    // A range start without an end rule still shows its partner, but the list cannot be changed; a
    // range end can always choose one.
    FPartner->setEnabled(end || (start && !rule->NoEndRule()));
    FPartnerLabel->setText(start ? QStringLiteral("Range end condition") : QStringLiteral("Range start condition"));
    for (QWidget *widget : FRangeStartOnly)
        widget->setEnabled(start);
    // This needs both a range start and a closing mode other than disabled, which is why a change
    // of the mode comes back to this function.
    FAutoCloseText->setEnabled(start && rule->AutoCloseMode() != TTagBlockCondition::acmDisabled);
    FSameIdent->setEnabled(end);
    FLinePosLabel->setVisible(type == TTagBlockCondition::btLineBreak);
    FLinePos->setVisible(type == TTagBlockCondition::btLineBreak);
    FChangeTokenTypeLabel->setVisible(type == TTagBlockCondition::btTagDetect);
    FChangeTokenType->setVisible(type == TTagBlockCondition::btTagDetect);
}

// ---- Writing -----------------------------------------------------------------------------------

void TSyntLexerDlg::StoreTokenTypeNames()
{
    // The whole text is handed over, and the list decides how it is split into names.
    FCopy->TokenTypeNames()->SetText(FTokenTypeNames->toPlainText());
    // The editor shows the list as the list holds it.
    ShowTokenTypeNames();
    // These load every control of the selected rules again, so text not yet stored in them would
    // be replaced. StorePendingFields stores the rule pages before it calls this function for that
    // reason.
    TokenRuleSelected();
    BlockRuleSelected();
}

void TSyntLexerDlg::CompileGramma()
{
    // The source is set only when it was edited, but the tree and the rule list are refreshed on
    // every call.
    if (FGramma->GetModified()) {
        FCopy->Gramma()->SetGramma(FGramma->GetText());
        FGramma->SetModified(false);
    }
    FillGrammaTree(FGrammaTree, *FCopy->Gramma());
    RebuildGrammaRuleList();
}

void TSyntLexerDlg::StorePendingFields()
{
    // Edits not yet left (Enter on a button keeps the focus where it was).
    FTemplates->StoreCode();
    // Typed keys belong to the condition selected now. Storing the token type names further down
    // rebuilds that page and would replace them.
    FConditions->StoreKeys();
    // A number that cannot be converted raises an exception here. What was stored before stays in
    // the copy and the later steps are skipped, but the target is untouched, since callers assign
    // only after this function returns.
    for (TPropertyBindings *bindings : {FTokenBindings, FBlockBindings, FPenBindings, FSubBindings})
        bindings->StorePending();
    // Comes after the rule pages because it reloads their controls. It also clears the modified
    // flag, so the common set below finds nothing left to write for this field.
    if (FTokenTypeNames->document()->isModified())
        StoreTokenTypeNames();

    // The text is compared so that an unchanged sample is not set again.
    if (FSample->GetText() != FCopy->SampleText()->Text())
        FCopy->SampleText()->SetText(FSample->GetText());
    FCommonBindings->StorePending();
    // The flag spares the copy a needless write, and clearing it keeps a second Apply from
    // repeating this one.
    if (FNotes->document()->isModified()) {
        FCopy->Notes()->SetText(FNotes->toPlainText());
        FNotes->document()->setModified(false);
    }
    // Covers grammar typed on a page that is still open, where the tab handler has had no reason
    // to compile.
    CompileGramma();
}

void TSyntLexerDlg::Apply()
{
    // An exception leaves before the assignment, so the target gets the complete set of edits or
    // none of them. The caller reports it and the dialog stays open.
    StorePendingFields();
    // The lexer may have been deleted while the dialog was open; the edits then stay in the copy.
    if (FTarget)
        FTarget->Assign(FCopy);
}

void TSyntLexerDlg::ExportTo(const QString &FileName)
{
    // The file gets the state of the copy, including edits that were never applied to the target.
    StorePendingFields();
    FCopy->SaveToFile(FileName);
}

void TSyntLexerDlg::ImportFrom(const QString &FileName)
{
    // The file's lexer as it stands: what the file leaves out takes its default, not the value
    // the copy had before.
    const TSyntAnalyzer blank;
    // Pending edits are not stored first, as the import replaces the whole copy. The target keeps
    // its state until the user applies or confirms.
    FCopy->Assign(&blank);
    // When loading fails the copy has already been emptied and perhaps partly filled. The pages
    // are loaded from it as it now is, so that they do not show rules it no longer has, and the
    // error goes on to the caller.
    try {
        FCopy->LoadFromFile(FileName);
    } catch (...) {
        ShowLexer();
        throw;
    }
    ShowLexer();
}

void TSyntLexerDlg::CommitAndClose()
{
    // Storing is all that happens here: the copy is not assigned to the target. Whoever opened the
    // dialog does that on seeing mrOk, as CustomizeSyntLexer does.
    try {
        StorePendingFields();
    } catch (const Exception &e) {
        // The value can be corrected: the dialog stays.
        platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
        return;
    }
    done(mrOk);
}

void TSyntLexerDlg::Guarded(const std::function<void()> &Step)
{
    // Button and tab handlers run their work through this, so that an error ends in a message and
    // does not travel through the event loop of Qt. Exceptions of other kinds are not caught.
    try {
        Step();
    } catch (const Exception &e) {
        platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
    } catch (const std::exception &e) {
        platform::Prompts().MessageDlg(QString::fromLocal8Bit(e.what()), mtError, mbOK);
    }
}

// ---- The hook ----------------------------------------------------------------------------------

bool CustomizeSyntLexer(TSyntAnalyzer &Target)
{
    // The dialog can be destroyed while it is shown, for example along with its parent window. The
    // pointer then turns null, the assignment is skipped and the delete does nothing.
    QPointer<TSyntLexerDlg> dialog = new TSyntLexerDlg(Target, QApplication::activeWindow());
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk;
    // This is where OK takes effect. Cancel skips it, but whatever Apply has already assigned
    // remains in the target, and the function still returns false.
    if (ok && dialog && dialog->Target())
        dialog->Target()->Assign(dialog->Lexer());
    delete dialog.data();
    return ok;
}

void InstallCustomizeLexerHook()
{
    // Code that opens the dialog through the hook needs this to have run first; it then needs no
    // knowledge of the dialog class.
    LexerDialogHooks().CustomizeLexer = CustomizeSyntLexer;
}
