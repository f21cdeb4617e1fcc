/*
 * Builds the general find form and maps search options to its controls. The text field drives the
 * buttons through UpdateButtons, and closing goes through done, which asks the virtual CanAccept
 * before an OK. Derived forms add their own controls to the protected layouts and can extend
 * CanAccept, Option, SetOption and Shows. The radio group class used here gives each button its
 * list position as an id, so that a choice can be read and set as a number.
 */
#include "vxFTextDlg.h"

#include "vxEventGuard.h"

#include "Prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// ---- TvxRadioGroup ------------------------------------------------------------------------------------

TvxRadioGroup::TvxRadioGroup(const QString &Title, const QStringList &Items, QWidget *Parent)
    : QWidget(Parent), FButtons(new QButtonGroup(this))
{
    auto *box = new QGroupBox(Title, this);
    auto *inner = new QVBoxLayout(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto *button = new QRadioButton(Items.at(i), box);
        // The id is the list position; ItemIndex, SetItemIndex and Button all depend on this.
        FButtons->addButton(button, i);
        inner->addWidget(button);
    }
    inner->addStretch(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    // Starts with the first item checked. With an empty Items there is no button to check, and
    // ItemIndex stays -1.
    SetItemIndex(0);
}

int TvxRadioGroup::ItemIndex() const
{
    return FButtons->checkedId();
}

// An index without a button, such as -1 or one past the end, is ignored and the present choice
// stays. Checking one button unchecks the others because a QButtonGroup is exclusive by default.
void TvxRadioGroup::SetItemIndex(int Index)
{
    if (QAbstractButton *button = FButtons->button(Index))
        button->setChecked(true);
}

QAbstractButton *TvxRadioGroup::Button(int Index) const
{
    return FButtons->button(Index);
}

// ---- TFindTextDlg -------------------------------------------------------------------------------------

TFindTextDlg::TFindTextDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("FindTextDlg"));
    setWindowTitle(QStringLiteral("Find Text"));

    FText = new QComboBox(this);
    FText->setObjectName(QStringLiteral("cbFindText"));
    FText->setEditable(true);
    FText->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is what is searched: no inline completion from the history.
    FText->setCompleter(nullptr);
    FText->setMinimumContentsLength(30);
    auto *label = new QLabel(QStringLiteral("&Text to find:"), this);
    label->setBuddy(FText);
    // Kept as a member so that derived forms can add rows; TReplaceTextDlg puts its replacement
    // text in row 1.
    FTextRows = new QGridLayout;
    FTextRows->addWidget(label, 0, 0);
    FTextRows->addWidget(FText, 0, 1);
    FTextRows->setColumnStretch(1, 1);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("gbOptions"));
    // Must exist before the first AddCheckBox call, which appends to this layout. Boxes added
    // later by a derived constructor land below these three.
    FOptionBoxes = new QVBoxLayout(options);
    FCase = AddCheckBox(QStringLiteral("&Case sensitive"), QStringLiteral("cbCaseSensitive"));
    FWholeWords = AddCheckBox(QStringLiteral("&Whole words only"), QStringLiteral("cbWholeWords"));
    FRegExpr = AddCheckBox(QStringLiteral("Reg&ular expressions"), QStringLiteral("cbRegularExpr"));

    FDirection = new TvxRadioGroup(QStringLiteral("Direction"),
                                   {QStringLiteral("Forwar&d"), QStringLiteral("&Backward")}, this);
    FDirection->setObjectName(QStringLiteral("rgDirection"));
    FScope = new TvxRadioGroup(QStringLiteral("Scope"),
                               {QStringLiteral("&Global"), QStringLiteral("&Selected text")}, this);
    FScope->setObjectName(QStringLiteral("rgScope"));
    FOrigin = new TvxRadioGroup(QStringLiteral("Origin"),
                                {QStringLiteral("&From cursor"), QStringLiteral("&Entire scope")}, this);
    FOrigin->setObjectName(QStringLiteral("rgOrigin"));

    auto *topRow = new QHBoxLayout;
    topRow->addWidget(options, 1);
    topRow->addWidget(FDirection, 1);
    FGroups = new QHBoxLayout;
    FGroups->addWidget(FScope, 1);
    FGroups->addWidget(FOrigin, 1);

    FOK = new QPushButton(QStringLiteral("&OK"), this);
    FOK->setObjectName(QStringLiteral("btnOK"));
    FOK->setDefault(true);
    FAll = new QPushButton(QStringLiteral("Search &All"), this);
    FAll->setObjectName(QStringLiteral("btnAll"));
    // In a QDialog a focused auto-default button becomes the default one. Turning this off here
    // and for Cancel keeps OK as the default.
    FAll->setAutoDefault(false);
    FCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    FCancel->setAutoDefault(false);
    // Calls done rather than accept so that the result tells OK from All. Both go through the
    // override below, where only mrOk is checked.
    connect(FOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(FAll, &QPushButton::clicked, this, [this] { done(mrAll); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(FAll);
    buttons->addWidget(FCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(FTextRows);
    layout->addLayout(topRow);
    layout->addLayout(FGroups);
    layout->addLayout(buttons);

    connect(FText, &QComboBox::editTextChanged, this, [this] { UpdateButtons(); });
    // The field starts empty and no change signal has arrived yet, so this call disables OK and
    // All at the start.
    UpdateButtons();
}

QCheckBox *TFindTextDlg::AddCheckBox(const QString &Caption, const QString &Name)
{
    auto *box = new QCheckBox(Caption, this);
    box->setObjectName(Name);
    FOptionBoxes->addWidget(box);
    return box;
}

QString TFindTextDlg::Text() const
{
    return FText->currentText();
}

void TFindTextDlg::SetText(const QString &Value)
{
    FText->setEditText(Value);
    UpdateButtons();
}

void TFindTextDlg::SetHistory(const QStringList &Items)
{
    // clear() wipes the edit field and filling the list can put its first entry there. With "abc"
    // typed and a history of "foo" and "bar", the field still reads "abc" afterwards.
    const QString text = FText->currentText();
    FText->clear();
    FText->addItems(Items);
    FText->setEditText(text);
}

bool TFindTextDlg::Option(TSearchOption Value) const
{
    switch (Value) {
    case ftCaseSensitive: return FCase->isChecked();
    case ftWholeWordOnly: return FWholeWords->isChecked();
    case ftRegularExpr: return FRegExpr->isChecked();
    // In each of the three groups item 0 means off and item 1 means on. Testing for > 0 also reads
    // -1, no button checked, as off.
    case ftBackward: return FDirection->ItemIndex() > 0;
    case ftSelectedText: return FScope->ItemIndex() > 0;
    case ftEntireScope: return FOrigin->ItemIndex() > 0;
    default: return false;
    }
}

void TFindTextDlg::SetOption(TSearchOption Value, bool On)
{
    switch (Value) {
    case ftCaseSensitive: FCase->setChecked(On); break;
    case ftWholeWordOnly: FWholeWords->setChecked(On); break;
    case ftRegularExpr: FRegExpr->setChecked(On); break;
    case ftBackward: FDirection->SetItemIndex(On ? 1 : 0); break;
    case ftSelectedText: FScope->SetItemIndex(On ? 1 : 0); break;
    case ftEntireScope: FOrigin->SetItemIndex(On ? 1 : 0); break;
    default: break;
    }
}

bool TFindTextDlg::Shows(TSearchOption Value) const
{
    switch (Value) {
    case ftCaseSensitive:
    case ftWholeWordOnly:
    case ftRegularExpr:
    case ftBackward:
    case ftEntireScope: return true;
    // isHidden reports an explicit hide(). isVisible would not do here, since it is false for
    // every control until the form itself is on screen.
    case ftSelectedText: return !FScope->isHidden();
    default: return false;
    }
}

void TFindTextDlg::UpdateButtons()
{
    FOK->setEnabled(!Text().isEmpty());
    // All copies the state of OK, so OK has to be set first.
    FAll->setEnabled(FOK->isEnabled());
}

// Selects the whole text each time the form is shown, so that typing replaces a search text left
// from before.
void TFindTextDlg::showEvent(QShowEvent *Event)
{
    GuardedHandler("find dialog, show", [&] {
        UpdateButtons();
        FText->setFocus();
        if (FText->lineEdit())
            FText->lineEdit()->selectAll();
        QDialog::showEvent(Event);
    });
}

// Backs up the disabled OK button for a close that does not come from a click. An override should
// call this first, as TFindTextInCmdTreeDlg does, to keep the check for blank text.
bool TFindTextDlg::CanAccept()
{
    if (!Text().isEmpty())
        return true;
    platform::Prompts().MessageDlg(QStringLiteral("The search string can not be blank."), mtWarning, mbOK);
    return false;
}

// Returning without the base call is what keeps the form open. Other results, Cancel among them,
// pass unchecked, so a bad text cannot trap the user.
void TFindTextDlg::done(int Result)
{
    if (Result == mrOk && !CanAccept())
        return;
    QDialog::done(Result);
}
