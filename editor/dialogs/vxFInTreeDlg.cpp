/*
 * Cuts the general find form down for trees; hiding the scope group also makes
 * Shows(ftSelectedText) false.
 */
#include "vxFInTreeDlg.h"

#include <QPushButton>

TFindTextInTreeDlg::TFindTextInTreeDlg(QWidget *Parent) : TFindTextDlg(Parent)
{
    setObjectName(QStringLiteral("FindTextInTreeDlg"));
    ScopeGroup()->hide();
    AllButton()->hide();
}
