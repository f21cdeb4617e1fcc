/*
 * Edits the settings of a memo in a dialog that leaves the memo alone while it is open. ShowMemo
 * copies the settings into widgets and two font members, and ApplyTo writes them back after OK. In
 * between, OkClicked closes the dialog only when CheckFields finds that the typed fields can be
 * read, which is what lets ApplyTo parse them again without handling errors. The option boxes are
 * kept by bit number, and the same bit loop serves both directions. CustomizeSyntMemo runs the
 * steps in order.
 */
#include "vxCustEditDlg.h"

#include "vxColorCombo.h"
#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxSyntMemoControl.h"
#include "vxTabList.h"

#include "Components.h"
#include "Exception.h"
#include "Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Number only names the widget. Bit is the option's place in the integer form of the set and also
// the index into FOptionBoxes, so it has to be unique and within 0 to 31, the range the loops of
// ShowMemo and ApplyTo cover.
struct TOptionBox {
    int Number; // CheckBoxN
    const char *Caption;
    int Bit; // member of TSyntaxMemoOptions
};

// The order here is the order in the grid and is independent of both numbers. Numbers 3, 5, 6, 9
// and 33 are absent because they name boxes outside the option set, which the constructor makes
// one by one. Bit 15 has no box, so code that walks the bits has to test each slot for null.
constexpr TOptionBox OptionBoxes[] = {
    {11, "Overwrite blocks", 0},        {10, "Persistent blocks", 1},
    {14, "Enable column selection", 2}, {7, "Double click line", 3},
    {12, "Keep caret in text", 4},      {13, "Copy to clipboard as RTF", 5},
    {15, "Hide selection (no focus)", 6}, {16, "Hide dynamic (no focus)", 7},
    {1, "Auto indent mode", 8},         {2, "Backspace unindents", 9},
    {4, "Group undo", 10},              {20, "Group redo", 11},
    {8, "Fixed line height", 12},       {17, "Enable text dragging", 13},
    {18, "Collapse empty lines", 14},   {19, "Keep trailing blanks", 16},
    {21, "Float markers", 17},          {22, "Undo after save", 18},
    {23, "Disable selection", 19},      {24, "Show caret in read only mode", 20},
    {25, "Draw curent line focus", 21}, {26, "Hide cursor on type", 22},
    {27, "Scroll to past line", 23},    {28, "Greedy selection", 24},
    {29, "Keep selection mode", 25},    {30, "Smart caret", 26},
    {31, "Word break on right margin", 27}, {32, "Optimal fill", 28},
    {34, "Fixed column move", 29},      {35, "Variable horizontal scroll bar", 30},
    {36, "Unindent keep align", 31},
};

// Number ends up in the object name, so 33 gives "CheckBox33"; the two helpers below do the same
// for edits and colour boxes. Numbers must not repeat within a kind if the names are to stay
// distinct.
QCheckBox *Check(QWidget *Parent, int Number, const char *Caption)
{
    auto *box = new QCheckBox(QString::fromLatin1(Caption), Parent);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(Number));
    return box;
}

QLineEdit *Edit(QWidget *Parent, int Number)
{
    auto *edit = new QLineEdit(Parent);
    edit->setObjectName(QStringLiteral("Edit%1").arg(Number));
    return edit;
}

TColorCombo *ColorBox(QWidget *Parent, int Number)
{
    auto *box = new TColorCombo(Parent);
    box->setObjectName(QStringLiteral("ColorBox%1").arg(Number));
    return box;
}

// Takes decimal text with an optional sign and blanks around it: " 42 " gives 42. Empty text,
// "0x10", "4 2" and a number too large for int all throw, and the message quotes the text as
// typed, blanks included.
int ToInt(const QString &Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return value;
}

// The button's own font shows the font it holds.
void ShowFontOn(QPushButton *Button, const TFont &Font)
{
    Button->setFont(Font.ToQFont());
}

} // namespace

// Both limits are inclusive, and -1 stands for no limit on that side, so -1 itself cannot be used
// as a limit. With 0 and 1000 the text "1000" passes and "1001" throws; with 0 and -1 any int from
// 0 up passes. Text that is no integer throws from ToInt before the limits are looked at.
int CheckIntRange(const QLineEdit &Edit, int Min, int Max)
{
    const int value = ToInt(Edit.text());
    if (Min != -1 && value < Min)
        throw Exception(QStringLiteral("Invalid value \"%1\".\r\nMinimum value is \"%2\"").arg(value).arg(Min));
    if (Max != -1 && value > Max)
        throw Exception(QStringLiteral("Invalid value \"%1\".\r\nMaximum value is \"%2\"").arg(value).arg(Max));
    return value;
}

// The hook is one static object shared by all dialogs and created on the first call. It is
// returned by reference so that a caller can assign to it.
std::function<void(int)> &TCustSyntMemoDlg::HelpHook()
{
    static std::function<void(int)> hook;
    return hook;
}

TCustSyntMemoDlg::TCustSyntMemoDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("CustSyntMemoDlg"));
    setWindowTitle(QStringLiteral("Editor Options"));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QLabel(QStringLiteral("<b>Code Editor Options</b><br>Change the Code Editor settings"), this);
    header->setObjectName(QStringLiteral("lbHeader"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    header->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(header);

    auto *options = new QGroupBox(QStringLiteral("Editor options"), this);
    auto *optionGrid = new QGridLayout(options);
    int cell = 0;
    for (const TOptionBox &option : OptionBoxes) {
        QCheckBox *box = Check(options, option.Number, option.Caption);
        // Stored by bit, not by place in the table: "Auto indent mode" goes to slot 8 whatever its
        // row.
        FOptionBoxes[option.Bit] = box;
        // Three boxes to a row: cell 7 lands in row 2, column 1.
        optionGrid->addWidget(box, cell / 3, cell % 3);
        ++cell;
    }
    // The table's 31 boxes took cells 0 to 30, so this one and the next complete the last row as
    // cells 31 and 32, in columns 1 and 2 of row 10. They stay out of FOptionBoxes because the
    // memo has separate setters for them.
    FWordWrap = Check(options, 33, "Word wrap");
    optionGrid->addWidget(FWordWrap, cell / 3, cell % 3);
    ++cell;
    FReplaceMode = Check(options, 3, "Overwrite mode");
    optionGrid->addWidget(FReplaceMode, cell / 3, cell % 3);
    layout->addWidget(options);

    auto *middle = new QHBoxLayout;
    auto *gutter = new QGroupBox(QStringLiteral("Gutter"), this);
    auto *gutterForm = new QFormLayout(gutter);
    FGutterVisible = Check(gutter, 5, "Visible");
    gutterForm->addRow(FGutterVisible);
    FGutterColor = ColorBox(gutter, 1);
    gutterForm->addRow(QStringLiteral("Color:"), FGutterColor);
    FGutterWidth = Edit(gutter, 1);
    gutterForm->addRow(QStringLiteral("Width:"), FGutterWidth);
    middle->addWidget(gutter);

    auto *margin = new QGroupBox(QStringLiteral("Right margin"), this);
    auto *marginForm = new QFormLayout(margin);
    FShowRightMargin = Check(margin, 9, "Visible");
    marginForm->addRow(FShowRightMargin);
    FRightMarginColor = ColorBox(margin, 2);
    marginForm->addRow(QStringLiteral("Color:"), FRightMarginColor);
    FRightMargin = Edit(margin, 4);
    marginForm->addRow(QStringLiteral("Position:"), FRightMargin);
    middle->addWidget(margin);

    auto *fonts = new QGroupBox(QStringLiteral("Fonts"), this);
    auto *fontForm = new QFormLayout(fonts);
    FEditorFontButton = new QPushButton(QStringLiteral("&Editor font"), fonts);
    FEditorFontButton->setObjectName(QStringLiteral("btnEditorFont"));
    FLineFontButton = new QPushButton(QStringLiteral("&Line numbers"), fonts);
    FLineFontButton->setObjectName(QStringLiteral("btnLineNumbersFont"));
    fontForm->addRow(FEditorFontButton, FLineFontButton);
    FLineNumbersVisible = Check(fonts, 6, "Line numeration");
    FNumberingStyle = new QComboBox(fonts);
    FNumberingStyle->setObjectName(QStringLiteral("ComboBox2"));
    // The index is cast to and from TLineNumberingStyle, so the items have to keep the order of
    // that enumeration.
    FNumberingStyle->addItems({QStringLiteral("Default"), QStringLiteral("BDS style"), QStringLiteral("Each 5"),
                               QStringLiteral("Only curent")});
    fontForm->addRow(FLineNumbersVisible, FNumberingStyle);
    FColor = ColorBox(fonts, 3);
    fontForm->addRow(QStringLiteral("Background Color"), FColor);
    middle->addWidget(fonts);
    layout->addLayout(middle);

    auto *panel = new QFormLayout;
    FUndoLimit = Edit(this, 2);
    panel->addRow(QStringLiteral("&Undo limit:"), FUndoLimit);
    FTabStops = Edit(this, 3);
    panel->addRow(QStringLiteral("Tab &stops:"), FTabStops);
    FTabMode = new QComboBox(this);
    FTabMode->setObjectName(QStringLiteral("ComboBox1"));
    // The index is cast to and from TTabMode, so the order matters here too.
    FTabMode->addItems({QStringLiteral("Use TAB character"), QStringLiteral("Insert spaces"),
                        QStringLiteral("Dialog behaviour"), QStringLiteral("Smart Tab")});
    panel->addRow(QStringLiteral("&Tab mode:"), FTabMode);
    FCollapseLevel = Edit(this, 5);
    panel->addRow(QStringLiteral("Colla&pse level:"), FCollapseLevel);
    FBlockIndent = Edit(this, 6);
    panel->addRow(QStringLiteral("&Block indent:"), FBlockIndent);
    layout->addLayout(panel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TCustSyntMemoDlg::OkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] {
        // Without a hook the button does nothing; calling an empty std::function would throw
        // std::bad_function_call.
        if (HelpHook())
            HelpHook()(1);
    });
    // The font member is passed by reference, so the choice stays in the dialog until ApplyTo.
    connect(FEditorFontButton, &QPushButton::clicked, this, [this] { FontClicked(FEditorFontButton, FEditorFont); });
    connect(FLineFontButton, &QPushButton::clicked, this, [this] { FontClicked(FLineFontButton, FLineFont); });
}

// Fills the dialog from Memo and has to run before it is shown, since the constructor leaves the
// number fields empty. Memo is only read.
void TCustSyntMemoDlg::ShowMemo(const TCustomSyntaxMemo &Memo)
{
    const quint32 options = Memo.Options().toInt();
    for (int bit = 0; bit < 32; ++bit) {
        // A value of 0x101 checks the boxes of bits 0 and 8, "Overwrite blocks" and "Auto indent
        // mode".
        if (FOptionBoxes[bit])
            FOptionBoxes[bit]->setChecked(options & (1u << bit));
    }
    FWordWrap->setChecked(Memo.WordWrap());
    FReplaceMode->setChecked(Memo.ReplaceMode());
    FGutterVisible->setChecked(Memo.Gutter()->Visible());
    FGutterColor->SetSelected(Memo.Gutter()->Color());
    FGutterWidth->setText(QString::number(Memo.Gutter()->Width()));
    FShowRightMargin->setChecked(Memo.ShowRightMargin());
    FRightMarginColor->SetSelected(Memo.RightMarginColor());
    FRightMargin->setText(QString::number(Memo.RightMargin()));
    // The font is copied into the dialog, so that choosing another one does not reach the memo
    // before OK.
    FEditorFont.Assign(*Memo.Font());
    ShowFontOn(FEditorFontButton, FEditorFont);
    FLineFont.Assign(*Memo.LineNumbers()->Font());
    ShowFontOn(FLineFontButton, FLineFont);
    FLineNumbersVisible->setChecked(Memo.LineNumbers()->Visible());
    const int style = int(Memo.LineNumbers()->NumberingStyle());
    // A style past the listed four leaves the combo box without a selection, which ApplyTo takes
    // as a sign to keep the memo's style.
    FNumberingStyle->setCurrentIndex(style < FNumberingStyle->count() ? style : -1);
    FColor->SetSelected(Memo.Color());
    FUndoLimit->setText(QString::number(Memo.UndoLimit()));
    FTabStops->setText(Memo.TabList()->AsString());
    FTabMode->setCurrentIndex(int(Memo.TabMode()));
    FCollapseLevel->setText(QString::number(Memo.CollapseLevel()));
    FBlockIndent->setText(QString::number(Memo.BlockIndent()));
}

// Tries the typed fields in turn and returns the message of the first that fails, so the user sees
// one error at a time. An empty string means that all of them passed. A typed field added to
// ApplyTo needs its check here as well.
QString TCustSyntMemoDlg::CheckFields() const
{
    try {
        CheckIntRange(*FGutterWidth, 0, 1000);
        CheckIntRange(*FUndoLimit, 0, -1);
        CheckIntRange(*FRightMargin, 0, 1024);
        // The value is dropped; the call is made for the exception it throws on bad text.
        ToInt(FCollapseLevel->text());
        // The tab stops are parsed into a throw-away list by the same SetAsString that ApplyTo
        // calls, so a text it rejects with an exception is reported before the memo is changed.
        TTabList scratch;
        scratch.SetAsString(FTabStops->text());
        ToInt(FBlockIndent->text());
    } catch (const Exception &error) {
        return error.Message();
    }
    return QString();
}

// Expects fields that CheckFields has passed. ToInt throws on bad text, and as the settings are
// written one after another, a throw halfway would leave the memo with some new settings and some
// old ones.
void TCustSyntMemoDlg::ApplyTo(TCustomSyntaxMemo &Memo) const
{
    quint32 options = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (FOptionBoxes[bit] && FOptionBoxes[bit]->isChecked())
            options |= 1u << bit;
    }
    Memo.SetOptions(TSyntaxMemoOptions::fromInt(options));
    Memo.SetShowRightMargin(FShowRightMargin->isChecked());
    Memo.SetReplaceMode(FReplaceMode->isChecked());
    Memo.Gutter()->SetColor(FGutterColor->Selected());
    Memo.SetRightMarginColor(FRightMarginColor->Selected());
    Memo.Gutter()->SetWidth(ToInt(FGutterWidth->text()));
    Memo.SetUndoLimit(ToInt(FUndoLimit->text()));
    Memo.SetCollapseLevel(ToInt(FCollapseLevel->text()));
    Memo.TabList()->SetAsString(FTabStops->text());
    Memo.SetRightMargin(ToInt(FRightMargin->text()));
    Memo.SetBlockIndent(ToInt(FBlockIndent->text()));
    Memo.SetTabMode(TTabMode(FTabMode->currentIndex()));
    // One local font serves both calls and dies on return, so this relies on SetFont copying what
    // it is given.
    TFont font;
    font.Assign(FEditorFont);
    Memo.SetFont(&font);
    font.Assign(FLineFont);
    Memo.LineNumbers()->SetFont(&font);
    Memo.Gutter()->SetVisible(FGutterVisible->isChecked());
    Memo.LineNumbers()->SetVisible(FLineNumbersVisible->isChecked());
    Memo.SetColor(FColor->Selected());
    Memo.SetWordWrap(FWordWrap->isChecked());
    // With no selection the index is -1, which is no numbering style, so the memo keeps the one it
    // has.
    if (FNumberingStyle->currentIndex() >= 0)
        Memo.LineNumbers()->SetNumberingStyle(TLineNumbers::TLineNumberingStyle(FNumberingStyle->currentIndex()));
}

// Closes the dialog only when the fields pass. After a failure it stays open with the text as
// typed, ready to be corrected.
void TCustSyntMemoDlg::OkClicked()
{
    const QString failure = CheckFields();
    if (!failure.isEmpty()) {
        platform::Prompts().MessageDlg(failure, mtError, mbOK);
        return;
    }
    done(mrOk);
}

// Font is one of the dialog's two font members. The chooser works on a copy, so cancelling it
// leaves both the member and the look of the button unchanged.
void TCustSyntMemoDlg::FontClicked(QPushButton *Button, TFont &Font)
{
    TFont chosen;
    chosen.Assign(Font);
    if (!platform::Prompts().ChooseFont(chosen))
        return;
    Font.Assign(chosen);
    ShowFontOn(Button, Font);
}

// True means that the settings were written to Memo; for a null Memo or a cancelled dialog the
// result is false and nothing is written.
bool CustomizeSyntMemo(TCustomSyntaxMemo *Memo)
{
    if (!Memo)
        return false;
    TCustSyntMemoDlg dialog(Memo->window());
    dialog.ShowMemo(*Memo);
    if (platform::Prompts().ShowModal(&dialog) != mrOk)
        return false;
    // Reached only with mrOk, which OkClicked gives after CheckFields has passed, so the fields
    // can be parsed here.
    dialog.ApplyTo(*Memo);
    return true;
}
