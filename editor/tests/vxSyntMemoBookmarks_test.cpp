// Bookmarks, the marker stack and the range jump on a real editor control, through their
// commands.

#include "PaintTestSupport.h"

#include "vxCommands.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"
#include "vxUserRanges.h"

#include <gtest/gtest.h>

namespace {

// Drives a real TSyntaxMemo through command ids and direct calls, then checks the caret, bookmark
// list, marker stack and user ranges. Each test on this fixture starts with a new control holding
// a hundred numbered lines. Points are (column, line), both counted from zero, and CaretToPos
// turns them into the text offsets that bookmarks and ranges work with. A derived fixture adds a
// recording canvas and fixed metrics, so the navigation animation can be compared frame by frame
// as logged drawing calls. The marker text test at the end needs no control.
class SyntMemoBookmarks : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;

    void SetUp() override
    {
        // The height is far below that of a hundred lines, which leaves the marker test room to
        // scroll.
        Memo.resize(300, 120);
        QString text;
        // Line i reads "line i text", at least 11 characters, so the small columns used by the
        // tests lie inside real text.
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("line %1 text\n").arg(i);
        Memo.GetLines()->SetTextStr(text);
    }
};

TEST_F(SyntMemoBookmarks, ToggleSetsRemovesAndMovesABookmark)
{
    Memo.SetCaretPos(QPoint(2, 3));
    Memo.ExecuteCommand(cmdToggleBookmark3); // toggle 3
    // An ASSERT, because the checks below dereference the result.
    ASSERT_NE(Memo.FindBookmark(3), nullptr);
    EXPECT_EQ(Memo.GetBookmarkPos(3), Memo.CaretToPos(QPoint(2, 3)));
    EXPECT_EQ(Memo.FindBookmark(3)->Line(), 3);
    // Column 0 instead of 2: the second toggle has to match on the line, not on the exact
    // position.
    Memo.SetCaretPos(QPoint(0, 3));
    Memo.ExecuteCommand(cmdToggleBookmark3);
    EXPECT_EQ(Memo.FindBookmark(3), nullptr) << "a second toggle on the line removes it";

    Memo.ExecuteCommand(cmdToggleBookmark3);
    Memo.SetCaretPos(QPoint(1, 7));
    Memo.ExecuteCommand(cmdToggleBookmark3);
    ASSERT_NE(Memo.FindBookmark(3), nullptr);
    EXPECT_EQ(Memo.FindBookmark(3)->Line(), 7) << "toggled on another line it moves";
    EXPECT_EQ(Memo.Bookmarks()->Count(), 1);
}

TEST_F(SyntMemoBookmarks, HandlersMayRefuseSettingOrDeleting)
{
    // The handler answers through its bool reference; false here means that no entry may reach the
    // list.
    Memo.SetOnSetBookmark(TMethod(QStringLiteral("No"), std::function<TSetBookmarkEvent>(
                                                             [](TCustomSyntaxMemo *, TBookmark *, bool &A) { A = false; })));
    Memo.ToggleBookmark(1);
    EXPECT_EQ(Memo.Bookmarks()->Count(), 0);
    // An empty TMethod detaches the handler, so the second half sees only the refusal to delete.
    Memo.SetOnSetBookmark(TMethod());

    Memo.SetOnDeleteBookmark(TMethod(QStringLiteral("Keep"), std::function<TSetBookmarkEvent>(
                                                                  [](TCustomSyntaxMemo *, TBookmark *, bool &A) { A = false; })));
    Memo.SetCaretPos(QPoint(1, 2));
    Memo.ToggleBookmark(1);
    // Same line, other column: this toggle would delete the bookmark. With the deletion refused it
    // stays and its position goes from column 1 to column 4.
    Memo.SetCaretPos(QPoint(4, 2));
    Memo.ToggleBookmark(1);
    ASSERT_NE(Memo.FindBookmark(1), nullptr);
    EXPECT_EQ(Memo.GetBookmarkPos(1), Memo.CaretToPos(QPoint(4, 2))) << "kept and moved to the caret";
}

TEST_F(SyntMemoBookmarks, GoToBookmarkCommandsAndNumbersOutOfRange)
{
    Memo.SetBookmark(0, Memo.CaretToPos(QPoint(3, 40)));
    // 10 and -1 are the nearest numbers outside the range, one tried through SetBookmark and one
    // through ToggleBookmark.
    Memo.SetBookmark(10, 5);
    Memo.ToggleBookmark(-1);
    EXPECT_EQ(Memo.Bookmarks()->Count(), 1) << "numbers outside 0-9 are ignored";
    EXPECT_TRUE(Memo.CommandEnabled(401));
    EXPECT_FALSE(Memo.CommandEnabled(402));
    // SetBookmark did not move the caret either, so (0, 0) is still its starting place.
    Memo.ExecuteCommand(cmdGotoBookmark1);
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 0)) << "an unset bookmark leaves the caret";
    Memo.ExecuteCommand(cmdGotoBookmark0);
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 40));
    Memo.ClearBookmarks();
    EXPECT_FALSE(Memo.CommandEnabled(401));
}

TEST_F(SyntMemoBookmarks, CollectReturnsToTheDroppedMarker)
{
    Memo.SetCaretPos(QPoint(2, 5));
    Memo.ExecuteCommand(cmdDropMarker);
    EXPECT_TRUE(Memo.CommandEnabled(431));
    // Taken before the view scrolls, since collecting must bring back the scroll position as well
    // as the caret.
    const int top = Memo.GetTopVisualLine();
    Memo.SetCaretPos(QPoint(1, 80));
    Memo.SetTopVisualLine(60);
    // Without a real scroll the comparison after collecting would hold even if nothing had been
    // restored.
    ASSERT_NE(Memo.GetTopVisualLine(), top);
    Memo.ExecuteCommand(cmdCollectMarker);
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 5));
    EXPECT_EQ(Memo.GetTopVisualLine(), top);
    EXPECT_TRUE(Memo.Markers().empty());
    EXPECT_FALSE(Memo.CollectMarker()) << "a second collect does nothing";
    EXPECT_EQ(Memo.CaretPos(), QPoint(2, 5));
}

TEST_F(SyntMemoBookmarks, SwapExchangesTheCaretWithTheMarker)
{
    // The point passed with the command places the marker, so the caret need not be there.
    Memo.ExecuteCommand(cmdDropMarker, QPoint(4, 10));
    Memo.SetCaretPos(QPoint(0, 20));
    Memo.ExecuteCommand(cmdSwapMarker);
    EXPECT_EQ(Memo.CaretPos(), QPoint(4, 10));
    // A swap neither pushes nor pops: the one marker stays on the stack and takes the caret's old
    // place.
    ASSERT_EQ(Memo.Markers().size(), 1u);
    EXPECT_EQ(Memo.Markers().back()->CaretY, 20);
    Memo.ExecuteCommand(cmdSwapMarker);
    EXPECT_EQ(Memo.CaretPos(), QPoint(0, 20)) << "swapping twice returns";
    EXPECT_EQ(Memo.Markers().size(), 1u);
}

TEST_F(SyntMemoBookmarks, FloatingMarkersFollowTheText)
{
    for (const bool floating : {true, false}) {
        Memo.Markers().clear();
        Memo.SetOptions(floating ? Memo.Options() | soFloatMarkers : Memo.Options() & ~TSyntaxMemoOptions(soFloatMarkers));
        Memo.SetCaretPos(QPoint(2, 5));
        Memo.DropMarker(Memo.CaretPos());
        // The insertion goes in front of the marker on its own line: three characters move a
        // floating marker from column 2 to 5, while a fixed one stays at 2.
        Memo.SetCaretPos(QPoint(0, 5));
        Memo.InsertText(QStringLiteral("abc"));
        Memo.CollectMarker();
        EXPECT_EQ(Memo.CaretPos(), floating ? QPoint(5, 5) : QPoint(2, 5)) << floating;
    }
}

TEST_F(SyntMemoBookmarks, RangeJumpGoesBetweenTheBracesOfAPhpBlock)
{
    std::unique_ptr<TSyntaxManager> manager = std::make_unique<TSyntaxManager>(nullptr);
    manager->LoadFromFile(synttest::LibraryFile());
    TSyntAnalyzer *php = nullptr;
    // The loop runs on after a match, so the last analyzer with that name would be the one used.
    for (int i = 0; i < manager->AnalyzerCount(); ++i)
        if (manager->Analyzers(i)->LexerName() == QStringLiteral("PHP"))
            php = manager->Analyzers(i);
    ASSERT_NE(php, nullptr);
    Memo.SetSyntaxAnalyzer(php);
    Memo.GetLines()->SetTextStr(QStringLiteral("<?php\nif ($a) {\n  $b = 1;\n}\n?>\n"));
    TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
    ASSERT_NE(client, nullptr);
    // The jump needs finished ranges: the analysis is completed, its thread is waited for, and
    // pending events are run before any offset is used.
    client->CompleteAnalysis();
    ASSERT_TRUE(memotest::WaitFor([client] { return !client->FinishThreadRunning(); }));
    QCoreApplication::processEvents();

    // Offsets are searched in the text the control holds, so they do not depend on how it stores
    // line breaks.
    const int open = int(Memo.GetText().indexOf(u'{'));
    const int close = int(Memo.GetText().indexOf(u'}'));
    Memo.SetCaretOffset(open + 1); // right after the brace counts as on it
    EXPECT_TRUE(Memo.JumpToMatchingRangeSide());
    EXPECT_EQ(Memo.GetCaretOffset(), close);
    // The way back goes through the command and lands on the opening brace itself, not behind it
    // where the first jump began.
    Memo.ExecuteCommand(cmdMatchBracket);
    EXPECT_EQ(Memo.GetCaretOffset(), open);
    Memo.SetCaretOffset(Memo.CaretToPos(QPoint(1, 2))); // between two blanks
    const int before = Memo.GetCaretOffset();
    EXPECT_FALSE(Memo.JumpToMatchingRangeSide());
    EXPECT_EQ(Memo.GetCaretOffset(), before);
    // The manager is local and goes before the fixture's control does, so the control must let go
    // of the analyzer first.
    Memo.SetSyntaxAnalyzer(nullptr);
}

// ---- The animation ----

class SyntMemoAnimation : public SyntMemoBookmarks {
protected:
    TRecordingCanvas Canvas;
    // Borrowed from Memo in SetUp, not owned here.
    TSyntAnimation *Anim = nullptr;

    void SetUp() override
    {
        SyntMemoBookmarks::SetUp();
        layouttest::UseFixedMetrics(Memo);
        painttest::Resize(Memo, 300, 120);
        Anim = Memo.Animation();
        // With a step of 10, a radius of 30 gives frames of 20 and 10, and the third tick reaches
        // 0.
        Anim->SetRadius(30);
        // Frames advance by Tick() alone unless a test lets the timer run.
        Anim->SetInterval(60000);
    }
    // The animation's outlines of one paint.
    QStringList Frames()
    {
        // The excluded prefix includes its parenthesis, so plain InvertRect calls are dropped
        // while InvertRectangle outlines stay.
        QStringList frames;
        for (const QString &line : painttest::PaintLog(Memo, Canvas))
            if (line.startsWith(QLatin1String("Invert")) && !line.startsWith(QLatin1String("InvertRect(")))
                frames << line;
        return frames;
    }
    // The last pixel row of the caret's line: a top of 32 and a height of 16 give 47.
    QPoint LineBottom(QPoint Caret) { return Memo.CaretPosToPixel(Caret) + QPoint(0, Memo.GetSubLineHeightAt(Caret) - 1); }
    // Builds the expected log entry from a centre and a radius: centre (50, 40) with radius 20
    // gives "(30,20,70,60)" after the kind.
    static QString Square(const char *Kind, QPoint C, int R)
    {
        return QStringLiteral("%1(%2,%3,%4,%5)").arg(QLatin1String(Kind)).arg(C.x() - R).arg(C.y() - R).arg(C.x() + R).arg(C.y() + R);
    }
};

TEST_F(SyntMemoAnimation, GoingToABookmarkShrinksARectangleAtTheBottomOfTheCaretLine)
{
    Memo.SetCaretPos(QPoint(3, 2));
    Memo.ExecuteCommand(cmdToggleBookmark2); // toggle bookmark 2
    Memo.SetCaretPos(QPoint(0, 0));
    EXPECT_FALSE(Anim->Running()) << "setting a bookmark plays nothing";
    Memo.ExecuteCommand(cmdGotoBookmark2); // go to bookmark 2
    EXPECT_EQ(Memo.CaretPos(), QPoint(3, 2));
    ASSERT_TRUE(Anim->Running());
    const QPoint centre = LineBottom(QPoint(3, 2));
    EXPECT_EQ(Anim->Centre(), centre);
    EXPECT_TRUE(Frames().isEmpty()) << "no frame before the first tick";

    Anim->Tick();
    EXPECT_EQ(Frames(), QStringList{Square("InvertRectangle", centre, 20)});
    EXPECT_EQ(Frames(), QStringList{Square("InvertRectangle", centre, 20)}) << "a paint keeps the animation going";
    Anim->Tick();
    EXPECT_EQ(Frames(), QStringList{Square("InvertRectangle", centre, 10)});
    Anim->Tick();
    EXPECT_TRUE(Frames().isEmpty());
    EXPECT_FALSE(Anim->Running()) << "a radius of 0 ends it";

    // The timer runs it to the end by itself.
    Anim->SetInterval(1);
    Memo.ExecuteCommand(cmdGotoBookmark2);
    EXPECT_TRUE(memotest::WaitFor([this] { return !Anim->Running(); }, 5000));
    EXPECT_TRUE(Frames().isEmpty());

    Memo.ExecuteCommand(cmdGotoBookmark9); // bookmark 9 is not set
    EXPECT_FALSE(Anim->Running());
    Memo.GotoBookmark(10);
    EXPECT_FALSE(Anim->Running());
}

TEST_F(SyntMemoAnimation, MarkersPlayTheirKindAndEachShapeHasItsOutline)
{
    Memo.SetCaretPos(QPoint(1, 1));
    Memo.ExecuteCommand(cmdDropMarker); // place a marker
    ASSERT_TRUE(Anim->Running());
    EXPECT_EQ(Anim->Kind(), atCircle);
    const QPoint centre = LineBottom(QPoint(1, 1));
    Anim->Tick();
    EXPECT_EQ(Frames(), QStringList{Square("InvertEllipse", centre, 20)});

    // A new start drops the running frame first.
    Anim->SetMarkerAnim(atRoundRect);
    Memo.SetCaretPos(QPoint(4, 3));
    Memo.ExecuteCommand(cmdCollectMarker); // collect: back to (1, 1)
    EXPECT_EQ(Anim->Kind(), atRoundRect);
    // The circle was still running at radius 20; its outline is gone, and the new shape has not
    // had its first tick.
    EXPECT_TRUE(Frames().isEmpty());
    Anim->Tick();
    // This shape logs a corner value after the four edges, so the closing parenthesis is cut off
    // and ";10)" put in its place.
    EXPECT_EQ(Frames(), QStringList{Square("InvertRoundRect", centre, 20).chopped(1) + QStringLiteral(";10)")});

    Anim->SetBookmarkAnim(atEllipse);
    Memo.SetBookmark(0, Memo.CaretToPos(QPoint(1, 1)));
    Memo.GotoBookmark(0);
    Anim->Tick();
    EXPECT_EQ(Frames(), QStringList{QStringLiteral("InvertEllipse(%1,%2,%3,%4)")
                                        .arg(centre.x() - 20)
                                        .arg(centre.y() - 10)
                                        .arg(centre.x() + 20)
                                        .arg(centre.y() + 10)})
        << "half as high";

    // atCustom draws nothing and asks the application once per frame.
    QList<QPair<QPoint, int>> custom;
    Memo.SetOnAnimate(TMethod(QStringLiteral("Animate"), std::function<TAnimateEvent>([&](TCustomSyntaxMemo *, QPoint Pt, int Size) {
                                  custom.append({Pt, Size});
                              })));
    Anim->SetBookmarkAnim(atCustom);
    Memo.GotoBookmark(0);
    Anim->Tick();
    Anim->Tick();
    EXPECT_TRUE(Frames().isEmpty());
    EXPECT_EQ(custom, (QList<QPair<QPoint, int>>{{centre, 20}, {centre, 10}}));
    // Two ticks leave a radius of 10, so the animation would still be running and hide whether
    // atNone starts one.
    Anim->Stop();

    // Disabled, atNone and a step below 1.
    Anim->SetBookmarkAnim(atNone);
    Memo.GotoBookmark(0);
    EXPECT_FALSE(Anim->Running());
    Anim->SetBookmarkAnim(atRect);
    // The kind is a drawable one again, so only the disabled state can keep the animation from
    // starting.
    Anim->SetEnabled(false);
    Memo.GotoBookmark(0);
    EXPECT_FALSE(Anim->Running());
    // A step of 0 would never shrink the radius; the value read back is the 10 that the frames
    // above were counted with.
    Anim->SetStep(0);
    EXPECT_EQ(Anim->Step(), 10);
}

TEST_F(SyntMemoAnimation, AssigningCopiesTheSettings)
{
    TSyntAnimation other;
    other.SetEnabled(false);
    other.SetInterval(25);
    other.SetRadius(40);
    other.SetStep(4);
    other.SetMarkerAnim(atRect);
    other.SetBookmarkAnim(atCustom);
    // The checks read through the pointer fetched in SetUp, so the values must arrive in the
    // control's existing animation object.
    Memo.SetAnimation(&other);
    EXPECT_FALSE(Anim->Enabled());
    EXPECT_EQ(Anim->Interval(), 25);
    EXPECT_EQ(Anim->Radius(), 40);
    EXPECT_EQ(Anim->Step(), 4);
    EXPECT_EQ(Anim->MarkerAnim(), atRect);
    EXPECT_EQ(Anim->BookmarkAnim(), atCustom);
}

// ---- Other navigation members ----

TEST_F(SyntMemoBookmarks, UserRangeAtCaretIsTheInnermostOrTheSelectedOne)
{
    TUserRange *outer = Memo.UserRanges()->Add();
    outer->SetStartPos(Memo.CaretToPos(QPoint(0, 1)));
    outer->SetEndPos(Memo.CaretToPos(QPoint(0, 5)));
    TUserRange *inner = Memo.UserRanges()->Add();
    inner->SetStartPos(Memo.CaretToPos(QPoint(2, 2)));
    inner->SetEndPos(Memo.CaretToPos(QPoint(2, 3)));

    Memo.SetCaretPos(QPoint(0, 0));
    EXPECT_EQ(Memo.UserRangeAtCaret(), nullptr);
    Memo.SetCaretPos(QPoint(4, 1));
    EXPECT_EQ(Memo.UserRangeAtCaret(), outer);
    Memo.SetCaretPos(QPoint(4, 2));
    EXPECT_EQ(Memo.UserRangeAtCaret(), inner);

    Memo.SetSelection(inner->StartPos(), inner->EndPos() - inner->StartPos());
    EXPECT_EQ(Memo.UserRangeAtCaret(), inner);
    // Three characters from inner's start lie inside both ranges but equal neither.
    Memo.SetSelection(inner->StartPos(), 3);
    EXPECT_EQ(Memo.UserRangeAtCaret(), nullptr) << "a selection must be the range exactly";
}

TEST(Marker, TextFormHoldsTheFiveValuesInOrder)
{
    // Five different values, so two fields written in the wrong order would show.
    TMarker marker;
    marker.ScrollPosX = 3;
    marker.TopLine = 14;
    marker.CaretX = 7;
    marker.CaretY = 20;
    marker.Position = 512;
    EXPECT_EQ(marker.AsText(), QStringLiteral("3;14;7;20;512"));
}

} // namespace
