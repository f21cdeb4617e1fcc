/*
 * Extends the base page setup dialog with the rendering options, the line numbers' position and
 * font, and the selection switch of the editor's printer. The constructor puts the controls into
 * the base's options group, ReadFromPrinter loads them from a printer and WriteToPrinter stores
 * them back. Both run the base version first and stop there when the printer is not a
 * TvxSyntPrinter. FNumbersFont holds the picked font in between, so a pick reaches the printer
 * only through WriteToPrinter.
 */
#include "vxPageSetupEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>

namespace {

QCheckBox *Check(QWidget *Parent, const char *Name, const QString &Caption)
{
    // Parent must already have a layout, because the box is added to it without a check.
    auto *box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    Parent->layout()->addWidget(box);
    return box;
}

} // namespace

TPageSetupEditorDlg::TPageSetupEditorDlg(QWidget *Parent) : TPageSetupBaseDlg(Parent), FNumbersFont(new TFont(this))
{
    setObjectName(QStringLiteral("PageSetupEditorDlg"));
    QGroupBox *options = OptionsGroup();
    CheckWordWrap = Check(options, "CheckWordWrap", QStringLiteral("&Word wrap"));
    CheckHideCollapsed = Check(options, "CheckHideCollapsed", QStringLiteral("Hi&de collapsed"));
    CheckTransparent = Check(options, "CheckTransparent", QStringLiteral("Trans&parent"));
    CheckLineHL = Check(options, "CheckLineHL", QStringLiteral("Line hi&ghlighting"));
    CheckRangeHL = Check(options, "CheckRangeHL", QStringLiteral("Range highlighting"));
    CheckBox1 = Check(options, "CheckBox1", QStringLiteral("Print selection"));
    CheckPrintStaples = Check(options, "CheckPrintStaples", QStringLiteral("Print staples"));
    ComboBox3 = new QComboBox(options);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    // The order of the items matters: the index is cast to and from TLineNumbersPos, so "Right",
    // at index 2, stands for the enum value 2.
    ComboBox3->addItems({QStringLiteral("None"), QStringLiteral("Left "), QStringLiteral("Right"),
                         QStringLiteral("Left on odd pages"), QStringLiteral("Right on odd pages")});
    auto *numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Line &numbers:"), ComboBox3);
    // The cast is unchecked, so the group's layout has to be a box layout; QLayout itself has no
    // addLayout.
    static_cast<QBoxLayout *>(options->layout())->addLayout(numbers);
    Button3 = new QPushButton(QStringLiteral("Line N&umbers"), options);
    Button3->setObjectName(QStringLiteral("Button3"));
    options->layout()->addWidget(Button3);
    connect(Button3, &QPushButton::clicked, this, [this] {
        if (PickFont(FNumbersFont))
            Button3->setFont(FNumbersFont->ToQFont());
    });
}

void TPageSetupEditorDlg::ReadFromPrinter(TvxCustomPrinter *Printer)
{
    TPageSetupBaseDlg::ReadFromPrinter(Printer);
    auto *printer = qobject_cast<TvxSyntPrinter *>(Printer);
    if (!printer)
        return;
    const TSyntMemoPrintOptions options = printer->Options();
    CheckWordWrap->setChecked(options.testFlag(mpWordWrap));
    CheckLineHL->setChecked(options.testFlag(mpLineHighlight));
    CheckRangeHL->setChecked(options.testFlag(mpBlockHighlight));
    // The box shows the opposite of the flag: mpBackColor set means not transparent.
    // WriteToPrinter inverts it again.
    CheckTransparent->setChecked(!options.testFlag(mpBackColor));
    CheckHideCollapsed->setChecked(options.testFlag(mpHideCollapsed));
    CheckPrintStaples->setChecked(options.testFlag(mpBlockStaples));
    ComboBox3->setCurrentIndex(int(printer->LineNumbersPos()));
    FNumbersFont->Assign(*printer->FontLineNumders());
    Button3->setFont(FNumbersFont->ToQFont());
    CheckBox1->setChecked(printer->PrintSelection());
}

void TPageSetupEditorDlg::WriteToPrinter(TvxCustomPrinter *Printer)
{
    TPageSetupBaseDlg::WriteToPrinter(Printer);
    auto *printer = qobject_cast<TvxSyntPrinter *>(Printer);
    if (!printer)
        return;
    // The set starts empty and replaces the printer's whole set, so a new option needs a line here
    // and one in ReadFromPrinter.
    TSyntMemoPrintOptions options;
    options.setFlag(mpWordWrap, CheckWordWrap->isChecked());
    options.setFlag(mpLineHighlight, CheckLineHL->isChecked());
    options.setFlag(mpBlockHighlight, CheckRangeHL->isChecked());
    options.setFlag(mpBackColor, !CheckTransparent->isChecked());
    options.setFlag(mpHideCollapsed, CheckHideCollapsed->isChecked());
    options.setFlag(mpBlockStaples, CheckPrintStaples->isChecked());
    printer->SetOptions(options);
    printer->SetLineNumbersPos(TvxSyntPrinter::TLineNumbersPos(ComboBox3->currentIndex()));
    printer->SetFontLineNumders(FNumbersFont);
    printer->SetPrintSelection(CheckBox1->isChecked());
}
