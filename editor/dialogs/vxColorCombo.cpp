/*
 * Keeps a list of colours, each stored as item data beside a painted swatch, and the current one
 * in FSelected. Setting a colour by code and picking one by hand both end in SetSelected, which
 * finds or appends the entry; only the picking path goes on to emit ColorChanged. The index of the
 * custom entry is taken once, in the constructor, and stays right because later entries are
 * appended behind it.
 */
#include "vxColorCombo.h"

#include "Graphics.h"
#include "Prompts.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Entries carry their colour as an int; the custom entry carries none.
constexpr int ColorRole = Qt::UserRole;

struct TNamedColor {
    TColor Color;
    const char *Name;
};

constexpr TNamedColor NamedColors[] = {
    {clBlack, "Black"}, {clMaroon, "Maroon"}, {clGreen, "Green"}, {clOlive, "Olive"}, {clNavy, "Navy"},
    {clPurple, "Purple"}, {clTeal, "Teal"}, {clGray, "Gray"}, {clSilver, "Silver"}, {clRed, "Red"},
    {clLime, "Lime"}, {clYellow, "Yellow"}, {clBlue, "Blue"}, {clFuchsia, "Fuchsia"}, {clAqua, "Aqua"},
    {clWhite, "White"},
    {clMoneyGreen, "Money Green"}, {clSkyBlue, "Sky Blue"}, {clCream, "Cream"}, {clMedGray, "Medium Gray"},
    {clScrollBar, "Scroll Bar"}, {clBackground, "Background"}, {clActiveCaption, "Active Caption"},
    {clInactiveCaption, "Inactive Caption"}, {clMenu, "Menu"}, {clWindow, "Window"},
    {clWindowFrame, "Window Frame"}, {clMenuText, "Menu Text"}, {clWindowText, "Window Text"},
    {clCaptionText, "Caption Text"}, {clActiveBorder, "Active Border"}, {clInactiveBorder, "Inactive Border"},
    {clAppWorkSpace, "Application Workspace"}, {clHighlight, "Highlight"}, {clHighlightText, "Highlight Text"},
    {clBtnFace, "Button Face"}, {clBtnShadow, "Button Shadow"}, {clGrayText, "Gray Text"},
    {clBtnText, "Button Text"}, {clInactiveCaptionText, "Inactive Caption Text"},
    {clBtnHighlight, "Button Highlight"}, {cl3DDkShadow, "3D Dark Shadow"}, {cl3DLight, "3D Light"},
    {clInfoText, "Info Text"}, {clInfoBk, "Info Background"}, {clHotLight, "Hot Light"},
    {clGradientActiveCaption, "Gradient Active Caption"},
    {clGradientInactiveCaption, "Gradient Inactive Caption"}, {clMenuHighlight, "Menu Highlight"},
    {clMenuBar, "Menu Bar"},
};

QIcon Swatch(TColor Color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QColor shown = platform::ColorToQColor(Color);
    if (shown.isValid())
        painter.fillRect(pixmap.rect(), shown);
    // A colour without a valid QColor gets the frame alone, with a transparent inside.
    painter.setPen(Qt::black);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's size, so 16 by 12
    // is cut to 15 by 11 to keep the right and bottom edges inside the pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

TColorCombo::TColorCombo(QWidget *Parent) : QComboBox(Parent)
{
    for (const TNamedColor &named : NamedColors)
        AddColor(named.Color, QString::fromLatin1(named.Name));
    AddColor(clNone, QStringLiteral("None"));
    addItem(QStringLiteral("Custom..."));
    FCustomIndex = count() - 1;
    SetSelected(clNone);
    // activated comes from the user's choice and not from setCurrentIndex, so SetSelected cannot
    // re-enter Picked.
    connect(this, &QComboBox::activated, this, &TColorCombo::Picked);
}

void TColorCombo::AddColor(TColor Value, const QString &Name)
{
    // addItem stores its last argument under Qt::UserRole, the role that ColorRole reads back.
    addItem(Swatch(Value), Name, int(Value));
}

// Compares raw values, not the shades on screen, so entries that look alike stay apart; the first
// match wins. An entry without data has to be skipped, since its toInt() would give 0 and pass for
// a real colour.
int TColorCombo::IndexOfColor(TColor Value) const
{
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i, ColorRole);
        if (data.isValid() && data.toInt() == int(Value))
            return i;
    }
    return -1;
}

void TColorCombo::SetSelected(TColor Value)
{
    FSelected = Value;
    int index = IndexOfColor(Value);
    if (index < 0) {
        // The cast to unsigned keeps a value with the top bit set from being formatted as a
        // negative number; 0x123456 is named $00123456.
        AddColor(Value, QStringLiteral("$%1").arg(uint32_t(Value), 8, 16, QLatin1Char('0')).toUpper());
        index = count() - 1;
    }
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

void TColorCombo::Picked(int Index)
{
    TColor value = FSelected;
    if (Index == FCustomIndex) {
        if (!platform::Prompts().ChooseColor(value)) {
            // The box already shows "Custom..." at this point, so a cancelled chooser has to put
            // the held colour's entry back.
            SetSelected(FSelected);
            return;
        }
    } else {
        value = TColor(itemData(Index, ColorRole).toInt());
    }
    SetSelected(value);
    // Emitted last, so a slot that asks Selected() gets the new colour.
    emit ColorChanged(value);
}
