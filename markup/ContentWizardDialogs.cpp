/*
 * Builds the list, table, meta and font wizards and reads their controls back. Each constructor
 * adds its rows to the form the base frame supplies, connects the signals and calls FixSize when
 * every row is in place. Later Fields copies the current state of the controls into a plain
 * structure; texts go in as typed, with no check or conversion. Picture edits are filled through
 * BrowseAddress and colour edits through PickColorInto, but the user can type into both as well.
 */
#include "ContentWizardDialogs.h"

#include "ColorWizard.h"
#include "Guard.h"
#include "PictureBrowse.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr TWizardHeading kList{"frmList", "List editor", "List editor",
                               "An ordered or unordered way to display lists of information.", "list"};
constexpr TWizardHeading kTable{"frmTable", "Table Editor", "Table Editor", "", "table"};
constexpr TPlainWizardHeading kMeta{"frmMeta", "Meta Information", "Meta Information",
                                    "Insert meta tags for search engines.", "meta"};
constexpr TWizardHeading kFont{"frmFont", "Font editor", "Font editor",
                               "Modify font properties e.g. font type, font size, decoration and font style.",
                               "font element"};

// Pairs of caption and patterns, separated by bars, so this offers two choices. The table wizard
// uses it too, for its background image.
constexpr const char *kListPictureFilter = "Images (*.gif;*.jpg;*.jpeg)|*.gif;*.jpg;*.jpeg|All files|*.*";

QString S(const char *Text)
{
    return QString::fromUtf8(Text);
}

// This helper and the ones below return widgets without a parent. A widget gets its parent when
// its layout joins the dialog's form, so the caller has to add it to one or nothing will free it.
QCheckBox *Check(const char *Caption, const char *ObjectName)
{
    auto *check = new QCheckBox(S(Caption));
    check->setObjectName(QLatin1String(ObjectName));
    return check;
}

QLineEdit *NamedEdit(const char *ObjectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(ObjectName));
    return edit;
}

QPushButton *Button(const char *Caption, const char *ObjectName)
{
    auto *button = new QPushButton(S(Caption));
    button->setObjectName(QLatin1String(ObjectName));
    // A push button inside a QDialog is auto-default, so without this Enter could press a "..." or
    // "+" button while the user is typing in a field.
    button->setAutoDefault(false);
    return button;
}

// The lower bound of 1 means that value() cannot give zero or a negative number; a larger entry is
// held at Maximum.
QSpinBox *Spin(const char *ObjectName, int Maximum)
{
    auto *spin = new QSpinBox;
    spin->setObjectName(QLatin1String(ObjectName));
    spin->setRange(1, Maximum);
    spin->setValue(1);
    return spin;
}

// The row has no parent yet, so its widgets stay without one until the caller adds the row to a
// form or another layout.
QHBoxLayout *Row(std::initializer_list<QWidget *> Widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *widget : Widgets)
        row->addWidget(widget);
    return row;
}

// The "Advanced" tab's form, to which some wizards add their own fields.
QFormLayout *AdvancedLayout(QWidget &Dialog)
{
    // The page is looked up by object name, so renaming it in the base frame breaks this. The
    // result is null when the page is absent or its layout is not a form.
    auto *page = Dialog.findChild<QWidget *>(QStringLiteral("tsAdvanced"));
    return page ? qobject_cast<QFormLayout *>(page->layout()) : nullptr;
}

// Needs the base frame to have built the "tsAdvanced" page already, with a form layout, because
// the result of the lookup is used directly.
QLineEdit *AdvancedEdit(QWidget &Dialog, const char *Label, const char *ObjectName)
{
    QLineEdit *edit = NamedEdit(ObjectName);
    AdvancedLayout(Dialog)->addRow(S(Label), edit);
    return edit;
}

// A colour field with its "..." button, which fills it through the colour dialog.
QLineEdit *ColorField(QWidget &Owner, QFormLayout &Layout, const char *Label, const char *ObjectName,
                      const char *ButtonName, QPushButton *&Button)
{
    QLineEdit *edit = NamedEdit(ObjectName);
    // The parameter Button hides the helper function of the same name, hence the leading "::". The
    // new button goes back to the caller through that reference, while the edit is the return
    // value.
    Button = ::Button("...", ButtonName);
    Layout.addRow(S(Label), Row({edit, Button}));
    // Owner is also the context object, so the connection ends with the dialog. The edit is
    // captured as a pointer by value because the local variable is gone when the click comes.
    QObject::connect(Button, &QPushButton::clicked, &Owner, [&Owner, edit] { app::Guarded("PickColorInto", [&] { PickColorInto(&Owner, *edit); }); });
    return edit;
}

} // namespace

// ---- list --------------------------------------------------------------------------------------

TfrmList::TfrmList(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kList, Router, Parent)
{
    rbOrdered = new QRadioButton(QStringLiteral("Ordered"));
    rbOrdered->setObjectName(QStringLiteral("rbOrdered"));
    rbUnordered = new QRadioButton(QStringLiteral("Unordered"));
    rbUnordered->setObjectName(QStringLiteral("rbUnordered"));
    GeneralLayout->addRow(Row({rbOrdered, rbUnordered}));
    // Starts without entries; SetOrdered fills it to suit the list kind.
    cbType = AddCombo("Type:", "cbType", {}, false);
    edPosition = Spin("edPosition", 100000);
    GeneralLayout->addRow(QStringLiteral("Position:"), edPosition);
    edImage = NamedEdit("edImage");
    SpeedButton1 = Button("...", "SpeedButton1");
    cbFullPath = Check("Full Path", "cbFullPath");
    GeneralLayout->addRow(QStringLiteral("Picture:"), Row({edImage, SpeedButton1, cbFullPath}));
    lbList = new QListWidget;
    lbList->setObjectName(QStringLiteral("lbList"));
    // These triggers work only on items that carry the editable flag, which SpeedButton2Click sets
    // on each new one.
    lbList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    SpeedButton2 = Button("+", "SpeedButton2");
    SpeedButton3 = Button("-", "SpeedButton3");
    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(SpeedButton2);
    listButtons->addWidget(SpeedButton3);
    // The stretch takes up the spare height and keeps the two buttons together at the top, beside
    // the list.
    listButtons->addStretch();
    auto *list = new QHBoxLayout;
    list->addWidget(lbList);
    list->addLayout(listButtons);
    GeneralLayout->addRow(list);

    connect(rbOrdered, &QRadioButton::clicked, this, [this] { app::Guarded("rbOrderedClick", [&] { rbOrderedClick(); }); });
    connect(rbUnordered, &QRadioButton::clicked, this, [this] { app::Guarded("rbUnorderedClick", [&] { rbUnorderedClick(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton1Click", [&] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton2Click", [&] { SpeedButton2Click(); }); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton3Click", [&] { SpeedButton3Click(); }); });
    // setChecked does not emit clicked, so the handler connected above stays silent and SetOrdered
    // has to be called directly. Without that call the type box would be empty and the picture
    // controls enabled at the start.
    rbOrdered->setChecked(true);
    SetOrdered(true);
    FixSize();
}

// Switches the controls between the two list kinds: a position belongs to an ordered list, a
// picture to an unordered one. Disabled controls keep their contents, so switching back shows them
// again. The type box is refilled, so a type chosen before is lost.
void TfrmList::SetOrdered(bool Ordered)
{
    edImage->setEnabled(!Ordered);
    SpeedButton1->setEnabled(!Ordered);
    cbFullPath->setEnabled(!Ordered);
    edPosition->setEnabled(Ordered);
    cbType->clear();
    if (Ordered)
        cbType->addItems({QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("i"),
                          QStringLiteral("I")});
    else
        cbType->addItems({QStringLiteral("disc"), QStringLiteral("square"), QStringLiteral("circle")});
    // A combo box filled from empty selects its first entry. This undoes that, so no type counts
    // as chosen until the user picks one.
    cbType->setCurrentIndex(-1);
}

void TfrmList::rbOrderedClick()
{
    SetOrdered(true);
}

void TfrmList::rbUnorderedClick()
{
    SetOrdered(false);
}

void TfrmList::SpeedButton1Click()
{
    BrowseAddress(S(kListPictureFilter), *edImage, *cbFullPath);
}

void TfrmList::SpeedButton2Click()
{
    // Passing the list to the constructor appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(QStringLiteral("value"), lbList);
    // Items of a QListWidget are not editable by default; with this flag the user can replace the
    // text "value" in place.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

// Takes away the last item, whichever one is selected, and does nothing on an empty list. takeItem
// gives up the list's ownership, so the item is deleted here.
void TfrmList::SpeedButton3Click()
{
    if (lbList->count() > 0)
        delete lbList->takeItem(lbList->count() - 1);
}

TListFields TfrmList::Fields() const
{
    TListFields fields;
    fields.Ordered = rbOrdered->isChecked();
    fields.Type = cbType->currentText();
    // The value is read even while the field is disabled, so this flag travels with it: an
    // unordered list gives PositionEnabled false and still a Position of at least 1.
    fields.PositionEnabled = edPosition->isEnabled();
    fields.Position = edPosition->value();
    // Copied for an ordered list too, where the disabled edit may still hold a picture typed
    // earlier; Ordered tells the two cases apart.
    fields.Picture = edImage->text();
    for (int row = 0; row < lbList->count(); ++row)
        fields.Items << lbList->item(row)->text();
    fields.Common = Common();
    return fields;
}

// ---- table -------------------------------------------------------------------------------------

TfrmTable::TfrmTable(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kTable, Router, Parent)
{
    // Both counts start at 1, so an untouched dialog describes a table of one row and one column.
    edRows = Spin("edRows", 10000);
    edCols = Spin("edCols", 10000);
    GeneralLayout->addRow(QStringLiteral("Rows:"), edRows);
    GeneralLayout->addRow(QStringLiteral("Cols:"), edCols);
    edWidth = NamedEdit("edWidth");
    cbWidthPercent = Check("%", "cbWidthPercent");
    GeneralLayout->addRow(QStringLiteral("Width:"), Row({edWidth, cbWidthPercent}));
    edHeight = NamedEdit("edHeight");
    cbHeightPercent = Check("%", "cbHeightPercent");
    GeneralLayout->addRow(QStringLiteral("Height:"), Row({edHeight, cbHeightPercent}));
    cbAlign = AddCombo("Alignment:", "cbAlign", FormAlignments(), true);
    edCellpadding = AddEdit("Cellpadding:", "edCellpadding");
    edCellspacing = AddEdit("Cellspacing:", "edCellspacing");
    edBackground = NamedEdit("edBackground");
    SpeedButton1 = Button("...", "SpeedButton1");
    cbFullPath = Check("Full Path", "cbFullPath");
    GeneralLayout->addRow(QStringLiteral("Background Image:"), Row({edBackground, SpeedButton1, cbFullPath}));
    edBorder = AddEdit("Border:", "edBorder");
    // ColorField returns the edit and sets the button member through its last argument. The button
    // numbers do not follow the order of the fields: the background colour has SpeedButton5, while
    // SpeedButton1 browses for the picture.
    edBGColor = ColorField(*this, *GeneralLayout, "BG Color:", "edBGColor", "SpeedButton5", SpeedButton5);
    edBorderColor =
        ColorField(*this, *GeneralLayout, "Border color:", "edBorderColor", "SpeedButton2", SpeedButton2);
    edBorderDark = ColorField(*this, *GeneralLayout, "Border dark:", "edBorderDark", "SpeedButton3", SpeedButton3);
    edBorderLight =
        ColorField(*this, *GeneralLayout, "Border Light", "edBorderLight", "SpeedButton4", SpeedButton4);
    // These two edits go on the "Advanced" tab, not in the general form, though Fields reads them
    // like the others.
    edPagesize = AdvancedEdit(*this, "Datapage size:", "edPagesize");
    edSummary = AdvancedEdit(*this, "Summary:", "edSummary");
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { app::Guarded("SpeedButton1Click", [&] { SpeedButton1Click(); }); });
    FixSize();
}

void TfrmTable::SpeedButton1Click()
{
    BrowseAddress(S(kListPictureFilter), *edBackground, *cbFullPath);
}

// The numbers of a size and its percent sign stay apart: "50" with the box checked arrives as
// Width "50" and WidthPercent true. Only the row and column counts are numbers; the other sizes
// are free text and may be empty.
TTableFields TfrmTable::Fields() const
{
    TTableFields fields;
    fields.Rows = edRows->value();
    fields.Cols = edCols->value();
    fields.Width = edWidth->text();
    fields.WidthPercent = cbWidthPercent->isChecked();
    fields.Height = edHeight->text();
    fields.HeightPercent = cbHeightPercent->isChecked();
    fields.Alignment = cbAlign->currentText();
    fields.Cellpadding = edCellpadding->text();
    fields.Cellspacing = edCellspacing->text();
    fields.BackgroundImage = edBackground->text();
    fields.Border = edBorder->text();
    fields.BGColor = edBGColor->text();
    fields.BorderColor = edBorderColor->text();
    fields.BorderDark = edBorderDark->text();
    fields.BorderLight = edBorderLight->text();
    fields.Pagesize = edPagesize->text();
    fields.Summary = edSummary->text();
    fields.Common = Common();
    return fields;
}

// ---- meta --------------------------------------------------------------------------------------

TfrmMeta::TfrmMeta(THelpRouter *Router, QWidget *Parent) : TPlainWizardFrame(kMeta, Router, Parent)
{
    cbType = new QComboBox;
    cbType->setObjectName(QStringLiteral("cbType"));
    // Being editable, the box also takes a type that is not in the list, and Fields passes on
    // whatever text it shows.
    cbType->setEditable(true);
    cbType->addItems({QStringLiteral("Description"), QStringLiteral("Author"), QStringLiteral("Rating"),
                      QStringLiteral("Keywords"), QStringLiteral("Objecttype"), QStringLiteral("Refresh"),
                      QStringLiteral("Revisit-after"), QStringLiteral("PICS-Label"), QStringLiteral("Reply-to"),
                      QStringLiteral("Title"), QStringLiteral("Expires")});
    // An untouched dialog therefore gives the type "Description" with no content lines.
    cbType->setCurrentIndex(0);
    Body->addRow(QStringLiteral("Type:"), cbType);
    mContent = new QPlainTextEdit;
    mContent->setObjectName(QStringLiteral("mContent"));
    Body->addRow(QStringLiteral("Content:"), mContent);
    FixSize();
}

TMetaFields TfrmMeta::Fields() const
{
    const QString content = mContent->toPlainText();
    // Splitting an empty text would give one empty line, so that case is turned into an empty
    // list. Otherwise each line break starts a new entry: "a", a break and "b" give two entries,
    // and a break at the very end adds an empty last one.
    return {cbType->currentText(), content.isEmpty() ? QStringList() : content.split(QLatin1Char('\n'))};
}

// ---- font --------------------------------------------------------------------------------------

namespace {

struct TBoxName {
    const char *Caption;
    const char *ObjectName;
};
// Indexed by the value of TFontStyle, so the entries have to stay in the order of that
// enumeration; a swapped pair would put one style's caption on another style's flag. An entry left
// out at the end would still compile and leave null names for Check.
constexpr TBoxName kStyleBoxes[int(TFontStyle::Count)] = {
    {"Underline", "bUnderlineS"}, {"Overline", "bOverline"},   {"Striketrough", "bStrikethroughS"},
    {"Blink", "bBlinkS"},         {"Small caps", "bSmallcaps"}, {"All caps", "bAllcaps"},
    {"Capitalize", "bCapitalize"}, {"Hidden", "bHidden"}};
// Indexed by TFontTag under the same rule. Underline, strikethrough and blink occur in both
// tables, so their object names end in F here and in S above to stay distinct.
constexpr TBoxName kTagBoxes[int(TFontTag::Count)] = {
    {"Underline", "bUnderlineF"}, {"Bold", "bBold"},         {"Italic", "bItalic"},
    {"Strikethrough", "bStrikethroughF"}, {"Blink", "bBlinkF"}, {"Strong", "bStrong"},
    {"Emphasis", "bEmphasis"},    {"Sample", "bSample"},     {"Definition", "bDefinition"},
    {"Citation", "bCitation"},    {"Variable", "bVariable"}, {"Keyboard", "bKeyboard"},
    {"Code", "bCode"},            {"Typed", "bTyped"},       {"Superscript", "bSuperscript"},
    {"Subscript", "bSubscript"}};

} // namespace

TfrmFont::TfrmFont(THelpRouter *Router, QWidget *Parent) : TWizardFrame(kFont, Router, Parent)
{
    cbFont = new QFontComboBox;
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbFont->setEditable(true);
    // No face until the user picks one: an untouched wizard writes a bare <font>.
    cbFont->setCurrentIndex(-1);
    // Fields takes the face from the text of the box, so the text has to be emptied as well as the
    // selection.
    cbFont->setEditText(QString());
    GeneralLayout->addRow(QStringLiteral("Font:"), cbFont);
    cbSize = AddCombo("Size:", "cbSize",
                      {QStringLiteral("+4"), QStringLiteral("+3"), QStringLiteral("+2"), QStringLiteral("+1"),
                       QStringLiteral("-1"), QStringLiteral("-2"), QStringLiteral("-3"), QStringLiteral("-4"),
                       QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                       QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")},
                      true);
    edColor = ColorField(*this, *GeneralLayout, "Color", "edColor", "SpeedButton1", SpeedButton1);

    auto *styleGroup = new QGroupBox(QStringLiteral("Style"));
    auto *styleLayout = new QGridLayout(styleGroup);
    for (int box = 0; box < int(TFontStyle::Count); ++box) {
        Styles[box] = Check(kStyleBoxes[box].Caption, kStyleBoxes[box].ObjectName);
        // Two boxes to a row: box 5 lands in row 2, column 1, counted from 0.
        styleLayout->addWidget(Styles[box], box / 2, box % 2);
    }
    auto *tagGroup = new QGroupBox(QStringLiteral("Formatting tags"));
    auto *tagLayout = new QGridLayout(tagGroup);
    for (int box = 0; box < int(TFontTag::Count); ++box) {
        Tags[box] = Check(kTagBoxes[box].Caption, kTagBoxes[box].ObjectName);
        // Four boxes to a row: box 6 lands in row 1, column 2, counted from 0.
        tagLayout->addWidget(Tags[box], box / 4, box % 4);
    }
    GeneralLayout->addRow(styleGroup);
    GeneralLayout->addRow(tagGroup);
    edPointsize = AdvancedEdit(*this, "Point size:", "edPointsize");

    // Boxes that cannot hold together: checking one clears the others; unchecking clears nothing.
    auto style = [this](TFontStyle Box) { return Styles[int(Box)]; };
    // Both lookups read the arrays filled by the loops above, so the table of exclusions has to
    // come after those loops.
    auto tag = [this](TFontTag Box) { return Tags[int(Box)]; };
    // A row acts only when its own box is checked, so each excluded pair is listed from both
    // sides. A new pair needs both entries too, or the result would depend on which box was
    // checked first.
    const struct {
        QCheckBox *Box;
        std::vector<QCheckBox *> Clears;
    } exclusions[] = {
        {style(TFontStyle::Capitalize), {style(TFontStyle::AllCaps)}},
        {style(TFontStyle::AllCaps), {style(TFontStyle::Capitalize)}},
        {style(TFontStyle::Underline),
         {style(TFontStyle::Overline), style(TFontStyle::Strikethrough), style(TFontStyle::Blink),
          tag(TFontTag::Underline)}},
        {style(TFontStyle::Overline),
         {style(TFontStyle::Underline), style(TFontStyle::Strikethrough), style(TFontStyle::Blink)}},
        {style(TFontStyle::Strikethrough),
         {style(TFontStyle::Underline), style(TFontStyle::Overline), style(TFontStyle::Blink),
          tag(TFontTag::Strikethrough)}},
        {style(TFontStyle::Blink),
         {style(TFontStyle::Underline), style(TFontStyle::Overline), style(TFontStyle::Strikethrough)}},
        {tag(TFontTag::Underline), {style(TFontStyle::Underline)}},
        {tag(TFontTag::Strikethrough), {style(TFontStyle::Strikethrough)}},
        {tag(TFontTag::Superscript), {tag(TFontTag::Subscript)}},
        {tag(TFontTag::Subscript), {tag(TFontTag::Superscript)}},
    };
    for (const auto &exclusion : exclusions) {
        // The table is a local of this constructor, so each connection takes its own copy of the
        // list; a reference would dangle by the time a box is clicked.
        const std::vector<QCheckBox *> clears = exclusion.Clears;
        // toggled also fires when code changes a box, so the exclusions hold for setChecked as
        // well as for clicks.
        connect(exclusion.Box, &QCheckBox::toggled, this, [clears](bool Checked) {
            // This return also ends the chain: checking Overline clears Underline, whose own
            // toggled signal arrives here with false and clears nothing more.
            if (!Checked)
                return;
            for (QCheckBox *other : clears)
                other->setChecked(false);
        });
    }
    FixSize();
}

void TfrmFont::SpeedButton1Click()
{
    PickColorInto(this, *edColor);
}

TFontFields TfrmFont::Fields() const
{
    TFontFields fields;
    // The box is editable, so this can be a name that is not an installed font, or empty when
    // nothing was chosen.
    fields.Face = cbFont->currentText();
    fields.Size = cbSize->currentText();
    fields.Color = edColor->text();
    // Both loops keep the enumeration order of the box tables, so an index means the same style or
    // tag in the fields as it does in the dialog.
    for (int box = 0; box < int(TFontStyle::Count); ++box)
        fields.Styles[box] = Styles[box]->isChecked();
    for (int box = 0; box < int(TFontTag::Count); ++box)
        fields.Tags[box] = Tags[box]->isChecked();
    fields.Pointsize = edPointsize->text();
    fields.Common = Common();
    return fields;
}
