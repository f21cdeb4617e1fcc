#pragma once
// TSyntAnalyzer: a lexer. Pure data that describes one language (styles, token rules, block
// rules, sub-lexer rules, code templates and options) plus the analysis operations that the
// tokenizer step calls: MatchToken for each token, then the block pass or, while block analysis
// is deferred, the quick tag pass.
//
// Every analysis result of a document registers itself as a client of the lexer it was made
// for; a change of the description resets the clients so that they analyse again. A lexer that
// other lexers name in their sub-lexer rules knows those parents, and their clients are reset
// with its own.

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalSubLexers.h"
#include "vxSyntAnalTemplates.h"
#include "vxSyntAnalTokenRules.h"

#include <QList>
#include <QString>
#include <memory>

class TParserResults;
class TSyntToken;

class TSyntAnalyzer : public TLoadableComponent {
    Q_OBJECT
    Q_PROPERTY(TStylesCollection *Formats READ Formats WRITE SetFormats)
    Q_PROPERTY(TTokenRuleCollection *TokenRules READ TokenRules WRITE SetTokenRules)
    Q_PROPERTY(TBlockRuleCollection *BlockRules READ BlockRules WRITE SetBlockRules)
    Q_PROPERTY(TCodeTemplates *CodeTemplates READ CodeTemplates WRITE SetCodeTemplates)
    Q_PROPERTY(TSubAnalyzerRules *SubAnalyzers READ SubAnalyzers WRITE SetSubAnalyzers)
    Q_PROPERTY(QString Extentions READ Extentions WRITE SetExtentions)
    Q_PROPERTY(QString LexerName READ LexerName WRITE SetLexerName)
    Q_PROPERTY(bool SkipSpaces READ SkipSpaces WRITE SetSkipSpaces)
    Q_PROPERTY(bool Internal READ Internal WRITE SetInternal)
    Q_PROPERTY(bool ParseEndOfLine READ ParseEndOfLine WRITE SetParseEndOfLine)
    Q_PROPERTY(bool AlwaysSyncBlockAnal READ AlwaysSyncBlockAnal WRITE SetAlwaysSyncBlockAnal)
    Q_PROPERTY(TMethod OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(TMethod OnGetStapleRange READ OnGetStapleRange WRITE SetOnGetStapleRange)
    Q_PROPERTY(TMethod OnGetCollapseRange READ OnGetCollapseRange WRITE SetOnGetCollapseRange)
    Q_PROPERTY(TMethod OnCloseTextRange READ OnCloseTextRange WRITE SetOnCloseTextRange)
    Q_CLASSINFO("default:Extentions", "''")
    Q_CLASSINFO("default:LexerName", "''")
    Q_CLASSINFO("default:SkipSpaces", "True")
    Q_CLASSINFO("default:Internal", "False")
    Q_CLASSINFO("default:ParseEndOfLine", "False")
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

    // File extensions without dots, separated by blanks.
    QString Extentions() const { return FExtentions; }
    void SetExtentions(const QString &Value) { FExtentions = Value; }
    QString LexerName() const { return FLexerName; }
    void SetLexerName(const QString &Value) { FLexerName = Value; }
    // Blanks between tokens are stepped over instead of being offered to the rules.
    bool SkipSpaces() const { return FSkipSpaces; }
    void SetSkipSpaces(bool Value);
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
    // above zero; that rule's states are applied to the client. Null when no rule yields one.
    virtual std::unique_ptr<TSyntToken> MatchToken(TParserResults *Client, const QString &Text, int APos, bool OnlyAlways);
    // The quick pass of tag-detect block rules while block analysis is deferred.
    virtual void DetectTags(TParserResults *Client, const QString &Text, bool OnlyAlways);
    // The block pass for the newest token (TokenCount -1: the client's token count).
    virtual void SelectBlockRules(TParserResults *Client, const QString &Text, int TokenCount, bool OnlyAlways);

    // Whether block rules run once the text end is reached instead of after every token.
    bool Deferred() const { return FDeferred; }
    // Works out (and stores) whether block analysis can be deferred for this lexer.
    bool CanDeferBlocks();

    // ---- Clients and parents ---------------------------------------------------------------------
    // Analysis results register themselves here while they live.
    void AddClient(TParserResults *Client);
    void RemoveClient(TParserResults *Client);
    const QList<TParserResults *> &Clients() const { return FClients; }
    // Lexers whose sub-lexer rules name this lexer. AddParent ignores null, itself and lexers
    // already listed.
    void AddParent(TSyntAnalyzer *Lexer);
    void RemoveParent(TSyntAnalyzer *Lexer);
    const QList<TSyntAnalyzer *> &Parents() const { return FParents; }

    // Clears every client so that it analyses again, then the parents' clients, recursively.
    void ResetClients();
    // Tells the views that styles changed, then the parents' views, recursively. The views'
    // interface is not there yet: for now only the walk over the parents is done.
    void UpdateClients();
    // Raises OnChange.
    void Changed();

    // Resolves the names read from a stream.
    void Loaded() override;

private:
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
    QString FExtentions;
    QString FLexerName;
    bool FSkipSpaces = true;
    bool FInternal = false;
    bool FParseEndOfLine = false;
    bool FAlwaysSyncBlockAnal = false;
    bool FDeferred = true;
    int FSuppressed = 0; // client notifications are held back while > 0
    // Guards of the walks over parents and sub-lexers, which may form a cycle.
    bool FResetting = false;
    bool FUpdating = false;
    bool FCheckingDefer = false;
    TMethod FOnChange;
    TMethod FOnGetStapleRange;
    TMethod FOnGetCollapseRange;
    TMethod FOnCloseTextRange;

    QList<TParserResults *> FClients;
    QList<TSyntAnalyzer *> FParents;
};
