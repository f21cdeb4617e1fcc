// A shared document: who hears of text changes and analysis events, in which order, and what a
// lexer change or a freed lexer or view leaves behind.

#include "vxSyntTextSource.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalTokenize.h"

#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "PublishedProperties.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using synttest::AddTokenRule;

// Everything the views heard, in order: "A:Text(pos,count,lines)", "A:Finished", "A:Format".
using TLog = QStringList;

// A view as an editor control is one: a component that hears both kinds of events.
class TRecordingView : public TComponent, public IvxTextClient, public IvxSyntClient {
public:
    // The log is held by reference and shared between views, so it must outlive each view that
    // writes to it. The shared log is what makes the order between views testable.
    TRecordingView(QString Name, TLog &Log) : FName(std::move(Name)), FLog(Log) {}

    void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) override
    {
        // The pointer is kept for comparison and not owned. The entry is written before the hook
        // runs, so a hook that frees or detaches views still leaves this view's own entry in the
        // log.
        LastSender = Sender;
        FLog << QStringLiteral("%1:Text(%2,%3,%4)").arg(FName).arg(Pos).arg(Count).arg(LineChange);
        if (OnText)
            OnText();
    }
    void FormatChanged() override { FLog << FName + QStringLiteral(":Format"); }
    void Finished() override { FLog << FName + QStringLiteral(":Finished"); }

    // Runs inside the notification, while the document is still going through its clients. A hook
    // that captures locals of a test has to be cleared before those locals go away, because A and
    // B live as long as the fixture.
    std::function<void()> OnText;
    TSyntMemoStrings *LastSender = nullptr;

private:
    QString FName;
    TLog &FLog;
};

// A plug-in that is a plain object and only hears text changes.
class TTextOnlyListener : public QObject, public IvxTextClient {
public:
    explicit TTextOnlyListener(TLog &Log) : FLog(Log) {}
    void TextChanged(TSyntMemoStrings *, int Pos, int Count, int LineChange) override
    {
        FLog << QStringLiteral("P:Text(%1,%2,%3)").arg(Pos).arg(Count).arg(LineChange);
    }

private:
    TLog &FLog;
};

// The member order matters. Members are destroyed in reverse, so the views go first, then the
// document, then the lexer, and the log they all lead to goes last. Tests that need another order
// of freeing make their own objects on the heap.
class TextSource : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Idle analysis needs an event loop, and only one application object may exist per
        // process, so an existing one is reused. QCoreApplication keeps referring to argc and
        // argv, which is why they are static like the application itself.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "vxSyntTextSource_test";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    void SetUp() override
    {
        // One rule for runs of word characters: the start text gives three tokens, and blanks and
        // line breaks give none.
        AddTokenRule(Lexer, "Word", "\\w+");
        // The text is set before the views register, so the log is empty when a test begins.
        // Offsets used below: "alpha" 0 to 4, blank 5, "beta" 6 to 9, the two break characters 10
        // and 11, "gamma" 12 to 16.
        Source.GetLines()->SetTextStr(QStringLiteral("alpha beta\r\ngamma"));
        // A registers before B, and the expected logs depend on it: text changes are heard as B,
        // A, while analysis events are heard as A, B.
        Source.RegisterClient(&A);
        Source.RegisterClient(&B);
    }

    TLog Log;
    TSyntAnalyzer Lexer;
    TSyntTextSource Source;
    TRecordingView A{"A", Log};
    TRecordingView B{"B", Log};
};

TEST_F(TextSource, SettingALexerMakesItsAnalysisAndReportsAWholeTextChange)
{
    Source.SetSyntaxAnalyzer(&Lexer);
    ASSERT_NE(Source.ClientAnalyzer(), nullptr);
    EXPECT_EQ(Source.GetSyntaxAnalyzer(), &Lexer);
    EXPECT_EQ(Source.ClientAnalyzer()->Owner(), &Lexer);
    EXPECT_TRUE(Lexer.Clients().contains(Source.ClientAnalyzer()));
    EXPECT_EQ(Source.ClientAnalyzer()->Lines(), Source.GetLines()) << "the analysis reads the document's text";
    EXPECT_EQ(Source.ClientAnalyzer()->Client(), static_cast<IvxSyntClient *>(&Source)) << "and reports to the document";
    // Position -1 with zero counts stands for a whole new text, the same triple that SetTextStr
    // produces. A new lexer invalidates everything the views derived from the old analysis.
    EXPECT_EQ(Log, TLog({"B:Text(-1,0,0)", "A:Text(-1,0,0)"}));
    EXPECT_EQ(A.LastSender, Source.GetLines());

    // Runs the analysis to its end in this call, so the token count can be checked without an
    // event loop.
    Source.ClientAnalyzer()->CompleteAnalysis();
    EXPECT_EQ(Source.ClientAnalyzer()->GetTokenCount(), 3) << "alpha, beta, gamma";
}

TEST_F(TextSource, SettingTheSameLexerAgainSendsNothing)
{
    Source.SetSyntaxAnalyzer(&Lexer);
    TClientSyntAnalyzer *analysis = Source.ClientAnalyzer();
    Log.clear();
    Source.SetSyntaxAnalyzer(&Lexer);
    EXPECT_EQ(Source.ClientAnalyzer(), analysis) << "the analysis is kept";
    EXPECT_TRUE(Log.isEmpty()) << Log.join(' ').toStdString();

    // The same holds for no lexer: the first call detaches and reports, the repeated one finds
    // nothing to change.
    Source.SetSyntaxAnalyzer(nullptr);
    Log.clear();
    Source.SetSyntaxAnalyzer(nullptr);
    EXPECT_TRUE(Log.isEmpty()) << Log.join(' ').toStdString();
}

TEST_F(TextSource, SettingNoLexerFreesTheAnalysisThenViewsHearAChangeAndFinished)
{
    Source.SetSyntaxAnalyzer(&Lexer);
    Log.clear();
    Source.SetSyntaxAnalyzer(nullptr);
    EXPECT_EQ(Source.ClientAnalyzer(), nullptr);
    EXPECT_EQ(Source.GetSyntaxAnalyzer(), nullptr);
    EXPECT_TRUE(Lexer.Clients().isEmpty());
    // Both directions show in one log: the text change runs from last to first, Finished from
    // first to last. Finished comes although no analysis is left.
    EXPECT_EQ(Log, TLog({"B:Text(-1,0,0)", "A:Text(-1,0,0)", "A:Finished", "B:Finished"}));
}

TEST_F(TextSource, ASecondLexerReplacesTheAnalysis)
{
    TSyntAnalyzer other;
    AddTokenRule(other, "Any", ".");
    Source.SetSyntaxAnalyzer(&Lexer);
    Log.clear();
    Source.SetSyntaxAnalyzer(&other);
    EXPECT_TRUE(Lexer.Clients().isEmpty());
    ASSERT_NE(Source.ClientAnalyzer(), nullptr);
    EXPECT_EQ(Source.GetSyntaxAnalyzer(), &other);
    EXPECT_EQ(Log, TLog({"B:Text(-1,0,0)", "A:Text(-1,0,0)"}));
    Source.ClientAnalyzer()->CompleteAnalysis();
    // With "." as the rule, 5 + 4 + 5 letters make the 14 tokens.
    EXPECT_EQ(Source.ClientAnalyzer()->GetTokenCount(), 14) << "one token per character but blanks and breaks";
}

TEST_F(TextSource, AFreedLexerLeavesNoAnalysisAndViewsHearAChangeAtZero)
{
    // Made on the heap so that it can be freed while the fixture's document still lives.
    auto lexer = std::make_unique<TSyntAnalyzer>();
    AddTokenRule(*lexer, "Word", "\\w+");
    Source.SetSyntaxAnalyzer(lexer.get());
    Source.ClientAnalyzer()->CompleteAnalysis();
    Log.clear();
    lexer.reset();
    EXPECT_EQ(Source.ClientAnalyzer(), nullptr);
    EXPECT_EQ(Source.GetSyntaxAnalyzer(), nullptr);
    // Here the position is 0, not the -1 of a lexer set to null, and no Finished follows. A view
    // that must tell the two cases apart can do so only by these arguments.
    EXPECT_EQ(Log, TLog({"B:Text(0,0,0)", "A:Text(0,0,0)"}));

    // The document goes on without analysis and can take a new lexer.
    Log.clear();
    Source.GetLines()->InsertText(QStringLiteral("x"), 0);
    EXPECT_EQ(Log, TLog({"B:Text(0,1,0)", "A:Text(0,1,0)"}));
    Source.SetSyntaxAnalyzer(&Lexer);
    EXPECT_EQ(Source.GetSyntaxAnalyzer(), &Lexer);
}

TEST_F(TextSource, AFreedTextSourceLeavesItsLexerWithoutClients)
{
    // A is now registered with this document as well as with the fixture's. The fixture's document
    // is not touched in this test, so an entry in the log can only come from this one.
    auto source = std::make_unique<TSyntTextSource>();
    source->GetLines()->SetTextStr(QStringLiteral("one two"));
    source->SetSyntaxAnalyzer(&Lexer);
    source->RegisterClient(&A);
    source->ClientAnalyzer()->CompleteAnalysis();
    Log.clear();
    source.reset();
    EXPECT_TRUE(Lexer.Clients().isEmpty());
    EXPECT_TRUE(Log.isEmpty()) << "no change is reported while the document goes: " << Log.join(' ').toStdString();
}

TEST_F(TextSource, ALexerFreedAfterTheTextSourceFindsNoStaleLink)
{
    // Declared outside the block, so the lexer outlives the document and is freed only after it.
    auto lexer = std::make_unique<TSyntAnalyzer>();
    {
        TSyntTextSource source;
        source.SetSyntaxAnalyzer(lexer.get());
        source.SetSyntaxAnalyzer(nullptr); // a lexer once used stays linked until one of them goes
    }
    lexer.reset(); // the sanitizers see any call into the freed text source
}

// Each edit as the views hear it; the analysis has heard it before them and restarted.
struct TEditCase {
    const char *Name;
    // Receives the document's own lines, so the edit takes the same path as one made by a control.
    std::function<void(TSyntMemoStrings &)> Edit;
    // The complete log of both views for the edit, B before A.
    TLog Expected;
};

TEST_F(TextSource, TheAnalysisHearsAChangeFirstThenTheViewsFromLastToFirst)
{
    // The numbers are position, characters added or removed, and lines added or removed. Deleting
    // 4 characters from 9 takes the last letter of "beta", both break characters and the "g",
    // which joins the two lines: count -4, line change -1.
    const TEditCase cases[] = {
        {"insert in the first line", [](TSyntMemoStrings &L) { L.InsertText(QStringLiteral("zz"), 6); },
         {"B:Text(6,2,0)", "A:Text(6,2,0)"}},
        {"insert a line break", [](TSyntMemoStrings &L) { L.InsertText(QStringLiteral("\r\n"), 5); },
         {"B:Text(5,2,1)", "A:Text(5,2,1)"}},
        {"delete across a line break", [](TSyntMemoStrings &L) { L.DeleteText(9, 4); },
         {"B:Text(9,-4,-1)", "A:Text(9,-4,-1)"}},
        {"replace the whole text", [](TSyntMemoStrings &L) { L.SetTextStr(QStringLiteral("new")); },
         {"B:Text(-1,0,0)", "A:Text(-1,0,0)"}},
    };
    for (const TEditCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from its own document with the same text, so the offsets do not depend
        // on earlier edits.
        TSyntTextSource source;
        source.GetLines()->SetTextStr(QStringLiteral("alpha beta\r\ngamma"));
        source.SetSyntaxAnalyzer(&Lexer);
        source.RegisterClient(&A);
        source.RegisterClient(&B);
        TClientSyntAnalyzer *analysis = source.ClientAnalyzer();
        analysis->CompleteAnalysis();
        // A precondition for the check below: the hooks can show a restart only if the analysis
        // had finished before the edit.
        ASSERT_TRUE(analysis->IsFinished());
        const int tokensBefore = analysis->GetTokenCount();

        // What each view finds in the analysis while it is told.
        QList<bool> finishedSeen;
        QList<int> tokensSeen;
        for (TRecordingView *view : {&A, &B})
            view->OnText = [&] {
                finishedSeen << analysis->IsFinished();
                tokensSeen << analysis->GetTokenCount();
            };
        Log.clear();
        c.Edit(*source.GetLines());
        // The hooks refer to lists and a pointer that belong to this pass of the loop, while the
        // views stay alive for the next one.
        A.OnText = B.OnText = nullptr;

        EXPECT_EQ(Log, c.Expected);
        EXPECT_EQ(finishedSeen, QList<bool>({false, false})) << "the analysis restarted before the views heard";
        ASSERT_EQ(tokensSeen.size(), 2);
        // Index 0 is what B saw, since B is told first. Before the edit there were three tokens.
        EXPECT_LT(tokensSeen[0], tokensBefore) << "tokens from the change on are gone";
        analysis->CompleteAnalysis();
        // A run from scratch over the edited text is the yardstick: resuming after a change has to
        // end with as many tokens as starting anew.
        synttest::TTokenizeRun fresh(&Lexer, source.GetLines()->GetTextStr());
        fresh.RunToEnd();
        EXPECT_EQ(analysis->GetTokenCount(), fresh.Results().GetTokenCount()) << "analysed again to the end";
    }
}

TEST_F(TextSource, AnalysisEventsReachTheViewsFirstToLast)
{
    TLog pluginLog;
    TTextOnlyListener plugin(pluginLog);
    // The class implements only the text interface, so the document has no analysis interface to
    // call on it. It writes to a log of its own, which must therefore stay empty here.
    Source.RegisterClient(&plugin); // hears text changes only
    // No lexer is set yet, so these two calls show the forwarding alone, without an analysis
    // behind it.
    Source.FormatChanged();
    Source.Finished();
    EXPECT_EQ(Log, TLog({"A:Format", "B:Format", "A:Finished", "B:Finished"}));
    EXPECT_TRUE(pluginLog.isEmpty());

    // A change of the lexer's description reaches the views through the document.
    Source.SetSyntaxAnalyzer(&Lexer);
    // Setting the lexer has just reported a text change, which must not mix with the events
    // checked next.
    Log.clear();
    // The call goes from the lexer to its client analysis, from there to the document and on to
    // the views. A changed description arrives as a format event, with no text change.
    Lexer.UpdateClients();
    EXPECT_EQ(Log, TLog({"A:Format", "B:Format"}));
}

TEST_F(TextSource, ViewsAttachOnceAndLeaveWhenFreedOrUnregistered)
{
    // Neither a repeated nor a null registration adds an entry. A duplicate would make a view hear
    // each event twice.
    Source.RegisterClient(&A); // again: still once
    Source.RegisterClient(nullptr);
    EXPECT_EQ(Source.ClientCount(), 2);

    TLog pluginLog;
    auto plugin = std::make_unique<TTextOnlyListener>(pluginLog);
    auto view = std::make_unique<TRecordingView>("C", Log);
    Source.RegisterClient(plugin.get());
    Source.RegisterClient(view.get());
    EXPECT_EQ(Source.ClientCount(), 4);

    Log.clear();
    Source.GetLines()->InsertText(QStringLiteral("x"), 0);
    // The view registered last hears first. The plug-in sits between C and B in the list but
    // writes elsewhere, so this log does not show its turn.
    EXPECT_EQ(Log, TLog({"C:Text(0,1,0)", "B:Text(0,1,0)", "A:Text(0,1,0)"}));
    EXPECT_EQ(pluginLog, TLog({"P:Text(0,1,0)"}));

    // Freed without unregistering: the free notifications take them off the list.
    view.reset();
    plugin.reset();
    EXPECT_EQ(Source.ClientCount(), 2);
    // B stays alive and only leaves the list, unlike the two freed above.
    Source.UnregisterClient(&B);
    Log.clear();
    Source.GetLines()->InsertText(QStringLiteral("y"), 0);
    EXPECT_EQ(Log, TLog({"A:Text(0,1,0)"}));
}

TEST_F(TextSource, AViewThatDetachesOrFreesAnotherWhileToldIsSafe)
{
    // D registers before C, so the list is A, B, D, C and the telling order would be C, D, B, A.
    auto d = std::make_unique<TRecordingView>("D", Log);
    TRecordingView c("C", Log);
    Source.RegisterClient(d.get());
    Source.RegisterClient(&c);       // told first, frees D, which would be told next
    // Frees D in the middle of the round, just before its turn. The document has to notice this
    // during the loop, since a list copied beforehand would still hold the freed view.
    c.OnText = [&] { d.reset(); };
    A.OnText = [&] { Source.UnregisterClient(&A); };
    Log.clear();
    Source.GetLines()->InsertText(QStringLiteral("x"), 0);
    // D has no entry because it was gone before its turn. A has one although it detaches itself,
    // as the entry is written before the hook runs.
    EXPECT_EQ(Log, TLog({"C:Text(0,1,0)", "B:Text(0,1,0)", "A:Text(0,1,0)"}));
    ASSERT_EQ(Source.ClientCount(), 2);
    // With A and D gone the rest close up and keep their order.
    EXPECT_EQ(Source.GetClients(0), &B);
    EXPECT_EQ(Source.GetClients(1), &c);
    A.OnText = nullptr;
}

TEST_F(TextSource, LinesAndPositionsAreThoseOfTheDocument)
{
    TSyntMemoStrings other;
    other.SetTextStr(QStringLiteral("one\r\ntwo2\r\n"));
    Log.clear();
    // The contents are copied into the document's own lines, so the pointer from GetLines, and the
    // analysis that reads through it, stay valid.
    Source.SetLines(other);
    EXPECT_EQ(Source.GetLines()->GetTextStr(), other.GetTextStr()) << "copied";
    EXPECT_NE(Source.GetLines(), &other);
    EXPECT_EQ(Log, TLog({"B:Text(-1,0,0)", "A:Text(-1,0,0)"}));
    Source.SetLines(QStringList{"x", "yz"});
    EXPECT_EQ(Source.GetLines()->GetCount(), 2);

    EXPECT_EQ(Source.GetLineLength(1), 2);
    // A line break counts as two characters: "x" is at 0, the break at 1 and 2, "y" at 3, so
    // position 4 is "z", the second column of the second line. The point holds zero-based values.
    EXPECT_EQ(Source.PosToCaret(4), QPoint(1, 1));
    EXPECT_EQ(Source.CaretToPos(QPoint(1, 1)), 4);
    EXPECT_FALSE(Source.ReadOnly());
    Source.SetReadOnly(true);
    EXPECT_TRUE(Source.ReadOnly());
}

TEST_F(TextSource, TheLexerAndReadOnlyAreStoredWithTheForm)
{
    // The form owns the lexer and both documents and frees them, so the raw pointers below need no
    // delete.
    TComponent form;
    auto *lexer = new TSyntAnalyzer(&form);
    lexer->SetName(QStringLiteral("PhpLexer"));
    AddTokenRule(*lexer, "Word", "\\w+");
    auto *source = new TSyntTextSource(&form);
    source->SetName(QStringLiteral("Doc"));
    const QByteArray plain = platform::WriteComponentText(source, &form);
    // Values at their default are left out: a writable document without a lexer stores neither
    // property.
    EXPECT_FALSE(plain.contains("ReadOnly")) << plain.toStdString();
    EXPECT_FALSE(plain.contains("SyntaxAnalyzer")) << plain.toStdString();

    source->SetSyntaxAnalyzer(lexer);
    source->SetReadOnly(true);
    const QByteArray text = platform::WriteComponentText(source, &form);
    // The lexer is stored as a reference by name, not by content, so it needs a name to be written
    // at all.
    EXPECT_TRUE(text.contains("SyntaxAnalyzer = PhpLexer")) << text.toStdString();
    EXPECT_TRUE(text.contains("ReadOnly = True")) << text.toStdString();

    auto *copy = new TSyntTextSource(&form);
    platform::TReadOptions options;
    // The name PhpLexer is looked up among the components of this root when the text is read.
    options.Root = &form;
    // The copy lives in the same form as the original, so the stored name is changed before
    // reading to keep the two apart.
    platform::ReadComponentText(copy, QByteArray(text).replace("object Doc", "object Doc2"), options);
    EXPECT_EQ(copy->GetSyntaxAnalyzer(), lexer);
    EXPECT_TRUE(copy->ReadOnly());
    ASSERT_NE(copy->ClientAnalyzer(), nullptr);
    // The copy shares the lexer but has its own analysis, which reads the copy's text and not that
    // of the original.
    EXPECT_EQ(copy->ClientAnalyzer()->Lines(), copy->GetLines());
}

TEST_F(TextSource, TheTextIsStoredWithTheFormAsLinesStrings)
{
    EXPECT_EQ(platform::CheckPublishedProperties(&TSyntTextSource::staticMetaObject), QStringList());
    const struct {
        const char *What;
        QString Text;
        QStringList Lines; // as read back
    } cases[] = {
        {"no text: nothing written", QString(), {}},
        {"two lines, the last without a break", QStringLiteral("alpha beta\r\ngamma"), {"alpha beta", "gamma"}},
        {"quotes, a tab and a character beyond ASCII", QStringLiteral("it's\t\u00e9t\u00e9\n"), {QStringLiteral("it's\t\u00e9t\u00e9")}},
        {"empty lines inside", QStringLiteral("a\n\n\nb"), {"a", "", "", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TComponent form;
        auto *source = new TSyntTextSource(&form);
        source->SetName(QStringLiteral("Doc"));
        source->GetLines()->SetTextStr(c.Text);
        const QByteArray text = platform::WriteComponentText(source, &form);
        // The expected lines also decide whether the property is written: a document without lines
        // must not store it.
        EXPECT_EQ(text.contains("Lines.Strings"), !c.Lines.isEmpty()) << text.toStdString();

        auto *copy = new TSyntTextSource(&form);
        // Different text beforehand shows whether reading replaces the lines or leaves them alone.
        copy->GetLines()->SetTextStr(QStringLiteral("old text\r\nto be replaced"));
        TLog log;
        TRecordingView view("V", log);
        copy->RegisterClient(&view);
        platform::TReadOptions options;
        options.Root = &form;
        platform::ReadComponentText(copy, QByteArray(text).replace("object Doc", "object Doc2"), options);
        // With nothing stored, reading has nothing to assign, so the old text stays and the checks
        // below do not apply.
        if (c.Lines.isEmpty()) {
            EXPECT_EQ(copy->GetLines()->GetStrings(), QStringList({"old text", "to be replaced"})) << "no Lines: kept";
            continue;
        }
        EXPECT_EQ(copy->GetLines()->GetStrings(), c.Lines);
        EXPECT_EQ(log, TLog({"V:Text(-1,0,0)"})) << "read as one new text";
        copy->UnregisterClient(&view);
    }
}

TEST_F(TextSource, TheLinesAsAStringListEditTheDocument)
{
    // The list belongs to the document and works on its text directly, so it is neither freed nor
    // written back here.
    TStrings *lines = Source.LinesStrings();
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->Count(), 2);
    EXPECT_EQ(lines->Get(1), QStringLiteral("gamma"));
    Log.clear();
    // The three edits in turn: "alpha beta", "delta"; then "zero", "alpha beta", "delta"; then
    // "zero", "delta".
    lines->Put(1, QStringLiteral("delta"));
    lines->Insert(0, QStringLiteral("zero"));
    lines->Delete(1);
    EXPECT_EQ(Source.GetLines()->GetStrings(), QStringList({"zero", "delta"}));
    EXPECT_FALSE(Log.isEmpty());
    EXPECT_FALSE(Log.contains(QStringLiteral("A:Text(-1,0,0)"))) << "single edits, not new texts";

    // Assigned lines arrive as one new text.
    TStringList other;
    other.Add(QStringLiteral("one"));
    other.Add(QStringLiteral("two"));
    Log.clear();
    // The strings are copied, so the local list may go afterwards. Two lines still make only one
    // notification.
    Source.SetLinesStrings(&other);
    EXPECT_EQ(Source.GetLines()->GetStrings(), QStringList({"one", "two"}));
    EXPECT_EQ(Log, TLog({"B:Text(-1,0,0)", "A:Text(-1,0,0)"}));

    const struct {
        const char *What;
        std::function<void()> Call;
    } bad[] = {
        {"get past the end", [&] { lines->Get(2); }},
        {"get before the start", [&] { lines->Get(-1); }},
        {"put past the end", [&] { lines->Put(2, QStringLiteral("x")); }},
        {"insert beyond the end", [&] { lines->Insert(3, QStringLiteral("x")); }},
        {"delete past the end", [&] { lines->Delete(2); }},
    };
    // The list holds two lines, so 2 is the first index that get, put and delete refuse, while
    // insert is tried at 3.
    for (const auto &b : bad) {
        SCOPED_TRACE(b.What);
        EXPECT_THROW(b.Call(), EStringListError);
    }
    // A refused call must leave the text as it was.
    EXPECT_EQ(Source.GetLines()->GetStrings(), QStringList({"one", "two"}));
}

} // namespace

namespace {

// Lets the event loop run until Done() holds or the time is up; false when time ran out.
bool PumpUntil(const std::function<bool()> &Done, int TimeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true at once,
    // without handling an event.
    while (!Done()) {
        if (clock.elapsed() > TimeoutMs)
            return false;
        // The time limit keeps a steady flow of idle events from holding the loop, so the
        // condition and the clock are looked at regularly.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Gives other threads, such as the worker of the analysis, time to run instead of spinning
        // here.
        QThread::msleep(1);
    }
    return true;
}

void PumpFor(int Ms)
{
    // The condition never holds, so the loop runs for the full time; the false result is expected
    // and dropped.
    PumpUntil([] { return false; }, Ms);
}

QString LongText()
{
    QString text;
    // A break follows every tenth word, first after i = 9, which makes 2000 lines. Under the Word
    // rule the text has 20000 tokens.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("word%1 ").arg(i % 97) + (i % 10 == 9 ? QStringLiteral("\r\n") : QString());
    return text;
}

TEST_F(TextSource, IdleAnalysisReachesEveryViewWithFinishedOncePerRun)
{
    Source.GetLines()->SetTextStr(LongText());
    Source.SetSyntaxAnalyzer(&Lexer);
    // Counts the entries of both views together, so one finished run gives 2.
    const auto finishedCount = [&] { return Log.filter(QStringLiteral(":Finished")).size(); };
    ASSERT_TRUE(PumpUntil([&] { return finishedCount() >= 2; }));
    // Keeps the loop going after the expected events, so that a surplus Finished would still
    // arrive and fail the comparison below.
    PumpFor(300);
    EXPECT_EQ(Log.filter(QStringLiteral(":Finished")), TLog({"A:Finished", "B:Finished"}));
    EXPECT_TRUE(Source.ClientAnalyzer()->IsFinished());

    // Two edits in a row: one new run, one Finished each.
    Log.clear();
    // No events are handled between the edits, and the second lies before the first, so the run
    // has to resume from the earlier position, near 100 and not 5000.
    Source.GetLines()->InsertText(QStringLiteral("x y "), 5000);
    Source.GetLines()->DeleteText(100, 3);
    ASSERT_TRUE(PumpUntil([&] { return finishedCount() >= 2; }));
    PumpFor(300);
    EXPECT_EQ(Log.filter(QStringLiteral(":Finished")), TLog({"A:Finished", "B:Finished"}));
    synttest::TTokenizeRun fresh(&Lexer, Source.GetLines()->GetTextStr());
    fresh.RunToEnd();
    EXPECT_EQ(Source.ClientAnalyzer()->GetTokenCount(), fresh.Results().GetTokenCount());
}

TEST_F(TextSource, FreeingTheTextSourceWhileItsDocumentIsAnalysedIsClean)
{
    // Freed at each stage of a run: tokenizing in idle time, right after the end of the text
    // (the collections are being built), and between runs.
    const int stagesMs[] = {0, 150, -1};
    for (int stage : stagesMs) {
        SCOPED_TRACE(stage);
        auto source = std::make_unique<TSyntTextSource>();
        TLog log;
        TRecordingView view("V", log);
        source->RegisterClient(&view);
        source->GetLines()->SetTextStr(LongText());
        source->SetSyntaxAnalyzer(&Lexer);
        // The value -1 marks the stage without pumping: the analysis is completed in this call and
        // the document is freed before the event loop runs again.
        if (stage < 0)
            source->ClientAnalyzer()->CompleteAnalysis(); // the worker starts now
        else
            PumpFor(stage);
        source.reset();
        // The lexer belongs to the fixture and serves the next stage too, so each document has to
        // take its analysis along.
        EXPECT_TRUE(Lexer.Clients().isEmpty());
        log.clear();
        // Events or worker results still queued for the freed document would be delivered during
        // this wait. The view is still alive and would log them.
        PumpFor(200); // nothing left to call back
        EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();
    }
}

} // namespace
