// Commands of the control that ask the user in a dialog first.

#include "vxSyntMemoControl.h"

#include "vxGoLineDlg.h"

#include <QPointer>

bool TCustomSyntaxMemo::RunDialogCommand(int Command)
{
    if (Command != 564)
        return false;
    const QPointer<TCustomSyntaxMemo> self = this;
    int line = CaretPos().y() + 1;
    const int column = CaretPos().x();
    if (!ShowGotoLineDlg(line, LineCount(), window()) || !self)
        return true;
    SetCaretPos(QPoint(column, line - 1));
    setFocus();
    return true;
}

bool TCustomSyntaxMemo::DialogCommandEnabled(int Command, bool &Known)
{
    Known = Command == 564;
    return Known && LineCount() >= 2;
}
