/*
 * Holds a lexer's description (styles, token rules, block rules, sub-lexer rules, grammar) and
 * tells the analyses built on it when that description changes. A change in a collection reaches a
 * handler, which works out again whether finding blocks may be deferred, drops references to items
 * that are gone, clears the results and notifies the views. Lexers form a graph, possibly with
 * cycles: sub-lexer rules lead down and FParents leads up, so the walks over it visit each lexer
 * once. MatchToken serves the analysis itself, finding the first rule that yields a token at a
 * position. While FSuppressed is above zero, clearing and notifying are held back, so that Assign
 * ends in a single reset.
 */
#include "vxSyntAnalLexer.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalDialogHooks.h"
#include "vxSyntAnalSubLexers.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalViews.h"

#include <QHash>

#include <algorithm>
#include <bit>

namespace {

// Whether Item is one of the collection's items. Compares pointers only: after a collection was
// cleared, a reference may point to an item that is gone.
bool Holds(const TCollection *Collection, const void *Item)
{
    // A linear search that never follows Item, so a dangling pointer can be asked about. The
    // answer is about identity only: another item with the same name does not count.
    for (int i = 0; i < Collection->Count(); ++i)
        if (Collection->Items(i) == Item)
            return true;
    return false;
}

// The 1-based column of 1-based position APos in its line: from the document's line index when
// Text is the document's text, else by looking back for the line start.
int ColumnOf(const TParserResults &Client, const QString &Text, int APos)
{
    const TSyntMemoStrings *lines = Client.Lines();
    // The line index can only answer for the document's own text, recognised here by equal length
    // or as one of its read windows. PosToCaret works with 0-based positions and columns, hence
    // the shift by one on both sides.
    if (lines && (lines->GetTextLength() == Text.size() || lines->IsReadWindow(Text)))
        return lines->PosToCaret(APos - 1).x() + 1;
    // For "ab", a line feed and "cd", APos 5 gives at = 4; i stops at 3, just behind the line
    // feed, and the column is 4 - 3 + 1 = 2. A position past the end is taken as the end of the
    // text.
    int i = std::min(APos - 1, int(Text.size()));
    const int at = i;
    while (i > 0 && Text[i - 1] != u'\n' && Text[i - 1] != u'\r')
        --i;
    return at - i + 1;
}

} // namespace

// The default marked-block style and the token type names are filled in before the matching change
// handlers are set, so building the lexer does not run them.
TSyntAnalyzer::TSyntAnalyzer(QObject *AOwner)
    : TLoadableComponent(AOwner), FFormats(new TStylesCollection(this)), FTokenRules(new TTokenRuleCollection(this)),
      FBlockRules(new TBlockRuleCollection(this)), FCodeTemplates(new TCodeTemplates(this)), FSubAnalyzers(new TSubAnalyzerRules(this)),
      FSampleText(new TStringList(this)), FTokenTypeNames(new TStringList(this)), FGramma(new TGrammaAnalyzer(this)),
      FNotes(new TStringList(this))
{
    TSyntaxFormat *marked = FFormats->Add();
    marked->SetDisplayName(QStringLiteral("Marked block"));
    marked->SetBgColor(clHighlight);
    marked->Font()->SetColor(clHighlightText);
    marked->SetFormatType(TSyntaxFormat::ftColor);
    FMarkedBlock = marked;
    FMarkedBlockName = marked->DisplayName();

    FTokenTypeNames->AddStrings(QStringList{"Unknown", "Comment", "Identifier", "Symbol", "String", "Integer const",
                                            "Float const", "Hex const", "Char const", "Preprocessor"});
    FTokenTypeNames->OnChange = [this](QObject *) {
        UpdateGrammar();
        Changed();
    };
    FGramma->OnChange = [this](QObject *) { UpdateGrammar(); };

    FFormats->OnChange = [this](TSyntCollection *, TSyntCollectionItem *Item) { FormatsChanged(Item); };
    FTokenRules->OnChange = [this](TSyntCollection *, TSyntCollectionItem *Item) { TokenRulesChanged(Item); };
    FBlockRules->OnChange = [this](TSyntCollection *, TSyntCollectionItem *Item) { BlockRulesChanged(Item); };
    FSubAnalyzers->OnChange = [this](TSyntCollection *, TSyntCollectionItem *Item) { SubAnalyzersChanged(Item); };

    // The callback keeps FParents of a sub-lexer in step with the rules that refer to it.
    // SelfAndUsers walks those lists to find whose analyses a change affects, and the destructor
    // uses them to have references to a dying lexer removed.
    const TRuleScope scope{this, this, FFormats, FBlockRules, [](TSyntAnalyzer *Lexer, TSyntAnalyzer *Sub, bool Link) {
                               if (Link)
                                   Sub->AddParent(Lexer);
                               else
                                   Sub->RemoveParent(Lexer);
                           }};
    FTokenRules->SetRuleScope(scope);
    FBlockRules->SetRuleScope(scope);
    FSubAnalyzers->SetRuleScope(scope);
}

// The change handlers go first, since a change reported during the teardown would run code that
// uses collections already deleted. Clients, parents and sub-lexers are then told while this
// lexer's collections still exist, and only after that are the collections deleted.
TSyntAnalyzer::~TSyntAnalyzer()
{
    FFormats->OnChange = nullptr;
    FTokenRules->OnChange = nullptr;
    FBlockRules->OnChange = nullptr;
    FSubAnalyzers->OnChange = nullptr;
    FTokenTypeNames->OnChange = nullptr;
    FGramma->OnChange = nullptr;

    // Results made for this lexer may outlive it: they forget it.
    const QList<TParserResults *> clients = FClients;
    // The loop runs over a copy and the member is emptied first, so a client that calls
    // RemoveClient from OwnerFreed cannot disturb the iteration.
    FClients.clear();
    for (TParserResults *client : clients)
        client->OwnerFreed();
    // Lexers that use this one as a sub-lexer lose the references.
    const QList<TSyntAnalyzer *> parents = FParents;
    FParents.clear();
    // This must come before the collections are deleted: SubLexerFreed walks the lexer graph again
    // and may still reach this lexer through another parent that has not been told yet.
    for (TSyntAnalyzer *parent : parents)
        parent->SubLexerFreed(this);
    // Sub-lexers forget this lexer as their parent.
    for (int i = 0; i < FSubAnalyzers->Count(); ++i) {
        TSubAnalyzerRule *rule = FSubAnalyzers->GetItems(i);
        // A rule may refer to its own lexer. AddParent never records that link, so there is
        // nothing to remove for it.
        if (rule->FSyntAnalyzer && rule->FSyntAnalyzer != this)
            rule->FSyntAnalyzer->RemoveParent(this);
        rule->FSyntAnalyzer = nullptr;
    }
    delete FSubAnalyzers;
    delete FTokenRules;
    delete FBlockRules; // before the grammar its rules point into
    delete FGramma;
    delete FCodeTemplates;
    delete FFormats;
}

// ---- Description ------------------------------------------------------------------------------

void TSyntAnalyzer::SetFormats(TStylesCollection *Value)
{
    // The contents are assigned and the collection object stays the same, so the handlers and rule
    // scope set in the constructor remain in force. The other collection setters work alike.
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

void TSyntAnalyzer::SetSampleText(TStringList *Value)
{
    if (Value && Value != FSampleText)
        FSampleText->Assign(Value);
}

void TSyntAnalyzer::SetTokenTypeNames(TStringList *Value)
{
    if (Value && Value != FTokenTypeNames)
        FTokenTypeNames->Assign(Value);
}

void TSyntAnalyzer::SetGramma(TGrammaAnalyzer *Value)
{
    if (Value && Value != FGramma)
        FGramma->Assign(Value);
    UpdateGrammar();
}

void TSyntAnalyzer::SetNotes(TStringList *Value)
{
    if (Value && Value != FNotes)
        FNotes->Assign(Value);
}

void TSyntAnalyzer::UpdateGrammar()
{
    // Block rules point into the compiled grammar, so each must look up its rule again after every
    // compile. This runs when the grammar or the token type names change, and at the end of Loaded
    // and Assign.
    FGramma->Compile(*FTokenTypeNames);
    for (int i = 0; i < FBlockRules->Count(); ++i)
        FBlockRules->GetItems(i)->ResolveGrammaRule(FGramma);
}

// ---- Style references -------------------------------------------------------------------------

QString TSyntAnalyzer::StyleRefName(const TSyntaxFormat *Style, const QString &Text) const
{
    // While loading, the style may not have been read yet, so the stored name is the answer.
    // Afterwards the pointer decides, and a missing style gives an empty name.
    if (IsLoading())
        return Text;
    return Style ? Style->DisplayName() : QString();
}

void TSyntAnalyzer::SetStyleRefName(TSyntaxFormat *&Ref, QString &Text, const QString &Name)
{
    // The name is kept even while loading, when the pointer cannot be resolved yet; Loaded looks
    // all of these names up once the styles are there.
    Text = Name;
    if (!IsLoading())
        Ref = FFormats->ItemByName(Name);
}

void TSyntAnalyzer::SetStyleRef(TSyntaxFormat *&Ref, QString &Text, TSyntaxFormat *Value)
{
    if (Ref == Value)
        return;
    // Pointer and name change together, since the name is what a later load resolves. These
    // references do not affect how text is analysed, so the views are told but the results are not
    // cleared.
    Ref = Value;
    Text = Value ? Value->DisplayName() : QString();
    UpdateClients();
    Changed();
}

void TSyntAnalyzer::SetMarkedBlock(TSyntaxFormat *Value) { SetStyleRef(FMarkedBlock, FMarkedBlockName, Value); }
void TSyntAnalyzer::SetSearchMatch(TSyntaxFormat *Value) { SetStyleRef(FSearchMatch, FSearchMatchName, Value); }
void TSyntAnalyzer::SetCurrentLine(TSyntaxFormat *Value) { SetStyleRef(FCurrentLine, FCurrentLineName, Value); }
void TSyntAnalyzer::SetDefStyle(TSyntaxFormat *Value) { SetStyleRef(FDefStyle, FDefStyleName, Value); }
void TSyntAnalyzer::SetCollapseStyle(TSyntaxFormat *Value) { SetStyleRef(FCollapseStyle, FCollapseStyleName, Value); }

void TSyntAnalyzer::SetMarkedBlockStyle(const QString &Value)
{
    // Outside loading this goes through SetMarkedBlock, so views and the change handler hear of a
    // new style. The four setters below only store the name and the pointer.
    if (IsLoading())
        FMarkedBlockName = Value;
    else
        SetMarkedBlock(FFormats->ItemByName(Value));
}

void TSyntAnalyzer::SetSearchMatchStyle(const QString &Value) { SetStyleRefName(FSearchMatch, FSearchMatchName, Value); }
void TSyntAnalyzer::SetCurrentLineStyle(const QString &Value) { SetStyleRefName(FCurrentLine, FCurrentLineName, Value); }
void TSyntAnalyzer::SetDefaultStyleName(const QString &Value) { SetStyleRefName(FDefStyle, FDefStyleName, Value); }
void TSyntAnalyzer::SetCollapseStyleName(const QString &Value) { SetStyleRefName(FCollapseStyle, FCollapseStyleName, Value); }

// ---- Options ----------------------------------------------------------------------------------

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
    // Results made with deferred blocks no longer fit once blocks must be found in step with the
    // tokens, so they are cleared. If nothing was deferred, they stay.
    if (Value && FDeferred) {
        FDeferred = false;
        ResetClients();
    }
}

// ---- Analysis operations ----------------------------------------------------------------------

std::optional<TSyntToken> TSyntAnalyzer::MatchToken(TParserResults *Client, const QString &Text, int APos, bool OnlyAlways)
{
    int column = 0; // computed once, and only for a rule with a column limit
    const int count = FTokenRules->Count();
    // Only the rules that may begin with the character at APos are asked, in their order; a
    // rule with a handler is always asked, since the handler may make a token where the
    // expression finds none.
    const bool byTable = count <= TTokenRuleCollection::MaxCandidates;
    // Bit i of the mask stands for rule i, which is why the table is used only up to MaxCandidates
    // rules. With more rules, the loop tests each one itself through CanMatchAt.
    const std::uint64_t candidates = byTable ? FTokenRules->Candidates(Text, APos) : 0;
    for (int i = 0; i < count; ++i) {
        if (byTable) {
            // Jumps to the next candidate. With bits 3 and 5 set, i = 0 moves to 3; the loop steps
            // to 4, where the mask shifted by 4 has its lowest bit at 1, so i becomes 5. At 6
            // nothing is left and the loop ends. The order of the rules is kept, which matters
            // because the first match wins.
            const std::uint64_t later = candidates >> i;
            if (!later)
                break;
            i += std::countr_zero(later);
        }
        TTokenRule *rule = FTokenRules->GetItems(i);
        if (!byTable && !rule->OnMatchToken().Assigned() && !rule->CanMatchAt(Text, APos))
            continue;
        if (!Client->IsEnabled(rule, OnlyAlways))
            continue;
        if (rule->HasColumnLimit()) {
            // Columns start at 1, so 0 can mean "not computed yet". A limit of 0 leaves that side
            // open: with ColumnFrom 7 and ColumnTo 0, column 6 is refused and column 7 or any
            // later one passes.
            if (column == 0)
                column = ColumnOf(*Client, Text, APos);
            if ((rule->ColumnFrom() > 0 && column < rule->ColumnFrom()) || (rule->ColumnTo() > 0 && column > rule->ColumnTo()))
                continue;
        }
        QString failure;
        int length = rule->Match(Text, APos, Client->ScanId(), &failure);
        // An answer that depended on where a read window ends is asked again over more text.
        while (rule->ReachedEnd() && Client->WidenText(Text)) {
            // The failure of the earlier try is dropped, so that only the one belonging to the
            // final answer is reported.
            failure.clear();
            length = rule->Match(Text, APos, Client->ScanId(), &failure);
        }
        if (!failure.isEmpty())
            Client->ReportRuleError(rule, failure);
        if (rule->OnMatchToken().Assigned()) {
            // A handler may read anywhere: it sees the whole text.
            while (Client->WidenText(Text)) {
            }
            rule->OnMatchToken().Invoke<TMatchTokenEvent>(rule, Client, Text, APos, length);
        }
        // A handler may ask for more than is left; a token never reaches past the text.
        length = std::min(length, int(Text.size()) - (APos - 1));
        if (length > 0) {
            // Only the rule that wins changes the client's states. Rules tried before it without a
            // token leave them as they were, so the rules after them are checked against the same
            // states.
            Client->ApplyRuleStates(rule);
            return TSyntToken(rule, APos - 1, APos - 1 + length, rule->TokenType());
        }
    }
    return std::nullopt;
}

// Looks at this lexer's own rules only; CanDeferBlocks combines the answers of all lexers reached.
// Deferring is out as soon as one block or sub-lexer rule changes states, or one token rule is
// tied to a block, because token matching then depends on blocks found so far.
bool TSyntAnalyzer::CanDeferOnItsOwn() const
{
    if (FAlwaysSyncBlockAnal)
        return false;
    for (int i = 0; i < FBlockRules->Count(); ++i)
        if (FBlockRules->GetItems(i)->ChangesStates())
            return false;
    for (int i = 0; i < FSubAnalyzers->Count(); ++i)
        if (FSubAnalyzers->GetItems(i)->ChangesStates())
            return false;
    for (int i = 0; i < FTokenRules->Count(); ++i)
        if (FTokenRules->GetItems(i)->Block())
            return false;
    return true;
}

QList<TSyntAnalyzer *> TSyntAnalyzer::SelfAndSubLexers() const
{
    QList<TSyntAnalyzer *> reached{const_cast<TSyntAnalyzer *>(this)};
    // The list is both the queue and the record of what was visited, and it grows while it is
    // walked, so the loop goes by index and reads the size anew each time. If A uses B and B uses
    // A, it ends with A and B.
    for (qsizetype i = 0; i < reached.size(); ++i) {
        const TSubAnalyzerRules *rules = reached[i]->FSubAnalyzers;
        for (int r = 0; r < rules->Count(); ++r)
            if (TSyntAnalyzer *sub = rules->GetItems(r)->SyntAnalyzer(); sub && !reached.contains(sub))
                reached.append(sub);
    }
    return reached;
}

QList<TSyntAnalyzer *> TSyntAnalyzer::SelfAndUsers()
{
    QList<TSyntAnalyzer *> reached{this};
    for (qsizetype i = 0; i < reached.size(); ++i)
        for (TSyntAnalyzer *parent : reached[i]->FParents)
            if (parent->FSuppressed == 0 && !reached.contains(parent))
                reached.append(parent);
    return reached;
}

bool TSyntAnalyzer::CanDeferBlocks()
{
    // Sub-lexers may lead back to this lexer: each lexer reached is checked once, and each one's
    // flag is set from every lexer it reaches itself.
    const QList<TSyntAnalyzer *> reach = SelfAndSubLexers();
    QHash<const TSyntAnalyzer *, bool> onItsOwn;
    for (const TSyntAnalyzer *lexer : reach)
        onItsOwn.insert(lexer, lexer->CanDeferOnItsOwn());
    for (TSyntAnalyzer *lexer : reach) {
        // A lexer may defer only if each lexer it reaches could. If A uses B and only A has a rule
        // that changes states, A may not defer but B may. Whatever a member of reach leads to is
        // in reach too, so each lookup finds an entry.
        bool defer = true;
        for (const TSyntAnalyzer *sub : lexer->SelfAndSubLexers())
            defer = defer && onItsOwn.value(sub);
        lexer->FDeferred = defer;
    }
    return FDeferred;
}

// ---- Clients and parents ----------------------------------------------------------------------

void TSyntAnalyzer::AddClient(TParserResults *Client)
{
    // Clients are held as plain pointers and not owned. Registering one twice has no effect, so
    // one RemoveClient is enough.
    if (Client && !FClients.contains(Client))
        FClients.append(Client);
}

void TSyntAnalyzer::RemoveClient(TParserResults *Client)
{
    FClients.removeAll(Client);
}

QString TSyntAnalyzer::LexerLogName(const TSyntAnalyzer *Lexer) const
{
    return Lexer ? Lexer->objectName() : QStringLiteral("?");
}

void TSyntAnalyzer::AddParent(TSyntAnalyzer *Lexer)
{
    // A lexer that uses itself is not recorded, since SelfAndUsers starts from the lexer anyway.
    // Several rules using the same sub-lexer share one entry.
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
        // Called from the destructor of Lexer. The field is cleared directly, without going
        // through the rule's setter, and the references are gone before CanDeferBlocks walks the
        // sub-lexers again.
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
    // Users may form a cycle or reach one lexer on two paths: each is cleared once.
    const QList<TSyntAnalyzer *> reach = SelfAndUsers();
    for (TSyntAnalyzer *lexer : reach) {
        // A copy, so that clients added or removed while one is cleared do not disturb the loop.
        const QList<TParserResults *> clients = lexer->FClients;
        for (TParserResults *client : clients)
            client->Clear();
    }
    // Views are told only after all results are cleared, so that none of them redraws from an
    // analysis that is still to be dropped.
    UpdateClients();
}

void TSyntAnalyzer::UpdateClients()
{
    if (FSuppressed > 0)
        return;
    const QList<TSyntAnalyzer *> reach = SelfAndUsers();
    for (TSyntAnalyzer *lexer : reach) {
        // The loop runs over a copy while the test below asks the live list. A client removed by
        // an earlier view's reaction is thus compared by address and not followed.
        const QList<TParserResults *> clients = lexer->FClients;
        for (TParserResults *client : clients)
            // A view that repaints may have dropped another document's analysis meanwhile.
            if (lexer->FClients.contains(client))
                if (IvxSyntClient *view = client->Client())
                    view->FormatChanged();
    }
}

bool TSyntAnalyzer::CustomizeStyles()
{
    const auto &dialog = LexerDialogHooks().CustomizeStyles;
    if (!dialog)
        return false;
    // The dialog works on an ownerless copy, so that the copy's name never clashes with the
    // lexer's and Cancel leaves the lexer untouched.
    TSyntAnalyzer copy;
    copy.Assign(this);
    if (!dialog(copy))
        return false;
    // Taking over the copy is one Assign, so the clients are reset once however many styles the
    // user changed.
    Assign(&copy);
    return true;
}

bool TSyntAnalyzer::CustomizeLexer()
{
    const auto dialog = LexerDialogHooks().CustomizeLexer;
    // Unlike CustomizeStyles, this hands the dialog the lexer itself, so its edits take effect
    // directly. False when no dialog is installed.
    return dialog && dialog(*this);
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
    // Without an Item the change concerns the collection as a whole, and styles may have left it.
    if (!Item)
        DropLostStyles();
    // While loading, the pointers are not resolved yet, and writing names back from them would
    // wipe out the names just read.
    if (!IsLoading()) {
        // The names follow renames, so that a later load resolves the same styles.
        const std::pair<TSyntaxFormat *, QString *> refs[] = {{FMarkedBlock, &FMarkedBlockName},
                                                              {FSearchMatch, &FSearchMatchName},
                                                              {FCurrentLine, &FCurrentLineName},
                                                              {FDefStyle, &FDefStyleName},
                                                              {FCollapseStyle, &FCollapseStyleName}};
        for (const auto &[style, name] : refs)
            *name = style ? style->DisplayName() : QString();
    }
    Changed();
}

void TSyntAnalyzer::TokenRulesChanged(TSyntCollectionItem *Item)
{
    Q_UNUSED(Item);
    // The flag is brought up to date before the results are cleared, so that an analysis started
    // by the reset already goes by the new rules.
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
    // Pointers only: a style that left the collection may be gone already.
    for (TSyntaxFormat **ref : {&FMarkedBlock, &FSearchMatch, &FCurrentLine, &FDefStyle, &FCollapseStyle})
        if (*ref && !Holds(FFormats, *ref))
            *ref = nullptr;
    auto drop = [this](TSyntCollection *rules) {
        for (int i = 0; i < rules->Count(); ++i)
            if (auto *rule = qobject_cast<TRuleCollectionItem *>(rules->GetItems(i)))
                if (rule->FStyle && !Holds(FFormats, rule->FStyle))
                    rule->FStyle = nullptr;
    };
    drop(FTokenRules);
    drop(FSubAnalyzers);
    drop(FBlockRules);
    // Block rules hold two more styles, for the tree, which the shared pass over rule items does
    // not cover.
    for (int i = 0; i < FBlockRules->Count(); ++i) {
        TTagBlockCondition *rule = FBlockRules->GetItems(i);
        if (rule->FTreeItemStyle && !Holds(FFormats, rule->FTreeItemStyle))
            rule->FTreeItemStyle = nullptr;
        if (rule->FTreeGroupStyle && !Holds(FFormats, rule->FTreeGroupStyle))
            rule->FTreeGroupStyle = nullptr;
    }
}

void TSyntAnalyzer::DropLostBlocks()
{
    auto drop = [this](TSyntCollection *rules) {
        for (int i = 0; i < rules->Count(); ++i)
            if (auto *rule = qobject_cast<TRuleCollectionItem *>(rules->GetItems(i)))
                if (rule->FBlock && !Holds(FBlockRules, rule->FBlock))
                    rule->FBlock = nullptr;
    };
    drop(FTokenRules);
    drop(FSubAnalyzers);
    drop(FBlockRules);
    // The end condition is a second reference between block rules, besides FBlock, and needs a
    // check of its own.
    for (int i = 0; i < FBlockRules->Count(); ++i) {
        TTagBlockCondition *rule = FBlockRules->GetItems(i);
        if (rule->BlockEndCond() && !Holds(FBlockRules, rule->BlockEndCond()))
            rule->SetBlockEndCond(nullptr);
    }
}

void TSyntAnalyzer::Loaded()
{
    TLoadableComponent::Loaded();
    // The setters stored only names while loading; here they become pointers, now that the styles
    // exist.
    FMarkedBlock = FFormats->ItemByName(FMarkedBlockName);
    FSearchMatch = FFormats->ItemByName(FSearchMatchName);
    FCurrentLine = FFormats->ItemByName(FCurrentLineName);
    FDefStyle = FFormats->ItemByName(FDefStyleName);
    FCollapseStyle = FFormats->ItemByName(FCollapseStyleName);
    FFormats->Loaded();
    FBlockRules->Loaded();
    FTokenRules->Loaded();
    FSubAnalyzers->Loaded();
    UpdateGrammar();
    CanDeferBlocks();
    // Whether a parent may defer depends on this lexer's rules, and its flag may date from a time
    // when they were not loaded yet.
    const QList<TSyntAnalyzer *> parents = FParents;
    for (TSyntAnalyzer *parent : parents)
        parent->CanDeferBlocks();
}

void TSyntAnalyzer::Assign(const TPersistent *Source)
{
    const auto *src = qobject_cast<const TSyntAnalyzer *>(Source);
    if (!src || src == this)
        return;
    // From here on, change handlers triggered by the single steps can neither clear results nor
    // notify views. A counter instead of a flag lets such sections nest.
    ++FSuppressed;
    try {
        FAlwaysSyncBlockAnal = src->FAlwaysSyncBlockAnal;
        FExtentions = src->FExtentions;
        FLexerName = src->FLexerName;
        FSkipSpaces = src->FSkipSpaces;
        FSampleText->Assign(src->FSampleText);
        FFullRefreshSize = src->FFullRefreshSize;
        FFormats->Assign(src->FFormats);
        // The styles must be copied first: these setters look the names up in this lexer's own
        // collection, so the pointers never lead into the source's styles.
        SetMarkedBlockStyle(src->MarkedBlockStyle());
        SetSearchMatchStyle(src->SearchMatchStyle());
        SetCurrentLineStyle(src->CurrentLineStyle());
        SetDefaultStyleName(src->DefaultStyleName());
        SetCollapseStyleName(src->CollapseStyleName());
        FBlockRules->Assign(src->FBlockRules);
        FTokenRules->Assign(src->FTokenRules);
        FCodeTemplates->Assign(src->FCodeTemplates);
        FSubAnalyzers->Assign(src->FSubAnalyzers);
        FTokenTypeNames->Assign(src->FTokenTypeNames);
        FNotes->Assign(src->FNotes);
        FInternal = src->FInternal;
        FGramma->Assign(src->FGramma);
        FRestartFromLineStart = src->FRestartFromLineStart;
        FParseEndOfLine = src->FParseEndOfLine;
        FLineComment = src->FLineComment;
        // Names of block rules resolve once all the rules exist.
        const int count = std::min(FBlockRules->Count(), src->FBlockRules->Count());
        // A second pass is needed because a rule may name one that comes after it: if rule 0 ends
        // with rule 2, the name cannot be resolved while only rule 0 exists.
        for (int i = 0; i < count; ++i) {
            TTagBlockCondition *rule = FBlockRules->GetItems(i);
            const TTagBlockCondition *from = src->FBlockRules->GetItems(i);
            rule->SetBlockEndName(from->BlockEndName());
            rule->SetBlockName(from->BlockName());
        }
        // Needs the token type names, the grammar and the block rules in place, so it follows all
        // the copying.
        UpdateGrammar();
        CanDeferBlocks();
    } catch (...) {
        // The counter must drop before the reset, which would otherwise return at once. The
        // description may be half copied here, so results based on the old one are cleared before
        // the exception goes on to the caller.
        --FSuppressed;
        ResetClients();
        throw;
    }
    --FSuppressed;
    ResetClients();
}
