// The range collections of a complete analysis (styled and dynamic ranges, folds, staples, line
// separators) and the worker that builds them: its result reaches the client once, a restart
// makes a running build stale, and freeing the analyzer or a style while it runs is safe.

#include "vxSyntAnalClient.h"
#include "vxSyntAnalTokenize.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace synttest;

namespace {

using Rule = TTagBlockCondition;

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "finish";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

class TCountingView : public IvxSyntClient {
public:
    void FormatChanged() override {}
    void Finished() override { ++FinishedCount; }
    int FinishedCount = 0;
};

Rule *AddBlock(TSyntAnalyzer &Lexer, const QString &Name, const QString &Words, Rule::TTagBlockType Type = Rule::btRangeStart)
{
    Rule *r = Lexer.BlockRules()->Add();
    r->SetDisplayName(Name);
    r->SetBlockType(Type);
    r->ConditionList()->Add()->SetTagText(Words);
    return r;
}

struct TFixture {
    TComponent Owner;
    TSyntAnalyzer *Lexer = new TSyntAnalyzer(&Owner);
    TSyntaxFormat *Style = Lexer->Formats()->Add();
    Rule *Begin;
    Rule *End;

    TFixture()
    {
        Style->SetDisplayName(QStringLiteral("Block"));
        AddTokenRule(*Lexer, "Word", "\\w+", 2);
        AddTokenRule(*Lexer, "Symbol", "[^\\w\\s]", 3);
        Begin = AddBlock(*Lexer, "B", "begin");
        End = AddBlock(*Lexer, "E", "end", Rule::btRangeEnd);
        Begin->SetBlockEndCond(End);
        End->SetBlockEndCond(Begin);
        AddBlock(*Lexer, "Sep", ";", Rule::btLineBreak);
    }
};

class TDocument {
public:
    TDocument(TSyntAnalyzer *Lexer, const QString &Text, IvxSyntClient *View = nullptr)
    {
        FLines.SetTextStr(Text);
        FClient = std::make_unique<TClientSyntAnalyzer>(Lexer, View, [this] { return &FLines; });
    }
    TClientSyntAnalyzer &Client() { return *FClient; }
    void Free() { FClient.reset(); }
    void Insert(int Pos, const QString &S)
    {
        QString text = FLines.GetTextStr();
        text.insert(Pos, S);
        FLines.SetTextStr(text);
        FClient->TextChanged(Pos, int(S.size()), 0, 0);
    }

private:
    TSyntMemoStrings FLines;
    std::unique_ptr<TClientSyntAnalyzer> FClient;
};

// "start-end" per range, layer by layer, "|" between layers.
QString Spans(const TRangeCollection &C, const std::function<QString(const TRange *)> &Extra = {})
{
    QStringList layers;
    for (int l = 0; l < C.GetCount(); ++l) {
        QStringList words;
        const TRangeList *list = C.GetItems(l);
        for (int i = 0; i < list->GetCount(); ++i) {
            const TRange *r = list->GetItems(i);
            words << QStringLiteral("%1-%2").arg(r->StartPos).arg(r->EndPos) + (Extra ? Extra(r) : QString());
        }
        layers << words.join(u' ');
    }
    return layers.join(u'|');
}

QString Flags(const TRange *R)
{
    return QStringLiteral("/%1").arg(static_cast<const TStyledRange *>(R)->Flags);
}

bool WaitUntil(const std::function<bool()> &Done)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return Done();
}

} // namespace

TEST(ClientFinish, StylesAndDynamicRangesOfBlockRanges)
{
    // "begin a end begin b": the closed range's tokens are 0-5 and 8-11, the open one starts at 12.
    const struct {
        const char *What;
        Rule::TDynamicHighlight Dyn;
        Rule::THighlightPos Pos;
        bool Highlight, Invert;
        const char *Styled;
        const char *Dynamic;
    } cases[] = {
        {"no highlighting", Rule::dhNone, Rule::cpAny, false, false, "", ""},
        {"bounds of both, only the start of the open one", Rule::dhBound, Rule::cpAny, false, false,
         "0-5/0 8-11/0 12-17/0", ""},
        {"between the bounds, closed only", Rule::dhRangeNoBound, Rule::cpAny, true, false, "5-8/1", ""},
        {"the whole range, inverted", Rule::dhRange, Rule::cpAny, false, true, "0-11/4", ""},
        {"caret at either bound character", Rule::dhRange, Rule::cpBound, false, false, "0-11/0", "0-1 11-12"},
        {"caret on either bound token", Rule::dhBound, Rule::cpBoundTag, false, false, "0-5/0 8-11/0 12-17/0",
         "0-5 8-11 12-17"},
        {"caret inside, shown outside", Rule::dhRange, Rule::cpOutOfRange, true, false, "0-11/3", "0-11"},
        {"caret at the start of either bound", Rule::dhBound, Rule::cpBoundTagBegin, false, false,
         "0-5/0 8-11/0 12-17/0", "0-1 8-9 12-13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixture f;
        f.Begin->SetStyleName(QStringLiteral("Block"));
        f.Begin->SetDynHighlight(c.Dyn);
        f.Begin->SetHighlightPos(c.Pos);
        f.Begin->SetHighlight(c.Highlight);
        f.Begin->SetInvertColors(c.Invert);
        TDocument doc(f.Lexer, QStringLiteral("begin a end begin b"));
        doc.Client().CompleteAnalysis();
        EXPECT_EQ(Spans(doc.Client().StyledRanges(), Flags).replace(u'|', u' '), QString::fromLatin1(c.Styled));
        EXPECT_EQ(Spans(doc.Client().DynamicRanges()).replace(u'|', u' '), QString::fromLatin1(c.Dynamic));
        const TRangeList *styled = doc.Client().StyledRanges().GetCount() ? doc.Client().StyledRanges().GetItems(0) : nullptr;
        if (styled && styled->GetCount()) {
            const auto *first = static_cast<const TStyledRange *>(styled->GetItems(0));
            EXPECT_EQ(first->Style, f.Style);
            EXPECT_EQ(first->Range != nullptr, c.Pos != Rule::cpAny);
        }
    }
}

TEST(ClientFinish, FoldsStaplesAndSeparators)
{
    const struct {
        const char *What;
        bool Staple, NotCollapsed, EndOfTextClose;
        const char *Folds;
        const char *Staples;
    } cases[] = {
        {"nested ranges fold in layers, open ones do not", false, false, false, "0-28|9-21", ""},
        {"with staples", true, false, false, "0-28|9-21", "0-28|9-21"},
        {"not collapsed", true, true, false, "", "0-28|9-21"},
        {"closed at the text end", false, false, true, "0-28 29-36|9-21", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TFixture f;
        f.Begin->SetDrawStaple(c.Staple);
        f.Begin->SetNotCollapsed(c.NotCollapsed);
        f.Begin->SetEndOfTextClose(c.EndOfTextClose);
        TDocument doc(f.Lexer, QStringLiteral("begin a;\nbegin b;\nend;\nc end\nbegin x"));
        doc.Client().CompleteAnalysis();
        QString folds = Spans(doc.Client().CollapsibleRanges());
        EXPECT_EQ(folds, QString::fromLatin1(c.Folds));
        EXPECT_EQ(Spans(doc.Client().Staples()), QString::fromLatin1(c.Staples));
        EXPECT_EQ(Spans(doc.Client().LineBreakRanges()), QStringLiteral("7-8 16-17 21-22"));
    }
}

TEST(ClientFinish, TheLexersSpanHandlersMoveFoldsAndStaples)
{
    TFixture f;
    f.Begin->SetDrawStaple(true);
    TMethodTable methods;
    methods.Add<TBoundDefEvent>(QStringLiteral("Shrink"), [](TClientSyntAnalyzer *, TTextRange *, int &S, int &E) {
        ++S;
        --E;
    });
    methods.Add<TBoundDefEvent>(QStringLiteral("Drop"), [](TClientSyntAnalyzer *, TTextRange *, int &, int &E) { E = -1; });
    f.Lexer->SetOnGetCollapseRange(*methods.Find(QStringLiteral("Shrink")));
    f.Lexer->SetOnGetStapleRange(*methods.Find(QStringLiteral("Drop")));
    TDocument doc(f.Lexer, QStringLiteral("begin a b end"));
    doc.Client().CompleteAnalysis();
    EXPECT_EQ(Spans(doc.Client().CollapsibleRanges()), QStringLiteral("6-9"));
    EXPECT_EQ(Spans(doc.Client().Staples()), QString());
}

TEST(ClientFinish, TheWorkersResultReachesTheViewOnceAndStaleResultsAreDropped)
{
    App();
    TFixture f;
    f.Begin->SetDrawStaple(true);
    TCountingView view;
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("begin a;\nbegin b; end\nend\n");
    TDocument doc(f.Lexer, text, &view);
    doc.Client().CompleteAnalysis();
    EXPECT_EQ(view.FinishedCount, 0) << "the collections come from the event loop";
    // An edit before the result arrives: that result is stale and never taken over.
    doc.Insert(0, QStringLiteral("x "));
    EXPECT_FALSE(doc.Client().FinishThreadRunning());
    doc.Client().CompleteAnalysis();
    ASSERT_TRUE(WaitUntil([&] { return view.FinishedCount > 0; }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.FinishedCount, 1);
    EXPECT_EQ(doc.Client().CollapsibleRanges().GetCount(), 2);
    EXPECT_EQ(doc.Client().CollapsibleRanges().GetItems(0)->GetCount(), 300);
    EXPECT_EQ(doc.Client().ChangeFixer().GetCount(), 0);
}

TEST(ClientFinish, FreeingTheAnalyzerOrAStyleWhileTheWorkerRunsIsSafe)
{
    App();
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("begin a; begin b; end end\n");
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        TFixture f;
        f.Begin->SetStyleName(QStringLiteral("Block"));
        f.Begin->SetDynHighlight(Rule::dhBound);
        TCountingView view;
        TDocument doc(f.Lexer, text, &view);
        doc.Client().CompleteAnalysis();
        switch (stage) {
        case 0: // the analyzer goes at once
            doc.Free();
            break;
        case 1: // the style goes: its lexer has every analysis start over
            f.Lexer->Formats()->Delete(0);
            EXPECT_FALSE(doc.Client().FinishThreadRunning());
            break;
        default: // the rule goes
            delete f.Begin;
            break;
        }
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(view.FinishedCount, 0);
    }
}
