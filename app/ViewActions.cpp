/*
 * Connects the tool-page commands, the remembered width of the tool pane and the status tips to
 * the main window. InstallViewActions sets everything up once; after that, moves of the splitter
 * update a property on the splitter itself, which LastToolPaneWidth reads, and an event filter
 * routes the tips.
 */
#include "ViewActions.h"

#include "ActionCatalog.h"
#include "Guard.h"
#include "OrvishMain.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QStatusTipEvent>

namespace {

const char *const kLastWidth = "LastToolPaneWidth";

struct TToolPageCommand {
    const char *Action;
    int Page;
};

const TToolPageCommand kToolPageCommands[] = {
    {"Projects1", 0}, {"Code1", 1}, {"MySQLExplorer1", 2}, {"FileBrowser1", 3}, {"CodeTemplates2", 5}, {"Clipboard1", 4},
};

// Shows status tips in panel 5 instead of letting the window cover the panels with a message.
class TStatusTips : public QObject {
public:
    explicit TStatusTips(TOrvishMain &Main) : QObject(&Main), FMain(Main) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == &FMain && Event->type() == QEvent::StatusTip) {
            if (QLabel *panel = FMain.SBPanels[5])
                panel->setText(static_cast<QStatusTipEvent *>(Event)->tip());
            // Stops the event here, before the window's own handling can show the tip as a
            // message.
            return true;
        }
        return false;
    }

private:
    TOrvishMain &FMain;
};

void RememberPaneWidth(QSplitter &Splitter)
{
    const QList<int> sizes = Splitter.sizes();
    // A collapsed pane has width 0 and is not recorded: after 300 and then 0, the property still
    // says 300.
    if (!sizes.isEmpty() && sizes.first() > 0)
        Splitter.setProperty(kLastWidth, sizes.first());
}

} // namespace

int LastToolPaneWidth(const QSplitter &Splitter)
{
    const int width = Splitter.property(kLastWidth).toInt();
    return width > 0 ? width : 256;
}

void InstallViewActions(TOrvishMain &Main)
{
    TOrvishMain *main = &Main;
    for (const TToolPageCommand &command : kToolPageCommands) {
        const int page = command.Page;
        Main.BindAction(QLatin1String(command.Action), [main, page] { main->ShowToolPage(page); });
    }

    QSplitter *splitter = Main.LMDSplitterPanel1;
    // splitterMoved reports later moves only, so the starting width is taken here.
    RememberPaneWidth(*splitter);
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter] { app::Guarded("RememberPaneWidth", [&] { RememberPaneWidth(*splitter); }); });

    // Every command tells what it does in the status bar: its caption unless it has a hint of its own.
    for (const TActionEntry &entry : ActionCatalog()) {
        QAction *action = Main.Action(QLatin1String(entry.Name));
        // text() gives a copy, so the menu caption keeps its mnemonic: "&Copy" yields the tip
        // "Copy".
        if (action && action->statusTip().isEmpty())
            action->setStatusTip(action->text().remove(QLatin1Char('&')).trimmed());
    }
    Main.installEventFilter(new TStatusTips(Main));
}
