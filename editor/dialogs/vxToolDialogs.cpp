/*
 * Fills the hook table with the dialog functions, so code calling through the table needs none of
 * the dialog headers; calling it again stores the same functions.
 */
#include "vxToolDialogs.h"

#include "vxAutoReplDlg.h"
#include "vxKeyMapDlg.h"
#include "vxMacroEditDlg.h"
#include "vxMultReplDlg.h"
#include "vxMultReplSelectDlg.h"
#include "vxToolDialogHooks.h"

void InstallToolDialogs()
{
    TToolDialogHooks &hooks = ToolDialogHooks();
    hooks.CustomizeKeyMapping = ShowKeyMappingDlg;
    hooks.CustomizeAutoReplace = ShowAutoReplaceDlg;
    hooks.EditMacros = ShowMacrosEditDlg;
    hooks.CustomizeMultiReplace = ShowMultiReplaceDlg;
    hooks.SelectMultiReplace = ShowMultiReplaceSelectDlg;
}
