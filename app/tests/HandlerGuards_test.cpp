// The shell's widgets run their event handlers through its guard: a listener that fails inside a
// handler is logged once, the failure stays inside the widget, and the widget goes on working once
// the listener does.

#include "AboutBox.h"
#include "Guard.h"

#include "../../editor/tests/SyntMemoTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct ShellHandlers : memotest::WithApp, ::testing::Test {
    QStringList Logged;

    ShellHandlers() { app::SetLogSink([this](const QString &Line) { Logged << Line; }); }
    ~ShellHandlers() override { app::SetLogSink(nullptr); }

    int Count(const QString &Text) const { return Logged.filter(Text).size(); }
};

TEST_F(ShellHandlers, AFailingListenerIsLoggedOnceAndTheWidgetGoesOn)
{
    // The about box's link: its listeners run inside the label's mouse handler.
    {
        SCOPED_TRACE("link label");
        TLinkLabel label(QStringLiteral("www.example.test"));
        label.resize(200, 20);
        bool failing = true;
        int clicks = 0;
        QObject::connect(&label, &TLinkLabel::clicked, [&] {
            if (failing)
                throw std::runtime_error("link listener failed");
            ++clicks;
        });
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(Count(QStringLiteral("link listener failed")), 1) << Logged.join(u'\n').toStdString();
        failing = false;
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(clicks, 1);
    }
    // A filter that failed half way keeps the event from its target: a key it was handling does
    // not reach the field as well.
    {
        SCOPED_TRACE("event filter");
        Logged.clear();
        QLineEdit edit;
        bool failing = true;
        struct TFilter : QObject {
            bool *Failing;
            explicit TFilter(bool *F) : Failing(F) {}
            bool eventFilter(QObject *Watched, QEvent *Event) override
            {
                return app::GuardedFilter("test filter", [&] {
                    if (Event->type() == QEvent::KeyPress && *Failing)
                        throw std::runtime_error("filter failed");
                    return QObject::eventFilter(Watched, Event);
                });
            }
        } filter(&failing);
        edit.installEventFilter(&filter);
        QTest::keyClick(&edit, Qt::Key_A);
        EXPECT_EQ(Count(QStringLiteral("filter failed")), 1);
        EXPECT_EQ(edit.text(), QString());
        failing = false;
        QTest::keyClick(&edit, Qt::Key_B);
        EXPECT_EQ(edit.text(), QStringLiteral("b"));
    }
}

} // namespace
