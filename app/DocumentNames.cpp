#include "DocumentNames.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntToken.h"

#include "StringList.h"

#include <QHash>

namespace documentnames {

QStringList FunctionNames(const TClientSyntAnalyzer &Results, const QString &Text)
{
    QStringList names;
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
        const int name = range->StartIdx + 1;
        if (!*known || range->StartIdx < 0 || name >= tokens)
            continue;
        const TSyntToken *token = Results.GetTokens(name);
        if (token->EndPos > token->StartPos && token->EndPos <= Text.size())
            names << Text.mid(token->StartPos, token->EndPos - token->StartPos);
    }
    return names;
}

QStringList VariableNames(const TClientSyntAnalyzer &Results, const QString &Text, int Typing)
{
    QStringList names;
    const QString lexer = QLatin1String(PhpLexerName);
    QHash<const TRuleCollectionItem *, bool> isPhp;
    const TTokenList &list = Results.TokenList();
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        const TSyntToken *token = list.GetItems(i);
        if (token->TokenType != VariableTokenType || !token->Rule)
            continue;
        auto known = isPhp.constFind(token->Rule);
        if (known == isPhp.constEnd()) {
            const TSyntAnalyzer *owner = token->Rule->GetSyntOwner();
            known = isPhp.insert(token->Rule, owner && owner->objectName() == lexer);
        }
        if (!*known || token->EndPos <= token->StartPos || token->EndPos > Text.size())
            continue;
        if (token->StartPos < Typing && Typing <= token->EndPos)
            continue;
        QString name = Text.mid(token->StartPos, token->EndPos - token->StartPos);
        name.remove(u'$');
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace documentnames

void TGrowingNameList::Know(const QStringList &Items)
{
    for (const QString &item : Items)
        FNames.insert(Key(item));
}

int TGrowingNameList::Append(const QStringList &Names, const QString &Prefix, TStrings *Items, TStrings *Display)
{
    int added = 0;
    for (const QString &name : Names) {
        if (name.isEmpty())
            continue;
        const QString key = Key(name);
        if (FNames.contains(key))
            continue;
        if (added++ == 0) {
            Items->BeginUpdate();
            Display->BeginUpdate();
        }
        FNames.insert(key);
        Items->Add(name);
        Display->Add(Prefix + name);
    }
    if (added > 0) {
        Display->EndUpdate();
        Items->EndUpdate();
    }
    return added;
}
