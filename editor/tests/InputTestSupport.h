#pragma once
// Test support for the input side of the editor control: the control shown offscreen in a window
// of its own with the focus, measuring with fixed metrics (10 pixels a character, 16 a line), and a
// command hook that records what runs.

#include "LayoutTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace inputtest {

// Records every command offered to the hooks; Swallow keeps them from running.
class TCommandRecorder : public QObject, public IvxCommandHook {
public:
    struct TRecord {
        int Command;
        QVariant Data;
    };
    std::vector<TRecord> Records;
    bool Swallow = false;
    void BeforeCommand(int Command, const QVariant &Data, bool &Handled) override
    {
        Records.push_back({Command, Data});
        Handled = Swallow;
    }
    void AfterCommand(int, const QVariant &, bool &) override {}
    void CommandEnabled(int, const QVariant &, bool &) override {}
    std::vector<int> Commands() const
    {
        std::vector<int> result;
        for (const TRecord &record : Records)
            result.push_back(record.Command);
        return result;
    }
};

// A view that scrolls the caret into view by whole lines, as the real view does.
class TScrollingMemo : public TSyntaxMemo {
public:
    using TSyntaxMemo::TSyntaxMemo;

protected:
    void CaretIntoView() override
    {
        const int lines = VisibleLineCount();
        const int line = CaretPos().y();
        if (line < TopLine())
            SetTopLine(line);
        else if (line >= TopLine() + lines)
            SetTopLine(line - lines + 1);
    }
    int VisibleLineCount() const override { return std::max(TextAreaRectHeight() / 16, 1); }

private:
    int TextAreaRectHeight() const { return viewport()->height() - TextTop(); }
};

class ShownMemo : public memotest::WithApp, public ::testing::Test {
protected:
    QWidget Window;
    TScrollingMemo *Memo = nullptr;
    QLineEdit *Next = nullptr;
    TCommandRecorder Recorder;

    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&Window);
        Memo = new TScrollingMemo(&Window);
        Next = new QLineEdit(&Window);
        layout->addWidget(Memo);
        layout->addWidget(Next);
        layouttest::UseFixedMetrics(*Memo);
        Window.resize(400, 300);
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Memo->setFocus();
        ASSERT_TRUE(memotest::WaitFor([this] { return Memo->hasFocus(); }, 5000));
    }
    void Text(const char *Value) { Memo->GetLines()->SetTextStr(QString::fromUtf8(Value)); }
    QString Text() const { return Memo->GetLines()->GetTextStr(); }
    void Record(bool Swallow)
    {
        Recorder.Swallow = Swallow;
        Memo->AddPlugin(&Recorder);
    }
    // The client pixel of a caret position, a little inside its character cell.
    QPoint At(int Column, int Line) { return Memo->CaretPosToPixel(QPoint(Column, Line)) + QPoint(2, 4); }
    QWidget *View() { return Memo->viewport(); }
};

} // namespace inputtest
