#pragma once
// The colour list of the editor's dialogs: the 16 standard colours, the extended ones, the system
// colours under readable names, "None" for clNone and "Custom..." which asks the prompts service's
// colour chooser. A colour that is in no entry (a custom one, set by code or chosen) gets an entry
// of its own at the end, so the list always shows the value it holds.

#include "TColor.h"

#include <QComboBox>

class TColorCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TColorCombo(QWidget *Parent = nullptr);

    TColor Selected() const { return FSelected; }
    // Shows Value without raising ColorChanged.
    void SetSelected(TColor Value);

signals:
    // The user picked a colour (an entry or the chooser's answer).
    void ColorChanged(TColor Value);

private:
    void AddColor(TColor Value, const QString &Name);
    int IndexOfColor(TColor Value) const;
    void Picked(int Index);

    TColor FSelected = clNone;
    int FCustomIndex = -1; // the "Custom..." entry
};
