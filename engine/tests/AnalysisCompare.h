#pragma once
// Test support for comparing an analysis that followed edits with a fresh analysis of the same
// text: a document edited the way an editor edits it, and a description of everything its
// analysis found (tokens, sub-lexer ranges, block ranges, open ranges, line breaks, the rule
// state word and the five range collections), one item per line so that a failure shows the
// first difference.

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalSubLexers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace synttest {

// One document and its analyzer, edited like an editor edits: the text changes through its
// primitives, then the analyzer hears of the change as the text source reports it.
class TDocument {
public:
    TDocument(TSyntAnalyzer *Lexer, const QString &Text, IvxSyntClient *View = nullptr)
    {
        FLines.SetTextStr(Text);
        FClient = std::make_unique<TClientSyntAnalyzer>(Lexer, View, [this] { return &FLines; });
    }
    TClientSyntAnalyzer &Client() { return *FClient; }
    // The whole text: reading it closes the storage's gap, so loops of edits ask Length instead.
    const QString &Text() const { return FLines.GetTextStr(); }
    int Length() const { return FLines.GetTextLength(); }
    TSyntMemoStrings &Lines() { return FLines; }
    // Frees the analyzer (the text stays).
    void Free() { FClient.reset(); }

    void Insert(int Pos, const QString &S)
    {
        FLines.InsertText(S, Pos);
        FClient->TextChanged(Pos, int(S.size()), 0, 0);
    }
    void Delete(int Pos, int Count)
    {
        const int deleted = FLines.DeleteText(Pos, Count);
        FClient->TextChanged(Pos, -deleted, 0, 0);
    }
    // "+pos:text" inserts, "-pos:count" deletes.
    void Edit(const QString &Script)
    {
        const int colon = int(Script.indexOf(u':'));
        const int pos = Script.mid(1, colon - 1).toInt();
        if (Script.startsWith(u'+'))
            Insert(pos, Script.mid(colon + 1));
        else
            Delete(pos, Script.mid(colon + 1).toInt());
    }

private:
    TSyntMemoStrings FLines;
    std::unique_ptr<TClientSyntAnalyzer> FClient;
};

// "Lexer.Rule" of a rule, "-" for none.
inline QString RuleName(const QObject *Rule)
{
    if (const auto *item = qobject_cast<const TRuleCollectionItem *>(Rule))
        return (item->GetSyntOwner() ? item->GetSyntOwner()->objectName() : QString()) + u'.' + item->DisplayName();
    return Rule ? QStringLiteral("?") : QStringLiteral("-");
}

inline int IndexOfRange(const TClientSyntAnalyzer &C, const TTextRange *R)
{
    for (int i = 0; i < C.GetRangeCount(); ++i)
        if (C.GetRanges(i) == R)
            return i;
    return R ? -2 : -1;
}

// Everything the analysis found, one item per line.
inline QString Describe(const TClientSyntAnalyzer &C)
{
    QStringList lines;
    for (int i = 0; i < C.GetTokenCount(); ++i) {
        const TSyntToken *t = C.GetTokens(i);
        lines << QStringLiteral("token %1-%2 type %3 %4").arg(t->StartPos).arg(t->EndPos).arg(t->TokenType).arg(RuleName(t->Rule));
    }
    for (int i = 0; i < C.GetSubLexerRangeCount(); ++i) {
        const TSubLexerRange *r = C.GetSubLexerRanges(i);
        lines << QStringLiteral("sub %1 %2-%3 %4 %5").arg(r->CondStartPos).arg(r->StartPos).arg(r->EndPos).arg(r->CondEndPos).arg(RuleName(r->Rule));
    }
    for (int i = 0; i < C.GetRangeCount(); ++i) {
        const TTextRange *r = C.GetRanges(i);
        lines << QStringLiteral("range %1 key %2 tokens %3-%4 cond %5-%6 ident %7 parent %8 %9")
                     .arg(RuleName(r->Rule))
                     .arg(r->GetKey())
                     .arg(r->StartIdx)
                     .arg(r->EndIdx)
                     .arg(r->StartCondIdx)
                     .arg(r->EndCondIdx)
                     .arg(r->IdentIdx)
                     .arg(IndexOfRange(C, r->Parent))
                     .arg(r->IsClosed() ? "closed" : "open");
    }
    for (int i = 0; i < C.GetOpenedCount(); ++i)
        lines << QStringLiteral("opened %1").arg(IndexOfRange(C, C.GetOpenedRanges(i)));
    for (int i = 0; i < C.GetLineBreakCount(); ++i) {
        const TLineBreak &b = C.GetLineBreaks(i);
        lines << QStringLiteral("break token %1 line %2 %3").arg(b.TokenIndex).arg(b.Line).arg(RuleName(b.Rule));
    }
    lines << QStringLiteral("state %1").arg(C.RuleState());
    const std::pair<const char *, const TRangeCollection *> collections[] = {
        {"styled", &C.StyledRanges()}, {"dynamic", &C.DynamicRanges()}, {"fold", &C.CollapsibleRanges()},
        {"staple", &C.Staples()},      {"separator", &C.LineBreakRanges()}};
    // What an item names besides its span: a fold its block range, a staple or separator its rule.
    const auto payload = [&C](const TRangeCollection *Collection, const TRange *R) {
        if (Collection == &C.CollapsibleRanges())
            return QStringLiteral(" range %1").arg(static_cast<const TCollapsibleRange *>(R)->RangeIndex);
        if (Collection == &C.Staples())
            return u' ' + RuleName(static_cast<const TBlockStaple *>(R)->Rule);
        if (Collection == &C.LineBreakRanges())
            return u' ' + RuleName(static_cast<const TLineBreakRange *>(R)->Rule);
        return QString();
    };
    for (const auto &[name, collection] : collections)
        for (int l = 0; l < collection->GetCount(); ++l)
            for (int i = 0; i < collection->GetItems(l)->GetCount(); ++i) {
                const TRange *r = collection->GetItems(l)->GetItems(i);
                lines << QStringLiteral("%1 layer %2: %3-%4").arg(QLatin1String(name)).arg(l).arg(r->StartPos).arg(r->EndPos)
                             + payload(collection, r);
            }
    return lines.join(u'\n');
}

// Completes the analysis and, where a worker builds the collections, waits for them.
inline void CompleteNow(TClientSyntAnalyzer &Client)
{
    Client.CompleteAnalysis();
    QElapsedTimer clock;
    clock.start();
    while (Client.FinishThreadRunning() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The description of a complete analysis of Text by a new analyzer.
inline QString ReferenceAnalysis(TSyntAnalyzer *Lexer, const QString &Text)
{
    TDocument fresh(Lexer, Text);
    CompleteNow(fresh.Client());
    return Describe(fresh.Client());
}

// The first line where two descriptions differ, with its neighbours, for a short failure message.
inline QString FirstDifference(const QString &Actual, const QString &Expected, int Context = 3)
{
    const QStringList a = Actual.split(u'\n');
    const QStringList e = Expected.split(u'\n');
    int i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i])
        ++i;
    if (i == a.size() && i == e.size())
        return QString();
    const int from = std::max(0, i - Context);
    QStringList out;
    out << QStringLiteral("first difference at line %1").arg(i + 1) << QStringLiteral("--- after edits:");
    for (int k = from; k < std::min<int>(int(a.size()), i + Context + 1); ++k)
        out << (k == i ? QStringLiteral("> ") : QStringLiteral("  ")) + a[k];
    out << QStringLiteral("--- fresh:");
    for (int k = from; k < std::min<int>(int(e.size()), i + Context + 1); ++k)
        out << (k == i ? QStringLiteral("> ") : QStringLiteral("  ")) + e[k];
    return out.join(u'\n');
}

// Two lexers that must analyse Text alike: Actual's analysis equals Expected's.
inline void ExpectSameAnalysis(TSyntAnalyzer *Expected, TSyntAnalyzer *Actual, const QString &Text, const QString &What)
{
    const QString want = ReferenceAnalysis(Expected, Text);
    const QString got = ReferenceAnalysis(Actual, Text);
    ASSERT_FALSE(want.isEmpty()) << What.toStdString();
    EXPECT_TRUE(got == want) << What.toStdString() << "\n" << FirstDifference(got, want).toStdString();
}

} // namespace synttest
