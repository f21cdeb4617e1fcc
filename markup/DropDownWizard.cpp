/*
 * Lets the user build the choices of a drop-down menu and reads them back as fields. The tree
 * widget is the only store of the choices: the button handlers change its rows directly, and
 * Fields copies them out in row order. Add and Modify both go through EditChoice, which runs the
 * small properties dialog, and both move buttons go through MoveSelected and SwapListItems. The
 * handlers check the selection themselves, since the buttons stay enabled without one.
 */
#include "DropDownWizard.h"

#include "Guard.h"
#include "Prompts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr TWizardHeading kDropDown{"frmFormdr", "DropDown", "DropDown", "Creates a menu control",
                                   "drop-down menu"};

// These must match the order of the header labels set in the TfrmFormdr constructor; every cell
// read or written by name goes through them.
constexpr int kValueColumn = 0;
constexpr int kChoiceColumn = 1;

QPushButton *Button(QLayout *Layout, const char *Caption, const char *ObjectName)
{
    auto *button = new QPushButton(QString::fromUtf8(Caption));
    button->setObjectName(QLatin1String(ObjectName));
    // Qt makes push buttons in a dialog auto-default, so Enter could press whichever has the
    // focus. Turning this off leaves Enter to a button made default explicitly, such as OK in
    // TfrmDrProp.
    button->setAutoDefault(false);
    Layout->addWidget(button);
    return button;
}

QSpinBox *Spin(int Minimum, int Maximum, int Value, const char *ObjectName)
{
    auto *spin = new QSpinBox;
    spin->setObjectName(QLatin1String(ObjectName));
    // The range has to come before the value: a new QSpinBox only reaches 99, and a larger value
    // set first would be clamped.
    spin->setRange(Minimum, Maximum);
    spin->setValue(Value);
    return spin;
}

} // namespace

int SwapListItems(QTreeWidget &List, int Index1, int Index2)
{
    const int count = List.topLevelItemCount();
    // MoveSelected passes row - 1 or row + 1 unchecked and relies on this test to refuse a move
    // past either end.
    if (Index1 < 0 || Index2 < 0 || Index1 >= count || Index2 >= count)
        return 0;
    QTreeWidgetItem *first = List.topLevelItem(Index1);
    QTreeWidgetItem *second = List.topLevelItem(Index2);
    // Only the texts change places; the item objects stay in their rows, and so does the
    // selection. The caller has to move the selection itself.
    for (int column = 0; column < List.columnCount(); ++column) {
        const QString text = first->text(column);
        first->setText(column, second->text(column));
        second->setText(column, text);
    }
    return 1;
}

TfrmDrProp::TfrmDrProp(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmDrProp"));
    setWindowTitle(QStringLiteral("DropDown Properties"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit;
    Edit2->setObjectName(QStringLiteral("Edit2"));
    form->addRow(QStringLiteral("Choice:"), Edit1);
    form->addRow(QStringLiteral("Value:"), Edit2);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = Button(buttons, "OK", "OKButton");
    OKButton->setDefault(true);
    CancelButton = Button(buttons, "Cancel", "CancelButton");
    layout->addLayout(buttons);
    // Ties the dialog to the size its layout asks for, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The code given to done is the modal result; EditChoice accepts the edits only when it is
    // mrOk.
    connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmFormdr::TfrmFormdr(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kDropDown, Router, Parent)
{
    auto *grid = new QGridLayout;
    lv = new QTreeWidget;
    lv->setObjectName(QStringLiteral("lv"));
    lv->setColumnCount(2);
    lv->setHeaderLabels({QStringLiteral("Value"), QStringLiteral("Choice")});
    lv->setRootIsDecorated(false);
    // With single selection the handlers can take the first selected item as the only one.
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->addWidget(lv, 0, 0);
    auto *listButtons = new QVBoxLayout;
    Button3 = Button(listButtons, "Add", "Button3");
    Button4 = Button(listButtons, "Modify", "Button4");
    Button5 = Button(listButtons, "Remove", "Button5");
    Button6 = Button(listButtons, "Move Up", "Button6");
    Button7 = Button(listButtons, "Move Down", "Button7");
    listButtons->addStretch();
    grid->addLayout(listButtons, 0, 1);
    GeneralLayout->addRow(grid);

    // The lower bound of 1 in both boxes keeps zero and negative numbers out of Fields.
    seSize = Spin(1, 1000, 20, "seSize");
    seHeight = Spin(1, 1000, 1, "seHeight");
    GeneralLayout->addRow(QStringLiteral("Size:"), seSize);
    GeneralLayout->addRow(QStringLiteral("Height:"), seHeight);
    cbDisabled = new QCheckBox(QStringLiteral("Disabled"));
    cbDisabled->setObjectName(QStringLiteral("cbDisabled"));
    GeneralLayout->addRow(cbDisabled);
    GeneralLayout->addRow(new QLabel(QStringLiteral("Height=1: DropDown")));
    GeneralLayout->addRow(new QLabel(QStringLiteral("Height>1:Listbox")));

    connect(Button3, &QPushButton::clicked, this, [this] { app::Guarded("Button3Click", [&] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { app::Guarded("Button4Click", [&] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { app::Guarded("Button5Click", [&] { Button5Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { app::Guarded("Button6Click", [&] { Button6Click(); }); });
    connect(Button7, &QPushButton::clicked, this, [this] { app::Guarded("Button7Click", [&] { Button7Click(); }); });
    FixSize();
}

TDropDownFields TfrmFormdr::Fields() const
{
    TDropDownFields fields;
    fields.Size = seSize->value();
    fields.Height = seHeight->value();
    fields.Disabled = cbDisabled->isChecked();
    // Row order becomes the order of the options in BuildDropDown. The value comes first in the
    // braces, then the choice; both are texts, so swapping them would still compile.
    for (int row = 0; row < lv->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = lv->topLevelItem(row);
        fields.Choices.push_back({item->text(kValueColumn), item->text(kChoiceColumn)});
    }
    fields.Common = Common();
    return fields;
}

bool TfrmFormdr::EditChoice(QString &Choice, QString &Value)
{
    // The wizard is the parent, but the unique_ptr deletes the dialog on every way out; otherwise
    // each edit would leave one more child until the wizard closes.
    const auto properties = std::make_unique<TfrmDrProp>(this);
    properties->Edit1->setText(Choice);
    properties->Edit2->setText(Value);
    // On any result other than mrOk the caller's strings stay untouched. Note that the parameters
    // run choice, value, the reverse of the columns.
    if (platform::Prompts().ShowModal(properties.get()) != mrOk)
        return false;
    Choice = properties->Edit1->text();
    Value = properties->Edit2->text();
    return true;
}

void TfrmFormdr::Button3Click()
{
    QString choice;
    QString value;
    if (!EditChoice(choice, value))
        return;
    // Constructing the item with the list as parent appends it as the last row. This waits until
    // OK, so a cancelled dialog leaves no blank row behind.
    auto *item = new QTreeWidgetItem(lv);
    item->setText(kValueColumn, value);
    item->setText(kChoiceColumn, choice);
}

void TfrmFormdr::Button4Click()
{
    const QList<QTreeWidgetItem *> selected = lv->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    // Works on copies, so the row changes only after OK.
    QString choice = item->text(kChoiceColumn);
    QString value = item->text(kValueColumn);
    if (!EditChoice(choice, value))
        return;
    item->setText(kValueColumn, value);
    item->setText(kChoiceColumn, choice);
}

void TfrmFormdr::Button5Click()
{
    const QList<QTreeWidgetItem *> selected = lv->selectedItems();
    // Deleting a QTreeWidgetItem also takes it out of its tree, so no separate removal is needed.
    if (!selected.isEmpty())
        delete selected.first();
}

void TfrmFormdr::Button6Click()
{
    MoveSelected(-1);
}

void TfrmFormdr::Button7Click()
{
    MoveSelected(1);
}

void TfrmFormdr::MoveSelected(int Offset)
{
    const QList<QTreeWidgetItem *> selected = lv->selectedItems();
    if (selected.isEmpty())
        return;
    // With rows A, B, C and B selected, Offset -1 swaps rows 1 and 0 to give B, A, C and selects
    // row 0. For A the target would be -1, the swap returns 0 and the selection stays put.
    const int row = lv->indexOfTopLevelItem(selected.first());
    // The selection moves with the row, so that repeated clicks keep moving the same choice.
    if (SwapListItems(*lv, row, row + Offset))
        lv->setCurrentItem(lv->topLevelItem(row + Offset));
}
