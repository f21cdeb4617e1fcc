/*
 * Creates the controls of the form wizards and turns their state into field structs. A constructor
 * passes its heading to TWizardFrame, adds its rows from top to bottom and finishes with FixSize.
 * Fields can be called whenever the current input is wanted: it reads the widgets afresh, stores
 * nothing and adds the shared attributes from Common. The field structs are filled by position, so
 * the order inside the braces matters; many neighbours are plain strings, and a mix-up there would
 * still compile.
 */
#include "FormWizardDialogs.h"

#include "Guard.h"
#include "PictureBrowse.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The first string of each heading is the name of its dialog class without the leading T.
constexpr TWizardHeading kForm{"frmFormc", "Form Container", "Form Container",
                               "Create form which acts as container for controls e.g. buttons", "form element"};
constexpr TWizardHeading kButton{"frmFormbut", "Button", "Button", "Create a push, submit or a reset button",
                                 "button"};
constexpr TWizardHeading kImageButton{"frmFormim", "Image Button", "Image Button",
                                      "Creates a graphical submit button.", "button"};
constexpr TWizardHeading kTextField{"frmFormt", "Textfield", "Textfield",
                                    "Creates a single-line text input control.", "radio"};
constexpr TWizardHeading kHidden{"frmFormh", "Hidden Field", "Hidden Field", "Creates a hidden control", "hidden"};
constexpr TWizardHeading kPassword{"frmFormp", "Password", "Password field",
                                   "Creates single-line text input control.", "password"};
constexpr TWizardHeading kTextArea{"frmFormtb", "Textbox", "Textbox", "Creates a multi-line text input control",
                                   "text box"};
constexpr TWizardHeading kRadio{"frmFormr", "Radio Button", "Radio Button",
                                "Radio buttons are on/off switches toggled by the user", "radio"};
constexpr TWizardHeading kCheckBox{"frmFormch", "Checkbox", "Checkbox",
                                   "Checkboxes are on/off switches toggled by the user", "checkbox"};
constexpr TWizardHeading kFileUpload{
    "frmFormf", "File Upload", "File Upload",
    "Allows the user to select files so that their contents may be submitted with the form.", "file"};

// The box has no parent yet; the caller must put it into a layout, which hands it to the dialog.
QCheckBox *Check(const char *Caption, const char *ObjectName)
{
    auto *check = new QCheckBox(QString::fromUtf8(Caption));
    check->setObjectName(QLatin1String(ObjectName));
    return check;
}

// Unlike Check, this also places the button. Group has to be the layout of a group box: buttons
// with the same parent exclude each other, so the box is what makes them one choice.
QRadioButton *Radio(QLayout *Group, const char *Caption, const char *ObjectName)
{
    auto *radio = new QRadioButton(QString::fromUtf8(Caption));
    radio->setObjectName(QLatin1String(ObjectName));
    Group->addWidget(radio);
    return radio;
}

// A memo's lines as a string list holds them: a final line break ends the last line rather than
// starting an empty one, and an empty memo has no lines.
std::vector<QString> MemoLines(const QString &Text)
{
    std::vector<QString> lines;
    if (Text.isEmpty())
        return lines;
    // "one\r\ntwo\n" splits into "one\r", "two" and an empty piece. The empty piece is dropped and
    // the carriage return cut, leaving "one" and "two".
    QStringList split = Text.split(QLatin1Char('\n'));
    // Removes one empty piece at most, so blank lines the user typed before the final break
    // survive: "a\n\n" gives "a" and an empty line. The list can't be empty here, as split returns
    // at least one piece.
    if (split.last().isEmpty())
        split.removeLast();
    for (QString &line : split) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TfrmFormc::TfrmFormc(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kForm, Router, Parent)
{
    edAction = AddEdit("Action:", "edAction");
    cbMethod = AddCombo("Method:", "cbMethod", {QStringLiteral("GET"), QStringLiteral("POST")}, false);
    // Starts on GET, so Fields has a method to report even if the user never touches the list.
    // Target and encoding type get no starting choice here.
    cbMethod->setCurrentIndex(0);
    cbTarget = AddCombo("Target:", "cbTarget",
                        {QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_parent"),
                         QStringLiteral("_top")},
                        true);
    cbEncType = AddCombo("Encoding Type:", "cbEncType",
                         {QStringLiteral("text/plain"), QStringLiteral("application/x-www-form-urlencoded"),
                          QStringLiteral("multipart/form-data")},
                         true);
    FixSize();
}

TFormFields TfrmFormc::Fields() const
{
    // The order is action, method, target, encoding type and the common attributes, as BuildForm
    // uses them.
    return {edAction->text(), cbMethod->currentText(), cbTarget->currentText(), cbEncType->currentText(), Common()};
}

TfrmFormbut::TfrmFormbut(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kButton, Router, Parent)
{
    auto *group = new QGroupBox(QStringLiteral("Button Type"));
    group->setObjectName(QStringLiteral("rgType"));
    // Giving the group box to the layout's constructor makes it the parent of the radio buttons
    // added below.
    auto *groupLayout = new QVBoxLayout(group);
    rbPush = Radio(groupLayout, "Push button", "rbPush");
    rbSubmit = Radio(groupLayout, "Submit", "rbSubmit");
    rbReset = Radio(groupLayout, "Reset", "rbReset");
    // One button is checked from the start, so the group has an answer before the user clicks.
    rbPush->setChecked(true);
    GeneralLayout->addRow(group);
    edValue = AddEdit("Value:", "edValue");
    edURL = AddEdit("URL:", "edURL");
    FixSize();
}

TButtonFields TfrmFormbut::Fields() const
{
    // Push is the fallback: it is returned whenever neither Submit nor Reset is checked, without
    // asking rbPush.
    const TButtonType type = rbSubmit->isChecked() ? TButtonType::Submit
                             : rbReset->isChecked() ? TButtonType::Reset
                                                    : TButtonType::Push;
    return {type, edValue->text(), edURL->text(), Common()};
}

TfrmFormim::TfrmFormim(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kImageButton, Router, Parent)
{
    // Sets all three members passed to it, so it has to run before SpeedButton1 is connected
    // below.
    AddPictureRow(edPicture, SpeedButton1, cbFullPath);
    cbAlign = AddCombo("Alignment:", "cbAlign", FormAlignments(), true);
    edBorder = AddEdit("Border:", "edBorder");
    edWidth = AddEdit("Width:", "edWidth");
    edHeight = AddEdit("Height:", "edHeight");
    Image1 = AddPreviewPage();
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton1Click", [&] { SpeedButton1Click(); }); });
    FixSize();
}

void TfrmFormim::SpeedButton1Click()
{
    // Hands over this dialog's own widgets rather than their texts. Whatever the text boxes hold
    // afterwards is what Fields reads, the same as typed input.
    BrowsePicture({edPicture, cbFullPath, edWidth, edHeight, Image1});
}

TImageButtonFields TfrmFormim::Fields() const
{
    // Border, width and height are passed on as typed, not converted to numbers. The state of
    // cbFullPath is not part of the result.
    return {edPicture->text(), cbAlign->currentText(), edBorder->text(), edWidth->text(), edHeight->text(),
            Common()};
}

// Shared by the text and password dialogs, which differ only in the heading they pass in.
TTextFieldDialog::TTextFieldDialog(const TWizardHeading &Heading, THelpRouter *Router, QWidget *Parent)
    : TWizardFrame(Heading, Router, Parent)
{
    edValue = AddEdit("Value:", "edValue");
    cbAlign = AddCombo("Alignment:", "cbAlign", FormAlignments(), true);
    // Size and length are free text here, so either can be left empty, unlike the spin box of
    // TfrmFormf.
    edSize = AddEdit("Size:", "edSize");
    edMaxLength = AddEdit("Lenght:", "edMaxLength");
    cbReadonly = Check("Readonly", "cbReadonly");
    GeneralLayout->addRow(cbReadonly);
    FixSize();
}

TTextFieldFields TTextFieldDialog::Fields() const
{
    // The result doesn't say which of the two elements it is for; that is settled by calling
    // BuildTextField or BuildPasswordField.
    return {edValue->text(), cbAlign->currentText(), edSize->text(), edMaxLength->text(), cbReadonly->isChecked(),
            Common()};
}

TfrmFormt::TfrmFormt(THelpRouter *Router, QWidget *Parent) : TTextFieldDialog(kTextField, Router, Parent) {}

TfrmFormp::TfrmFormp(THelpRouter *Router, QWidget *Parent) : TTextFieldDialog(kPassword, Router, Parent) {}

TfrmFormh::TfrmFormh(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kHidden, Router, Parent)
{
    edValue = AddEdit("Value:", "edValue");
    FixSize();
}

THiddenFields TfrmFormh::Fields() const
{
    return {edValue->text(), Common()};
}

TfrmFormtb::TfrmFormtb(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kTextArea, Router, Parent)
{
    edCols = AddEdit("Cols:", "edCols");
    edRows = AddEdit("Rows:", "edRows");
    cbWrap = AddCombo("Wrap:", "cbWrap",
                      {QStringLiteral("OFF"), QStringLiteral("VIRTUAL"), QStringLiteral("PHYSICAL")}, true);
    // Selects OFF, the first item, as the starting wrap mode.
    cbWrap->setCurrentIndex(0);
    edMaxLength = AddEdit("Lenght:", "edMaxLength");
    cbReadonly = Check("Readonly", "cbReadonly");
    cbDisabled = Check("Disabled", "cbDisabled");
    // Puts both check boxes side by side in a single row.
    auto *flags = new QHBoxLayout;
    flags->addWidget(cbReadonly);
    flags->addWidget(cbDisabled);
    GeneralLayout->addRow(flags);
    mContents = new QPlainTextEdit;
    mContents->setObjectName(QStringLiteral("mContents"));
    // The Tab key moves on to the next control instead of typing a tab into the memo, which keeps
    // the dialog usable from the keyboard.
    mContents->setTabChangesFocus(true);
    GeneralLayout->addRow(QStringLiteral("Contents:"), mContents);
    FixSize();
}

TTextAreaFields TfrmFormtb::Fields() const
{
    // The memo goes through MemoLines because BuildTextArea ends each line itself. "one" and "one"
    // with a line break after it therefore give the same result.
    return {edCols->text(),
            edRows->text(),
            cbWrap->currentText(),
            edMaxLength->text(),
            cbReadonly->isChecked(),
            cbDisabled->isChecked(),
            MemoLines(mContents->toPlainText()),
            Common()};
}

TfrmFormr::TfrmFormr(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kRadio, Router, Parent)
{
    edValue = AddEdit("Value:", "edValue");
    cbAlign = AddCombo("Alignment:", "cbAlign", FormAlignments(), true);
    cbChecked = Check("Checked:", "cbChecked");
    GeneralLayout->addRow(cbChecked);
    FixSize();
}

TRadioFields TfrmFormr::Fields() const
{
    // The check box state is passed as a bool, which BuildRadioButton turns into the checked
    // attribute.
    return {edValue->text(), cbAlign->currentText(), cbChecked->isChecked(), Common()};
}

TfrmFormch::TfrmFormch(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kCheckBox, Router, Parent)
{
    edValue = AddEdit("Value:", "edValue");
    cbAlign = AddCombo("Alignment:", "cbAlign", FormAlignments(), true);
    auto *group = new QGroupBox(QStringLiteral("Initial State"));
    group->setObjectName(QStringLiteral("rgState"));
    auto *groupLayout = new QHBoxLayout(group);
    rbChecked = Radio(groupLayout, "Checked", "rbChecked");
    rbUnchecked = Radio(groupLayout, "Unchecked", "rbUnchecked");
    // New check boxes start out unchecked unless the user picks the other button.
    rbUnchecked->setChecked(true);
    GeneralLayout->addRow(group);
    FixSize();
}

TCheckBoxFields TfrmFormch::Fields() const
{
    // Reading rbChecked is enough, since the two buttons exclude each other.
    return {edValue->text(), cbAlign->currentText(), rbChecked->isChecked(), Common()};
}

TfrmFormf::TfrmFormf(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kFileUpload, Router, Parent)
{
    edAccept = AddEdit("Accept:", "edAccept");
    seSize = new QSpinBox;
    seSize->setObjectName(QStringLiteral("seSize"));
    // The range is set before the value, and its lower bound means Fields never reports a size
    // below 1.
    seSize->setRange(1, 1000);
    seSize->setValue(20);
    GeneralLayout->addRow(QStringLiteral("Size:"), seSize);
    edValue = AddEdit("Initial Value:", "edValue");
    FixSize();
}

TFileUploadFields TfrmFormf::Fields() const
{
    // Size is the one number in this struct; BuildFileUpload converts it to text.
    return {edAccept->text(), seSize->value(), edValue->text(), Common()};
}
