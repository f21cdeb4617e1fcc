/*
 * Runs the colour dialog and hands its result on as text. Each change in the embedded picker
 * repaints the swatch and rewrites the edit through HexaColorPicker1Change; typing in the edit
 * moves neither of them, so the edit alone decides what Value returns. PickColorInto copies that
 * text into another wizard's field, and ExecuteColorWizard passes it to RunWizard as an insertion.
 */
#include "ColorWizard.h"

#include "Guard.h"
#include "WizardFrame.h"

#include "OrvishMain.h"
#include "Prompts.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr TPlainWizardHeading kColor{"frmColor", "Color...", "Color", "Insert HTML color value", ""};
} // namespace

QString ColorToHtml(const QColor &Color)
{
    const QColor rgb = Color.toRgb();
    // Each channel is padded to two digits, so red 5, green 160, blue 255 gives "#05a0ff". Alpha
    // is dropped.
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'));
}

TfrmColor::TfrmColor(THelpRouter *Router, QWidget *Parent) : TPlainWizardFrame(kColor, Router, Parent)
{
    // The picker lives inside this dialog, so it brings no buttons and no window of its own.
    HexaColorPicker1 = new QColorDialog(this);
    HexaColorPicker1->setObjectName(QStringLiteral("HexaColorPicker1"));
    HexaColorPicker1->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    HexaColorPicker1->setWindowFlags(Qt::Widget);
    HexaColorPicker1->setCurrentColor(Qt::white);
    Body->addRow(HexaColorPicker1);
    mbColorPreview1 = new QLabel;
    mbColorPreview1->setObjectName(QStringLiteral("mbColorPreview1"));
    mbColorPreview1->setFixedSize(48, 24);
    // Without this the label would not paint the Window colour that HexaColorPicker1Change puts in
    // its palette.
    mbColorPreview1->setAutoFillBackground(true);
    Body->addRow(QStringLiteral("Selected:"), mbColorPreview1);
    edit1 = new QLineEdit;
    edit1->setObjectName(QStringLiteral("edit1"));
    Body->addRow(QStringLiteral("Value:"), edit1);
    connect(HexaColorPicker1, &QColorDialog::currentColorChanged, this,
            [this](const QColor &Color) { app::Guarded("HexaColorPicker1Change", [&] { HexaColorPicker1Change(Color); }); });
    // White was set before the signal was connected, so the swatch and the edit are filled by a
    // direct call; the edit starts as "#ffffff".
    HexaColorPicker1Change(HexaColorPicker1->currentColor());
    FixSize();
}

QString TfrmColor::Value() const
{
    return edit1->text();
}

void TfrmColor::HexaColorPicker1Change(const QColor &Color)
{
    QPalette palette = mbColorPreview1->palette();
    palette.setColor(QPalette::Window, Color);
    mbColorPreview1->setPalette(palette);
    edit1->setText(ColorToHtml(Color));
}

void PickColorInto(QWidget *Owner, QLineEdit &Field)
{
    TfrmColor dialog(nullptr, Owner);
    if (platform::Prompts().ShowModal(&dialog) == mrOk)
        Field.setText(dialog.Value());
}

void ExecuteColorWizard(TOrvishMain &Main)
{
    if (!Main.GetActiveFrame())
        return;
    RunWizard<TfrmColor>(Main, [](const TfrmColor &Dialog) { return TInsertion{Dialog.Value(), QString()}; });
}
