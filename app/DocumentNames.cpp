/*
 * Hands the names found in an analysed document to a visitor, and keeps the names seen so far in a
 * hash table so that a popup gets each one once. Append joins the two halves: it runs a walk,
 * looks up what the walk visits and adds only the new names to both lists. The walks pass views
 * rather than copies, so a name must be used before its text goes, and an empty view marks that
 * moment. Slots refer to keys by their offset in one arena that only grows, so the offsets hold
 * when the table is rebuilt.
 */
#include "DocumentNames.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntToken.h"

#include "StringList.h"

#include <QHash>

namespace documentnames {

void ForEachFunctionName(const TClientSyntAnalyzer &Results, const QString &Text, const TNameVisitor &Visit)
{
    const int tokens = Results.GetTokenCount();
    const QString rule = QLatin1String(FunctionsRule);
    // Many ranges share a few rules: each rule's name is compared once.
    QHash<const TTagBlockCondition *, bool> isFunctions;
    for (const TTextRange *range : Results.RangeList()) {
        if (!range || !range->Rule)
            continue;
        auto known = isFunctions.constFind(range->Rule);
        if (known == isFunctions.constEnd())
            known = isFunctions.insert(range->Rule, range->Rule->DisplayName() == rule);
        // A range that starts at token 40 has its name in token 41. When the range opens with the
        // last token there is no name yet, and it is skipped.
        const int name = range->StartIdx + 1;
        if (!*known || range->StartIdx < 0 || name >= tokens)
            continue;
        const TSyntToken *token = Results.GetTokens(name);
        if (token->EndPos > token->StartPos && token->EndPos <= Text.size())
            Visit(QStringView(Text).mid(token->StartPos, token->EndPos - token->StartPos));
    }
}

void ForEachVariableName(const TClientSyntAnalyzer &Results, const QString &Text, int Typing,
                         const TNameVisitor &Visit, int From)
{
    const QString lexer = QLatin1String(PhpLexerName);
    // Variable tokens come from very few rules: the last one's answer is kept.
    const TRuleCollectionItem *lastRule = nullptr;
    bool lastIsPhp = false;
    const TTokenList &list = Results.TokenList();
    const int count = list.GetCount();
    // Tokens stand in text order: the first one reaching From is found by halving.
    int first = 0;
    // Tokens before first end before From, and those at last or later reach it; the loop stops
    // when the two meet.
    for (int last = count; first < last;) {
        const int middle = first + (last - first) / 2;
        // A token that ends exactly at From is kept, since text inserted there may have lengthened
        // it.
        if (list.GetItems(middle)->EndPos < From)
            first = middle + 1;
        else
            last = middle;
    }
    for (int i = first; i < count; ++i) {
        const TSyntToken *token = list.GetItems(i);
        if (token->TokenType != VariableTokenType || !token->Rule)
            continue;
        // A token without a rule never gets here, so the initial null cannot pass for a cached
        // rule.
        if (token->Rule != lastRule) {
            lastRule = token->Rule;
            const TSyntAnalyzer *owner = lastRule->GetSyntOwner();
            lastIsPhp = owner && owner->objectName() == lexer;
        }
        if (!lastIsPhp || token->EndPos <= token->StartPos || token->EndPos > Text.size())
            continue;
        // For a token from 10 to 14, Typing at 11 to 14 leaves it out; at 10 the caret stands
        // before it and it is kept.
        if (token->StartPos < Typing && Typing <= token->EndPos)
            continue;
        QStringView name = QStringView(Text).mid(token->StartPos, token->EndPos - token->StartPos);
        while (!name.isEmpty() && name.front() == u'$')
            name = name.mid(1);
        if (name.contains(u'$')) {
            // ${"name"} and the like: every "$" goes.
            QString plain = name.toString();
            // With the leading "$" gone, a$b becomes ab; only this case needs a copy.
            plain.remove(u'$');
            if (!plain.isEmpty()) {
                Visit(plain);
                Visit(QStringView()); // plain goes now
            }
        } else if (!name.isEmpty()) {
            Visit(name);
        }
    }
}

} // namespace documentnames

std::size_t TGrowingNameList::Find(QStringView Key, std::size_t Hash) const
{
    // The table length is a power of two, so the mask replaces a division; an empty table must not
    // get here.
    const std::size_t mask = FSlots.size() - 1;
    const std::uint32_t tag = TagOf(Hash);
    const std::size_t length = std::size_t(Key.size());
    // Probing goes slot by slot and wraps at the end. It stops because at least a quarter of the
    // slots are empty.
    for (std::size_t i = Hash & mask;; i = (i + 1) & mask) {
        const TSlot &slot = FSlots[i];
        if (slot.Tag == 0)
            return i;
        // Differing tags rule a key out without reading the arena; equal tags still need the full
        // comparison below.
        if (slot.Tag != tag)
            continue;
        const char16_t *stored = FArena.data() + slot.Offset;
        // The low unit comes first: a length of 70000 is stored as 4464 and 1, and 4464 + 1 *
        // 65536 gives it back.
        if ((std::size_t(stored[0]) | std::size_t(stored[1]) << 16) == length
            && std::equal(Key.begin(), Key.end(), stored + 2, [](QChar a, char16_t b) { return a.unicode() == b; }))
            return i;
    }
}

bool TGrowingNameList::ContainsKey(QStringView Key) const
{
    return !FSlots.empty() && FSlots[Find(Key, HashOf(Key))].Tag != 0;
}

bool TGrowingNameList::Contains(QStringView Name) const
{
    if (FCaseSensitive)
        return ContainsKey(Name);
    const QString folded = Name.toString().toCaseFolded();
    return ContainsKey(folded);
}

void TGrowingNameList::Grow()
{
    // The tag holds the upper half of the hash; the slot is found again from the stored key.
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(old.empty() ? 1024 : old.size() * 2, TSlot());
    const std::size_t mask = FSlots.size() - 1;
    for (const TSlot &slot : old) {
        if (slot.Tag == 0)
            continue;
        const char16_t *stored = FArena.data() + slot.Offset;
        const qsizetype length = qsizetype(std::size_t(stored[0]) | std::size_t(stored[1]) << 16);
        // The stored keys are all different, so the first empty slot will do and nothing is
        // compared.
        std::size_t i = HashOf(QStringView(stored + 2, length)) & mask;
        while (FSlots[i].Tag != 0)
            i = (i + 1) & mask;
        FSlots[i] = slot;
    }
}

bool TGrowingNameList::Insert(QStringView Name)
{
    if (FCaseSensitive)
        return InsertKey(Name, HashOf(Name));
    const QString folded = Name.toString().toCaseFolded();
    return InsertKey(folded, HashOf(folded));
}

bool TGrowingNameList::InsertKey(QStringView key, std::size_t hash)
{
    // With 1024 slots the 768th name still fits (3072 is not above 3072) and the 769th doubles the
    // table. The first name makes the table.
    if ((FCount + 1) * 4 > FSlots.size() * 3)
        Grow();
    // Taken after Grow, which replaces the slots and would leave this reference dangling.
    TSlot &slot = FSlots[Find(key, hash)];
    if (slot.Tag != 0)
        return false;
    slot.Tag = TagOf(hash);
    slot.Offset = std::uint32_t(FArena.size());
    const auto length = std::size_t(key.size());
    FArena.push_back(char16_t(length & 0xffff));
    FArena.push_back(char16_t(length >> 16));
    for (const QChar c : key)
        FArena.push_back(c.unicode());
    ++FCount;
    return true;
}

void TGrowingNameList::Know(const QStringList &Items)
{
    for (const QString &item : Items)
        Insert(item);
}

int TGrowingNameList::Append(const std::function<void(const documentnames::TNameVisitor &)> &Names,
                             const QString &Prefix, TStrings *Items, TStrings *Display)
{
    int added = 0;
    const auto add = [&](QStringView Name, bool New) {
        if (!New)
            return;
        if (added++ == 0) {
            Items->BeginUpdate();
            Display->BeginUpdate();
        }
        const QString name = Name.toString();
        Items->Add(name);
        Display->Add(Prefix + name);
    };
    // Looking a name up costs a cache miss in a large table: the slots of a batch of names are
    // fetched together before any of them is looked at.
    constexpr int batchSize = 16;
    struct TPending {
        QStringView Name;
        std::size_t Hash;
    };
    TPending batch[batchSize];
    int pending = 0;
    const auto flush = [&] {
        // Inserted one by one, so a name repeated within the batch is new only the first time.
        for (int i = 0; i < pending; ++i)
            add(batch[i].Name, InsertKey(batch[i].Name, batch[i].Hash));
        pending = 0;
    };
    Names([&](QStringView Name) {
        if (Name.isEmpty()) {
            flush();
            return;
        }
        if (!FCaseSensitive) {
            // The key is a folded copy, but the lists show the spelling met first.
            add(Name, Insert(Name));
            return;
        }
        const std::size_t hash = HashOf(Name);
        if (!FSlots.empty())
            __builtin_prefetch(&FSlots[hash & (FSlots.size() - 1)]);
        batch[pending++] = {Name, hash};
        if (pending == batchSize)
            flush();
    });
    // Takes the names left in a part-filled batch: of 20 names, the last 4.
    flush();
    if (added > 0) {
        Display->EndUpdate();
        Items->EndUpdate();
    }
    return added;
}
