#include "vxSyntAnalLexer.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalResults.h"

#include <algorithm>

namespace {

// Runs Body unless Flag is already set (a walk that came round a cycle), with Flag set meanwhile.
template <class Body>
void Guarded(bool &Flag, Body &&body)
{
    if (Flag)
        return;
    Flag = true;
    try {
        body();
    } catch (...) {
        Flag = false;
        throw;
    }
    Flag = false;
}

// The 1-based column of 1-based position APos in its line: from the document's line index when
// Text is the document's text, else by looking back for the line start.
int ColumnOf(const TParserResults &Client, const QString &Text, int APos)
{
    const TSyntMemoStrings *lines = Client.Lines();
    if (lines && lines->GetTextLength() == Text.size())
        return lines->PosToCaret(APos - 1).x() + 1;
    int i = std::min(APos - 1, int(Text.size()));
    const int at = i;
    while (i > 0 && Text[i - 1] != u'\n' && Text[i - 1] != u'\r')
        --i;
    return at - i + 1;
}

} // namespace

TSyntAnalyzer::TSyntAnalyzer(QObject *AOwner)
    : TLoadableComponent(AOwner), FFormats(new TStylesCollection(this)), FTokenRules(new TTokenRuleCollection(this)),
      FBlockRules(new TBlockRuleCollection(this)), FCodeTemplates(new TCodeTemplates(this)), FSubAnalyzers(new TSubAnalyzerRules(this))
{
    TSyntaxFormat *marked = FFormats->Add();
    marked->SetDisplayName(QStringLiteral("Marked block"));
    marked->SetBgColor(clHighlight);
    marked->Font()->SetColor(clHighlightText);
    marked->SetFormatType(TSyntaxFormat::ftColor);

    FFormats->OnChange = [this](TSyntCollection *, TSyntCollectionItem *Item) { FormatsChanged(Item); };
    FTokenRules->OnChange = [this](TSyntCollection *, TSyntCollectionItem *Item) { TokenRulesChanged(Item); };
    FBlockRules->OnChange = [this](TSyntCollection *, TSyntCollectionItem *Item) { BlockRulesChanged(Item); };
    FSubAnalyzers->OnChange = [this](TSyntCollection *, TSyntCollectionItem *Item) { SubAnalyzersChanged(Item); };
}

TSyntAnalyzer::~TSyntAnalyzer()
{
    FFormats->OnChange = nullptr;
    FTokenRules->OnChange = nullptr;
    FBlockRules->OnChange = nullptr;
    FSubAnalyzers->OnChange = nullptr;

    // Results made for this lexer may outlive it: they forget it.
    const QList<TParserResults *> clients = FClients;
    FClients.clear();
    for (TParserResults *client : clients)
        client->OwnerFreed();
    // Lexers that use this one as a sub-lexer lose the references.
    const QList<TSyntAnalyzer *> parents = FParents;
    FParents.clear();
    for (TSyntAnalyzer *parent : parents)
        parent->SubLexerFreed(this);
    // Sub-lexers forget this lexer as their parent.
    for (int i = 0; i < FSubAnalyzers->Count(); ++i) {
        TSubAnalyzerRule *rule = FSubAnalyzers->GetItems(i);
        if (rule->FSyntAnalyzer && rule->FSyntAnalyzer != this)
            rule->FSyntAnalyzer->RemoveParent(this);
        rule->FSyntAnalyzer = nullptr;
    }
    delete FSubAnalyzers;
    delete FTokenRules;
    delete FBlockRules;
    delete FCodeTemplates;
    delete FFormats;
}

// ---- Description ------------------------------------------------------------------------------

void TSyntAnalyzer::SetFormats(TStylesCollection *Value)
{
    if (Value != FFormats)
        FFormats->Assign(Value);
}

void TSyntAnalyzer::SetTokenRules(TTokenRuleCollection *Value)
{
    if (Value != FTokenRules)
        FTokenRules->Assign(Value);
    ResetClients();
}

void TSyntAnalyzer::SetBlockRules(TBlockRuleCollection *Value)
{
    if (Value != FBlockRules)
        FBlockRules->Assign(Value);
    ResetClients();
}

void TSyntAnalyzer::SetCodeTemplates(TCodeTemplates *Value)
{
    if (Value != FCodeTemplates)
        FCodeTemplates->Assign(Value);
    ResetClients();
}

void TSyntAnalyzer::SetSubAnalyzers(TSubAnalyzerRules *Value)
{
    if (Value != FSubAnalyzers)
        FSubAnalyzers->Assign(Value);
    ResetClients();
}

void TSyntAnalyzer::SetSkipSpaces(bool Value)
{
    if (FSkipSpaces == Value)
        return;
    FSkipSpaces = Value;
    ResetClients();
}

void TSyntAnalyzer::SetParseEndOfLine(bool Value)
{
    if (FParseEndOfLine == Value)
        return;
    FParseEndOfLine = Value;
    ResetClients();
}

void TSyntAnalyzer::SetAlwaysSyncBlockAnal(bool Value)
{
    FAlwaysSyncBlockAnal = Value;
    if (Value && FDeferred) {
        FDeferred = false;
        ResetClients();
    }
}

// ---- Analysis operations ----------------------------------------------------------------------

std::unique_ptr<TSyntToken> TSyntAnalyzer::MatchToken(TParserResults *Client, const QString &Text, int APos, bool OnlyAlways)
{
    const int remaining = int(Text.size()) - (APos - 1);
    int column = 0; // computed once, and only for a rule with a column limit
    const int count = FTokenRules->Count();
    for (int i = 0; i < count; ++i) {
        TTokenRule *rule = FTokenRules->GetItems(i);
        if (!Client->IsEnabled(rule, OnlyAlways))
            continue;
        if (rule->HasColumnLimit()) {
            if (column == 0)
                column = ColumnOf(*Client, Text, APos);
            if ((rule->ColumnFrom() > 0 && column < rule->ColumnFrom()) || (rule->ColumnTo() > 0 && column > rule->ColumnTo()))
                continue;
        }
        int length = rule->Match(Text, APos);
        if (rule->OnMatchToken().Assigned())
            rule->OnMatchToken().Invoke<TMatchTokenEvent>(rule, Client, Text, APos, length);
        // A handler may ask for more than is left; a token never reaches past the text.
        length = std::min(length, remaining);
        if (length > 0) {
            Client->ApplyRuleStates(rule);
            return std::make_unique<TSyntToken>(rule, APos - 1, APos - 1 + length, rule->TokenType());
        }
    }
    return nullptr;
}

void TSyntAnalyzer::DetectTags(TParserResults *Client, const QString &Text, bool OnlyAlways)
{
    DetectTagsFor(*this, Client, Text, OnlyAlways);
}

void TSyntAnalyzer::SelectBlockRules(TParserResults *Client, const QString &Text, int TokenCount, bool OnlyAlways)
{
    SelectBlockRulesFor(*this, Client, Text, TokenCount, OnlyAlways);
}

bool TSyntAnalyzer::CanDeferBlocks()
{
    Guarded(FCheckingDefer, [this] {
        bool defer = !FAlwaysSyncBlockAnal;
        for (int i = 0; i < FBlockRules->Count() && defer; ++i)
            defer = !FBlockRules->GetItems(i)->ChangesStates();
        for (int i = 0; i < FSubAnalyzers->Count() && defer; ++i)
            defer = !FSubAnalyzers->GetItems(i)->ChangesStates();
        for (int i = 0; i < FTokenRules->Count() && defer; ++i)
            defer = FTokenRules->GetItems(i)->Block() == nullptr;
        // Every sub-lexer is asked, so that each one's own flag is up to date as well.
        for (int i = 0; i < FSubAnalyzers->Count(); ++i) {
            TSyntAnalyzer *sub = FSubAnalyzers->GetItems(i)->SyntAnalyzer();
            if (sub && sub != this && !sub->CanDeferBlocks())
                defer = false;
        }
        FDeferred = defer;
    });
    return FDeferred;
}

// ---- Clients and parents ----------------------------------------------------------------------

void TSyntAnalyzer::AddClient(TParserResults *Client)
{
    if (Client && !FClients.contains(Client))
        FClients.append(Client);
}

void TSyntAnalyzer::RemoveClient(TParserResults *Client)
{
    FClients.removeAll(Client);
}

void TSyntAnalyzer::AddParent(TSyntAnalyzer *Lexer)
{
    if (!Lexer || Lexer == this || FParents.contains(Lexer))
        return;
    FParents.append(Lexer);
}

void TSyntAnalyzer::RemoveParent(TSyntAnalyzer *Lexer)
{
    FParents.removeAll(Lexer);
}

void TSyntAnalyzer::SubLexerFreed(TSyntAnalyzer *Lexer)
{
    for (int i = 0; i < FSubAnalyzers->Count(); ++i) {
        TSubAnalyzerRule *rule = FSubAnalyzers->GetItems(i);
        if (rule->FSyntAnalyzer == Lexer)
            rule->FSyntAnalyzer = nullptr;
    }
    CanDeferBlocks();
    ResetClients();
}

void TSyntAnalyzer::ResetClients()
{
    if (FSuppressed > 0)
        return;
    Guarded(FResetting, [this] {
        const QList<TParserResults *> clients = FClients;
        for (TParserResults *client : clients)
            client->Clear();
        const QList<TSyntAnalyzer *> parents = FParents;
        for (TSyntAnalyzer *parent : parents)
            parent->ResetClients();
    });
    UpdateClients();
}

void TSyntAnalyzer::UpdateClients()
{
    if (FSuppressed > 0)
        return;
    // The views of a document hear of style changes through its client analyzer; here only the
    // walk over the parents is done.
    Guarded(FUpdating, [this] {
        const QList<TSyntAnalyzer *> parents = FParents;
        for (TSyntAnalyzer *parent : parents)
            parent->UpdateClients();
    });
}

void TSyntAnalyzer::Changed()
{
    if (FOnChange.Assigned())
        FOnChange.Invoke<void(QObject *)>(this);
}

// ---- Change handling --------------------------------------------------------------------------

void TSyntAnalyzer::FormatsChanged(TSyntCollectionItem *Item)
{
    ResetClients();
    if (!Item)
        DropLostStyles();
    Changed();
}

void TSyntAnalyzer::TokenRulesChanged(TSyntCollectionItem *Item)
{
    Q_UNUSED(Item);
    CanDeferBlocks();
    ResetClients();
    Changed();
}

void TSyntAnalyzer::BlockRulesChanged(TSyntCollectionItem *Item)
{
    // A block rule that changes states makes deferring impossible.
    CanDeferBlocks();
    ResetClients();
    if (!Item)
        DropLostBlocks();
    Changed();
}

void TSyntAnalyzer::SubAnalyzersChanged(TSyntCollectionItem *Item)
{
    Q_UNUSED(Item);
    CanDeferBlocks();
    ResetClients();
    Changed();
}

void TSyntAnalyzer::DropLostStyles()
{
    auto drop = [this](TSyntCollection *rules) {
        for (int i = 0; i < rules->Count(); ++i)
            if (auto *rule = qobject_cast<TRuleCollectionItem *>(rules->GetItems(i)))
                if (rule->FStyle && !FFormats->ValidItem(rule->FStyle))
                    rule->FStyle = nullptr;
    };
    drop(FTokenRules);
    drop(FSubAnalyzers);
    drop(FBlockRules);
    for (int i = 0; i < FBlockRules->Count(); ++i) {
        TTagBlockCondition *rule = FBlockRules->GetItems(i);
        if (rule->FTreeItemStyle && !FFormats->ValidItem(rule->FTreeItemStyle))
            rule->FTreeItemStyle = nullptr;
        if (rule->FTreeGroupStyle && !FFormats->ValidItem(rule->FTreeGroupStyle))
            rule->FTreeGroupStyle = nullptr;
    }
}

void TSyntAnalyzer::DropLostBlocks()
{
    auto drop = [this](TSyntCollection *rules) {
        for (int i = 0; i < rules->Count(); ++i)
            if (auto *rule = qobject_cast<TRuleCollectionItem *>(rules->GetItems(i)))
                if (rule->FBlock && !FBlockRules->ValidItem(rule->FBlock))
                    rule->FBlock = nullptr;
    };
    drop(FTokenRules);
    drop(FSubAnalyzers);
    drop(FBlockRules);
    for (int i = 0; i < FBlockRules->Count(); ++i) {
        TTagBlockCondition *rule = FBlockRules->GetItems(i);
        if (rule->BlockEndCond() && !FBlockRules->ValidItem(rule->BlockEndCond()))
            rule->SetBlockEndCond(nullptr);
    }
}

void TSyntAnalyzer::Loaded()
{
    TLoadableComponent::Loaded();
    FFormats->Loaded();
    FBlockRules->Loaded();
    FTokenRules->Loaded();
    FSubAnalyzers->Loaded();
    CanDeferBlocks();
    const QList<TSyntAnalyzer *> parents = FParents;
    for (TSyntAnalyzer *parent : parents)
        parent->CanDeferBlocks();
}
