// The options dialog on a real X server: each of its seven pages shown and kept as a screenshot.
#include "ShellTestSupport.h"

#include "RunOptionsDialog.h"

#include <QScreen>
#include <QTabWidget>

using namespace shelltest;

TEST(OptionsScreen, EveryPageIsShownAndKept)
{
    Shell shell;
    shell.Start();
    QStringList saved;
    shell.Prompts.Add(TScriptedAnswer::Act([&saved](QObject *Dialog) {
        auto *dialog = qobject_cast<TfrmRunOptions *>(Dialog);
        if (!dialog)
            return mrCancel;
        dialog->show();
        dialog->activateWindow();
        memotest::WaitFor([dialog] { return dialog->isActiveWindow(); }, 10000);
        for (int page = 0; page < dialog->jvpagelist1->count(); ++page) {
            dialog->jvpagelist1->setCurrentIndex(page);
            QApplication::processEvents();
            memotest::WaitFor([] { return false; }, 200); // let the window manager paint
            const QImage shot = dialog->screen()->grabWindow(dialog->winId()).toImage();
            EXPECT_FALSE(shot.isNull());
            // A painted page is not one flat colour.
            const QImage small = shot.scaled(64, 64).convertToFormat(QImage::Format_RGB32);
            QSet<QRgb> colours;
            for (int y = 0; y < small.height(); ++y)
                for (int x = 0; x < small.width(); ++x)
                    colours.insert(small.pixel(x, y));
            EXPECT_GT(colours.size(), 4) << "page " << page;
            const QString file = QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/options-page-%1.png").arg(page);
            if (shot.save(file))
                saved << file;
        }
        dialog->reject();
        return mrCancel;
    }));
    shell.Trigger("ProgramOptions1");
    EXPECT_EQ(saved.size(), 7);
    EXPECT_TRUE(shell.Exit());
}
