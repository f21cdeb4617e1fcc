#pragma once
// The form elements the form wizards build: for each, the fields its dialog collects and the
// pure function that turns them into the text put around the selection. The dialogs
// (FormWizardDialogs.h, DropDownWizard.h) only map their widgets to these structs.

#include "WizardAttributes.h"

#include <vector>

struct TFormFields {
    QString Action;
    QString Method = QStringLiteral("GET");
    QString Target;
    QString EncodingType;
    TCommonAttributes Common;
};
TInsertion BuildForm(const TFormFields &Fields);

enum class TButtonType { Push, Submit, Reset };
struct TButtonFields {
    TButtonType Type = TButtonType::Push;
    QString Value;
    QString URL;
    TCommonAttributes Common;
};
TInsertion BuildButton(const TButtonFields &Fields);

struct TImageButtonFields {
    QString Picture; // empty writes the placeholder picture
    QString Alignment;
    QString Border;
    QString Width;
    QString Height;
    TCommonAttributes Common;
};
TInsertion BuildImageButton(const TImageButtonFields &Fields);

// The one-line text field and the password field share their fields.
struct TTextFieldFields {
    QString Value;
    QString Alignment;
    QString Size;
    QString MaxLength;
    bool Readonly = false;
    TCommonAttributes Common;
};
TInsertion BuildTextField(const TTextFieldFields &Fields);
TInsertion BuildPasswordField(const TTextFieldFields &Fields);

struct THiddenFields {
    QString Value;
    TCommonAttributes Common;
};
TInsertion BuildHiddenField(const THiddenFields &Fields);

struct TTextAreaFields {
    QString Cols;
    QString Rows;
    QString Wrap = QStringLiteral("OFF");
    QString MaxLength;
    bool Readonly = false;
    bool Disabled = false;
    std::vector<QString> Contents; // the lines of "Contents:"
    TCommonAttributes Common;
};
TInsertion BuildTextArea(const TTextAreaFields &Fields);

struct TRadioFields {
    QString Value;
    QString Alignment;
    bool Checked = false;
    TCommonAttributes Common;
};
TInsertion BuildRadioButton(const TRadioFields &Fields);

struct TCheckBoxFields {
    QString Value;
    QString Alignment;
    bool Checked = false; // the "Initial State"
    TCommonAttributes Common;
};
TInsertion BuildCheckBox(const TCheckBoxFields &Fields);

struct TFileUploadFields {
    QString Accept;
    int Size = 20;
    QString InitialValue;
    TCommonAttributes Common;
};
TInsertion BuildFileUpload(const TFileUploadFields &Fields);

// One choice of a drop-down menu: Value is submitted, Choice is what the page shows.
struct TDropDownChoice {
    QString Value;
    QString Choice;
};
struct TDropDownFields {
    int Size = 20;
    int Height = 1;
    bool Disabled = false;
    std::vector<TDropDownChoice> Choices; // in list order
    TCommonAttributes Common;
};
TInsertion BuildDropDown(const TDropDownFields &Fields);
