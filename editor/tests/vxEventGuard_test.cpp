// The editor's tools and dialogs run their event handlers through the control's guard: a listener
// that fails inside a handler is logged once, the failure stays inside the widget, and the widget
// goes on working once the listener does.

#include "PrintTestSupport.h"

#include "vxActns.h"
#include "vxPrint.h"
#include "vxSyntLexBinding.h"
#include "vxSyntMemo.h"

#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The warnings logged while it lives.
class TLoggedWarnings {
public:
    TLoggedWarnings() : FPrevious(qInstallMessageHandler(&Collect)) { Current = this; }
    ~TLoggedWarnings()
    {
        qInstallMessageHandler(FPrevious);
        Current = nullptr;
    }
    int Count(const QString &Text) const { return FLines.filter(Text).size(); }
    std::string All() const { return FLines.join(u'\n').toStdString(); }

private:
    static void Collect(QtMsgType Type, const QMessageLogContext &, const QString &Message)
    {
        if (Type == QtWarningMsg && Current)
            Current->FLines << Message;
    }

    static inline TLoggedWarnings *Current = nullptr;
    QtMessageHandler FPrevious;
    QStringList FLines;
};

class EditorHandlers : public memotest::WithApp, public ::testing::Test {};

TEST_F(EditorHandlers, AFailingListenerIsLoggedOnceAndTheWidgetGoesOn)
{
    // The print preview: its page listener runs inside the key and wheel handlers.
    {
        SCOPED_TRACE("print preview");
        TSyntaxMemo memo;
        QString text;
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        memo.GetLines()->SetTextStr(text);
        TvxSyntPrinter printer;
        printtest::NoSystemPrinter(printer);
        printer.SetSyntMemo(&memo);
        TvxSyntPreview view;
        painttest::Resize(view, 640, 820);
        view.SetSyntPrinter(&printer);
        view.SetZoomMode(TvxCustomPreview::zmWholePage);
        ASSERT_GE(view.PageCount(), 3);
        bool failing = true;
        int changes = 0;
        view.SetOnPageChanged(TMethod(QStringLiteral("P"), std::function<void(QObject *)>([&](QObject *) {
                                          if (failing)
                                              throw std::runtime_error("page listener failed");
                                          ++changes;
                                      })));
        {
            TLoggedWarnings logged;
            QTest::keyClick(&view, Qt::Key_PageDown);
            EXPECT_EQ(logged.Count(QStringLiteral("page listener failed")), 1) << logged.All();
        }
        failing = false;
        const int page = view.CurrentPage();
        QTest::keyClick(&view, Qt::Key_PageDown);
        EXPECT_EQ(view.CurrentPage(), page + 1);
        EXPECT_EQ(changes, 1);
    }
    // A lexer-editor page: a field written when Return is pressed tells its listener, from inside
    // the field's event filter.
    {
        SCOPED_TRACE("bound field");
        QWidget page;
        auto *edit = new QLineEdit(&page);
        QObject target;
        TPropertyBindings bindings(&page, [&target] { return &target; });
        bindings.Text(edit, "objectName", TWriteMoment::OnLeave);
        bindings.Show();
        bool failing = true;
        int written = 0;
        bindings.OnWritten = [&](QWidget *) {
            if (failing)
                throw std::runtime_error("written listener failed");
            ++written;
        };
        int returns = 0;
        QObject::connect(edit, &QLineEdit::returnPressed, [&returns] { ++returns; });
        {
            TLoggedWarnings logged;
            QTest::keyClicks(edit, QStringLiteral("abc"));
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(logged.Count(QStringLiteral("written listener failed")), 1) << logged.All();
        }
        EXPECT_EQ(target.objectName(), QStringLiteral("abc"));
        EXPECT_EQ(returns, 0) << "a Return whose handling failed goes no further";
        failing = false;
        QTest::keyClicks(edit, QStringLiteral("d"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(target.objectName(), QStringLiteral("abcd"));
        EXPECT_EQ(written, 1);
        EXPECT_EQ(returns, 1);
    }
}

// An action whose idle update fails is logged when it starts failing and when the failure changes,
// not at every pass of the ten-a-second idle update; once it succeeds, a new failure is news again.
TEST_F(EditorHandlers, AFailingIdleUpdateIsLoggedOncePerFailure)
{
    class TFailingAction : public TvxBaseAction {
    public:
        using TvxBaseAction::TvxBaseAction;
        QString Failure;
        int Updates = 0;
        void Update() override
        {
            ++Updates;
            if (!Failure.isEmpty())
                throw std::runtime_error(Failure.toStdString());
        }
    };
    TvxActionList list;
    list.IdleTimer()->stop();
    auto *action = new TFailingAction(&list);
    action->setObjectName(QStringLiteral("failing"));
    list.Add(action);
    TLoggedWarnings logged;
    const auto passes = [&](int Count) {
        for (int i = 0; i < Count; ++i)
            list.UpdateActions();
    };
    action->Failure = QStringLiteral("state unreadable");
    passes(5);
    action->Failure = QStringLiteral("target gone");
    passes(5);
    action->Failure.clear();
    passes(2);
    action->Failure = QStringLiteral("state unreadable");
    passes(3);
    EXPECT_EQ(action->Updates, 15);
    EXPECT_EQ(logged.Count(QStringLiteral("state unreadable")), 2) << logged.All();
    EXPECT_EQ(logged.Count(QStringLiteral("target gone")), 1) << logged.All();
    EXPECT_EQ(logged.Count(QStringLiteral("action failing, update")), 3) << logged.All();
}

} // namespace
