/*
 * Turns a style number into a palette, applies it to the whole application and ties the choice to
 * the settings file. The data module's constructor builds the styler and the properties manager,
 * applies the default style and then loads the saved one, which goes through SetStyle again. The
 * destructor saves while both objects still exist.
 */
#include "Themes.h"

#include "Guard.h"

#include "vxPropManager.h"

#include "ProgramFolders.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

TDataModule1 *DataModule1 = nullptr;

namespace themes {

namespace {

struct TStyleColours {
    TTMSStyle Style;
    QRgb Window, Base, AlternateBase, Button, Highlight, Text;
};

// Window and button faces, text areas and the selection of each style.
constexpr TStyleColours kColours[] = {
    {tsOffice2003Blue, 0xDCE7F5, 0xFFFFFF, 0xEEF3FA, 0xC4DAFA, 0x316AC5, 0x000000},
    {tsOffice2003Silver, 0xE3E3EC, 0xFFFFFF, 0xF1F1F5, 0xD7D7E5, 0x6F7295, 0x000000},
    {tsOffice2003Olive, 0xE9EDD6, 0xFFFFFF, 0xF4F6EA, 0xD9E1B5, 0x8BA256, 0x000000},
    {tsUnused3, 0xECE9D8, 0xFFFFFF, 0xF5F4EC, 0xE0DDCC, 0x316AC5, 0x000000},
    {tsOffice2007Luna, 0xD5E4F2, 0xFFFFFF, 0xEAF2FA, 0xBFDBFF, 0xFFBD69, 0x15428B},
    {tsOffice2007Obsidian, 0x535353, 0x3C3C3C, 0x474747, 0x6A6A6A, 0xFFBD69, 0xF0F0F0},
    {tsWindowsXP, 0xECE9D8, 0xFFFFFF, 0xF5F4EC, 0xF0EFE6, 0x316AC5, 0x000000},
    {tsWhidbey, 0xF0EFE8, 0xFFFFFF, 0xF7F6F2, 0xE6E4D8, 0xC1D2EE, 0x000000},
    {tsUnused8, 0xF0F0F0, 0xFFFFFF, 0xF7F7F7, 0xE1E1E1, 0x3399FF, 0x000000},
    {tsOffice2007Silver, 0xE7EAEE, 0xFFFFFF, 0xF3F4F6, 0xD4D8DF, 0xFFBD69, 0x000000},
};

} // namespace

QPalette StylePalette(TTMSStyle Style)
{
    // A style without a row gets the colours of tsWhidbey. This fallback takes its row by
    // position, so the rows must keep the order of the enum, although the loop compares the Style
    // field.
    const TStyleColours *colours = &kColours[tsWhidbey];
    for (const TStyleColours &c : kColours)
        if (c.Style == Style)
            colours = &c;
    const QColor text(colours->Text);
    // This constructor derives the remaining shades from the button and window colours; the calls
    // below replace some of them.
    QPalette palette(QColor(colours->Button), QColor(colours->Window));
    palette.setColor(QPalette::Base, QColor(colours->Base));
    palette.setColor(QPalette::AlternateBase, QColor(colours->AlternateBase));
    palette.setColor(QPalette::Highlight, QColor(colours->Highlight));
    // qGray weighs a colour from 0 to 255: 0xFFBD69 gives 198 and takes black text, 0x316AC5 gives
    // 100 and takes white.
    palette.setColor(QPalette::HighlightedText, qGray(colours->Highlight) > 128 ? Qt::black : Qt::white);
    // Disabled is left out here and keeps the text colours the constructor derived. For
    // tsOffice2007Obsidian the base 0x3C3C3C weighs 60, so the last step then makes Text white in
    // every group.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Active, role, text);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Inactive, role, text);
    // Text on a dark base stays readable.
    if (qGray(colours->Base) < 128)
        palette.setColor(QPalette::Text, Qt::white);
    return palette;
}

} // namespace themes

void TAdvAppStyler::SetStyle(TTMSStyle Value)
{
    // Kept even when there is no application object yet to receive the palette.
    FStyle = Value;
    if (!qApp)
        return;
    // Once Fusion is in force, a change of style only swaps the palette.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    QApplication::setPalette(themes::StylePalette(Value));
}

TDataModule1::TDataModule1(QObject *Owner) : TComponent(Owner)
{
    setObjectName(QStringLiteral("DataModule1"));
    DataModule1 = this;
    AdvAppStyler1 = new TAdvAppStyler(this);
    AdvAppStyler1->setObjectName(QStringLiteral("AdvAppStyler1"));
    SyntAutoReplace1 = new TComponent(this);
    SyntAutoReplace1->setObjectName(QStringLiteral("SyntAutoReplace1"));
    PropsManager1 = new TPropsManager(this);
    PropsManager1->setObjectName(QStringLiteral("PropsManager1"));
    PropsManager1->SetUseRegistry(false);
    PropsManager1->Properties()->Add(QStringLiteral("advappstyler1.Style"));
    PropsManager1->SetTemplate(SyntAutoReplace1);
    // Comes last because it uses the styler and the manager made above.
    DataModuleCreate();
}

TDataModule1::~TDataModule1()
{
    app::Guarded("DataModuleDestroy", [this] { DataModuleDestroy(); });
    // A module that is no longer the current one must not clear the pointer to another.
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::DataModuleCreate()
{
    PropsManager1->SetIniFileName(platform::ProfileFile(QStringLiteral("Pendrel.ini")));
    // Applied before loading, so the application has a palette even when no style was saved.
    AdvAppStyler1->SetStyle(AdvAppStyler1->Style());
    app::Guarded("loading the style", [this] { PropsManager1->LoadProps(); });
}

void TDataModule1::DataModuleDestroy()
{
    PropsManager1->SaveProps();
}
