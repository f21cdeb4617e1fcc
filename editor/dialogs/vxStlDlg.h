#pragma once
// "Styles Collection": edits a style set - the list of styles in the collection frame, the
// selected style in the style frame. It works on the copy the engine hands to its
// CustomizeStyleSet hook; OK keeps it (the engine takes it back), Cancel drops it.

#include <QDialog>

class TSyntColFrame;
class TSyntStyleFrame;
class TSyntStyles;

class TStylesColEdit : public QDialog {
    Q_OBJECT
public:
    // Styles is the copy edited; it must outlive the dialog.
    TStylesColEdit(TSyntStyles &Styles, bool ShowListPanels, QWidget *Parent = nullptr);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void StyleChanged();

    TSyntStyles &FStyles;
    TSyntColFrame *FColFrame;
    TSyntStyleFrame *FStyleFrame;
};

// The dialog on Copy; true for OK. The engine's CustomizeStyleSet hook.
bool CustomizeStyleSet(TSyntStyles &Copy, bool ShowListPanels);
// Makes CustomizeStyleSet the engine's hook (the shell calls it at start-up).
void InstallCustomizeStyleSetHook();
