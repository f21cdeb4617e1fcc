#pragma once
// The editor settings of the options dialog: which control of the editor pages shows which
// setting of an editor control, in one table used both ways — from an editor to the controls
// (ShowEditorSettings) and from the controls to an editor (ApplyEditorSettings).
//
// The option boxes are QCheckBox members of the Options set; the other controls are QCheckBox
// (a switch), TColorButton (a colour), QLineEdit (a number or, for the tab stops, a text),
// QComboBox (an index) and TFontButton (a font). The controls are found by object name on the
// form given.

#include "vxSyntMemoTypes.h"

#include <QString>

#include <span>

class QWidget;
class TCustomSyntaxMemo;

struct TEditorOptionBox {
    const char *Control;
    const char *Caption;
    TSyntaxMemoOption Option;
};

enum class TEditorSettingKind { Switch, Colour, Number, Text, Index, Font };

struct TEditorSettingControl {
    const char *Control;
    const char *Caption;
    TEditorSettingKind Kind;
    const char *Property; // the editor's property, as the settings file names it
    int Minimum = -1;     // bounds of a number checked before OK applies anything; -1 none
    int Maximum = -1;
};

// The option boxes, in the order the dialog shows them (soAutoSelect has none).
std::span<const TEditorOptionBox> EditorOptionBoxes();
// The other controls, in the order ApplyEditorSettings applies them.
std::span<const TEditorSettingControl> EditorSettingControls();

// Shows the settings of Memo in the controls of Form.
void ShowEditorSettings(QWidget &Form, const TCustomSyntaxMemo &Memo);
// Copies the controls of Form onto Editor in the table's order: first the whole Options set
// (built from the boxes alone, so soAutoSelect is always cleared), then the other settings.
// A number field that does not hold an integer raises EConvertError and the rest is not applied.
void ApplyEditorSettings(const QWidget &Form, TCustomSyntaxMemo &Editor);

// The form whose controls hold the editor settings of the program (the options dialog registers
// itself), or null.
QWidget *EditorSettingsForm();
void SetEditorSettingsForm(QWidget *Form);
// Gives a new editor the program's settings; nothing when no form is registered.
void ApplyEditorSettings(TCustomSyntaxMemo *Editor);

// The integer of an edit's text, as the settings take it; raises EConvertError
// ("'x' is not a valid integer value") otherwise.
int EditInteger(const QString &Text);
// The range check of a number field: the value, or EConvertError with the message
// "Invalid value "1001".\r\nMaximum value is "1000"" (or "Minimum value is ..."); -1 means no bound.
int CheckEditRange(const QString &Text, int Minimum, int Maximum);
