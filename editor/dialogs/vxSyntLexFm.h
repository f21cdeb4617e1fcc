#pragma once
// "Syntax Lexer": edits every property of one lexer on a copy, with a live preview of the copy's
// sample text and syntax tree. The dialog makes and owns the copy and remembers the lexer it was
// opened for (the target): "&Apply" and "&OK" assign the copy to the target, "&Cancel" leaves the
// target as the last Apply left it. "&Import" reads a one-lexer file into the copy, "&Export"
// writes the copy as one.
//
// Pages: "Common", "Styles", "Parser", "Rules" ("Properties", "Text range", "Highlight",
// "Conditions"), "Sub lexers", "Grammar", "Code templates", "Notes". Controls write to the copy
// through property bindings (vxSyntLexBinding.h): at once, on leaving, or when the pending fields
// are stored (Apply, OK, Export).

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TAutoCompletePopup;
class TBlockConditionsPage;
class TColorCombo;
class TPropertyBindings;
class TRuleStatesFrame;
class TSyntAnalyzer;
class TSyntCodeTemplFrame;
class TSyntColFrame;
class TSyntStyleFrame;
class TSyntaxManager;
class TSyntaxMemo;
class TSyntaxTreeView;
class TSubAnalyzerRule;
class TSyntCollection;
class TTagBlockCondition;
class TTokenRule;

class TSyntLexerDlg : public QDialog {
    Q_OBJECT
public:
    // Target must outlive the dialog.
    explicit TSyntLexerDlg(TSyntAnalyzer &Target, QWidget *Parent = nullptr);
    ~TSyntLexerDlg() override;

    TSyntAnalyzer *Target() const { return FTarget; }
    // The edited copy.
    TSyntAnalyzer *Lexer() const { return FCopy; }
    TSyntaxMemo *Sample() const { return FSample; }
    TSyntaxTreeView *Tree() const { return FTree; }
    TBlockConditionsPage *ConditionsPage() const { return FConditions; }
    TAutoCompletePopup *GrammaCompletion() const { return FGrammaCompletion; }

    // The buttons' work, also for the program: stores the pending fields (raises a conversion
    // error), then assigns the copy to the target / writes it / reads a file into it.
    void Apply();
    void ExportTo(const QString &FileName);
    void ImportFrom(const QString &FileName);
    // Stores the fields that write only on Apply, OK and Export, and any edit not yet left.
    void StorePendingFields();
    // Compiles the grammar editor's text when it was changed, then rebuilds the grammar tree and
    // the "Grammar rule" list.
    void CompileGramma();

private:
    // ---- Building --------------------------------------------------------------------------------
    QWidget *BuildCommonPage();
    QWidget *BuildStylesPage();
    QWidget *BuildParserPage();
    QWidget *BuildRulesPage();
    QWidget *BuildBlockPropertiesPage();
    QWidget *BuildTextRangePage();
    QWidget *BuildHighlightPage();
    QWidget *BuildSubLexersPage();
    QWidget *BuildGrammarPage();
    QWidget *BuildCodeTemplatesPage();
    QWidget *BuildNotesPage();
    void BuildPreview(QWidget *Bottom);
    void ConnectFrames();

    // ---- Filling ---------------------------------------------------------------------------------
    // Every page from the copy, as on show and after Import.
    void ShowLexer();
    void ShowTokenTypeNames();
    void RebuildTokenTypeLists();
    void RebuildStyleLists();
    void RebuildBlockLists();
    void RebuildGrammaRuleList();
    void TokenRuleSelected();
    void BlockRuleSelected();
    void SubRuleSelected();
    // Enabled and shown controls of the block-rule pages by block type.
    void UpdateBlockEnabled();
    void ShowSubConditions();

    // ---- Writing ---------------------------------------------------------------------------------
    void StoreTokenTypeNames();
    void CommitAndClose();
    // Runs a handler; an error it raises is shown.
    void Guarded(const std::function<void()> &Step);

    TTokenRule *SelectedTokenRule() const;
    TTagBlockCondition *SelectedBlockRule() const;
    TSubAnalyzerRule *SelectedSubRule() const;
    TSyntaxManager *Library() const;

    QPointer<TSyntAnalyzer> FTarget;
    TSyntAnalyzer *FCopy;
    TSyntAnalyzer *FRegExprLexer;
    TSyntAnalyzer *FGrammaLexer;

    TPropertyBindings *FCommonBindings;
    TPropertyBindings *FTokenBindings;
    TPropertyBindings *FBlockBindings;
    TPropertyBindings *FPenBindings;
    TPropertyBindings *FSubBindings;
    QList<TPropertyBindings *> FAllBindings;

    QTabWidget *FPages;
    QTabWidget *FRulePages;
    // Common
    QLineEdit *FExtensions;
    QLineEdit *FLexerName;
    QPlainTextEdit *FTokenTypeNames;
    QCheckBox *FSkipSpaces;
    QCheckBox *FParseEndOfLine;
    // Styles
    TSyntColFrame *FStylesFrame;
    TSyntStyleFrame *FStyleFrame;
    // Parser
    TSyntColFrame *FTokenFrame;
    TSyntaxMemo *FRuleExpression;
    QComboBox *FTokenType;
    QComboBox *FTokenStyle;
    QComboBox *FTokenParent;
    TRuleStatesFrame *FTokenStates;
    // Rules
    TSyntColFrame *FBlockFrame;
    QComboBox *FBlockType;
    QLineEdit *FBlockOffset;
    QLabel *FPartnerLabel;
    QComboBox *FPartner;
    QComboBox *FBlockParent;
    QComboBox *FGrammaRule;
    QLabel *FChangeTokenTypeLabel;
    QComboBox *FChangeTokenType;
    QLabel *FLinePosLabel;
    QComboBox *FLinePos;
    QCheckBox *FSameIdent;
    TRuleStatesFrame *FBlockStates;
    QList<QWidget *> FRangeStartOnly;
    QCheckBox *FNoEndRule;
    QComboBox *FAutoCloseMode;
    TSyntaxMemo *FAutoCloseText;
    QComboBox *FBlockStyle;
    QComboBox *FTreeItemStyle;
    QComboBox *FTreeGroupStyle;
    TColorCombo *FPenColor;
    TBlockConditionsPage *FConditions;
    // Sub lexers
    TSyntColFrame *FSubFrame;
    TSyntaxMemo *FStartCondition;
    TSyntaxMemo *FEndCondition;
    QComboBox *FSubStyle;
    QComboBox *FSubParent;
    QComboBox *FSubLexer;
    QList<QPointer<TSyntAnalyzer>> FSubLexers;
    TRuleStatesFrame *FSubStates;
    // Grammar
    QWidget *FGrammarPage;
    TSyntaxMemo *FGramma;
    QTreeWidget *FGrammaTree;
    TAutoCompletePopup *FGrammaCompletion;
    // Code templates, notes
    TSyntCodeTemplFrame *FTemplates;
    QPlainTextEdit *FNotes;
    // Preview
    TSyntaxTreeView *FTree;
    TSyntaxMemo *FSample;

    // Style lists and parent-block lists, rebuilt when their source changes.
    QList<QComboBox *> FStyleLists;
    QList<QComboBox *> FBlockLists;
    int FShownPage = 0;
    bool FFilling = false;
    std::function<bool(QWidget *, TSyntCollection *)> FOldImportHook;
};

// The dialog on Target; true for OK, after which the copy has been assigned to Target. The
// engine's CustomizeLexer hook.
bool CustomizeSyntLexer(TSyntAnalyzer &Target);
// Makes CustomizeSyntLexer the engine's CustomizeLexer hook (the shell calls it at start-up).
void InstallCustomizeLexerHook();
