#pragma once
// The program's look: the application styler AdvAppStyler1 on the data module DataModule1, whose
// Style is kept in section [SyntAutoReplace1] of the settings file as "advappstyler1.Style" (the
// style's name), loaded when the module is made and saved when it goes.
//
// Every style is the Fusion widget style with a palette of its own, applied to the whole
// application.

#include "Components.h"

#include <QPalette>

class TPropsManager;

namespace themes {
Q_NAMESPACE

// The styles by number, as the Themes menu items carry them in their Tag.
enum TTMSStyle {
    tsOffice2003Blue = 0,
    tsOffice2003Silver = 1,
    tsOffice2003Olive = 2,
    tsUnused3 = 3,
    tsOffice2007Luna = 4,
    tsOffice2007Obsidian = 5,
    tsWindowsXP = 6,
    tsWhidbey = 7,
    tsUnused8 = 8,
    tsOffice2007Silver = 9,
};
Q_ENUM_NS(TTMSStyle)

// The palette of a style.
QPalette StylePalette(TTMSStyle Style);

} // namespace themes

using themes::TTMSStyle;

class TAdvAppStyler : public TComponent {
    Q_OBJECT
    Q_PROPERTY(themes::TTMSStyle Style READ Style WRITE SetStyle)
public:
    explicit TAdvAppStyler(QObject *Owner = nullptr) : TComponent(Owner) {}
    TTMSStyle Style() const { return FStyle; }
    // Applies the style to the application at once.
    void SetStyle(TTMSStyle Value);

private:
    TTMSStyle FStyle = themes::tsWhidbey;
};

class TDataModule1 : public TComponent {
    Q_OBJECT
public:
    explicit TDataModule1(QObject *Owner = nullptr);
    ~TDataModule1() override;

    TAdvAppStyler *AdvAppStyler1 = nullptr;
    TPropsManager *PropsManager1 = nullptr;

    void DataModuleCreate();
    void DataModuleDestroy();

private:
    TComponent *SyntAutoReplace1 = nullptr; // names the section only
};

// The one data module of the program (null before start-up made it and after exit).
extern TDataModule1 *DataModule1;
