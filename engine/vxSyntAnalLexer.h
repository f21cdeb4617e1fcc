#pragma once
// TSyntAnalyzer: a lexer. Pure data that describes one language (styles, token rules, block
// rules, sub-lexer rules, code templates and options) plus MatchToken, which the tokenizer step
// calls for each token; the block pass or, while block analysis is deferred, the quick tag pass
// then reads what BlockPassLexer hands out (vxSyntAnalBlockPass.h).
//
// Every analysis result of a document registers itself as a client of the lexer it was made
// for; a change of the description resets the clients so that they analyse again. A lexer that
// other lexers name in their sub-lexer rules knows those parents, and their clients are reset
// with its own.

#include "vxSyntAnalBlockPassLexer.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalTemplates.h"
#include "vxSyntAnalTokenRules.h"
#include "vxSyntGramma.h"

#include "StringList.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class TSubAnalyzerRules;

// The meta-object code of the SubAnalyzers property needs the complete collection class; its
// header needs this one's class in turn, so neither header includes the other.
Q_MOC_INCLUDE("vxSyntAnalSubLexers.h")

class TSyntAnalyzer : public TLoadableComponent, public IParserResultsOwner {
    Q_OBJECT
    Q_PROPERTY(TStylesCollection *Formats READ Formats WRITE SetFormats)
    Q_PROPERTY(TTokenRuleCollection *TokenRules READ TokenRules WRITE SetTokenRules)
    Q_PROPERTY(TBlockRuleCollection *BlockRules READ BlockRules WRITE SetBlockRules)
    Q_PROPERTY(TCodeTemplates *CodeTemplates READ CodeTemplates WRITE SetCodeTemplates)
    Q_PROPERTY(TSubAnalyzerRules *SubAnalyzers READ SubAnalyzers WRITE SetSubAnalyzers)
    Q_PROPERTY(TStringList *SampleText READ SampleText WRITE SetSampleText)
    Q_PROPERTY(TStringList *TokenTypeNames READ TokenTypeNames WRITE SetTokenTypeNames)
    Q_PROPERTY(TGrammaAnalyzer *Gramma READ Gramma WRITE SetGramma)
    Q_PROPERTY(QString MarkedBlockStyle READ MarkedBlockStyle WRITE SetMarkedBlockStyle)
    Q_PROPERTY(QString SearchMatchStyle READ SearchMatchStyle WRITE SetSearchMatchStyle)
    Q_PROPERTY(QString CurrentLineStyle READ CurrentLineStyle WRITE SetCurrentLineStyle)
    Q_PROPERTY(QString DefaultStyleName READ DefaultStyleName WRITE SetDefaultStyleName)
    Q_PROPERTY(QString CollapseStyleName READ CollapseStyleName WRITE SetCollapseStyleName)
    Q_PROPERTY(QString Extentions READ Extentions WRITE SetExtentions)
    Q_PROPERTY(QString LexerName READ LexerName WRITE SetLexerName)
    Q_PROPERTY(bool SkipSpaces READ SkipSpaces WRITE SetSkipSpaces)
    Q_PROPERTY(int FullRefreshSize READ FullRefreshSize WRITE SetFullRefreshSize)
    Q_PROPERTY(TStringList *Notes READ Notes WRITE SetNotes)
    Q_PROPERTY(bool Internal READ Internal WRITE SetInternal)
    Q_PROPERTY(bool RestartFromLineStart READ RestartFromLineStart WRITE SetRestartFromLineStart)
    Q_PROPERTY(bool ParseEndOfLine READ ParseEndOfLine WRITE SetParseEndOfLine)
    Q_PROPERTY(QString LineComment READ LineComment WRITE SetLineComment)
    Q_PROPERTY(bool AlwaysSyncBlockAnal READ AlwaysSyncBlockAnal WRITE SetAlwaysSyncBlockAnal)
    Q_PROPERTY(TMethod OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(TMethod OnGetStapleRange READ OnGetStapleRange WRITE SetOnGetStapleRange)
    Q_PROPERTY(TMethod OnGetCollapseRange READ OnGetCollapseRange WRITE SetOnGetCollapseRange)
    Q_PROPERTY(TMethod OnCloseTextRange READ OnCloseTextRange WRITE SetOnCloseTextRange)
    Q_CLASSINFO("default:MarkedBlockStyle", "'Marked block'")
    Q_CLASSINFO("default:SearchMatchStyle", "''")
    Q_CLASSINFO("default:CurrentLineStyle", "''")
    Q_CLASSINFO("default:DefaultStyleName", "''")
    Q_CLASSINFO("default:CollapseStyleName", "''")
    Q_CLASSINFO("default:Extentions", "''")
    Q_CLASSINFO("default:LexerName", "''")
    Q_CLASSINFO("default:SkipSpaces", "True")
    Q_CLASSINFO("default:FullRefreshSize", "0")
    Q_CLASSINFO("default:Internal", "False")
    Q_CLASSINFO("default:RestartFromLineStart", "False")
    Q_CLASSINFO("default:ParseEndOfLine", "False")
    Q_CLASSINFO("default:LineComment", "''")
    Q_CLASSINFO("default:AlwaysSyncBlockAnal", "False")

public:
    explicit TSyntAnalyzer(QObject *AOwner = nullptr);
    ~TSyntAnalyzer() override;

    // ---- Description -----------------------------------------------------------------------------
    TStylesCollection *Formats() const { return FFormats; }
    void SetFormats(TStylesCollection *Value);
    TTokenRuleCollection *TokenRules() const { return FTokenRules; }
    void SetTokenRules(TTokenRuleCollection *Value);
    TBlockRuleCollection *BlockRules() const { return FBlockRules; }
    void SetBlockRules(TBlockRuleCollection *Value);
    TCodeTemplates *CodeTemplates() const { return FCodeTemplates; }
    void SetCodeTemplates(TCodeTemplates *Value);
    TSubAnalyzerRules *SubAnalyzers() const { return FSubAnalyzers; }
    void SetSubAnalyzers(TSubAnalyzerRules *Value);
    // Sample shown by the lexer dialog.
    TStringList *SampleText() const { return FSampleText; }
    void SetSampleText(TStringList *Value);
    // Names of token types 0, 1, 2 ... in list order.
    TStringList *TokenTypeNames() const { return FTokenTypeNames; }
    void SetTokenTypeNames(TStringList *Value);
    // The grammar that block rules with a grammar rule use.
    TGrammaAnalyzer *Gramma() const { return FGramma; }
    void SetGramma(TGrammaAnalyzer *Value);
    // Compiles the grammar with the token type names and gives every block rule its grammar
    // rule anew.
    void UpdateGrammar();
    // Free text about the lexer.
    TStringList *Notes() const { return FNotes; }
    void SetNotes(TStringList *Value);

    // ---- Styles of the editor's own marks --------------------------------------------------------
    // References to styles of Formats; the names read and write them. While the lexer is read
    // from a stream the names are kept as text and resolved by Loaded().
    TSyntaxFormat *MarkedBlock() const { return FMarkedBlock; }
    TSyntaxFormat *SearchMatch() const { return FSearchMatch; }
    TSyntaxFormat *CurrentLine() const { return FCurrentLine; }
    TSyntaxFormat *DefStyle() const { return FDefStyle; }
    TSyntaxFormat *CollapseStyle() const { return FCollapseStyle; }
    // Each stores a changed reference, updates the clients and raises OnChange.
    void SetMarkedBlock(TSyntaxFormat *Value);
    void SetSearchMatch(TSyntaxFormat *Value);
    void SetCurrentLine(TSyntaxFormat *Value);
    void SetDefStyle(TSyntaxFormat *Value);
    void SetCollapseStyle(TSyntaxFormat *Value);
    QString MarkedBlockStyle() const { return StyleRefName(FMarkedBlock, FMarkedBlockName); }
    QString SearchMatchStyle() const { return StyleRefName(FSearchMatch, FSearchMatchName); }
    QString CurrentLineStyle() const { return StyleRefName(FCurrentLine, FCurrentLineName); }
    QString DefaultStyleName() const { return StyleRefName(FDefStyle, FDefStyleName); }
    QString CollapseStyleName() const { return StyleRefName(FCollapseStyle, FCollapseStyleName); }
    // The marked-block name goes through SetMarkedBlock; the four others only store the reference.
    void SetMarkedBlockStyle(const QString &Value);
    void SetSearchMatchStyle(const QString &Value);
    void SetCurrentLineStyle(const QString &Value);
    void SetDefaultStyleName(const QString &Value);
    void SetCollapseStyleName(const QString &Value);

    // File extensions without dots, separated by blanks.
    QString Extentions() const { return FExtentions; }
    void SetExtentions(const QString &Value) { FExtentions = Value; }
    QString LexerName() const { return FLexerName; }
    void SetLexerName(const QString &Value) { FLexerName = Value; }
    // Blanks between tokens are stepped over instead of being offered to the rules.
    bool SkipSpaces() const { return FSkipSpaces; }
    void SetSkipSpaces(bool Value);
    // Texts not longer than this are analysed again from the start after every change.
    int FullRefreshSize() const { return FFullRefreshSize; }
    void SetFullRefreshSize(int Value) { FFullRefreshSize = Value; }
    // After a change, the analysis restarts at the start of the changed line.
    bool RestartFromLineStart() const { return FRestartFromLineStart; }
    void SetRestartFromLineStart(bool Value) { FRestartFromLineStart = Value; }
    // The language's line comment prefix, for the editor's comment commands.
    QString LineComment() const { return FLineComment; }
    void SetLineComment(const QString &Value) { FLineComment = Value; }
    // Not offered for files and not listed in the lexer menu.
    bool Internal() const { return FInternal; }
    void SetInternal(bool Value) { FInternal = Value; }
    // With SkipSpaces, line breaks are not stepped over: rules may turn them into tokens.
    bool ParseEndOfLine() const { return FParseEndOfLine; }
    void SetParseEndOfLine(bool Value);
    bool AlwaysSyncBlockAnal() const { return FAlwaysSyncBlockAnal; }
    void SetAlwaysSyncBlockAnal(bool Value);

    const TMethod &OnChange() const { return FOnChange; }
    void SetOnChange(const TMethod &Value) { FOnChange = Value; }
    // TBoundDefEvent handlers: the token span of a staple, of the text that folds, and of a range
    // as it closes.
    const TMethod &OnGetStapleRange() const { return FOnGetStapleRange; }
    void SetOnGetStapleRange(const TMethod &Value) { FOnGetStapleRange = Value; }
    const TMethod &OnGetCollapseRange() const { return FOnGetCollapseRange; }
    void SetOnGetCollapseRange(const TMethod &Value) { FOnGetCollapseRange = Value; }
    const TMethod &OnCloseTextRange() const { return FOnCloseTextRange; }
    void SetOnCloseTextRange(const TMethod &Value) { FOnCloseTextRange = Value; }

    // ---- Analysis operations -------------------------------------------------------------------
    // The token at 1-based APos from the first token rule that passes the client's rule test
    // (only AlwaysEnabled rules when OnlyAlways), its column limits and matches with a length
    // above zero; that rule's states are applied to the client. None when no rule yields one.
    virtual std::optional<TSyntToken> MatchToken(TParserResults *Client, const QString &Text, int APos, bool OnlyAlways);
    // What the block pass and the quick tag pass read of this lexer (vxSyntAnalBlockPass.h).
    TBlockPassLexer BlockPassLexer() { return {this, FBlockRules, FDeferred}; }

    // Whether block rules run once the text end is reached instead of after every token.
    bool Deferred() const { return FDeferred; }
    // Works out (and stores) whether block analysis can be deferred for this lexer, and for each
    // sub-lexer it reaches: only when none of them needs block rules in step with tokenizing.
    bool CanDeferBlocks();

    // ---- Clients and parents ---------------------------------------------------------------------
    // Analysis results register themselves here while they live.
    TSyntAnalyzer *ResultsLexer() override { return this; }
    void AddClient(TParserResults *Client) override;
    void RemoveClient(TParserResults *Client) override;
    QString LexerLogName(const TSyntAnalyzer *Lexer) const override;
    const QList<TParserResults *> &Clients() const { return FClients; }
    // Lexers whose sub-lexer rules name this lexer. AddParent ignores null, itself and lexers
    // already listed.
    void AddParent(TSyntAnalyzer *Lexer);
    void RemoveParent(TSyntAnalyzer *Lexer);
    const QList<TSyntAnalyzer *> &Parents() const { return FParents; }

    // Clears every client so that it analyses again, then the clients of the lexers that use this
    // one, directly or through others, each lexer once.
    void ResetClients();
    // Tells the views of every client that the description changed (IvxSyntClient::FormatChanged),
    // then those of the lexers that use this one, directly or through others, each lexer once.
    void UpdateClients();
    // Raises OnChange.
    void Changed();

    // The styles dialog (LexerDialogHooks(), filled in by the editor) on a copy of this lexer, and
    // the lexer dialog on this lexer, which edits a copy of its own; OK assigns the copy back.
    // True for OK; false also without a dialog.
    bool CustomizeStyles();
    bool CustomizeLexer();

    // Copies the description of another lexer (nothing happens for other sources): options,
    // styles and the style names, all rule collections, templates, lists and the grammar; not the
    // component name, the events or the client and parent lists. The clients are reset once.
    void Assign(const TPersistent *Source) override;

    // Resolves the names read from a stream.
    void Loaded() override;

private:
    // Block analysis could be deferred as far as this lexer's own rules and options go.
    bool CanDeferOnItsOwn() const;
    // This lexer, then the sub-lexers it names, theirs and so on, each once.
    QList<TSyntAnalyzer *> SelfAndSubLexers() const;
    // This lexer, then the lexers that name it as sub-lexer, theirs and so on, each once; a lexer
    // whose notifications are held back is not entered.
    QList<TSyntAnalyzer *> SelfAndUsers();

    // The name of a style reference: the text kept while the lexer is read from a stream, else
    // the referenced style's name.
    QString StyleRefName(const TSyntaxFormat *Style, const QString &Text) const;
    // Stores Name (while loading) or resolves it in Formats into Ref; the text follows the name.
    void SetStyleRefName(TSyntaxFormat *&Ref, QString &Text, const QString &Name);
    // Stores a changed reference and tells clients and OnChange.
    void SetStyleRef(TSyntaxFormat *&Ref, QString &Text, TSyntaxFormat *Value);

    void FormatsChanged(TSyntCollectionItem *Item);
    void TokenRulesChanged(TSyntCollectionItem *Item);
    void BlockRulesChanged(TSyntCollectionItem *Item);
    void SubAnalyzersChanged(TSyntCollectionItem *Item);
    // Drops rule references to styles that are no longer in Formats.
    void DropLostStyles();
    // Drops rule references to block rules that are no longer in BlockRules.
    void DropLostBlocks();
    // Forgets a sub-lexer that is going away: its rules lose the reference.
    void SubLexerFreed(TSyntAnalyzer *Lexer);

    TStylesCollection *FFormats;
    TTokenRuleCollection *FTokenRules;
    TBlockRuleCollection *FBlockRules;
    TCodeTemplates *FCodeTemplates;
    TSubAnalyzerRules *FSubAnalyzers;
    TStringList *FSampleText;
    TStringList *FTokenTypeNames;
    TGrammaAnalyzer *FGramma;
    TStringList *FNotes;
    // The five style references and their last known names (what Loaded resolves).
    TSyntaxFormat *FMarkedBlock = nullptr;
    TSyntaxFormat *FSearchMatch = nullptr;
    TSyntaxFormat *FCurrentLine = nullptr;
    TSyntaxFormat *FDefStyle = nullptr;
    TSyntaxFormat *FCollapseStyle = nullptr;
    QString FMarkedBlockName;
    QString FSearchMatchName;
    QString FCurrentLineName;
    QString FDefStyleName;
    QString FCollapseStyleName;
    QString FExtentions;
    QString FLexerName;
    bool FSkipSpaces = true;
    int FFullRefreshSize = 0;
    bool FInternal = false;
    bool FRestartFromLineStart = false;
    bool FParseEndOfLine = false;
    QString FLineComment;
    bool FAlwaysSyncBlockAnal = false;
    bool FDeferred = true;
    int FSuppressed = 0; // client notifications are held back while > 0
    TMethod FOnChange;
    TMethod FOnGetStapleRange;
    TMethod FOnGetCollapseRange;
    TMethod FOnCloseTextRange;

    QList<TParserResults *> FClients;
    QList<TSyntAnalyzer *> FParents;
};
