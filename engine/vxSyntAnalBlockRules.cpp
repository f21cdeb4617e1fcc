/*
 * Holds the data of block rules and matches them against tokens, backwards from the newest one. A
 * rule owns an ordered list of conditions; a condition tests one token by type and by its words or
 * masks, and the rule's Check walks the conditions towards older tokens. Edits travel upwards from
 * word list to condition, condition collection, rule and rule collection, where the cached pass
 * entries are dropped; FindPassEntries builds them again so that the block pass can leave out
 * rules that cannot match. End rules and styles are kept as names while the owner loads and become
 * pointers in Loaded, so the rules and styles they name must exist by then.
 */
#include "vxSyntAnalBlockRules.h"

#include "vxMemoStrings.h"
#include "vxSyntGramma.h"
#include "vxTokenList.h"
#include "vxUpdateScope.h"

#include <QRegularExpression>

#include <algorithm>
#include <bit>

namespace {

// The words of a text, split at blanks and line breaks.
QStringList WordsOf(const QString &Text)
{
    // SkipEmptyParts keeps blanks at either end from yielding empty words: " begin  end " gives
    // "begin" and "end". The word table relies on words not being empty.
    return Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

char16_t FoldedAscii(char16_t C, bool Fold)
{
    // Only the 26 ASCII capitals change: u'Q' becomes u'q', while u'É' stays as it is. Other
    // letters need the full case folding that HasWord falls back to.
    return Fold && C >= u'A' && C <= u'Z' ? char16_t(C + (u'a' - u'A')) : C;
}

// FNV-1a over the code units, A-Z folded when Fold: a folded word and any spelling of it that
// differs in ASCII case only hash alike.
std::size_t WordHash(QStringView Text, bool Fold)
{
    // The 32-bit unsigned type matters: the multiplication is meant to wrap, and both the table
    // builder and the lookup must get the same value.
    std::uint32_t hash = 2166136261u;
    for (const QChar c : Text)
        hash = (hash ^ FoldedAscii(c.unicode(), Fold)) * 16777619u;
    return hash;
}

} // namespace

// ---- TSingleTagCondition ------------------------------------------------------------------------

TSingleTagCondition::TSingleTagCondition(TCollection *Collection)
    : TCollectionItem(Collection), FTagList(new TStringList(this))
{
    // The handler is attached last, so setting up the list does not raise it on a half-built
    // condition.
    FTagList->SetSorted(true);
    FTagList->SetDuplicates(dupIgnore);
    FTagList->SetCaseSensitive(true);
    FTagList->OnChange = [this](QObject *) { TagListChanged(); };
}

TSingleTagCondition::~TSingleTagCondition()
{
    // The handler captures this; without the reset, a change raised while the list is torn down
    // would call into a condition that is already being destroyed.
    FTagList->OnChange = nullptr;
}

void TSingleTagCondition::SetTagList(TStrings *Value)
{
    // The text is taken as a copy before SetTagText clears the list, so passing the condition's
    // own list does not lose its words.
    SetTagText(Value ? Value->Text() : QString());
}

void TSingleTagCondition::SetTagText(const QString &Text)
{
    {
        TUpdateScope update(*FTagList);
        FTagList->Clear();
        FTagList->AddStrings(WordsOf(Text));
    }
    TagListChanged();
}

// Rebuilds all that is derived from the list: the words, the masks, the length bits and the hash
// table. Both words and masks are built whatever the condition type, so SetCondType can switch
// between them without a rebuild.
void TSingleTagCondition::TagListChanged()
{
    // Guards against re-entry, and lets SetIgnoreCase and Assign change the list's case mode
    // without a rebuild for the intermediate state.
    if (FRebuilding)
        return;
    FRebuilding = true;
    FWords.clear();
    FMasks.clear();
    for (int i = 0; i < FTagList->Count(); ++i) {
        const QString entry = FTagList->Get(i);
        // A list read from a stream may hold entries with blanks: each word counts on its own.
        for (const QString &word : WordsOf(entry))
            FWords.push_back(FIgnoreCase ? word.toCaseFolded() : word);
        // The mask takes the whole entry, blanks included, unlike the words above. An entry "a b"
        // therefore gives two words but one expression.
        auto expression = std::make_unique<TLexerExpression>();
        expression->SetExpression(entry);
        FMasks.push_back(std::move(expression));
    }
    FWordLengths = 0;
    // An open-addressing table with a power-of-two size, so that a bit mask can replace the
    // modulo. It stays less than half full: 3 words give 7, rounded up to 8 slots; no words give 1
    // empty slot. A free slot therefore exists, which is what ends the probing in FindWord.
    FWordSlots.assign(std::bit_ceil(FWords.size() * 2 + 1), 0);
    const std::size_t mask = FWordSlots.size() - 1;
    for (std::size_t w = 0; w < FWords.size(); ++w) {
        // Bit n says that some word has n code units; lengths of 63 and more share bit 63. Words
        // of 2 and 5 units set bits 2 and 5, so a token of 3 units is turned down without hashing.
        FWordLengths |= std::uint64_t(1) << std::min<qsizetype>(FWords[w].size(), 63);
        // No folding here, because the words were folded above when case is ignored. A word
        // occurring twice just takes a second slot; the lookup stops at the first.
        std::size_t slot = WordHash(FWords[w], false) & mask;
        while (FWordSlots[slot] != 0)
            slot = (slot + 1) & mask;
        // Slots hold the word's index plus one, since 0 marks a free slot.
        FWordSlots[slot] = std::uint32_t(w + 1);
    }
    FRebuilding = false;
    Changed(false);
}

void TSingleTagCondition::SetCondType(TTagConditionType Value)
{
    if (FCondType == Value)
        return;
    FCondType = Value;
    Changed(false);
}

void TSingleTagCondition::SetTokenTypes(uint Value)
{
    if (FTokenTypes == Value)
        return;
    FTokenTypes = Value;
    Changed(false);
}

void TSingleTagCondition::SetIgnoreCase(bool Value)
{
    if (FIgnoreCase == Value)
        return;
    FIgnoreCase = Value;
    // Changing the list's case mode may raise its change handler; the flag holds that back so the
    // rebuild below runs once, with both settings in place.
    FRebuilding = true;
    FTagList->SetCaseSensitive(!Value);
    FRebuilding = false;
    TagListChanged();
}

bool TSingleTagCondition::HasWord(QStringView Word) const
{
    // The words are stored as written in this mode, so the token is compared unit by unit.
    if (!FIgnoreCase)
        return FindWord(Word, false);
    // The words are kept case-folded; so is the token. Tokens are nearly always plain ASCII,
    // which is folded on the way, without a copy.
    for (const QChar c : Word)
        if (c.unicode() >= 0x80)
            return FindWord(Word.toString().toCaseFolded(), false);
    return FindWord(Word, true);
}

// Collects the ASCII characters the words begin with, as a 128-bit set, for ruling out tokens
// early. It answers True only for an "equal" condition whose words all begin below 128. After
// False the bits may be partly filled and mean nothing. With IgnoreCase the set holds folded
// characters, so the caller has to fold the token's first character too.
bool TSingleTagCondition::FirstCharsOfWords(std::uint64_t (&Bits)[2]) const
{
    Bits[0] = Bits[1] = 0;
    if (FCondType != tcEqual || FWords.empty())
        return false;
    for (const QString &word : FWords) {
        const char16_t c = word.isEmpty() ? 0x80 : word.front().unicode();
        if (c >= 0x80)
            return false;
        // For example "begin" starts with u'b', which is 98: 98 >> 6 is 1 and 98 & 63 is 34, so
        // bit 34 of Bits[1] is set.
        Bits[c >> 6] |= std::uint64_t(1) << (c & 63);
    }
    return true;
}

// Looks Key up in the hash table by linear probing. FoldAscii folds A-Z of Key on the fly and
// suits only words that are stored folded; otherwise a word with a capital could not be found.
bool TSingleTagCondition::FindWord(QStringView Key, bool FoldAscii) const
{
    const qsizetype length = Key.size();
    // An empty key ends here, because no stored word is empty and bit 0 is thus not set.
    if ((FWordLengths >> std::min<qsizetype>(length, 63) & 1u) == 0)
        return false;
    const std::size_t mask = FWordSlots.size() - 1;
    for (std::size_t slot = WordHash(Key, FoldAscii) & mask; FWordSlots[slot] != 0; slot = (slot + 1) & mask) {
        const QString &word = FWords[FWordSlots[slot] - 1];
        // Besides saving time, the equal length keeps the comparison below from reading past the
        // end of the word.
        if (word.size() != length)
            continue;
        const char16_t *w = reinterpret_cast<const char16_t *>(word.constData());
        qsizetype i = 0;
        while (i < length && w[i] == FoldedAscii(Key[i].unicode(), FoldAscii))
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

bool TSingleTagCondition::MatchesMask(QStringView TokenText) const
{
    for (const auto &mask : FMasks)
        if (mask->Match(TokenText, 1) > 0)
            return true;
    return false;
}

// Decides by token type first where that settles it, and only then looks at the token's text.
// CheckTokenType gives 1 for accepted, another value from 0 up for rejected, and a negative one
// when the text must decide.
bool TSingleTagCondition::CheckToken(const QString &Text, const TSyntToken &Token) const
{
    // One mask per list entry: no masks, no entries.
    if (const int byType = CheckTokenType(Token.TokenType); byType >= 0)
        return byType == 1;
    // Keeps a token whose positions no longer fit the text from reading outside it. With 10
    // characters, a token at 8 to 15 is cut to 8 to 10, and one at 12 to 15 becomes empty.
    const int start = std::clamp(Token.StartPos, 0, int(Text.size()));
    const int end = std::clamp(Token.EndPos, start, int(Text.size()));
    const QStringView tokenText = QStringView(Text).mid(start, end - start);
    if (FCondType == tcMask)
        return MatchesMask(tokenText);
    const bool found = HasWord(tokenText);
    // Types other than "mask" and "not equal" accept a token whose text is in the list; this
    // covers skip conditions as well.
    return FCondType == tcNotEqual ? !found : found;
}

void TSingleTagCondition::Assign(const TPersistent *Source)
{
    const auto *src = qobject_cast<const TSingleTagCondition *>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The fields are set directly, without a notification for each; SetTagText at the end rebuilds
    // and reports once. The case mode has to be in place before it, because the words are folded
    // during the rebuild.
    FCondType = src->FCondType;
    FTokenTypes = src->FTokenTypes;
    FIgnoreCase = src->FIgnoreCase;
    FRebuilding = true;
    FTagList->SetCaseSensitive(!FIgnoreCase);
    FRebuilding = false;
    SetTagText(src->FTagList->Text());
}

// ---- TConditionCollection -----------------------------------------------------------------------

TConditionCollection::TConditionCollection(TTagBlockCondition *Owner)
    : TCollection(TCollection::ItemClassOf<TSingleTagCondition>(), Owner)
{
}

// A changed condition may alter the first types and characters held in the rule's pass entry, so
// the entries are dropped before the rule announces the change.
void TConditionCollection::Update(TCollectionItem *Item)
{
    Q_UNUSED(Item);
    if (auto *rule = qobject_cast<TTagBlockCondition *>(Owner())) {
        rule->PassEntryChanged();
        rule->ItemChanged();
    }
}

// ---- TPublishedPen ------------------------------------------------------------------------------

void TPublishedPen::SetColor(TColor Value)
{
    if (FPen.Color() == Value)
        return;
    FPen.SetColor(Value);
    Changed();
}

void TPublishedPen::SetStyle(TPenStyleName Value)
{
    if (Style() == Value)
        return;
    FPen.SetStyle(TPenStyle(Value));
    Changed();
}

void TPublishedPen::SetWidth(int Value)
{
    if (FPen.Width() == Value)
        return;
    FPen.SetWidth(Value);
    Changed();
}

void TPublishedPen::Assign(const TPublishedPen &Source)
{
    // Comparing all three properties first means that copying an equal pen reports nothing, and
    // copying a different one reports a single change instead of up to three.
    if (FPen.Color() == Source.FPen.Color() && FPen.Style() == Source.FPen.Style() && FPen.Width() == Source.FPen.Width())
        return;
    FPen.Assign(Source.FPen);
    Changed();
}

void TPublishedPen::Changed()
{
    if (OnChange)
        OnChange();
}

// ---- TTagBlockCondition -------------------------------------------------------------------------

TTagBlockCondition::TTagBlockCondition(TCollection *Collection)
    : TRuleCollectionItem(Collection), FConditionList(new TConditionCollection(this)), FPen(new TPublishedPen(this))
{
    FPen->OnChange = [this] { RuleChanged(); };
}

TTagBlockCondition::~TTagBlockCondition()
{
    // The pen's handler captures this rule, so it must not fire once destruction has begun.
    FPen->OnChange = nullptr;
}

// Matches the conditions in list order against tokens from newest to oldest, starting BackOffset
// tokens before the newest. On success RefIdx receives the index of the earliest matched token; on
// failure it is left untouched, so callers set it beforehand. A rule without conditions does not
// match.
bool TTagBlockCondition::Check(const QString &Text, const TTokenList &Tokens, int &RefIdx, int TokenCount) const
{
    const int count = FConditionList->Count();
    if (count == 0)
        return false;
    // Never look past the tokens that exist, whatever the caller says.
    TokenCount = std::min(TokenCount, Tokens.GetCount());
    // May be negative when there are too few tokens; the checks on k below then make the match
    // fail.
    int k = TokenCount - 1 - BackOffset();
    int i = 0;
    while (i < count) {
        const TSingleTagCondition *cond = FConditionList->GetItems(i);
        if (cond->CondType() == TSingleTagCondition::tcSkip && i + 1 < count
            && FConditionList->GetItems(i + 1)->CondType() != TSingleTagCondition::tcSkip) {
            // The skip condition absorbs tokens until the next condition accepts one.
            const TSingleTagCondition *next = FConditionList->GetItems(i + 1);
            // Example: conditions "(", skip, "foo" on the tokens foo a b ( with indices 0 to 3.
            // "(" takes token 3, the skip absorbs 2 and 1 if it accepts them, and "foo" stops the
            // loop at 0. RefIdx becomes 0.
            for (;;) {
                if (k < 0)
                    return false;
                const TSyntToken &token = *Tokens.GetItems(k);
                // The next condition is asked before the skip condition, so the skip may absorb
                // nothing and ends at the nearest token the next one accepts, even if it could
                // absorb that token too.
                if (next->CheckToken(Text, token))
                    break;
                if (!cond->CheckToken(Text, token))
                    return false;
                --k;
            }
            // Moves on to the condition that ended the skip; the common code below consumes its
            // token. A skip condition that is last, or is followed by another skip, does not get
            // here and has to match exactly one token.
            ++i;
            cond = next;
        }
        if (k < 0 || !cond->CheckToken(Text, *Tokens.GetItems(k)))
            return false;
        ++i;
        --k;
    }
    // k was already moved past the last match, hence the plus one.
    RefIdx = k + 1;
    return true;
}

TBlockRuleCollection *TTagBlockCondition::BlockRuleCollection() const
{
    return qobject_cast<TBlockRuleCollection *>(Collection());
}

void TTagBlockCondition::PassEntryChanged()
{
    if (TBlockRuleCollection *rules = BlockRuleCollection())
        rules->ForgetPassEntries();
}

void TTagBlockCondition::SetIndex(int Value)
{
    // Pass entries are kept in rule order, which decides what rule is tried first, so a move makes
    // them stale.
    PassEntryChanged();
    TRuleCollectionItem::SetIndex(Value);
}

bool TTagBlockCondition::OwnerLoading() const
{
    // A rule without a scope counts as not loading, so its names are then resolved at once.
    const TRuleScope *scope = Scope();
    return scope && scope->Loading();
}

TSyntaxFormat *TTagBlockCondition::FindStyle(const QString &Name) const
{
    const TRuleScope *scope = Scope();
    return scope ? scope->Formats->ItemByName(Name) : nullptr;
}

void TTagBlockCondition::SetBlockEndCond(TTagBlockCondition *Rule)
{
    if (FBlockEndCond == Rule)
        return;
    FBlockEndCond = Rule;
    RuleChanged();
}

void TTagBlockCondition::ResolveGrammaRule(const TGrammaAnalyzer *Gramma)
{
    const TParserRule *rule = Gramma ? Gramma->RuleByName(FGrammaRuleName) : nullptr;
    // The pass entry records whether a grammar rule has a say in the match, so a change of either
    // pointer drops the entries. An unchanged result keeps them.
    if (FGramma != Gramma || FGrammaRule != rule)
        PassEntryChanged();
    FGramma = Gramma;
    FGrammaRule = rule;
}

void TTagBlockCondition::SetBlockType(TTagBlockType Value)
{
    if (FBlockType == Value)
        return;
    FBlockType = Value;
    if (Value == btTagDetect || Value == btLineBreak) {
        // Tag detection and line breaks open no range, so offset and end rule are cleared.
        // Switching back to a range type does not bring them back.
        if (FBlockOffset != 0)
            PassEntryChanged();
        FBlockOffset = 0;
        FBlockEndCond = nullptr;
        FBlockEndText.clear();
    }
    RuleChanged();
}

void TTagBlockCondition::SetConditionList(TConditionCollection *Value)
{
    if (Value != FConditionList)
        FConditionList->Assign(Value);
}

void TTagBlockCondition::SetIdentIndex(int Value)
{
    // The entries are dropped only for a real change, as rebuilding them goes over all rules of
    // the collection.
    if (FIdentIndex != Value)
        PassEntryChanged();
    StoreField(FIdentIndex, Value);
}
void TTagBlockCondition::SetLinePos(TLineBreakPos Value) { StoreField(FLinePos, Value); }
void TTagBlockCondition::SetBlockOffset(int Value)
{
    if (FBlockOffset != Value)
        PassEntryChanged();
    StoreField(FBlockOffset, Value);
}
void TTagBlockCondition::SetEndOfTextClose(bool Value) { StoreField(FEndOfTextClose, Value); }
void TTagBlockCondition::SetNotCollapsed(bool Value) { StoreField(FNotCollapsed, Value); }
void TTagBlockCondition::SetSameIdent(bool Value) { StoreField(FSameIdent, Value); }
void TTagBlockCondition::SetHighlight(bool Value) { StoreField(FHighlight, Value); }
void TTagBlockCondition::SetInvertColors(bool Value) { StoreField(FInvertColors, Value); }
void TTagBlockCondition::SetDisplayInTree(bool Value) { StoreField(FDisplayInTree, Value); }
void TTagBlockCondition::SetNameFmt(const QString &Value) { StoreField(FNameFmt, Value); }
void TTagBlockCondition::SetGroupFmt(const QString &Value) { StoreField(FGroupFmt, Value); }
void TTagBlockCondition::SetRefToCondEnd(bool Value)
{
    if (FRefToCondEnd != Value)
        PassEntryChanged();
    StoreField(FRefToCondEnd, Value);
}
void TTagBlockCondition::SetDynHighlight(TDynamicHighlight Value) { StoreField(FDynHighlight, Value); }
void TTagBlockCondition::SetHighlightPos(THighlightPos Value) { StoreField(FHighlightPos, Value); }
void TTagBlockCondition::SetDynSelectMin(bool Value) { StoreField(FDynSelectMin, Value); }
void TTagBlockCondition::SetCancelNextRules(bool Value) { StoreField(FCancelNextRules, Value); }
void TTagBlockCondition::SetDrawStaple(bool Value) { StoreField(FDrawStaple, Value); }
void TTagBlockCondition::SetGroupIndex(int Value) { StoreField(FGroupIndex, Value); }
void TTagBlockCondition::SetCollapseFmt(const QString &Value) { StoreField(FCollapseFmt, Value); }
void TTagBlockCondition::SetSelfClose(bool Value) { StoreField(FSelfClose, Value); }
void TTagBlockCondition::SetNoEndRule(bool Value) { StoreField(FNoEndRule, Value); }
void TTagBlockCondition::SetTokenType(int Value) { StoreField(FTokenType, Value); }
void TTagBlockCondition::SetTreeItemImage(int Value) { StoreField(FTreeItemImage, Value); }
void TTagBlockCondition::SetTreeGroupImage(int Value) { StoreField(FTreeGroupImage, Value); }
void TTagBlockCondition::SetUseCustomPen(bool Value) { StoreField(FUseCustomPen, Value); }
void TTagBlockCondition::SetIgnoreAsParent(bool Value) { StoreField(FIgnoreAsParent, Value); }
void TTagBlockCondition::SetAutoCloseMode(TAutoCloseMode Value) { StoreField(FAutoCloseMode, Value); }

void TTagBlockCondition::SetAutoCloseText(const QString &Value)
{
    // A lone CR LF is stored as an empty text; a longer text that merely contains a line break is
    // kept as given.
    StoreField(FAutoCloseText, Value == QStringLiteral("\r\n") ? QString() : Value);
}

QString TTagBlockCondition::BlockEndName() const
{
    if (OwnerLoading())
        return FBlockEndText;
    // Once loaded, the name comes from the rule pointed to, not from the stored text, so it
    // follows a later renaming.
    return FBlockEndCond ? FBlockEndCond->DisplayName() : QString();
}

void TTagBlockCondition::SetBlockEndName(const QString &Value)
{
    if (!GetSyntOwner())
        return;
    // While loading, the named rule may not have been read yet, so only the text is kept; Loaded
    // looks it up.
    if (OwnerLoading()) {
        FBlockEndText = Value;
        RuleChanged();
        return;
    }
    TBlockRuleCollection *rules = BlockRuleCollection();
    SetBlockEndCond(rules ? qobject_cast<TTagBlockCondition *>(rules->ItemByName(Value)) : nullptr);
}

void TTagBlockCondition::SetGrammaRuleName(const QString &Value)
{
    FGrammaRuleName = Value;
    // Looked up in the grammar already attached. Without one the rule pointer is null, but the
    // name stays for a later ResolveGrammaRule.
    ResolveGrammaRule(FGramma);
}

QString TTagBlockCondition::TreeItemStyle() const
{
    if (OwnerLoading())
        return FTreeItemStyleText;
    return FTreeItemStyle ? FTreeItemStyle->DisplayName() : QString();
}

void TTagBlockCondition::SetTreeItemStyle(const QString &Value)
{
    if (!GetSyntOwner())
        return;
    // As with the end rule, the name waits for Loaded while the owner loads; afterwards the style
    // is looked up at once.
    if (OwnerLoading())
        FTreeItemStyleText = Value;
    else
        FTreeItemStyle = FindStyle(Value);
    RuleChanged();
}

QString TTagBlockCondition::TreeGroupStyle() const
{
    if (OwnerLoading())
        return FTreeGroupStyleText;
    return FTreeGroupStyle ? FTreeGroupStyle->DisplayName() : QString();
}

void TTagBlockCondition::SetTreeGroupStyle(const QString &Value)
{
    if (!GetSyntOwner())
        return;
    if (OwnerLoading())
        FTreeGroupStyleText = Value;
    else
        FTreeGroupStyle = FindStyle(Value);
    RuleChanged();
}

void TTagBlockCondition::SetPen(TPublishedPen *Value)
{
    // Copies the values into the rule's own pen, so the change handler attached in the constructor
    // stays in force and no pen is shared.
    if (Value && Value != FPen)
        FPen->Assign(*Value);
}

void TTagBlockCondition::Loaded()
{
    TRuleCollectionItem::Loaded();
    if (!GetSyntOwner())
        return;
    TBlockRuleCollection *rules = BlockRuleCollection();
    // Replaces whatever the pointers held by what the stored names give, so it belongs after all
    // rules and styles have been read.
    FBlockEndCond = rules ? qobject_cast<TTagBlockCondition *>(rules->ItemByName(FBlockEndText)) : nullptr;
    FTreeItemStyle = FindStyle(FTreeItemStyleText);
    FTreeGroupStyle = FindStyle(FTreeGroupStyleText);
}

void TTagBlockCondition::Assign(const TPersistent *Source)
{
    TRuleCollectionItem::Assign(Source);
    const auto *src = qobject_cast<const TTagBlockCondition *>(Source);
    if (!src)
        return;
    // Must come before the offset and the end rule: a change to tag detection or line break clears
    // both, and would wipe values copied earlier.
    SetBlockType(src->FBlockType);
    SetConditionList(src->FConditionList);
    SetIdentIndex(src->FIdentIndex);
    SetLinePos(src->FLinePos);
    SetBlockOffset(src->FBlockOffset);
    // By name: the source may belong to another lexer, and its end rule may not exist here yet
    // (the lexer sets the names again once all rules are copied).
    SetBlockEndName(src->BlockEndName());
    SetEndOfTextClose(src->FEndOfTextClose);
    SetNotCollapsed(src->FNotCollapsed);
    SetSameIdent(src->FSameIdent);
    SetHighlight(src->FHighlight);
    SetInvertColors(src->FInvertColors);
    SetDisplayInTree(src->FDisplayInTree);
    SetNameFmt(src->FNameFmt);
    SetGroupFmt(src->FGroupFmt);
    SetRefToCondEnd(src->FRefToCondEnd);
    SetDynHighlight(src->FDynHighlight);
    SetHighlightPos(src->FHighlightPos);
    SetDynSelectMin(src->FDynSelectMin);
    SetCancelNextRules(src->FCancelNextRules);
    SetDrawStaple(src->FDrawStaple);
    SetGroupIndex(src->FGroupIndex);
    SetCollapseFmt(src->FCollapseFmt);
    SetOnBlockCheck(src->FOnBlockCheck);
    SetSelfClose(src->FSelfClose);
    SetNoEndRule(src->FNoEndRule);
    // Only the name is copied; it is resolved against this rule's grammar, since the source's
    // pointer may belong to another one.
    SetGrammaRuleName(src->FGrammaRuleName);
    SetTokenType(src->FTokenType);
    SetTreeItemStyle(src->TreeItemStyle());
    SetTreeGroupStyle(src->TreeGroupStyle());
    SetTreeItemImage(src->FTreeItemImage);
    SetTreeGroupImage(src->FTreeGroupImage);
    SetPen(src->FPen);
    SetUseCustomPen(src->FUseCustomPen);
    SetIgnoreAsParent(src->FIgnoreAsParent);
    SetAutoCloseMode(src->FAutoCloseMode);
    SetAutoCloseText(src->FAutoCloseText);
}

// ---- TBlockRuleCollection -----------------------------------------------------------------------

TBlockRuleCollection::TBlockRuleCollection(QObject *Owner)
    : TSyntCollection(TCollection::ItemClassOf<TTagBlockCondition>(), Owner)
{
}

void TBlockRuleCollection::Update(TCollectionItem *Item)
{
    // Dropped before the inherited call, so that nothing it sets off can work with the old
    // entries.
    ForgetPassEntries();
    TSyntCollection::Update(Item);
}

void TBlockRuleCollection::Notify(TCollectionItem *Item, TCollectionNotification Action)
{
    // Entries hold plain pointers to the rules, so they must not outlive an item that is added or
    // taken out.
    ForgetPassEntries();
    TSyntCollection::Notify(Item, Action);
}

// Condenses each rule into a small entry, then lists for each token type the rules worth trying
// when the newest token has that type. The lists hold indices into the entries, so both must be
// built together.
void TBlockRuleCollection::FindPassEntries()
{
    FPassEntries.clear();
    FPassEntries.reserve(std::size_t(Count()));
    for (int i = 0; i < Count(); ++i) {
        TTagBlockCondition *rule = GetItems(i);
        const TConditionCollection *conditions = rule->ConditionList();
        // An entry counts as decided when a handler or a grammar rule can accept a match by
        // itself; the conditions must then not be used to rule it out. FirstTypes starts at 0,
        // which means no filtering by type.
        TPassEntry entry{rule, rule->BackOffset(), 0, conditions->Count() == 0,
                         rule->OnBlockCheck().Assigned() || (rule->GrammaRule() && rule->Gramma()), false, false, {0, 0}};
        if (!entry.NoConditions) {
            // A first condition that compares words or masks fails outright on a token of a
            // type it does not admit; a skip condition or a negated one may not.
            const TSingleTagCondition *first = conditions->GetItems(0);
            if (first->CondType() == TSingleTagCondition::tcEqual || first->CondType() == TSingleTagCondition::tcMask)
                entry.FirstTypes = first->TokenTypes();
            entry.FirstCharsKnown = first->FirstCharsOfWords(entry.FirstChars);
            entry.FirstCharsFolded = first->IgnoreCase();
        }
        FPassEntries.push_back(entry);
    }
    // One list for each bit of the 32-bit type mask.
    for (std::uint32_t type = 0; type < 32; ++type) {
        std::vector<int> &order = FPassOrders[type];
        order.clear();
        for (std::size_t i = 0; i < FPassEntries.size(); ++i) {
            const TPassEntry &entry = FPassEntries[i];
            // Rules that look at an earlier token are sorted out when that token is known.
            if (entry.Decided
                || (!entry.NoConditions && (entry.BackOffset != 0 || entry.FirstTypes == 0 || (entry.FirstTypes >> type & 1u) != 0)))
                order.push_back(int(i));
        }
    }
    // Set last, when entries and lists agree; the block pass reads this state to notice that a
    // rule it applied has changed the collection.
    FPassEntriesKnown = true;
}
