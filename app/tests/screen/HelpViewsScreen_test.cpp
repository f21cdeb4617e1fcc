// The About box and every page of the tool box on a real X server, each kept as a screenshot.
#include "ShellTestSupport.h"

#include "AboutBox.h"

#include "IniFile.h"

#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>

using namespace shelltest;

namespace {

// A painted window is not one flat colour.
int Colours(const QImage &Shot)
{
    // The shot is shrunk to 64 by 64 so that at most 4096 pixels are read, whatever the window's
    // size. Plain scaling picks existing pixels and blends none, so a flat window still counts as
    // one colour. A null image stays null through both calls, the loops do not run and the result
    // is 0, which fails the callers' check for more than 4.
    const QImage small = Shot.scaled(64, 64).convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            colours.insert(small.pixel(x, y));
    return int(colours.size());
}

// Handles the events already queued, then waits on a condition that cannot come true, so the wait
// runs to its limit and gives the screen time to catch up before a grab.
void LetPaint()
{
    QApplication::processEvents();
    memotest::WaitFor([] { return false; }, 200);
}

} // namespace

TEST(HelpViewsScreen, TheAboutBoxShowsItsLinesLinksAndButtons)
{
    Shell shell;
    QDir().mkpath(shell.Profile);
    // The addresses are written before Start so that they are already in the profile when the
    // program comes up.
    TIniFile ini(shell.ProfileFile(QStringLiteral("Pendrel.ini")));
    ini.WriteString(QStringLiteral("addresses"), QStringLiteral("ProjectPageAddress"), QStringLiteral("https://project.example"));
    ini.WriteString(QStringLiteral("addresses"), QStringLiteral("SupportAddress"), QStringLiteral("help@project.example"));
    shell.Start();
    bool shot = false;
    // Queued before the command is triggered, because the box is answered while Trigger is still
    // running. The flag stays false both when this code is not reached and when the picture cannot
    // be saved, so the one check after Trigger covers both.
    shell.Prompts.Add(TScriptedAnswer::Act([&shot](QObject *Dialog) {
        auto &about = *qobject_cast<TForm1 *>(Dialog);
        about.show();
        about.activateWindow();
        memotest::WaitFor([&about] { return about.isActiveWindow(); }, 10000);
        LetPaint();
        const QImage image = about.screen()->grabWindow(about.winId()).toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_GT(Colours(image), 4);
        const QList<QWidget *> parts{about.Title, about.Version, about.Label1, about.Label3, about.Button1, about.Button2};
        QList<QRect> places;
        for (QWidget *part : parts) {
            EXPECT_TRUE(part->isVisible()) << part->objectName().toStdString();
            // Positions are mapped to the box itself, so parts with different parents can be
            // compared in one coordinate system.
            const QRect place(part->mapTo(&about, QPoint(0, 0)), part->size());
            EXPECT_TRUE(about.rect().contains(place)) << part->objectName().toStdString() << " lies inside the box";
            // Each part is compared with the ones placed before it, which covers each pair once:
            // six parts make 15 comparisons.
            for (const QRect &other : places)
                EXPECT_FALSE(place.intersects(other)) << part->objectName().toStdString() << " overlaps another line";
            places << place;
        }
        shot = image.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/about-box.png"));
        about.accept();
        return mrOk;
    }));
    shell.Trigger("About1");
    EXPECT_TRUE(shot);
    EXPECT_TRUE(shell.Exit());
}

TEST(HelpViewsScreen, EachToolPageIsShownAndKept)
{
    Shell shell;
    shell.Start();
    shell.Main->activateWindow();
    memotest::WaitFor([&shell] { return shell.Main->isActiveWindow(); }, 10000);
    const char *const commands[] = {"Projects1", "Code1", "MySQLExplorer1", "FileBrowser1", "Clipboard1", "CodeTemplates2"};
    int saved = 0;
    for (const char *command : commands) {
        shell.Trigger(command);
        LetPaint();
        QWidget *page = shell.Main->AdvOfficePager1->currentWidget();
        ASSERT_TRUE(page->isVisible()) << command;
        const QImage image = shell.Main->screen()->grabWindow(shell.Main->winId()).toImage();
        EXPECT_GT(Colours(image), 4) << command;
        // The grab covers the whole main window, so the pager's position mapped to that window is
        // also its place in the picture, and the copy cuts out just the pager.
        const QImage pane = image.copy(QRect(shell.Main->AdvOfficePager1->mapTo(shell.Main, QPoint(0, 0)), shell.Main->AdvOfficePager1->size()));
        if (pane.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/tool-page-%1.png").arg(QLatin1String(command))))
            ++saved;
    }
    // One picture for each entry in commands; a failed save shows up here, so a command added to
    // the list must raise this number.
    EXPECT_EQ(saved, 6);
    EXPECT_TRUE(shell.Exit());
}
