/*
 * Implements the two buttons that hold a value, a colour or a font, and show it on their own face.
 * A click edits a copy through the prompts service, and only a confirmed choice is written back.
 */
#include "OptionControls.h"

#include "Graphics.h"
#include "Guard.h"
#include "Prompts.h"

#include <QPixmap>

TColorButton::TColorButton(QWidget *Parent) : QPushButton(Parent)
{
    setIconSize(QSize(40, 12));
    // Comes after setIconSize, because the swatch is made in the icon's size.
    SetSelected(clBlack);
    connect(this, &QPushButton::clicked, this, [this] { app::Guarded("Choose", [&] { Choose(); }); });
}

void TColorButton::SetSelected(TColor Value)
{
    FSelected = Value;
    QPixmap swatch(iconSize());
    const QColor shown = platform::ColorToQColor(Value, palette());
    // A colour value with no valid QColor shows as an empty swatch.
    swatch.fill(shown.isValid() ? shown : QColor(Qt::transparent));
    setIcon(QIcon(swatch));
    // Sent on every call, even when the value is the same as before.
    emit Changed();
}

void TColorButton::Choose()
{
    TColor color = FSelected;
    if (platform::Prompts().ChooseColor(color))
        SetSelected(color);
}

TFontButton::TFontButton(const QString &Caption, QWidget *Parent) : QPushButton(Caption, Parent), FFont(new TFont(this))
{
    connect(FFont, &TFont::Changed, this, [this] { app::Guarded("ShowFont", [&] { ShowFont(); }); });
    connect(this, &QPushButton::clicked, this, [this] { app::Guarded("Choose", [&] { Choose(); }); });
}

void TFontButton::SetFont(TFont *Value)
{
    // The value is copied into the button's own font; null leaves it unchanged.
    if (Value)
        FFont->Assign(*Value);
}

bool TFontButton::Choose()
{
    TFont chosen;
    chosen.Assign(*FFont);
    if (!platform::Prompts().ChooseFont(chosen))
        return false;
    FFont->Assign(chosen);
    return true;
}

void TFontButton::ShowFont()
{
    QFont shown = FFont->ToQFont();
    // The caption keeps a readable size whatever size the value has.
    shown.setPointSizeF(QPushButton::font().pointSizeF());
    QPushButton::setFont(shown);
    setToolTip(QStringLiteral("%1, %2").arg(FFont->Name()).arg(FFont->Size()));
}
