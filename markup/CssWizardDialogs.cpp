/*
 * Builds the CSS wizard dialogs and turns their widgets into insertions. Each constructor adds its
 * rows to Body, sets the starting values, connects the signals and calls FixSize last. In the
 * selector dialogs a click on an element list fills a selector line edit, and Insertion reads that
 * edit and not the list, so text typed by hand counts. The import and media dialogs share the file
 * row of TCssFileDialog and the check boxes of TCssMediaBoxes.
 */
#include "CssWizardDialogs.h"

#include "Guard.h"
#include "PictureBrowse.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr TPlainWizardHeading kImport{"frmCSSimportf", "CSS: Import", "CSS: Import", "", "link"};
constexpr TPlainWizardHeading kImportRule{"frmCSSimportrul", "CSS: Import  Rule", "CSS: Import Rule", "",
                                          "stylesheets"};
constexpr TPlainWizardHeading kMediaRule{"frmCSSimportmed", "CSS: Media Rule", "CSS: Media Rule", "", "stylesheets"};
constexpr TPlainWizardHeading kSimple{"frmCSSwizsim", "CSS: Create Selector", "CSS: Create Selector", "", "class"};
constexpr TPlainWizardHeading kClass{"frmCSSwizcl", "CSS: Create Selector", "CSS: Create Selector", "", "class"};
constexpr TPlainWizardHeading kContext{"frmCSSwizcont", "CSS: Create Selector", "CSS: Create Selector", "",
                                       "class"};
constexpr TPlainWizardHeading kLayer{"frmCSSlayer", "CSS: Positioning", "CSS: Positioning", "", "div"};

constexpr const char *kCssFilter = "CSS (*.css)|*.css|All files|*.*";

// The edit is created without a parent; adding the row hands it to the layout, which places it in
// the dialog that owns it. Rows appear in call order.
QLineEdit *Edit(QFormLayout *Layout, const char *Label, const char *ObjectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(ObjectName));
    Layout->addRow(QString::fromUtf8(Label), edit);
    return edit;
}

QListWidget *Elements(QFormLayout *Layout, const char *Label, const char *ObjectName)
{
    auto *list = new QListWidget;
    list->setObjectName(QLatin1String(ObjectName));
    list->addItems(CssElements());
    Layout->addRow(QString::fromUtf8(Label), list);
    return list;
}

// Returns an empty string when no item is current, which is the case for an empty list or one
// where nothing has been picked yet.
QString Current(const QListWidget *List)
{
    const QListWidgetItem *item = List->currentItem();
    return item ? item->text() : QString();
}

} // namespace

// Leaves FixSize to the derived constructors, because TfrmCSSimportrul still adds its media boxes
// below the file row.
TCssFileDialog::TCssFileDialog(const TPlainWizardHeading &Heading, THelpRouter *Router, QWidget *Parent)
    : TPlainWizardFrame(Heading, Router, Parent)
{
    edFilename = new QLineEdit;
    edFilename->setObjectName(QStringLiteral("edFilename"));
    SpeedButton1 = new QPushButton(QStringLiteral("..."));
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // Push buttons in a Qt dialog are auto-default, so without this Enter in the file field could
    // open the file browser.
    SpeedButton1->setAutoDefault(false);
    cbFullPath = new QCheckBox(QStringLiteral("Full Path"));
    cbFullPath->setObjectName(QStringLiteral("cbFullPath"));
    auto *row = new QHBoxLayout;
    row->addWidget(edFilename);
    row->addWidget(SpeedButton1);
    row->addWidget(cbFullPath);
    Body->addRow(QStringLiteral("File:"), row);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton1Click", [&] { SpeedButton1Click(); }); });
}

void TCssFileDialog::SpeedButton1Click()
{
    BrowseAddress(QString::fromUtf8(kCssFilter), *edFilename, *cbFullPath);
}

TfrmCSSimportf::TfrmCSSimportf(THelpRouter *Router, QWidget *Parent) : TCssFileDialog(kImport, Router, Parent)
{
    FixSize();
}

TInsertion TfrmCSSimportf::Insertion() const
{
    return BuildStyleSheetLink(edFilename->text());
}

void TCssMediaBoxes::AddTo(QFormLayout &Layout)
{
    auto *grid = new QGridLayout;
    const QStringList &types = CssMediaTypes();
    // The bound of 10 is the size of Boxes; a shorter type list leaves the remaining pointers
    // null. Boxes fill a grid of two columns, so box 5 lands in row 2, column 1.
    for (int box = 0; box < types.size() && box < 10; ++box) {
        Boxes[box] = new QCheckBox(types[box]);
        Boxes[box]->setObjectName(QStringLiteral("cb") + types[box]);
        grid->addWidget(Boxes[box], box / 2, box % 2);
    }
    Layout.addRow(grid);
}

QStringList TCssMediaBoxes::Checked() const
{
    QStringList checked;
    // Null entries are slots AddTo did not fill. The result keeps the order of CssMediaTypes, and
    // the label doubles as the media type written out, so changing a label changes the rule.
    for (const QCheckBox *box : Boxes)
        if (box && box->isChecked())
            checked << box->text();
    return checked;
}

TfrmCSSimportrul::TfrmCSSimportrul(THelpRouter *Router, QWidget *Parent)
    : TCssFileDialog(kImportRule, Router, Parent)
{
    Media.AddTo(*Body);
    FixSize();
}

TInsertion TfrmCSSimportrul::Insertion() const
{
    return BuildImportRule(edFilename->text(), Media.Checked());
}

TfrmCSSimportmed::TfrmCSSimportmed(THelpRouter *Router, QWidget *Parent)
    : TPlainWizardFrame(kMediaRule, Router, Parent)
{
    Media.AddTo(*Body);
    FixSize();
}

TInsertion TfrmCSSimportmed::Insertion() const
{
    return BuildMediaRule(Media.Checked());
}

TfrmCSSwizsim::TfrmCSSwizsim(THelpRouter *Router, QWidget *Parent) : TPlainWizardFrame(kSimple, Router, Parent)
{
    lb = Elements(Body, "Elements:", "lb");
    edSelector = Edit(Body, "Selected Selector:", "edSelector");
    // itemClicked fires for mouse clicks and not for setCurrentRow, so lbClick is called by hand
    // to put the first element into the selector.
    lb->setCurrentRow(0);
    lbClick();
    connect(lb, &QListWidget::itemClicked, this, [this] { app::Guarded("lbClick", [&] { lbClick(); }); });
    FixSize();
}

void TfrmCSSwizsim::lbClick()
{
    edSelector->setText(Current(lb));
}

TInsertion TfrmCSSwizsim::Insertion() const
{
    return BuildRuleBlock(edSelector->text());
}

TfrmCSSwizcl::TfrmCSSwizcl(THelpRouter *Router, QWidget *Parent) : TPlainWizardFrame(kClass, Router, Parent)
{
    lb = Elements(Body, "Elements:", "lb");
    cl = new QRadioButton(QStringLiteral("Class"));
    cl->setObjectName(QStringLiteral("cl"));
    id = new QRadioButton(QStringLiteral("ID"));
    id->setObjectName(QStringLiteral("id"));
    cl->setChecked(true);
    auto *kind = new QHBoxLayout;
    kind->addWidget(cl);
    kind->addWidget(id);
    Body->addRow(kind);
    ed = Edit(Body, "Class or ID", "ed");
    edSel = Edit(Body, "Selected Selector:", "edSel");
    // The selector starts as the bare first element. This runs before the signals are connected,
    // and ClassSelector comes into play only once the user changes something.
    lb->setCurrentRow(0);
    edSel->setText(Current(lb));
    connect(lb, &QListWidget::itemClicked, this, [this] { app::Guarded("lbClick", [&] { lbClick(); }); });
    connect(ed, &QLineEdit::textChanged, this, [this] { app::Guarded("edChange", [&] { edChange(); }); });
    connect(cl, &QRadioButton::clicked, this, [this] { app::Guarded("clClick", [&] { clClick(); }); });
    connect(id, &QRadioButton::clicked, this, [this] { app::Guarded("idClick", [&] { idClick(); }); });
    FixSize();
}

QString TfrmCSSwizcl::Element() const
{
    return Current(lb);
}

void TfrmCSSwizcl::lbClick()
{
    // An emptied selector restarts from the bare element; otherwise it is rebuilt from the
    // element, the kind and the name, which drops edits made by hand in edSel.
    edSel->setText(edSel->text().isEmpty() ? Element() : ClassSelector(Element(), id->isChecked(), ed->text()));
}

void TfrmCSSwizcl::edChange()
{
    // Runs on each change of the name field and rebuilds the whole selector, so it overwrites hand
    // edits as well.
    edSel->setText(ClassSelector(Element(), id->isChecked(), ed->text()));
}

void TfrmCSSwizcl::clClick()
{
    // Swaps the marker in the existing text instead of rebuilding it, so hand edits survive:
    // "p#note" becomes "p.note". Each "#" in the text is replaced, not just the first.
    edSel->setText(edSel->text().replace(QLatin1Char('#'), QLatin1Char('.')));
}

void TfrmCSSwizcl::idClick()
{
    // The reverse swap, turning "p.note" into "p#note"; each dot in the text is replaced.
    edSel->setText(edSel->text().replace(QLatin1Char('.'), QLatin1Char('#')));
}

TInsertion TfrmCSSwizcl::Insertion() const
{
    return BuildRuleBlock(edSel->text());
}

TfrmCSSwizcont::TfrmCSSwizcont(THelpRouter *Router, QWidget *Parent) : TPlainWizardFrame(kContext, Router, Parent)
{
    lb = Elements(Body, "Ancestor element", "lb");
    edSelector = Edit(Body, "Selected Selector (ancestor):", "edSelector");
    lb2 = Elements(Body, "Second element:", "lb2");
    edSelector2 = Edit(Body, "Selected Selector:", "edSelector2");
    // Only the ancestor gets a starting value. The second selector stays empty until its list is
    // clicked or text is typed, so pressing OK at once passes BuildRuleBlock an empty second part.
    lb->setCurrentRow(0);
    lbClick();
    connect(lb, &QListWidget::itemClicked, this, [this] { app::Guarded("lbClick", [&] { lbClick(); }); });
    connect(lb2, &QListWidget::itemClicked, this, [this] { app::Guarded("lb2Click", [&] { lb2Click(); }); });
    FixSize();
}

void TfrmCSSwizcont::lbClick()
{
    edSelector->setText(Current(lb));
}

void TfrmCSSwizcont::lb2Click()
{
    edSelector2->setText(Current(lb2));
}

TInsertion TfrmCSSwizcont::Insertion() const
{
    return BuildRuleBlock(edSelector->text(), edSelector2->text());
}

TfrmCSSlayer::TfrmCSSlayer(THelpRouter *Router, QWidget *Parent) : TPlainWizardFrame(kLayer, Router, Parent)
{
    edID = Edit(Body, "ID:", "edID");
    cbPosition = new QComboBox;
    cbPosition->setObjectName(QStringLiteral("cbPosition"));
    cbPosition->setEditable(true);
    cbPosition->addItems({QStringLiteral("static"), QStringLiteral("relative"), QStringLiteral("absolute"),
                          QStringLiteral("fixed")});
    // Index 2 is "absolute", so reordering the items above would change the default.
    cbPosition->setCurrentIndex(2);
    Body->addRow(QStringLiteral("Position:"), cbPosition);
    edLeft = Edit(Body, "Left:", "edLeft");
    edTop = Edit(Body, "Top:", "edTop");
    edWidth = Edit(Body, "Width:", "edWidth");
    edHeight = Edit(Body, "Height:", "edHeight");
    edZindex = Edit(Body, "Z-Index:", "edZindex");
    FixSize();
}

TInsertion TfrmCSSlayer::Insertion() const
{
    // The values are matched by position, so their order must follow the members of the type
    // BuildLayer takes. currentText is used because the combo box is editable and may hold a value
    // outside its list.
    return BuildLayer({edID->text(), cbPosition->currentText(), edLeft->text(), edTop->text(), edWidth->text(),
                       edHeight->text(), edZindex->text()});
}
