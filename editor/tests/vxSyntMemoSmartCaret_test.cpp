// With soSmartCaret, Up and Down move by pixels (so across the sub-lines of a wrapped line) and
// Home and End go to the ends of the wrapped sub-line that holds the caret.

#include "InputTestSupport.h"

using inputtest::ShownMemo;

namespace {

class SyntMemoSmartCaret : public ShownMemo {
protected:
    int Break = 0; // where the first line's second sub-line starts
    void SetUp() override
    {
        ShownMemo::SetUp();
        Text("aaaaaaaa bbbbbbbb cccc\r\nxyz");
        layouttest::WrapAt(*Memo, 10);
        ASSERT_GE(Memo->GetLineLayout(0)->GetSubLineCount(), 2);
        Break = Memo->GetLineLayout(0)->SubLineStart(1);
        Memo->SetOptions(Memo->Options() | soSmartCaret);
    }
    QPoint Run(int Command)
    {
        Memo->ExecuteCommand(Command);
        return Memo->CaretPos();
    }
};

TEST_F(SyntMemoSmartCaret, UpAndDownCrossSubLines)
{
    Memo->SetCaretPos(QPoint(2, 0));
    EXPECT_EQ(Run(4), QPoint(Break + 2, 0));
    const int second = Memo->GetLineLayout(0)->SubLineStart(2);
    EXPECT_EQ(Run(4), QPoint(second + 2, 0));
    EXPECT_EQ(Run(4), QPoint(2, 1));
    EXPECT_EQ(Run(3), QPoint(second + 2, 0));
    EXPECT_EQ(Run(3), QPoint(Break + 2, 0));
    EXPECT_EQ(Run(3), QPoint(2, 0));
    EXPECT_EQ(Run(3), QPoint(2, 0));
    // The selecting form extends over the same way.
    EXPECT_EQ(Run(104), QPoint(Break + 2, 0));
    EXPECT_EQ(Memo->SelLength(), Break);

    Memo->SetOptions(Memo->Options() & ~soSmartCaret);
    Memo->SetCaretPos(QPoint(2, 0));
    EXPECT_EQ(Run(4), QPoint(2, 1));
}

TEST_F(SyntMemoSmartCaret, HomeAndEndStayOnTheSubLine)
{
    Memo->SetCaretPos(QPoint(Break + 3, 0));
    EXPECT_EQ(Run(7), QPoint(Break, 0));
    const int second = Memo->GetLineLayout(0)->SubLineStart(2);
    EXPECT_EQ(Run(8), QPoint(second - 1, 0));
    Memo->SetCaretPos(QPoint(second + 1, 0));
    EXPECT_EQ(Run(8), QPoint(Memo->LineLength(0), 0));
    EXPECT_EQ(Run(18), QPoint(second, 0));
    // An unwrapped line uses the whole line.
    Memo->SetCaretPos(QPoint(1, 1));
    EXPECT_EQ(Run(8), QPoint(3, 1));
}

TEST_F(SyntMemoSmartCaret, PagesMoveByVisualLines)
{
    Text(QString(QStringLiteral("word ")).repeated(100).toUtf8().constData());
    const TLineInfo *info = Memo->GetLineLayout(0);
    ASSERT_GT(info->GetSubLineCount(), 30);
    const int step = std::max((View()->height() - Memo->TextTop()) / 16, 1) - 1;
    Memo->SetCaretPos(QPoint(2, 0));
    EXPECT_EQ(Run(10), QPoint(info->SubLineStart(step) + 2, 0));
    EXPECT_EQ(Run(10), QPoint(info->SubLineStart(2 * step) + 2, 0));
    EXPECT_EQ(Run(9), QPoint(info->SubLineStart(step) + 2, 0));
    EXPECT_EQ(Run(9), QPoint(2, 0));
}

} // namespace
