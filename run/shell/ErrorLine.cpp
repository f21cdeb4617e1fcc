/*
 * Puts the caret, the gutter mark and the message panel where a found error needs them.
 * GoToErrorLine selects the line first and then moves the mark through SetErrorLine.
 */
#include "ErrorLine.h"

#include "EditorFrame.h"
#include "FrameGutterMarks.h"
#include "OrvishMain.h"

#include "vxGutter.h"
#include "vxSyntMemo.h"

#include <QSplitter>
#include <QTabWidget>

void SetErrorLine(TEditorFrame &Frame, int Line)
{
    TGutterObjects *objects = Frame.EditorMaster->Gutter()->Objects();
    if (objects->Count() > ErrorLineObject)
        objects->Items(ErrorLineObject)->SetLine(Line);
}

void GoToErrorLine(TEditorFrame &Frame, int Line, bool Focus)
{
    // A message without a usable line arrives as -1 and leaves caret and mark alone.
    if (Line < 0)
        return;
    Frame.EditorMaster->SelectLine(Line);
    SetErrorLine(Frame, Line);
    if (Focus)
        Frame.EditorMaster->setFocus();
}

void ShowMessagePage(TOrvishMain &Main, const char *PageName)
{
    Main.syntpanel->show();
    if (auto *pane = qobject_cast<QSplitter *>(Main.syntpanel->parentWidget())) {
        QList<int> sizes = pane->sizes();
        const int index = pane->indexOf(Main.syntpanel);
        // Only a panel squeezed to nothing is resized: with panes of 600 and 0 it gets 150 and its
        // neighbour keeps 450.
        if (index > 0 && index < sizes.size() && sizes[index] == 0) {
            int total = 0;
            for (int size : sizes)
                total += size;
            sizes[index] = total / 4;
            sizes[index - 1] = total - sizes[index];
            pane->setSizes(sizes);
        }
    }
    if (QWidget *page = Main.pcTodo->findChild<QWidget *>(QLatin1String(PageName)))
        Main.pcTodo->setCurrentWidget(page);
}
