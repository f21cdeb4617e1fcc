// Two editor controls showing one shared document, driven as a user drives them: what is typed,
// pasted or undone in one shows in the other, each keeps its own caret, selection, scroll position
// and folds, highlighting follows the shared analysis, and closing one leaves the other working.

#include "LayoutTestSupport.h"
#include "SyntMemoTestSupport.h"

#include "vxCollapsedRanges.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Line 4 heads a function block that folds through line 6.
const QString kPhp = QStringLiteral("<?php\r\n$a = 1;\r\n$b = 2;\r\n\r\nfunction answer($x) {\r\n  return $x + 42;\r\n}\r\n"
                                    "echo answer($a);\r\n?>\r\n");
constexpr int kFunctionLine = 4;

class TwoViews : public memotest::WithApp, public ::testing::Test {
protected:
    synttest::ShippedLibrary Library;
    TSyntTextSource Source;
    QWidget Window;
    TSyntaxMemo *A = new TSyntaxMemo(&Window);
    TSyntaxMemo *B = new TSyntaxMemo(&Window);

    TwoViews()
    {
        Source.SetSyntaxAnalyzer(Library.Lexer(QStringLiteral("SyntAnal16")));
        Source.GetLines()->SetTextStr(kPhp);
        auto *layout = new QHBoxLayout(&Window);
        for (TSyntaxMemo *view : {A, B}) {
            layouttest::UseFixedMetrics(*view);
            view->SetTextSource(&Source);
            layout->addWidget(view);
        }
        Window.resize(800, 96); // a few lines each, so that the views scroll
        Window.show();
        QGuiApplication::clipboard()->clear();
        Analyse();
    }

    void Analyse()
    {
        TClientSyntAnalyzer *client = Source.ClientAnalyzer();
        client->CompleteAnalysis();
        ASSERT_TRUE(memotest::WaitFor([client] { return !client->FinishThreadRunning(); }));
        QCoreApplication::processEvents();
    }

    static void Type(TSyntaxMemo *View, const QString &Keys) { QTest::keyClicks(View, Keys); }
    static void Key(TSyntaxMemo *View, Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) { QTest::keyClick(View, K, M); }
    // Ctrl+Z in View until nothing is left to undo (a bounded number of times).
    static void UndoAll(TSyntaxMemo *View)
    {
        for (int i = 0; i < 50 && View->CanUndo(); ++i)
            Key(View, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(View->CanUndo());
    }

    // The style of every character, as each view reads it.
    static QList<const TSyntaxFormat *> Styles(TSyntaxMemo *View)
    {
        QList<const TSyntaxFormat *> styles;
        for (int pos = 0; pos < View->GetText().size(); ++pos)
            styles << View->GetTokenStyleAt(pos);
        return styles;
    }
};

TEST_F(TwoViews, EditsInOneViewShowInTheOtherWhichKeepsItsOwnPlace)
{
    // B: "$b" selected on line 2, scrolled to the function.
    const int bSelection = int(kPhp.indexOf(QLatin1String("$b")));
    B->SetSelection(bSelection, 2);
    B->SetTopLine(kFunctionLine);
    A->setFocus();

    // Typing at the start of line 1 in A.
    A->SetCaretPos(QPoint(0, 1));
    Type(A, QStringLiteral("$c=3;"));
    Key(A, Qt::Key_Return);
    QString expected = kPhp;
    expected.insert(int(kPhp.indexOf(QLatin1String("$a"))), QStringLiteral("$c=3;\r\n"));
    EXPECT_EQ(Source.GetLines()->GetTextStr(), expected);
    EXPECT_EQ(B->GetText(), expected);
    EXPECT_EQ(B->GetSelText(), QStringLiteral("$b")) << "B's selection stays on the same text";
    EXPECT_EQ(B->CaretPos().y(), 3);
    EXPECT_EQ(A->CaretPos(), QPoint(0, 2));

    // Pasting two lines in A.
    QGuiApplication::clipboard()->setText(QStringLiteral("// x\r\n// y\r\n"));
    Key(A, Qt::Key_V, Qt::ControlModifier);
    expected.insert(int(expected.indexOf(QLatin1String("$a"))), QStringLiteral("// x\r\n// y\r\n"));
    EXPECT_EQ(B->GetText(), expected);
    EXPECT_EQ(B->GetSelText(), QStringLiteral("$b"));
    EXPECT_EQ(A->CaretPos(), QPoint(0, 4));

    // A scrolls to the end; B stays where its user left it.
    const int bTop = B->TopLine();
    Key(A, Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(A->TopLine(), 0);
    EXPECT_EQ(B->TopLine(), bTop);

    // Undo in A takes back the paste, then the typing (one shared history), in both views.
    Key(A, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(B->GetText().contains(QStringLiteral("// "))) << "the paste is one step";
    UndoAll(A);
    EXPECT_EQ(B->GetText(), kPhp);
    EXPECT_EQ(A->GetText(), kPhp);
    EXPECT_EQ(B->GetSelText(), QStringLiteral("$b"));
    EXPECT_EQ(B->CaretPos(), QPoint(2, 2)) << "B's caret went down and back up with its line";
    // ... and redo in B brings the typing back.
    Key(B, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(A->GetText(), kPhp);
    EXPECT_TRUE(A->GetText().startsWith(QStringLiteral("<?php\r\n$"))) << A->GetText().toStdString();
    EXPECT_EQ(A->GetText(), B->GetText());
}

TEST_F(TwoViews, HighlightingAndFoldsFollowTheSharedText)
{
    // B folds the function; A does not.
    ASSERT_EQ(B->GetLineCollapseState(kFunctionLine), 0) << "the function block folds";
    ASSERT_TRUE(B->ToggleCollapse(kFunctionLine));
    EXPECT_FALSE(B->CollapsedRanges()->IsLineVisible(kFunctionLine + 1));
    EXPECT_TRUE(A->CollapsedRanges()->IsLineVisible(kFunctionLine + 1));

    // A keyword typed in A above the fold: both views read the same styles once analysed, and
    // B's fold moves down with its text.
    A->SetCaretPos(QPoint(0, 3));
    Type(A, QStringLiteral("echo 1;"));
    Key(A, Qt::Key_Return);
    Analyse();
    EXPECT_EQ(Styles(A), Styles(B));
    const int typed = int(B->GetText().indexOf(QLatin1String("echo 1;")));
    ASSERT_GT(typed, 0);
    ASSERT_NE(B->GetTokenStyleAt(typed + 1), nullptr);
    EXPECT_EQ(B->GetTokenStyleAt(typed + 1), B->GetTokenStyleAt(int(B->GetText().indexOf(QLatin1String("echo answer"))) + 1))
        << "the new keyword is highlighted as the old one";
    ASSERT_EQ(B->CollapsedRanges()->Count(), 1);
    EXPECT_EQ(B->CollapsedRanges()->Items(0)->Line, kFunctionLine + 1);
    EXPECT_FALSE(B->CollapsedRanges()->IsLineVisible(kFunctionLine + 2));
    EXPECT_TRUE(A->CollapsedRanges()->IsLineVisible(kFunctionLine + 2));
    EXPECT_EQ(A->CollapsedRanges()->Count(), 0);

    // B's picture is that of a view opened on the document now, folded and placed alike: nothing
    // of the text before A's edit lingers in it.
    TSyntaxMemo fresh;
    layouttest::UseFixedMetrics(fresh);
    fresh.SetTextSource(&Source);
    fresh.resize(B->size());
    fresh.show();
    ASSERT_TRUE(fresh.ToggleCollapse(kFunctionLine + 1));
    fresh.SetCaretPos(B->CaretPos());
    fresh.SetTopLine(B->TopLine());
    QCoreApplication::processEvents();
    const auto picture = [](QWidget &View) { return View.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(picture(*B), picture(fresh));

    // Deleting the typed line in B (where it is visible) is seen by A.
    B->SetCaretPos(QPoint(0, 3));
    B->SetSelection(typed, int(QStringLiteral("echo 1;\r\n").size()));
    Key(B, Qt::Key_Delete);
    EXPECT_EQ(A->GetText(), kPhp);
    Analyse();
    EXPECT_EQ(Styles(A), Styles(B));
}

TEST_F(TwoViews, ClosingOneViewLeavesTheOtherWorking)
{
    B->ToggleCollapse(kFunctionLine);
    A->SetCaretPos(QPoint(0, 1));
    Type(A, QStringLiteral("$z;"));
    delete A; // the view goes while the document keeps its edit and its history
    A = nullptr;
    EXPECT_TRUE(B->GetText().contains(QLatin1String("$z;")));

    B->setFocus();
    B->SetCaretPos(QPoint(0, 2));
    Type(B, QStringLiteral("#"));
    EXPECT_TRUE(B->GetText().contains(QLatin1String("\r\n#$b")));
    UndoAll(B);
    EXPECT_EQ(B->GetText(), kPhp) << "B undoes the closed view's edit too";
    Analyse();
    EXPECT_FALSE(B->grab().isNull()); // paints
    EXPECT_EQ(B->CollapsedRanges()->Count(), 1);

    // A new view on the same document picks up where the text is.
    TSyntaxMemo again;
    again.SetTextSource(&Source);
    EXPECT_EQ(again.GetText(), kPhp);
    EXPECT_EQ(again.GetClientAnalyzer(), B->GetClientAnalyzer());
}

} // namespace
