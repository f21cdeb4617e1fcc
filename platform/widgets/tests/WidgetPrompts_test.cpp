/*
 * Drives the widget prompts, the desktop opener and the wait cursor through a real QApplication, a
 * fresh one for each test. A prompt blocks in its own event loop, so a test first schedules its
 * action with WhenModal and then makes the blocking call; the timer acts on the window from inside
 * that loop. Afterwards the test compares the answer and the in/out arguments. Scheduled too late,
 * the action would never run, because the question would still be waiting for a user.
 */
#include "DesktopOpener.h"
#include "WaitCursor.h"
#include "WidgetPrompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The order of the members matters: QApplication holds a reference to argc and uses argv while it
// lives, so both are declared before app and destroyed after it.
struct WidgetsFixture : ::testing::Test {
    int argc = 1;
    char name[8] = "test";
    char *argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    TWidgetPrompts prompts;

    // A native chooser would run outside Qt's widgets. With this attribute the file chooser is a
    // widget whose filters, selection and accept() a test can reach.
    WidgetsFixture() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    // Acts on the next modal window once it is shown (the question's event loop runs the timer).
    // The timer's deferred delete waits for an event loop outside the question's, which a test
    // may never run: the application takes whatever is left with it.
    static void WhenModal(std::function<void(QWidget *)> act)
    {
        auto *timer = new QTimer(QCoreApplication::instance());
        // Polling is needed because the window does not exist yet when WhenModal is called; a tick
        // that finds no modal window does nothing.
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Stopped before act runs, since act may turn an event loop in which another tick
                // would act a second time. The delete is deferred because this lambda is running
                // from the timer's own signal.
                timer->stop();
                timer->deleteLater();
                act(modal);
            }
        });
        timer->start();
    }

    static void Click(QWidget *box, const QString &caption)
    {
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
            // A caption may carry a mnemonic mark: "&Yes" is compared as "Yes". text() returns a
            // copy, so the button keeps its mark.
            if (button->text().remove(QLatin1Char('&')) == caption) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << caption.toStdString();
        // Closed even on failure, otherwise the question's event loop would go on and the test
        // would hang.
        box->close();
    }
};

} // namespace

TEST_F(WidgetsFixture, MessageBoxesAnswerTheModalResultOfTheButtonPressed)
{
    // Closing the window answers Cancel where there is such a button, No for Yes/No, and OK when
    // that is the only button.
    struct Case {
        TMsgDlgButtons buttons;
        const char *press; // nullptr: the window is closed without a button
        TModalResult expected;
    } cases[] = {
        {mbYesNoCancel | mbAll, "All", mrAll},
        {mbYesNoCancel | mbAll, "Yes", mrYes},
        {mbYesNo, "No", mrNo},
        {mbYesNoCancel, nullptr, mrCancel},
        {mbYesNo, nullptr, mrNo},
        {mbOK, nullptr, mrOk},
        {mbAbort | mbRetry | mbIgnore, "Retry", mrRetry},
        {mbYesToAll | mbNoToAll, "No to All", mrNoToAll},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.press ? c.press : "closed");
        WhenModal([&](QWidget *box) {
            if (c.press)
                Click(box, c.press);
            else
                box->close();
        });
        EXPECT_EQ(prompts.MessageDlg("Question?", mtConfirmation, c.buttons), c.expected);
    }
}

TEST_F(WidgetsFixture, APlacedMessageBoxStandsWhereThePlacementSays)
{
    QSize asked;
    QPoint shownAt;
    WhenModal([&](QWidget *box) {
        shownAt = box->frameGeometry().topLeft();
        Click(box, "No");
    });
    // The callback receives the size of the box and returns where the top left corner of its frame
    // goes; the visible window must then report the same (40, 30).
    const TModalResult answer = prompts.MessageDlgAt("Replace?", mtConfirmation, mbYesNoCancel | mbAll, [&](QSize Box) {
        asked = Box;
        return QPoint(40, 30);
    });
    EXPECT_EQ(answer, mrNo);
    EXPECT_TRUE(asked.isValid() && !asked.isEmpty());
    EXPECT_EQ(shownAt, QPoint(40, 30));
}

TEST_F(WidgetsFixture, MessageBoxesKeepButtonOrderDefaultsAndCaptions)
{
    auto message = TWidgetPrompts::BuildMessageBox("Replace?", mtConfirmation, mbYesNoCancel | mbAll, "", nullptr);
    QMessageBox &box = *message.Box;
    EXPECT_EQ(box.windowTitle(), "Confirm");
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    QStringList results;
    for (QAbstractButton *button : box.buttons())
        results << QString::number(message.Results.at(button));
    // Sorted so that the check does not depend on the order in which the box lists its buttons.
    results.sort();
    EXPECT_EQ(results, QStringList({"2", "6", "7", "8"}));
    EXPECT_EQ(message.Results.at(box.defaultButton()), mrYes);
    EXPECT_EQ(message.Results.at(box.escapeButton()), mrCancel);

    auto error = TWidgetPrompts::BuildMessageBox("Line number must be between 1 and 10", mtError, mbOK, "Error", nullptr);
    EXPECT_EQ(error.Box->windowTitle(), "Error");
    EXPECT_EQ(error.Box->icon(), QMessageBox::Critical);
    EXPECT_EQ(error.Box->text(), "Line number must be between 1 and 10");
    EXPECT_EQ(message.Results.size(), 4u);
}

TEST_F(WidgetsFixture, FileChoosersReportTheChoiceAndTheFilter)
{
    QTemporaryDir dir;
    QFile(dir.filePath("a.php")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("b.txt")).open(QIODevice::WriteOnly);

    TFileDialogRequest open;
    open.Title = "Open";
    open.InitialDir = dir.path();
    // Labels and patterns alternate between the "|" signs, and ";" separates patterns:
    // "*.php;*.inc" becomes "(*.php *.inc)" and "*.*" becomes "*". FilterIndex counts from 1, so 2
    // selects "All files".
    open.Filter = "PHP files|*.php;*.inc|All files|*.*";
    open.FilterIndex = 2;
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->nameFilters(), QStringList({"PHP files (*.php *.inc)", "All files (*)"}));
        EXPECT_EQ(dialog->selectedNameFilter(), "All files (*)");
        EXPECT_EQ(dialog->windowTitle(), "Open");
        dialog->selectFile(dir.filePath("b.txt"));
        // QFileDialog declares accept() protected while QDialog has it public; the call is virtual
        // and still reaches the file dialog's version.
        static_cast<QDialog *>(dialog)->accept(); // the file dialog's own checks run
    });
    ASSERT_TRUE(prompts.OpenFileDialog(open));
    EXPECT_EQ(open.FileName, dir.filePath("b.txt"));
    EXPECT_EQ(open.Files, QStringList({dir.filePath("b.txt")}));
    EXPECT_EQ(open.FilterIndex, 2);

    TFileDialogRequest save;
    save.InitialDir = dir.path();
    save.DefaultExt = "php";
    save.Filter = "PHP files|*.php";
    WhenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The name is given without an extension, so DefaultExt completes it: "new" comes back as
        // "new.php".
        dialog->selectFile(dir.filePath("new"));
        static_cast<QDialog *>(dialog)->accept(); // the file dialog's own checks run
    });
    ASSERT_TRUE(prompts.SaveFileDialog(save));
    EXPECT_EQ(save.FileName, dir.filePath("new.php"));

    // Rejecting the chooser must leave the request as it was passed in.
    TFileDialogRequest cancelled;
    cancelled.FileName = "kept";
    WhenModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_FALSE(prompts.OpenFileDialog(cancelled));
    EXPECT_EQ(cancelled.FileName, "kept");
    EXPECT_TRUE(cancelled.Files.isEmpty());
}

TEST_F(WidgetsFixture, InputLinesAndModalDialogs)
{
    QString value = "1";
    WhenModal([](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->textValue(), "1");
        EXPECT_EQ(input->labelText(), "Line number");
        input->setTextValue("42");
        input->accept();
    });
    EXPECT_TRUE(prompts.InputQuery("Go to line", "Line number", value));
    EXPECT_EQ(value, "42");
    // A cancelled input line returns false and keeps the caller's value, here the 42 accepted
    // before.
    WhenModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_FALSE(prompts.InputQuery("Go to line", "Line number", value));
    EXPECT_EQ(value, "42");

    struct Case {
        std::function<void(QDialog *)> close;
        TModalResult expected;
    } cases[] = {
        {[](QDialog *d) { d->done(mrNo); }, mrNo},
        {[](QDialog *d) { d->accept(); }, mrOk},
        {[](QDialog *d) { d->reject(); }, mrCancel},
        {[](QDialog *d) { d->close(); }, mrCancel},
    };
    for (const Case &c : cases) {
        QDialog dialog;
        WhenModal([&](QWidget *modal) { c.close(qobject_cast<QDialog *>(modal)); });
        EXPECT_EQ(prompts.ShowModal(&dialog), c.expected);
    }
    // No action is scheduled here: an object that is not a dialog must be answered at once,
    // without opening a window.
    QObject notADialog;
    EXPECT_EQ(prompts.ShowModal(&notADialog), mrCancel);
}

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Caught;
public slots:
    void Catch(const QUrl &url) { Caught << url; }
};

} // namespace

TEST_F(WidgetsFixture, TheDesktopOpenerHandsUrlsToTheDesktop)
{
    UrlCatcher catcher;
    // The handler is called by slot name through the meta-object, which is why the catcher needs
    // Q_OBJECT and the moc include at the end.
    QDesktopServices::setUrlHandler("pendreltest", &catcher, "Catch");
    TDesktopOpener opener;
    EXPECT_TRUE(opener.OpenUrl(QUrl("pendreltest://host/page?x=1")));
    EXPECT_FALSE(opener.OpenUrl(QUrl()));
    // Unregistered before the local catcher is destroyed. The single caught URL also proves that
    // the empty one was not passed on.
    QDesktopServices::unsetUrlHandler("pendreltest");
    ASSERT_EQ(catcher.Caught.size(), 1);
    EXPECT_EQ(catcher.Caught.front(), QUrl("pendreltest://host/page?x=1"));
}

TEST_F(WidgetsFixture, TheBusyCursorShowsWhileNested)
{
    QApplication::setOverrideCursor(Qt::IBeamCursor); // what was shown before
    platform::BeginWaitCursor();
    platform::BeginWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // One of the two nested calls is still open, so the busy cursor stays.
    platform::EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    platform::EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    // An extra end must not take away the I-beam, which was set by someone else.
    platform::EndWaitCursor(); // unmatched: nothing happens
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    QApplication::restoreOverrideCursor();
}

#include "WidgetPrompts_test.moc"
