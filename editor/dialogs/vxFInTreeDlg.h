#pragma once
// TFindTextInTreeDlg: the find form of the tree searches: no scope and no "Search &All".

#include "vxFTextDlg.h"

class TFindTextInTreeDlg : public TFindTextDlg {
    Q_OBJECT
public:
    explicit TFindTextInTreeDlg(QWidget *Parent = nullptr);
};
