/*
 * Edits a text style in place: each control writes its own property to FFormat as soon as the user
 * changes it, with no separate commit. ShowFormat goes the other way and loads the controls from
 * the format, and UpdateEnabled then decides which of them apply to the style type. The handlers
 * ask CanWrite before they touch FFormat. Combo positions are cast straight to enum values and
 * back, so the order of the entries is part of the logic. Three-state boxes stand for two things
 * at once: whether the style sets an attribute at all, and to what value.
 */
#include "vxsnStyleEdit.h"

#include "vxColorCombo.h"
#include "vxEventGuard.h"

#include "Graphics.h"
#include "Prompts.h"
#include "TCanvas.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

// The position in this table is the TBorderLineType value that is stored and drawn, so entries
// must not be reordered.
const char *const LineTypeNames[] = {"blNone", "blSolid ", "blDash", "blDot", "blDashDot", "blDashDotDot",
                                     "blSolid2", "blSolid3", "blWavyLine", "blDouble"};
// The position is the side index handed to the format's border methods; the names also end the
// combos' object names.
const char *const SideNames[] = {"Left", "Top", "Right", "Bottom"};

// Draws the line-type entries of the drop-down list.
class TLineTypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool selected = Option.state & QStyle::State_Selected;
        Painter->fillRect(Option.rect, Option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        const QColor text = Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        TCanvas canvas(Painter);
        // The row number is all that is drawn from; the entry's text is not painted.
        TBorderLineCombo::DrawEntry(canvas, Option.rect, Index.row(), platform::QColorToColor(text));
    }
};

// Items are given in the order of the enum that the caller casts the index to.
QComboBox *ListOf(QWidget *Parent, const char *Name, std::initializer_list<const char *> Items)
{
    auto *combo = new QComboBox(Parent);
    combo->setObjectName(QLatin1String(Name));
    for (const char *item : Items)
        combo->addItem(QString::fromLatin1(item));
    return combo;
}

// A click cycles unchecked, checked, grayed, so that the first click on a plain box sets the
// attribute.
class TTriStateBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // QCheckBox on its own would go from unchecked to grayed first. The button calls this before
    // it emits clicked, so the click handlers read the new state.
    void nextCheckState() override
    {
        switch (checkState()) {
        case Qt::Unchecked: setCheckState(Qt::Checked); break;
        case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
        case Qt::PartiallyChecked: setCheckState(Qt::Unchecked); break;
        }
    }
};

QCheckBox *TriState(QWidget *Parent, const char *Name, const char *Caption)
{
    auto *box = new TTriStateBox(QString::fromLatin1(Caption), Parent);
    box->setObjectName(QLatin1String(Name));
    box->setTristate(true);
    return box;
}

// Grayed means the style leaves the attribute alone, so Value is ignored then. StoreFormatFlags
// does the reverse.
Qt::CheckState StateOf(bool FlagSet, bool Value)
{
    if (!FlagSet)
        return Qt::PartiallyChecked;
    return Value ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TBorderLineCombo::TBorderLineCombo(QWidget *Parent) : QComboBox(Parent)
{
    // The names fill the entries so that each line type has an index; the delegate and paintEvent
    // draw a sample line instead of the name.
    for (const char *name : LineTypeNames)
        addItem(QString::fromLatin1(name));
    setItemDelegate(new TLineTypeDelegate(this));
    setMinimumWidth(80);
}

// Shared by the drop-down list and the closed box, so both show a type alike.
void TBorderLineCombo::DrawEntry(TCanvas &Canvas, const QRect &Rect, int Index, TColor TextColor)
{
    Canvas.Pen().SetColor(TextColor);
    // The line runs through the middle with two pixels free at each end: a rectangle with top 10
    // and height 20 gives y = 20.
    const int y = Rect.top() + Rect.height() / 2;
    DrawBorderLine(Canvas, TBorderLineType(Index), QPoint(Rect.left() + 2, y), QPoint(Rect.right() - 2, y));
}

void TBorderLineCombo::paintEvent(QPaintEvent *Event)
{
    (void)Event;
    GuardedHandler("border line box, paint", [&] {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The style draws the frame and the arrow; the name must not appear under the sample line,
        // so the text is emptied and no label is drawn.
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        TCanvas canvas(&painter);
        DrawEntry(canvas, field, currentIndex(), platform::QColorToColor(palette().color(QPalette::Text)));
    });
}

// ---------------------------------------------------------------------------------------------

TSyntStyleFrame::TSyntStyleFrame(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("SyntStyleFrame"));
    auto *layout = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    FStyleType = ListOf(this, "cbFormatType",
                        {"Custom font", "Font style & colors", "Back- and Fore-ground", "Only Background"});
    form->addRow(QStringLiteral("&Style type"), FStyleType);
    FBgColor = new TColorCombo(this);
    FBgColor->setObjectName(QStringLiteral("cbBgColor"));
    form->addRow(QStringLiteral("&Background"), FBgColor);
    FFontColor = new TColorCombo(this);
    FFontColor->setObjectName(QStringLiteral("cbFontColor"));
    form->addRow(QStringLiteral("&Font color"), FFontColor);
    FVertAlign = ListOf(this, "cbVertAlign", {"Top", "Center", "Bottom"});
    form->addRow(QStringLiteral("&Vertical alignment"), FVertAlign);
    FChangeCase =
        ListOf(this, "cbChangeCase", {"Unchanged", "Upper case", "Lower case", "Toggle case", "Initial caps"});
    form->addRow(QStringLiteral("Ca&pitalization effect"), FChangeCase);
    layout->addLayout(form);

    auto *fontBox = new QGroupBox(QStringLiteral("Font style"), this);
    auto *fontLayout = new QGridLayout(fontBox);
    const char *fontNames[4][2] = {
        {"chBold", "Bo&ld"}, {"chItalic", "&Italic"}, {"chUnderline", "&Underline"}, {"chStrikeOut", "S&trike out"}};
    for (int i = 0; i < 4; ++i) {
        // The order bold, italic, underline, strike out is repeated in the arrays of ShowFormat,
        // FontStyleClicked and StoreFormatFlags and must stay the same in all of them.
        FFontStyles[i] = TriState(fontBox, fontNames[i][0], fontNames[i][1]);
        // Two columns: box 2 goes to row 1, column 0.
        fontLayout->addWidget(FFontStyles[i], i / 2, i % 2);
        // clicked comes from the user alone; setCheckState in ShowFormat does not raise it, so
        // loading a format does not write it back.
        connect(FFontStyles[i], &QCheckBox::clicked, this, &TSyntStyleFrame::FontStyleClicked);
    }
    layout->addWidget(fontBox);

    auto *flags = new QHBoxLayout;
    FHidden = TriState(this, "chHidden", "&Hidden");
    FReadOnly = TriState(this, "chReadOnly", "&ReadOnly");
    FMultiLine = new QCheckBox(QStringLiteral("&Multiline border"), this);
    FMultiLine->setObjectName(QStringLiteral("chMultiline"));
    flags->addWidget(FHidden);
    flags->addWidget(FReadOnly);
    flags->addWidget(FMultiLine);
    layout->addLayout(flags);
    connect(FHidden, &QCheckBox::clicked, this, &TSyntStyleFrame::HiddenClicked);
    connect(FReadOnly, &QCheckBox::clicked, this, &TSyntStyleFrame::ReadOnlyClicked);
    connect(FMultiLine, &QCheckBox::clicked, this, [this](bool Checked) {
        if (CanWrite())
            FFormat->SetMultiLineBorder(Checked);
    });

    auto *borders = new QGroupBox(QStringLiteral("Borders ..."), this);
    auto *grid = new QGridLayout(borders);
    for (int side = 0; side < 4; ++side) {
        grid->addWidget(new QLabel(QString::fromLatin1(SideNames[side]), borders), side, 0);
        FBorderTypes[side] = new TBorderLineCombo(borders);
        FBorderTypes[side]->setObjectName(QStringLiteral("cbBorderType%1").arg(QLatin1String(SideNames[side])));
        FBorderTypes[side]->setProperty("SideIndex", side);
        grid->addWidget(FBorderTypes[side], side, 1);
        FBorderColors[side] = new TColorCombo(borders);
        FBorderColors[side]->setObjectName(QStringLiteral("cbBorderColor%1").arg(QLatin1String(SideNames[side])));
        FBorderColors[side]->setProperty("SideIndex", side);
        grid->addWidget(FBorderColors[side], side, 2);
        // activated, unlike currentIndexChanged, is not raised by setCurrentIndex. The side is
        // captured by value because the loop variable is gone when the user picks an entry.
        connect(FBorderTypes[side], &QComboBox::activated, this, [this, side](int Index) {
            if (CanWrite())
                FFormat->SetBorderType(side, TBorderLineType(Index));
        });
        connect(FBorderColors[side], &TColorCombo::ColorChanged, this, [this, side](TColor Value) {
            if (CanWrite())
                FFormat->SetBorderColor(side, Value);
        });
    }
    layout->addWidget(borders);

    FCustomFont = new QPushButton(QStringLiteral("Se&t custom font ..."), this);
    FCustomFont->setObjectName(QStringLiteral("btnCustomFont"));
    layout->addWidget(FCustomFont);
    layout->addStretch();

    connect(FStyleType, &QComboBox::activated, this, [this](int Index) {
        if (!CanWrite())
            return;
        FFormat->SetFormatType(TFormatType(Index));
        // The type decides which of the other controls apply, so they are enabled anew at once.
        UpdateEnabled();
    });
    connect(FBgColor, &TColorCombo::ColorChanged, this, [this](TColor Value) {
        if (CanWrite())
            FFormat->SetBgColor(Value);
    });
    // The text colour belongs to the format's font, whereas the background belongs to the format
    // itself.
    connect(FFontColor, &TColorCombo::ColorChanged, this, [this](TColor Value) {
        if (CanWrite())
            FFormat->Font()->SetColor(Value);
    });
    connect(FVertAlign, &QComboBox::activated, this, [this](int Index) {
        if (CanWrite())
            FFormat->SetVertAlignment(TVertAlignment(Index));
    });
    connect(FChangeCase, &QComboBox::activated, this, [this](int Index) {
        if (CanWrite())
            FFormat->SetChangeCase(TSyntaxFormat::TChangeCase(Index));
    });
    connect(FCustomFont, &QPushButton::clicked, this, &TSyntStyleFrame::CustomFontClicked);

    // No format is loaded here; the call sets the enabled states.
    ShowFormat();
}

// Null detaches: the controls keep the values last shown, and UpdateEnabled disables those it
// governs.
void TSyntStyleFrame::SetFormat(TSyntaxFormat *Format)
{
    FFormat = Format;
    ShowFormat();
}

void TSyntStyleFrame::SetTypeLocked(bool Value)
{
    // The lock covers the style type alone; the remaining controls still follow the format's type.
    FTypeLocked = Value;
    UpdateEnabled();
}

void TSyntStyleFrame::ShowFormat()
{
    // Marks that the controls are being changed by code and not by the user, until all of them
    // hold the format's values.
    FUpdating = true;
    if (FFormat) {
        const TSyntaxFormat &format = *FFormat;
        const TFormatFlags flags = format.FormatFlags();
        FBgColor->SetSelected(format.BgColor());
        FFontColor->SetSelected(format.Font()->Color());
        const TFontStyles style = format.Font()->Style();
        const TFont::TFontStyle fontStyles[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
        const TFormatFlag fontFlags[4] = {TSyntaxFormat::ffBold, TSyntaxFormat::ffItalic, TSyntaxFormat::ffUnderline,
                                          TSyntaxFormat::ffStrikeOut};
        // With ffBold set and fsBold absent the Bold box is unchecked; with ffBold clear it is
        // grayed even if the font is bold.
        for (int i = 0; i < 4; ++i)
            FFontStyles[i]->setCheckState(StateOf(flags.testFlag(fontFlags[i]), style.testFlag(fontStyles[i])));
        FHidden->setCheckState(StateOf(flags.testFlag(TSyntaxFormat::ffHidden), format.GetHidden()));
        FReadOnly->setCheckState(StateOf(flags.testFlag(TSyntaxFormat::ffReadOnly), format.ReadOnly()));
        FMultiLine->setChecked(format.MultiLineBorder());
        // Works because the entries were listed in enum order in the constructor.
        FStyleType->setCurrentIndex(int(format.FormatType()));
        FVertAlign->setCurrentIndex(int(format.VertAlignment()));
        for (int side = 0; side < 4; ++side) {
            FBorderTypes[side]->setCurrentIndex(int(format.GetBorderType(side)));
            FBorderColors[side]->SetSelected(format.GetBorderColor(side));
        }
        FChangeCase->setCurrentIndex(int(format.ChangeCase()));
    }
    FUpdating = false;
    // Also runs without a format, since detaching has to disable controls too.
    UpdateEnabled();
}

void TSyntStyleFrame::UpdateEnabled()
{
    const bool attached = FFormat != nullptr;
    // The fallback type has no effect: without a format each condition below is already false
    // through attached.
    const TFormatType type = attached ? FFormat->FormatType() : TSyntaxFormat::ftFontAttr;
    FStyleType->setEnabled(attached && !FTypeLocked);
    FBgColor->setEnabled(attached);
    // Each step narrows the one before. Background only leaves the background colour; the colours
    // type adds the font colour; the font style type adds the style boxes and vertical alignment;
    // custom font adds the font button as well.
    const bool fontColor = attached && type != TSyntaxFormat::ftBackGround;
    FFontColor->setEnabled(fontColor);
    const bool fontStyle = fontColor && type != TSyntaxFormat::ftColor;
    FVertAlign->setEnabled(fontStyle);
    for (QCheckBox *box : FFontStyles)
        box->setEnabled(fontStyle);
    FCustomFont->setEnabled(attached && type == TSyntaxFormat::ftCustomFont);
}

// Callers must have checked CanWrite, because the format is used here without a test.
void TSyntStyleFrame::StoreFormatFlags()
{
    // Starts from the present flags, so flags that have no box here are kept.
    TFormatFlags flags = FFormat->FormatFlags();
    const std::pair<QCheckBox *, TFormatFlag> boxes[6] = {
        {FFontStyles[0], TSyntaxFormat::ffBold},      {FFontStyles[1], TSyntaxFormat::ffItalic},
        {FFontStyles[2], TSyntaxFormat::ffUnderline}, {FFontStyles[3], TSyntaxFormat::ffStrikeOut},
        {FReadOnly, TSyntaxFormat::ffReadOnly},       {FHidden, TSyntaxFormat::ffHidden}};
    // Checked and unchecked both set the flag, because both state a value; grayed clears it.
    for (const auto &[box, flag] : boxes)
        flags.setFlag(flag, box->checkState() != Qt::PartiallyChecked);
    FFormat->SetFormatFlags(flags);
}

void TSyntStyleFrame::FontStyleClicked()
{
    if (!CanWrite())
        return;
    // The whole style is rebuilt from the four boxes. With Bold checked and Italic grayed the font
    // gets fsBold alone, and the flags then get ffBold set and ffItalic cleared.
    const TFont::TFontStyle fontStyles[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    TFontStyles style;
    for (int i = 0; i < 4; ++i)
        style.setFlag(fontStyles[i], FFontStyles[i]->checkState() == Qt::Checked);
    FFormat->Font()->SetStyle(style);
    StoreFormatFlags();
}

void TSyntStyleFrame::HiddenClicked()
{
    if (!CanWrite())
        return;
    // Grayed stores false here; the cleared flag written next is what tells it apart from
    // unchecked.
    FFormat->SetHidden(FHidden->checkState() == Qt::Checked);
    StoreFormatFlags();
}

void TSyntStyleFrame::ReadOnlyClicked()
{
    if (!CanWrite())
        return;
    // As with Hidden, the value and the flag are both needed to restore the box's three states.
    FFormat->SetReadOnly(FReadOnly->checkState() == Qt::Checked);
    StoreFormatFlags();
}

void TSyntStyleFrame::CustomFontClicked()
{
    if (!CanWrite())
        return;
    // The font dialog works on a copy, so cancelling leaves the format's font untouched.
    TFont font;
    font.Assign(*FFormat->Font());
    if (!platform::Prompts().ChooseFont(font))
        return;
    FFormat->Font()->Assign(font);
    // The chosen font can bring another colour and other styles, so the controls are loaded again.
    // The format flags are not changed, so an attribute that was grayed stays grayed.
    ShowFormat();
}
