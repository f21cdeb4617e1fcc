// The link highlighter on the real control: the default rules find and open web and mail
// addresses, the scan follows edits and runs in chunks after a quiet time, and Ctrl shows the
// hand pointer and opens links through the opener, which only ever sees web and mail addresses.

#include "InputTestSupport.h"

#include "vxExtHighlight.h"
#include "vxMemoStrings.h"

#include "Clock.h"
#include "Opener.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using inputtest::ShownMemo;

// Records every span the scan is asked for.
class SpyHighlighter : public THyperlinkHighlighter {
public:
    using THyperlinkHighlighter::THyperlinkHighlighter;
    std::vector<std::pair<int, int>> Spans;
    int ScanSpan(int From, int To) override
    {
        Spans.emplace_back(From, To);
        return THyperlinkHighlighter::ScanSpan(From, To);
    }
};

class Highlighter : public ShownMemo {
protected:
    TRecordingOpener Opener;
    std::unique_ptr<platform::TOpenerGuard> Guard;
    QPointer<SpyHighlighter> Hl;

    void SetUp() override
    {
        ShownMemo::SetUp();
        Guard = std::make_unique<platform::TOpenerGuard>(Opener);
        Hl = new SpyHighlighter();
        AddDefaultHyperlinkRules(*Hl->Rules());
        Hl->SetEditor(Memo);
    }
    void TearDown() override
    {
        delete Hl.data();
        Guard.reset();
    }
    // The found links as (start, end) pairs.
    std::vector<std::pair<int, int>> Links()
    {
        std::vector<std::pair<int, int>> result;
        for (int i = 0; i < Hl->Found().GetCount(); ++i)
            result.emplace_back(Hl->Found().GetItems(i)->StartPos, Hl->Found().GetItems(i)->EndPos);
        return result;
    }
    void ScanNow(const QString &Value)
    {
        Memo->GetLines()->SetTextStr(Value);
        Hl->Rescan(false);
    }
    // Runs the timer's tick and waits for the sliced scan to finish.
    void TickAndWait()
    {
        Hl->TimerTick();
        ASSERT_TRUE(memotest::WaitFor([this] { return !Hl->Scanning(); }));
    }
    void CtrlClick(int Column, int Line) { QTest::mouseClick(View(), Qt::LeftButton, Qt::ControlModifier, At(Column, Line)); }
    QStringList OpenedUrls() const
    {
        QStringList result;
        for (const QUrl &url : Opener.Opened())
            result << url.toString();
        return result;
    }
};

TEST_F(Highlighter, DefaultRulesFindOneLinkEachAndOpenItWithItsScheme)
{
    struct Case {
        const char *Text;
        int Start;
        const char *Link;
        const char *Opened;
    } cases[] = {
        {"see www.example.com/a?b=c now", 4, "www.example.com/a?b=c", "http://www.example.com/a?b=c"},
        {"write mailto:x@y.org ok", 6, "mailto:x@y.org", "mailto:x@y.org"},
        {"mail x@y.org", 5, "x@y.org", "mailto:x@y.org"},
        {"get ftp://host.example:21/p/q.php?x=1&y=2#f end", 4, "ftp://host.example:21/p/q.php?x=1&y=2#f",
         "ftp://host.example:21/p/q.php?x=1&y=2#f"},
        {"http://a.b.org/x/y.html#top", 0, "http://a.b.org/x/y.html#top", "http://a.b.org/x/y.html#top"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        ScanNow(QString::fromUtf8(c.Text));
        const int length = int(qstrlen(c.Link));
        ASSERT_EQ(Links(), (std::vector<std::pair<int, int>>{{c.Start, c.Start + length}}));
        Opener = TRecordingOpener();
        CtrlClick(c.Start + 1, 0);
        EXPECT_EQ(OpenedUrls(), QStringList{QString::fromUtf8(c.Opened)});
        // A plain click opens nothing.
        QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, At(c.Start + 1, 0));
        EXPECT_EQ(Opener.Opened().size(), 1u);
    }
}

TEST_F(Highlighter, OnlyWebAndMailAddressesReachTheOpener)
{
    Hl->Rules()->Clear();
    Hl->Rules()->AddRule(QStringLiteral("none"), QStringLiteral("plain"), QString());
    Hl->Rules()->AddRule(QStringLiteral("file"), QStringLiteral("secret"), QStringLiteral("file:///etc/passwd"));
    Hl->Rules()->AddRule(QStringLiteral("script"), QStringLiteral("js"), QStringLiteral("javascript:x"));
    Hl->Rules()->AddRule(QStringLiteral("program"), QStringLiteral("run"), QStringLiteral("/bin/sh -c \\0"));
    ScanNow(QStringLiteral("plain secret js run"));
    ASSERT_EQ(Links(), (std::vector<std::pair<int, int>>{{0, 5}, {6, 12}, {13, 15}, {16, 19}}));
    for (int offset : {1, 7, 14, 17}) {
        Memo->SetCaretOffset(offset);
        EXPECT_FALSE(Hl->MouseDown(Qt::LeftButton, Qt::ControlModifier, 0, 0)) << offset;
        CtrlClick(offset, 0);
    }
    EXPECT_TRUE(Opener.Opened().empty());
    EXPECT_TRUE(IsOpenableLink(QStringLiteral("https://x.org/")));
    EXPECT_FALSE(IsOpenableLink(QStringLiteral("http:///nohost")));
    EXPECT_FALSE(IsOpenableLink(QStringLiteral("mailto:")));
}

TEST_F(Highlighter, ABrokenRuleMatchesNothingAndTheOthersGoOn)
{
    Hl->Rules()->Insert(0);
    Hl->Rules()->Rule(0)->SetExpression(QStringLiteral("(unclosed"));
    ScanNow(QStringLiteral("to x@y.org"));
    EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{3, 10}}));
}

TEST_F(Highlighter, LinksAppearOnlyWhenTheTimerFiresAfterTheLastChange)
{
    TickAndWait();
    Memo->InsertText(QStringLiteral("go www.a.org"));
    EXPECT_TRUE(Hl->TimerActive());
    EXPECT_TRUE(Links().empty());
    TickAndWait();
    EXPECT_FALSE(Hl->TimerActive());
    EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{3, 12}}));
    EXPECT_EQ(Hl->ScanPosition(), 12);
    // Real time: the timer fires by itself once the text rests.
    Memo->InsertText(QStringLiteral(" b@c.de"));
    ASSERT_TRUE(memotest::WaitFor([this] { return Links().size() == 2 && !Hl->Scanning(); }, 5000));
}

TEST_F(Highlighter, EditsQueueTheirWordsOrMoveTheScanPositionBack)
{
    ScanNow(QStringLiteral("aaa bbbb ccc dd"));
    ASSERT_EQ(Hl->ScanPosition(), 15);
    // Inside a scanned word: the whole word is queued.
    Memo->ReplaceText(6, 0, QStringLiteral("x"));
    ASSERT_EQ(Hl->Pending().GetCount(), 1);
    EXPECT_EQ(Hl->Pending().GetItems(0)->StartPos, 4);
    EXPECT_EQ(Hl->Pending().GetItems(0)->EndPos, 9);
    EXPECT_EQ(Hl->ScanPosition(), 15);
    // At the end of the scanned text: the scan position goes back to the word's start.
    Memo->ReplaceText(16, 0, QStringLiteral("@e.org"));
    EXPECT_EQ(Hl->ScanPosition(), 14);
    Hl->Rescan(false);
    EXPECT_EQ(Hl->Pending().GetCount(), 0);
    EXPECT_EQ(Hl->ScanPosition(), 22);
    EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{14, 22}}));
    // Editing a link drops it until its word has been scanned again.
    Memo->ReplaceText(15, 1, QString());
    EXPECT_TRUE(Links().empty());
    Hl->Rescan(false);
    EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{14, 21}}));
    // Widening an edit to its words reads only those words: once typing has opened the text's
    // gap at the caret, a key typed into a long text moves none of the text behind it.
    ScanNow(QStringLiteral("aaa bbbb ccc dd\n").repeated(20000));
    Memo->ReplaceText(160000, 0, QStringLiteral("x"));
    Memo->ReplaceText(160001, 0, QStringLiteral("y"));
    const std::int64_t moved = Memo->GetLines()->MovedChars();
    Memo->ReplaceText(160002, 0, QStringLiteral("z"));
    EXPECT_EQ(Memo->GetLines()->MovedChars(), moved);
}

TEST_F(Highlighter, AFirstScanRunsInChunksAndContinuesBehindALinkThatCrossesOne)
{
    QString text(1000, QLatin1Char('-'));
    Memo->GetLines()->SetTextStr(text);
    Hl->Spans.clear();
    TickAndWait();
    EXPECT_EQ(Hl->Spans, (std::vector<std::pair<int, int>>{{0, 200}, {200, 400}, {400, 600}, {600, 800}, {800, 1000}}));

    text.replace(190, 15, QStringLiteral(" www.example.d "));
    Memo->GetLines()->SetTextStr(text);
    Hl->Spans.clear();
    TickAndWait();
    ASSERT_EQ(Links(), (std::vector<std::pair<int, int>>{{191, 204}}));
    EXPECT_EQ(Hl->Spans, (std::vector<std::pair<int, int>>{{0, 200}, {204, 404}, {404, 604}, {604, 804}, {804, 1000}}));
}

TEST_F(Highlighter, StyleEntriesNameTheLinkAndTheNextChange)
{
    ScanNow(QStringLiteral("ab www.x.org cd"));
    TStyleEntries list;
    EXPECT_EQ(Hl->GetStyleEntries(0, list), 3);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(Hl->GetStyleEntries(5, list), 12);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItems(0)->StartPos, 3);
    EXPECT_EQ(list.GetItems(0)->EndPos, 12);
    EXPECT_EQ(list.GetItems(0)->Style, Hl->Style());
    EXPECT_EQ(Hl->Style()->Font()->Color(), clBlue);
    list.Clear();
    EXPECT_EQ(Hl->GetStyleEntries(12, list), -1);
    // The control gathers it with the other sources and stops at the link's bounds.
    list.Clear();
    EXPECT_EQ(Memo->GetStyleEntries(0, list, stylegather::sfOwnCanvas, false), 3);
    list.Clear();
    EXPECT_EQ(Memo->GetStyleEntries(4, list, stylegather::sfOwnCanvas, false), 12);
    bool linkStyled = false;
    for (int i = 0; i < list.GetCount(); ++i)
        linkStyled = linkStyled || list.GetItems(i)->Style == Hl->Style();
    EXPECT_TRUE(linkStyled);
    list.Clear();

    // A rule's style index picks a style of the attached set, when it has one.
    TSyntStyles styles;
    auto *red = static_cast<TSyntaxFormat *>(styles.Styles()->Add());
    Hl->SetStyles(&styles);
    Hl->Rules()->Rule(1)->SetStyleIndex(0);
    Hl->Rescan(false);
    EXPECT_EQ(Hl->GetStyleEntries(5, list), 12);
    EXPECT_EQ(list.GetItems(0)->Style, red);
    list.Clear();
    Hl->Rules()->Rule(1)->SetStyleIndex(5);
    Hl->Rescan(false);
    Hl->GetStyleEntries(5, list);
    EXPECT_EQ(list.GetItems(0)->Style, Hl->Style());
    Hl->SetStyles(nullptr);
}

TEST_F(Highlighter, WithoutHighlightingLinksAreNotDrawnButStillPointedAtAndOpened)
{
    ScanNow(QStringLiteral("ab www.x.org cd"));
    Hl->SetHighlighting(false);
    TStyleEntries list;
    EXPECT_EQ(Hl->GetStyleEntries(5, list), -1);
    EXPECT_EQ(list.GetCount(), 0);
    const QPoint over = At(5, 0);
    EXPECT_EQ(Memo->GetCursorAt(over.x(), over.y(), Qt::ControlModifier), Qt::PointingHandCursor);
    EXPECT_NE(Memo->GetCursorAt(over.x(), over.y(), Qt::NoModifier), Qt::PointingHandCursor);
    const QPoint off = At(1, 0);
    EXPECT_NE(Memo->GetCursorAt(off.x(), off.y(), Qt::ControlModifier), Qt::PointingHandCursor);
    // Past the line's end nothing is pointed at, even when the nearest column is a link's.
    ScanNow(QStringLiteral("www.x.org"));
    const QPoint past = At(12, 0);
    EXPECT_NE(Memo->GetCursorAt(past.x(), past.y(), Qt::ControlModifier), Qt::PointingHandCursor);
    CtrlClick(5, 0);
    EXPECT_EQ(OpenedUrls(), QStringList{QStringLiteral("http://www.x.org")});
}

TEST_F(Highlighter, AnExecuteHandlerThatHandlesTheClickOpensNothing)
{
    ScanNow(QStringLiteral("www.x.org"));
    QString seen;
    Hl->SetOnExecute(TMethod(QStringLiteral("Handler"), std::any(std::function<TExecuteHltRule>(
                                                            [&](QObject *, THyperlinkRange *Range, bool &Handled) {
                                                                seen = Range->Command;
                                                                Handled = true;
                                                            }))));
    Memo->SetCaretOffset(2);
    EXPECT_TRUE(Hl->MouseDown(Qt::LeftButton, Qt::ControlModifier, 0, 0));
    EXPECT_EQ(seen, QStringLiteral("http://www.x.org"));
    EXPECT_TRUE(Opener.Opened().empty());
}

TEST_F(Highlighter, ActiveRulesAndEditorSwitchesDropWhatWasFound)
{
    ScanNow(QStringLiteral("www.x.org"));
    TickAndWait();
    ASSERT_EQ(Links().size(), 1u);
    Hl->SetActive(false);
    EXPECT_TRUE(Links().empty());
    EXPECT_EQ(Hl->ScanPosition(), 0);
    EXPECT_FALSE(Hl->TimerActive());
    // Inactive, nothing is looked for and Ctrl+click passes.
    Hl->Rescan(false);
    EXPECT_TRUE(Links().empty());
    Hl->SetActive(true);
    EXPECT_TRUE(Hl->TimerActive());
    TickAndWait();
    EXPECT_EQ(Links().size(), 1u);

    // A change of the rules drops the links without restarting the timer.
    Hl->Rules()->Rule(1)->SetShellCommand(QStringLiteral("https://\\0"));
    EXPECT_TRUE(Links().empty());
    EXPECT_FALSE(Hl->TimerActive());

    // Another editor: the plug-in moves.
    TSyntaxMemo other;
    Hl->SetEditor(&other);
    EXPECT_EQ(Memo->FindPlugin(&THyperlinkHighlighter::staticMetaObject), nullptr);
    EXPECT_EQ(other.FindPlugin(&THyperlinkHighlighter::staticMetaObject), Hl.data());
    EXPECT_TRUE(Hl->TimerActive());
    other.GetLines()->SetTextStr(QStringLiteral("x@y.org"));
    Hl->Rescan(false);
    EXPECT_EQ(Links(), (std::vector<std::pair<int, int>>{{0, 7}}));
    Hl->SetEditor(Memo);
    EXPECT_TRUE(Links().empty());
}

// A clock a whole slice later at every reading: each turn of the event loop runs one step of a
// sliced scan, however fast the machine.
class TOneStepPerSliceClock : public platform::IClock {
public:
    platform::TTickCount TickCount() const override { return FNow += 1000; }

private:
    mutable platform::TTickCount FNow = 0;
};

TEST_F(Highlighter, FreeingTheHighlighterOrItsEditorDuringAScanIsClean)
{
    TOneStepPerSliceClock clock;
    platform::TClockGuard guard(clock);
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("word www.h%1.org x%1@y.org ").arg(i);
    Memo->GetLines()->SetTextStr(text);
    Hl->TimerTick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Hl->Scanning());
    delete Hl.data();
    QCoreApplication::processEvents();
    EXPECT_EQ(Memo->FindPlugin(&THyperlinkHighlighter::staticMetaObject), nullptr);

    auto *editor = new TSyntaxMemo();
    editor->GetLines()->SetTextStr(text);
    QPointer<THyperlinkHighlighter> hl = new THyperlinkHighlighter();
    AddDefaultHyperlinkRules(*hl->Rules());
    hl->SetEditor(editor);
    hl->TimerTick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(hl->Scanning());
    delete editor;
    ASSERT_TRUE(memotest::WaitFor([&] { return !hl->Scanning(); }));
    EXPECT_EQ(hl->Editor(), nullptr);
    delete hl.data();
}

} // namespace
