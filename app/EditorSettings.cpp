/*
 * Moves editor settings between the controls of an options form and a syntax editor, in both
 * directions, guided by two tables. One table ties check boxes to option flags, the other ties
 * controls to named properties, with a kind that picks the widget type and the conversion.
 * ShowEditorSettings fills the form from an editor and ApplyEditorSettings writes the form back to
 * one. The form itself serves as the store of the current settings: once it is registered, an
 * editor can be set up from it without being given the form.
 */
#include "EditorSettings.h"

#include "OptionControls.h"

#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxSyntMemoControl.h"
#include "vxTabList.h"

#include "Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <iterator>

using namespace syntmemo;
using K = TEditorSettingKind;

namespace {

// Showing and applying both loop over this table, so a new option flag needs only a row here and a
// check box with that object name on the form.
const TEditorOptionBox kOptionBoxes[] = {
    {"CheckBox1", "Auto indent mode", soAutoIndentMode},
    {"CheckBox2", "Backspace unindents", soBackUnindent},
    {"CheckBox4", "Group undo", soGroupUndo},
    {"CheckBox7", "Double click line", soDoubleClickLine},
    {"CheckBox8", "Fixed line height", soFixedLineHeight},
    {"CheckBox10", "Persistent blocks", soPersistentBlocks},
    {"CheckBox11", "Overwrite blocks", soOverwriteBlocks},
    {"CheckBox12", "Keep caret in text", soKeepCaretInText},
    {"CheckBox13", "Copy to clipboard as RTF", soCopyAsRTF},
    {"CheckBox14", "Enable column selection", soEnableBlockSel},
    {"CheckBox15", "Hide selection (no focus)", soHideSelection},
    {"CheckBox16", "Hide dynamic (no focus)", soHideDynamic},
    {"CheckBox17", "Enable text dragging", soDragText},
    {"CheckBox18", "Collapse empty lines", soCallapseEmptyLines},
    {"CheckBox19", "Keep trailing blanks", soKeepTrailingBlanks},
    {"CheckBox20", "Group redo", soGroupRedo},
    {"CheckBox21", "Float markers", soFloatMarkers},
    {"CheckBox22", "Undo after save", soUndoAfterSave},
    {"CheckBox23", "Disable selection", soDisableSelection},
    {"CheckBox24", "Show caret in read only mode", soAlwaysShowCaret},
    {"CheckBox25", "Draw curent line focus", soDrawCurLineFocus},
    {"CheckBox26", "Hide cursor on type", soHideCursorOnType},
    {"CheckBox27", "Scroll to past line", soScrollLastLine},
    {"CheckBox28", "Greedy selection", soGreedySelect},
    {"CheckBox29", "Keep selection mode", soKeepSelMode},
    {"CheckBox30", "Smart caret", soSmartCaret},
    {"CheckBox31", "Word break on right margin", soBreakOnRightMargin},
    {"CheckBox32", "Optimal fill", soOptimalFill},
    {"CheckBox34", "Fixed column move", soFixedColumnMove},
    {"CheckBox35", "Variable horizontal scroll bar", soVariableHorzScrollBar},
    {"CheckBox36", "Unindent keep align", soUnindentKeepAlign},
};

// A property of kind Switch, Colour, Number or Index also needs a branch in both ReadInt and
// WriteInt, spelled the same way. The two numbers are the lowest and highest value allowed, where
// -1 means no limit: the undo limit starts at 0 and has no upper bound.
const TEditorSettingControl kControls[] = {
    {"CheckBox9", "Visible", K::Switch, "ShowRightMargin"},
    {"CheckBox3", "Overwrite mode", K::Switch, "ReplaceMode"},
    {"ColorBox1", "Color:", K::Colour, "Gutter.Color"},
    {"ColorBox2", "Color:", K::Colour, "RightMarginColor"},
    {"Edit1", "Width:", K::Number, "Gutter.Width", 0, 1000},
    {"Edit2", "&Undo limit:", K::Number, "UndoLimit", 0, -1},
    {"Edit5", "Colla&pse level:", K::Number, "CollapseLevel"},
    {"Edit3", "Tab &stops:", K::Text, "TabList.AsString"},
    {"Edit4", "Position:", K::Number, "RightMargin", 0, 1024},
    {"Edit6", "&Block indent:", K::Number, "BlockIndent"},
    {"ComboBox1", "&Tab mode:", K::Index, "TabMode"},
    {"Button1", "&Editor font", K::Font, "Font"},
    {"Button2", "&Line numbers", K::Font, "LineNumbers.Font"},
    {"CheckBox5", "Visible", K::Switch, "Gutter.Visible"},
    {"CheckBox6", "Line numeration", K::Switch, "LineNumbers.Visible"},
    {"ColorBox3", "Background Color", K::Colour, "Color"},
    {"CheckBox33", "Word wrap", K::Switch, "WordWrap"},
    {"ComboBox2", "", K::Index, "LineNumbers.NumberingStyle"},
};

// One setting of an editor as a plain value: a switch, a number, a colour or an index as int.
int ReadInt(const TCustomSyntaxMemo &M, const QString &P)
{
    if (P == u"ShowRightMargin") return M.ShowRightMargin();
    if (P == u"ReplaceMode") return M.ReplaceMode();
    if (P == u"Gutter.Color") return M.Gutter()->Color();
    if (P == u"RightMarginColor") return M.RightMarginColor();
    if (P == u"Gutter.Width") return M.Gutter()->Width();
    if (P == u"UndoLimit") return M.UndoLimit();
    if (P == u"CollapseLevel") return M.CollapseLevel();
    if (P == u"RightMargin") return M.RightMargin();
    if (P == u"BlockIndent") return M.BlockIndent();
    if (P == u"TabMode") return int(M.TabMode());
    if (P == u"Gutter.Visible") return M.Gutter()->Visible();
    if (P == u"LineNumbers.Visible") return M.LineNumbers()->Visible();
    if (P == u"Color") return M.Color();
    if (P == u"WordWrap") return M.WordWrap();
    if (P == u"LineNumbers.NumberingStyle") return int(M.LineNumbers()->NumberingStyle());
    // A property name without a branch above reads as 0, while WriteInt ignores it, so a
    // misspelled name in the table raises no error.
    return 0;
}

void WriteInt(TCustomSyntaxMemo &M, const QString &P, int V)
{
    // Switches arrive as 0 or 1. The two index properties are clamped before the cast, so a combo
    // box with more entries than expected still yields a value within the enumeration's range.
    if (P == u"ShowRightMargin") M.SetShowRightMargin(V != 0);
    else if (P == u"ReplaceMode") M.SetReplaceMode(V != 0);
    else if (P == u"Gutter.Color") M.Gutter()->SetColor(TColor(V));
    else if (P == u"RightMarginColor") M.SetRightMarginColor(TColor(V));
    else if (P == u"Gutter.Width") M.Gutter()->SetWidth(V);
    else if (P == u"UndoLimit") M.SetUndoLimit(V);
    else if (P == u"CollapseLevel") M.SetCollapseLevel(V);
    else if (P == u"RightMargin") M.SetRightMargin(V);
    else if (P == u"BlockIndent") M.SetBlockIndent(V);
    else if (P == u"TabMode") M.SetTabMode(TTabMode(std::clamp(V, 0, int(tmSmartTab))));
    else if (P == u"Gutter.Visible") M.Gutter()->SetVisible(V != 0);
    else if (P == u"LineNumbers.Visible") M.LineNumbers()->SetVisible(V != 0);
    else if (P == u"Color") M.SetColor(TColor(V));
    else if (P == u"WordWrap") M.SetWordWrap(V != 0);
    else if (P == u"LineNumbers.NumberingStyle")
        M.LineNumbers()->SetNumberingStyle(TLineNumbers::TLineNumberingStyle(std::clamp(V, 0, int(TLineNumbers::lsOnlyCurent))));
}

TFont *FontOf(const TCustomSyntaxMemo &M, const QString &P)
{
    // Any name other than "Font" gives the line number font. The pointer is to the editor's own
    // font object, so assigning to it changes the editor directly.
    return P == u"Font" ? M.Font() : M.LineNumbers()->Font();
}

template <class W>
W *Control(const QWidget &Form, const char *Name)
{
    // Null when the form has no child with that name and widget type. Callers test for it, so a
    // form may carry only some of the controls.
    return Form.findChild<W *>(QLatin1String(Name));
}

QPointer<QWidget> &SettingsForm()
{
    // The QPointer turns null by itself when the form is destroyed, so later calls see no form
    // instead of a dangling pointer.
    static QPointer<QWidget> form;
    return form;
}

} // namespace

std::span<const TEditorOptionBox> EditorOptionBoxes()
{
    // The span refers to a static table, so callers may keep it for the whole run.
    return kOptionBoxes;
}

std::span<const TEditorSettingControl> EditorSettingControls()
{
    return kControls;
}

int EditInteger(const QString &Text)
{
    bool ok = false;
    // Blanks around the number are accepted, so " 80 " gives 80. Empty text, "8x" and a number too
    // large for int, such as 3000000000, all raise EConvertError.
    const int value = Text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return value;
}

int CheckEditRange(const QString &Text, int Minimum, int Maximum)
{
    const int value = EditInteger(Text);
    // With the limits 0 and 1000, "1000" passes and "1001" raises. Since -1 switches a limit off,
    // it cannot itself serve as a bound.
    if (Minimum != -1 && value < Minimum)
        throw EConvertError(QStringLiteral("Invalid value \"%1\".\r\nMinimum value is \"%2\"").arg(value).arg(Minimum));
    if (Maximum != -1 && value > Maximum)
        throw EConvertError(QStringLiteral("Invalid value \"%1\".\r\nMaximum value is \"%2\"").arg(value).arg(Maximum));
    return value;
}

void ShowEditorSettings(QWidget &Form, const TCustomSyntaxMemo &Memo)
{
    for (const TEditorOptionBox &box : kOptionBoxes)
        if (auto *check = Control<QCheckBox>(Form, box.Control))
            check->setChecked(Memo.Options().testFlag(box.Option));
    for (const TEditorSettingControl &c : kControls) {
        // The kind decides which widget type is looked up, so it has to match the control on the
        // form as well as the property.
        const QString property = QLatin1String(c.Property);
        switch (c.Kind) {
        case K::Switch:
            if (auto *check = Control<QCheckBox>(Form, c.Control))
                check->setChecked(ReadInt(Memo, property) != 0);
            break;
        case K::Colour:
            if (auto *button = Control<TColorButton>(Form, c.Control))
                button->SetSelected(TColor(ReadInt(Memo, property)));
            break;
        case K::Number:
            if (auto *edit = Control<QLineEdit>(Form, c.Control))
                edit->setText(QString::number(ReadInt(Memo, property)));
            break;
        // The tab stops are the one text setting, so this kind goes straight to the tab list and
        // does not look at the property name.
        case K::Text:
            if (auto *edit = Control<QLineEdit>(Form, c.Control))
                edit->setText(Memo.TabList()->AsString());
            break;
        case K::Index:
            if (auto *combo = Control<QComboBox>(Form, c.Control))
                combo->setCurrentIndex(ReadInt(Memo, property));
            break;
        case K::Font:
            if (auto *button = Control<TFontButton>(Form, c.Control))
                button->SetFont(FontOf(Memo, property));
            break;
        }
    }
}

void ApplyEditorSettings(const QWidget &Form, TCustomSyntaxMemo &Editor)
{
    // Built from nothing and not from the editor's present options: with only CheckBox1 and
    // CheckBox4 ticked, the editor gets auto indent and group undo and loses every other flag,
    // including one whose box is absent from the form.
    TSyntaxMemoOptions options;
    for (const TEditorOptionBox &box : kOptionBoxes)
        if (auto *check = Control<QCheckBox>(Form, box.Control); check && check->isChecked())
            options |= box.Option;
    Editor.SetOptions(options);
    for (const TEditorSettingControl &c : kControls) {
        const QString property = QLatin1String(c.Property);
        switch (c.Kind) {
        case K::Switch:
            if (auto *check = Control<QCheckBox>(Form, c.Control))
                WriteInt(Editor, property, check->isChecked());
            break;
        case K::Colour:
            if (auto *button = Control<TColorButton>(Form, c.Control))
                WriteInt(Editor, property, button->Selected());
            break;
        // Only the conversion to int is checked here; the table's limits are applied by
        // CheckEditRange.
        case K::Number:
            if (auto *edit = Control<QLineEdit>(Form, c.Control))
                WriteInt(Editor, property, EditInteger(edit->text()));
            break;
        case K::Text:
            if (auto *edit = Control<QLineEdit>(Form, c.Control))
                Editor.TabList()->SetAsString(edit->text());
            break;
        case K::Index:
            // An index of -1 means that nothing is selected, and the editor then keeps its value.
            if (auto *combo = Control<QComboBox>(Form, c.Control); combo && combo->currentIndex() >= 0)
                WriteInt(Editor, property, combo->currentIndex());
            break;
        case K::Font:
            // Copies the font's contents into the editor's font object, so the button and the
            // editor go on owning separate fonts.
            if (auto *button = Control<TFontButton>(Form, c.Control))
                FontOf(Editor, property)->Assign(*button->Font());
            break;
        }
    }
}

QWidget *EditorSettingsForm()
{
    return SettingsForm();
}

void SetEditorSettingsForm(QWidget *Form)
{
    // Only editors set up after this call take their settings from the new form; those already
    // open are not touched here.
    SettingsForm() = Form;
}

void ApplyEditorSettings(TCustomSyntaxMemo *Editor)
{
    // Without a registered form the editor keeps the settings it has. The TEditorFrame constructor
    // comes through here, so a new document takes on whatever the form's controls hold at that
    // time.
    if (QWidget *form = SettingsForm(); form && Editor)
        ApplyEditorSettings(*form, *Editor);
}
