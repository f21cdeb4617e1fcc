// The file search on a real X server: the dialog with its results and the main window's
// "Search results." page, each shown and kept as a screenshot.
#include "ShellTestSupport.h"

#include "FileGrepDialog.h"
#include "HistoryCombo.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// A painted window is not one flat colour.
int Colours(const QImage &Shot)
{
    const QImage small = Shot.scaled(64, 64).convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            colours.insert(small.pixel(x, y));
    return int(colours.size());
}

QImage Grab(QWidget *Window)
{
    Window->show();
    Window->activateWindow();
    memotest::WaitFor([Window] { return Window->isActiveWindow(); }, 10000);
    memotest::WaitFor([] { return false; }, 300); // let the window manager paint
    return Window->screen()->grabWindow(Window->winId()).toImage();
}

} // namespace

TEST(FileGrepScreen, TheDialogWithResultsAndTheSearchResultsPage)
{
    Shell shell;
    for (const char *name : {"index.php", "lib/db.php", "lib/view.php", "templates/page.php"})
        WriteBytes(shell.WorkFile(QLatin1String(name)), "<?php\nfunction main() {}\n");
    shell.Start({shell.WorkFile(QStringLiteral("index.php"))});
    QStringList saved;
    shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        auto *dialog = qobject_cast<TfrmTLMDFileGrep *>(Object);
        if (!dialog)
            return mrCancel;
        Grab(dialog);
        dialog->EditContent->setEditText(QStringLiteral("function"));
        dialog->EditStartDir->setText(shell.Work);
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        memotest::WaitFor([dialog] { return !dialog->Searching(); });
        EXPECT_EQ(dialog->fl->topLevelItemCount(), 4);
        const QImage shot = Grab(dialog); // the search closed it; shown again with its rows
        EXPECT_GT(Colours(shot), 4);
        const QString file = QStringLiteral(SCREENSHOT_DIR "/filegrep-dialog.png");
        if (shot.save(file))
            saved << file;
        dialog->hide();
        return mrOk;
    }));
    shell.Prompts << mrOk; // "4 item/s found.Finished!"
    shell.Trigger("Findinfiles1");
    EXPECT_EQ(shell.Prompts.Messages(), QStringList{QStringLiteral("4 item/s found.Finished!")});
    EXPECT_EQ(shell.Main->pcTodo->currentIndex(), 3);
    const QImage shot = Grab(shell.Main);
    EXPECT_GT(Colours(shot), 4);
    const QString file = QStringLiteral(SCREENSHOT_DIR "/filegrep-results.png");
    if (shot.save(file))
        saved << file;
    EXPECT_EQ(saved.size(), 2);
    EXPECT_TRUE(shell.Exit());
}
