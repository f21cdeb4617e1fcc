#pragma once
// The frame that edits one style (TSyntaxFormat): type, colours, vertical alignment, the font
// style and the Hidden/ReadOnly attributes as three-state boxes, multi-line border, case change,
// the four border sides and a custom font. A three-state box stands for an attribute together
// with its flag: partially checked (grayed) means the flag is clear, so the style does not set
// the attribute. Filling the controls never writes to the style; every user change writes at once.

#include "vxSyntAnalStyles.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;
class TColorCombo;

// The list of border line types; every entry shows a sample line of its type across the entry at
// half height, in the list's text colour.
class TBorderLineCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TBorderLineCombo(QWidget *Parent = nullptr);
    // Draws entry Index (a TBorderLineType) into Rect: the sample line with the pen colour given.
    static void DrawEntry(TCanvas &Canvas, const QRect &Rect, int Index, TColor TextColor);

protected:
    void paintEvent(QPaintEvent *Event) override;
};

class TSyntStyleFrame : public QWidget {
    Q_OBJECT
public:
    explicit TSyntStyleFrame(QWidget *Parent = nullptr);

    TSyntaxFormat *Format() const { return FFormat; }
    // Attaches the style (or none) and fills the controls.
    void SetFormat(TSyntaxFormat *Format);
    // Keeps the style-type list disabled.
    bool TypeLocked() const { return FTypeLocked; }
    void SetTypeLocked(bool Value);

    // Fills the controls from the style (the updating flag is set meanwhile).
    void ShowFormat();

private:
    void UpdateEnabled();
    void StoreFormatFlags();
    // True when a change handler may write (a style is attached and the frame is not filling).
    bool CanWrite() const { return FFormat && !FUpdating; }
    void FontStyleClicked();
    void HiddenClicked();
    void ReadOnlyClicked();
    void CustomFontClicked();

    QPointer<TSyntaxFormat> FFormat;
    bool FUpdating = false;
    bool FTypeLocked = false;

    QComboBox *FStyleType;
    TColorCombo *FBgColor;
    TColorCombo *FFontColor;
    QComboBox *FVertAlign;
    QCheckBox *FFontStyles[4]; // bold, italic, underline, strike out
    QCheckBox *FHidden;
    QCheckBox *FReadOnly;
    QCheckBox *FMultiLine;
    QComboBox *FChangeCase;
    TBorderLineCombo *FBorderTypes[4];
    TColorCombo *FBorderColors[4];
    QPushButton *FCustomFont;
};
