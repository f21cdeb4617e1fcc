/*
 * Shows a print setup in a dialog and writes it back. ReadFromPrinter fills the controls from a
 * printer object and WriteToPrinter stores them; nothing in between touches that object, so
 * cancelling only requires the caller to skip the write. Margins live as text in the edits, in the
 * units held by FUnits, and UnitsChosen converts them when another unit is picked. FUpdating marks
 * changes made by code, so that they are not taken for the user's choice.
 */
#include "vxPageSetupBase.h"

#include "vxSyntMemo.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalTokenRules.h"

#include "Prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A length is converted through inches: divide by the factor of the old unit, then multiply by
// that of the new one. Inches themselves take the default, 1.
double UnitsPerInch(TvxCustomPrinter::TPrintUnits Units)
{
    switch (Units) {
    case TvxCustomPrinter::puMM: return 25.4;
    case TvxCustomPrinter::puCM: return 2.54;
    case TvxCustomPrinter::puThousandthsOfInches: return 1000;
    default: return 1;
    }
}

// "0.###": at most three decimals, no trailing zeros.
QString FormatMargin(double Value)
{
    const QLocale locale = QLocale::system();
    QString text = locale.toString(Value, 'f', 3);
    const QString point = locale.decimalPoint();
    // Only zeros behind the decimal separator may go, hence the test: 25.400 becomes 25.4 and
    // 10.000 becomes 10, while a text without a separator, such as 100, would keep its zeros.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

// The user's decimal separator and "." alike.
bool ParseMargin(const QString &Text, double &Value)
{
    bool ok = false;
    // The system locale comes first because FormatMargin writes with it; the C locale is tried
    // only when that fails. Empty text fails both, so Value counts only when the result is true.
    Value = QLocale::system().toDouble(Text.trimmed(), &ok);
    if (!ok)
        Value = QLocale::c().toDouble(Text.trimmed(), &ok);
    return ok;
}

QString FontCaption(const QString &Caption, const TFont &Font)
{
    Q_UNUSED(Font);
    return Caption;
}

// The editor's lines, each followed by a line break.
QString LinesOf(TSyntaxMemo *Memo)
{
    QString text;
    for (int line = 0; line < Memo->LineCount(); ++line)
        text += Memo->GetLines()->Get(line) + QStringLiteral("\r\n");
    return text;
}

// The lexer of the header and footer editors: a field between two "#" in a frame.
TSyntAnalyzer *MakeFieldLexer(QObject *Owner)
{
    auto *lexer = new TSyntAnalyzer(Owner);
    lexer->setObjectName(QStringLiteral("SyntAnalyzer1"));
    lexer->SetSkipSpaces(false);
    TSyntaxFormat *marked = lexer->Formats()->Add();
    marked->SetDisplayName(QStringLiteral("Marked block"));
    marked->SetBgColor(clHighlight);
    TSyntaxFormat *field = lexer->Formats()->Add();
    field->SetDisplayName(QStringLiteral("Field"));
    for (int side = 0; side < 4; ++side) {
        field->SetBorderType(side, TSyntaxFormat::blSolid);
        field->SetBorderColor(side, clSilver);
    }
    lexer->SetMarkedBlockStyle(QStringLiteral("Marked block"));
    // With both rules, "Page #n# of" splits into "Page ", "#n#" and " of"; the second rule stops
    // before a "#", which leaves the field to the first.
    TTokenRule *fieldRule = lexer->TokenRules()->Add();
    fieldRule->SetDisplayName(QStringLiteral("Field"));
    fieldRule->SetExpression(QStringLiteral("\\#[^\\#]*\\#"));
    fieldRule->SetStyleName(QStringLiteral("Field"));
    TTokenRule *text = lexer->TokenRules()->Add();
    text->SetDisplayName(QStringLiteral("Any text"));
    text->SetExpression(QStringLiteral("[^\\#]*"));
    return lexer;
}

} // namespace

TPageSetupBaseDlg::TPageSetupBaseDlg(QWidget *Parent)
    : QDialog(Parent), FUnitsBox(new QComboBox(this)), FOrientation(new QComboBox(this)), FColors(new QComboBox(this)),
      FOptions(new QGroupBox(QStringLiteral("Options"), this)),
      FHeaderFontButton(new QPushButton(QStringLiteral("&Header"), this)),
      FFooterFontButton(new QPushButton(QStringLiteral("&Footer"), this)), FHeaderFont(new TFont(this)),
      FFooterFont(new TFont(this)), FHeaderMemo(new TSyntaxMemo(this)), FFooterMemo(new TSyntaxMemo(this)),
      FLexer(MakeFieldLexer(this))
{
    setObjectName(QStringLiteral("PageSetupBaseDlg"));
    setWindowTitle(QStringLiteral("Page Setup"));
    resize(536, 465);
    const char *names[4] = {"EditLeft", "EditTop", "EditRight", "EditBottom"};
    for (int i = 0; i < 4; ++i) {
        FEdits[i] = new QLineEdit(this);
        FEdits[i]->setObjectName(QLatin1String(names[i]));
    }
    FUnitsBox->setObjectName(QStringLiteral("CBUnits"));
    // The item order here and in the two boxes below must match the printer's enums, because
    // indexes are cast to enum values and back without a lookup.
    FUnitsBox->addItems({QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("Inch"), QStringLiteral("0.001 Inch")});
    FOrientation->setObjectName(QStringLiteral("ComboBox1"));
    FOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    FColors->setObjectName(QStringLiteral("ComboBox2"));
    FColors->addItems({QStringLiteral("RGB"), QStringLiteral("Gray Scale"), QStringLiteral("Black-and-white")});
    FHeaderFontButton->setObjectName(QStringLiteral("Button4"));
    FFooterFontButton->setObjectName(QStringLiteral("Button5"));
    FHeaderMemo->setObjectName(QStringLiteral("SyntaxMemo1"));
    FFooterMemo->setObjectName(QStringLiteral("SyntaxMemo2"));
    FHeaderMemo->SetSyntaxAnalyzer(FLexer);
    FFooterMemo->SetSyntaxAnalyzer(FLexer);
    FOptions->setObjectName(QStringLiteral("GroupOptions"));
    FOptions->setLayout(new QVBoxLayout);

    auto *margins = new QGridLayout;
    const char *labels[4] = {"&Left:", "&Top:", "&Right:", "&Bottom:"};
    // Four pairs of label and edit fill two rows: index 1 (Top) goes to row 0, columns 2 and 3;
    // index 2 (Right) to row 1, columns 0 and 1.
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QLatin1String(labels[i]), this);
        label->setBuddy(FEdits[i]);
        margins->addWidget(label, i / 2, (i % 2) * 2);
        margins->addWidget(FEdits[i], i / 2, (i % 2) * 2 + 1);
    }
    auto *choices = new QFormLayout;
    choices->addRow(QStringLiteral("&Units:"), FUnitsBox);
    choices->addRow(QStringLiteral("Or&ientation:"), FOrientation);
    choices->addRow(QStringLiteral("C&olors:"), FColors);
    auto *fonts = new QGroupBox(QStringLiteral("Fonts"), this);
    auto *fontsLayout = new QHBoxLayout(fonts);
    fontsLayout->addWidget(FHeaderFontButton);
    fontsLayout->addWidget(FFooterFontButton);
    auto *header = new QGroupBox(QStringLiteral("Header"), this);
    (new QVBoxLayout(header))->addWidget(FHeaderMemo);
    auto *footer = new QGroupBox(QStringLiteral("Footer"), this);
    (new QVBoxLayout(footer))->addWidget(FFooterMemo);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TPageSetupBaseDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addLayout(margins);
    left->addLayout(choices);
    left->addWidget(fonts);
    top->addLayout(left);
    top->addWidget(FOptions);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(header, 1);
    layout->addWidget(footer, 1);
    layout->addWidget(buttons);

    // Connected after the items are in: the first item added to an empty box moves its index from
    // -1 to 0, and UnitsChosen would then run on empty edits and report an invalid margin.
    connect(FUnitsBox, &QComboBox::currentIndexChanged, this, &TPageSetupBaseDlg::UnitsChosen);
    connect(FHeaderFontButton, &QPushButton::clicked, this, [this] { ChooseFont(FHeaderFont, FHeaderMemo); });
    connect(FFooterFontButton, &QPushButton::clicked, this, [this] { ChooseFont(FFooterFont, FFooterMemo); });
}

// Loads the font into a font dialog and copies the choice back only on OK; after Cancel the font
// is unchanged and the result is false.
bool TPageSetupBaseDlg::PickFont(TFont *Font)
{
    QFont current(Font->Name());
    // QFont takes only point sizes above 0, so a smaller one is raised to 1.
    current.setPointSize(std::max(Font->Size(), 1));
    current.setBold(Font->Style().testFlag(fsBold));
    current.setItalic(Font->Style().testFlag(fsItalic));
    current.setUnderline(Font->Style().testFlag(fsUnderline));
    current.setStrikeOut(Font->Style().testFlag(fsStrikeOut));
    QFontDialog dialog(current, this);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    if (platform::Prompts().ShowModal(&dialog) != mrOk)
        return false;
    const QFont chosen = dialog.currentFont();
    Font->SetName(chosen.family());
    // A font sized in pixels reports -1 as its point size; the old size then stays.
    if (chosen.pointSize() > 0)
        Font->SetSize(chosen.pointSize());
    TFontStyles style;
    style.setFlag(fsBold, chosen.bold());
    style.setFlag(fsItalic, chosen.italic());
    style.setFlag(fsUnderline, chosen.underline());
    style.setFlag(fsStrikeOut, chosen.strikeOut());
    Font->SetStyle(style);
    return true;
}

void TPageSetupBaseDlg::ChooseFont(TFont *Font, TSyntaxMemo *Memo)
{
    if (PickFont(Font) && Memo)
        Memo->Font()->Assign(*Font);
}

TPageSetupBaseDlg::~TPageSetupBaseDlg() = default;

void TPageSetupBaseDlg::ReadFromPrinter(TvxCustomPrinter *Printer)
{
    // setCurrentIndex signals at once, and without the flag UnitsChosen would convert the old
    // texts still in the edits.
    FUpdating = true;
    FUnits = Printer->Units();
    FUnitsBox->setCurrentIndex(int(FUnits));
    FEdits[0]->setText(FormatMargin(Printer->MarginLeft()));
    FEdits[1]->setText(FormatMargin(Printer->MarginTop()));
    FEdits[2]->setText(FormatMargin(Printer->MarginRight()));
    FEdits[3]->setText(FormatMargin(Printer->MarginBottom()));
    FOrientation->setCurrentIndex(int(Printer->Orientation()));
    FColors->setCurrentIndex(int(Printer->ColorMode()));
    FHeaderFont->Assign(*Printer->FontHeader());
    FFooterFont->Assign(*Printer->FontFooter());
    FHeaderFontButton->setText(FontCaption(QStringLiteral("&Header"), *FHeaderFont));
    FFooterFontButton->setText(FontCaption(QStringLiteral("&Footer"), *FFooterFont));
    FHeaderMemo->Font()->Assign(*FHeaderFont);
    FFooterMemo->Font()->Assign(*FFooterFont);
    FHeaderMemo->SetText(Printer->Header());
    FFooterMemo->SetText(Printer->Footer());
    FUpdating = false;
}

void TPageSetupBaseDlg::WriteToPrinter(TvxCustomPrinter *Printer)
{
    // The units go first, since the margins after them are given in FUnits.
    Printer->SetUnits(FUnits);
    double value = 0;
    // A text that does not parse is skipped and its margin is not set, rather than being stored as
    // 0.
    if (ParseMargin(FEdits[0]->text(), value))
        Printer->SetMarginLeft(value);
    if (ParseMargin(FEdits[1]->text(), value))
        Printer->SetMarginTop(value);
    if (ParseMargin(FEdits[2]->text(), value))
        Printer->SetMarginRight(value);
    if (ParseMargin(FEdits[3]->text(), value))
        Printer->SetMarginBottom(value);
    Printer->SetOrientation(TvxCustomPrinter::TPrinterOrientation(FOrientation->currentIndex()));
    Printer->SetColorMode(TvxCustomPrinter::TPrintColorMode(FColors->currentIndex()));
    Printer->SetFontHeader(FHeaderFont);
    Printer->SetFontFooter(FFooterFont);
    Printer->SetHeader(LinesOf(FHeaderMemo));
    Printer->SetFooter(LinesOf(FFooterMemo));
}

// Gives the first edit that does not parse, or null when all four do. The order is left, right,
// top, bottom, unlike the index order, and decides which edit gets the focus when several are
// wrong.
QLineEdit *TPageSetupBaseDlg::InvalidMargin() const
{
    double value = 0;
    for (QLineEdit *edit : {FEdits[0], FEdits[2], FEdits[1], FEdits[3]})
        if (!ParseMargin(edit->text(), value))
            return edit;
    return nullptr;
}

void TPageSetupBaseDlg::ShowInvalid(QLineEdit *Edit)
{
    platform::Prompts().MessageDlg(QStringLiteral("Invalid value"), mtError, mbOK, QStringLiteral("Error"));
    Edit->setFocus();
}

// Converts the texts to the unit the user picked, but only when all four parse, so the edits are
// not left with a mix of old and new units.
void TPageSetupBaseDlg::UnitsChosen(int Index)
{
    if (FUpdating || Index < 0)
        return;
    if (QLineEdit *invalid = InvalidMargin()) {
        // The shown values stay in the units they are in.
        FUpdating = true;
        // Putting the old unit back signals again; the flag makes that nested call return at once.
        FUnitsBox->setCurrentIndex(int(FUnits));
        FUpdating = false;
        ShowInvalid(invalid);
        return;
    }
    const auto units = TvxCustomPrinter::TPrintUnits(Index);
    for (QLineEdit *edit : FEdits) {
        double value = 0;
        // The result can be ignored because InvalidMargin has just parsed all four texts.
        ParseMargin(edit->text(), value);
        // From mm to cm, 25.4 / 25.4 * 2.54 gives 2.54. The edit keeps three decimals, so 1 mm
        // becomes 0.039 inch.
        edit->setText(FormatMargin(value / UnitsPerInch(FUnits) * UnitsPerInch(units)));
    }
    // Changed after the loop, which still divides by the factor of the old unit.
    FUnits = units;
}

// Stands before the plain close on OK: with an invalid margin the dialog stays open and the focus
// goes to that edit.
void TPageSetupBaseDlg::accept()
{
    if (QLineEdit *invalid = InvalidMargin()) {
        ShowInvalid(invalid);
        return;
    }
    QDialog::accept();
}
