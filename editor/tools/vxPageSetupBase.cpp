/*
 * Builds the page setup dialog in code and carries a printer's settings into its widgets and back.
 * ReadFromPrinter fills the widgets, the user edits them, accept lets the dialog close once the
 * four margins parse as numbers, and WriteToPrinter stores the result. The margin edits hold plain
 * text in the units named by FUnits, so UnitsChosen has to convert the texts and FUnits together.
 * FUpdating marks changes the code itself makes to the units box, so that they are not taken for a
 * choice of the user. Header and footer editors share one lexer and one field popup, which follows
 * the focus between them.
 */
#include "vxPageSetupBase.h"

#include "vxEventGuard.h"
#include "vxSyntMemo.h"

#include "vxPopupCtrl.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalTokenRules.h"

#include "Prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Conversion goes through inches: divide by the factor of the old units, multiply by that of the
// new. 25.4 mm / 25.4 is 1 inch, times 2.54 is 2.54 cm. Units without a case of their own count as
// inches, factor 1.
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
    // Zeros may go only behind a decimal point, since a bare "100" would shrink to "1". With the
    // point present, "0.500" becomes "0.5", while "2.000" becomes "2." and then loses the point as
    // well.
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
    Value = QLocale::system().toDouble(Text.trimmed(), &ok);
    // The C locale is asked only after the system locale has refused the text. When both refuse,
    // the result is false and Value is 0, so a caller has to look at the result before it uses
    // Value.
    if (!ok)
        Value = QLocale::c().toDouble(Text.trimmed(), &ok);
    return ok;
}

// A font button shows its font.
void ShowFontOn(QPushButton *Button, const TFont &Font)
{
    Button->setFont(Font.ToQFont());
}

// The fields a header or footer offers from the start; a printer's own fields come after them.
const char *const StandardFields[] = {"PAGE", "TITLE", "DATE", "TIME", "DATETIME"};

void AddField(TAutoCompletePopup *Popup, const QString &Name)
{
    // The two lists are parallel: entry i of Items is what gets inserted ("#PAGE#"), entry i of
    // DisplayItems is what the list shows ("PAGE"). Adding to one without the other would shift
    // the names against the fields.
    Popup->Items()->Add(QLatin1Char('#') + Name + QLatin1Char('#'));
    Popup->DisplayItems()->Add(Name);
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
    // Styles are tied to their users by display name, here and in SetStyleName below, so a format
    // renamed above has to be renamed in these calls too.
    lexer->SetMarkedBlockStyle(QStringLiteral("Marked block"));
    TTokenRule *fieldRule = lexer->TokenRules()->Add();
    fieldRule->SetDisplayName(QStringLiteral("Field"));
    // A "#", a run of other characters that may be empty, and a closing "#". "Page #PAGE#" gives
    // the text "Page " and the field "#PAGE#"; a single "#" with no partner is no field.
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
      FLexer(MakeFieldLexer(this)), FFieldPopup(new TAutoCompletePopup(this))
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
    // The position of an entry is cast to TPrintUnits and back, so the entries have to stay in the
    // order of that enumeration. The same holds for the orientations and colour modes below.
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
    FFieldPopup->setObjectName(QStringLiteral("AutoCompletePopup1"));
    FFieldPopup->SetStartString(QStringLiteral("#"));
    FFieldPopup->SetAutoSize(true);
    for (const char *field : StandardFields)
        AddField(FFieldPopup, QLatin1String(field));
    // "#" belongs to the field names, so the whole "#..." typed so far is replaced.
    FFieldPopup->OnCheckChar = [](QObject *, QChar C, bool &IsWord) {
        // GetStartPos of the popup walks left over word characters. With "#" among them, the start
        // for "#PA" is the "#" itself and the filter text is "#PA", which matches the item
        // "#PAGE#".
        if (C == u'#')
            IsWord = true;
    };
    // The popup serves one editor at a time. It starts at the header, and the event filters
    // installed next move it to the editor that gets the focus.
    FFieldPopup->SetSyntMemo(FHeaderMemo);
    FHeaderMemo->installEventFilter(this);
    FFooterMemo->installEventFilter(this);
    FOptions->setLayout(new QVBoxLayout);

    auto *margins = new QGridLayout;
    const char *labels[4] = {"&Left:", "&Top:", "&Right:", "&Bottom:"};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QLatin1String(labels[i]), this);
        label->setBuddy(FEdits[i]);
        // Two label and edit pairs per row: Left and Top in row 0, Right and Bottom in row 1. For
        // i = 3 the label goes to row 1, column 2 and the edit to column 3.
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
    // OK goes to the dialog's own accept, which checks the margins, while Cancel goes straight to
    // QDialog::reject and checks nothing.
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

    // Connected after the box has been filled: the first entry added to an empty combo box makes
    // it current and emits this signal, and UnitsChosen would then complain about margin edits
    // that are still empty.
    connect(FUnitsBox, &QComboBox::currentIndexChanged, this, &TPageSetupBaseDlg::UnitsChosen);
    connect(FHeaderFontButton, &QPushButton::clicked, this,
            [this] { ChooseFont(FHeaderFont, FHeaderFontButton, FHeaderMemo); });
    connect(FFooterFontButton, &QPushButton::clicked, this,
            [this] { ChooseFont(FFooterFont, FFooterFontButton, FFooterMemo); });
}

bool TPageSetupBaseDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    return GuardedFilter("page setup, field popup", [&] {
        // The field popup serves the editor the user is in.
        if (Event->type() == QEvent::FocusIn && (Watched == FHeaderMemo || Watched == FFooterMemo)
            && FFieldPopup->SyntMemo() != Watched) {
            // The list is closed while the popup still belongs to the old editor; SetSyntMemo then
            // takes the plug-in off that editor and adds it to the new one.
            FFieldPopup->CloseUp(false);
            FFieldPopup->SetSyntMemo(static_cast<TSyntaxMemo *>(Watched));
        }
        return QDialog::eventFilter(Watched, Event);
    });
}

bool TPageSetupBaseDlg::PickFont(TFont *Font)
{
    // The chooser works on a copy, so a cancelled choice leaves Font as it was.
    TFont chosen;
    chosen.Assign(*Font);
    if (!platform::Prompts().ChooseFont(chosen))
        return false;
    Font->Assign(chosen);
    return true;
}

void TPageSetupBaseDlg::ChooseFont(TFont *Font, QPushButton *Button, TSyntaxMemo *Memo)
{
    if (!PickFont(Font))
        return;
    ShowFontOn(Button, *Font);
    // The choice stays within the dialog: the font object, its button and its editor. The printer
    // gets it in WriteToPrinter.
    Memo->Font()->Assign(*Font);
}

TPageSetupBaseDlg::~TPageSetupBaseDlg() = default;

void TPageSetupBaseDlg::ReadFromPrinter(TvxCustomPrinter *Printer)
{
    // Setting the units box below emits its change signal. With FUpdating set, UnitsChosen ignores
    // it; otherwise it would try to convert edits that do not hold the printer's margins yet.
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
    ShowFontOn(FHeaderFontButton, *FHeaderFont);
    ShowFontOn(FFooterFontButton, *FFooterFont);
    FHeaderMemo->Font()->Assign(*FHeaderFont);
    FFooterMemo->Font()->Assign(*FFooterFont);
    FHeaderMemo->SetText(Printer->Header());
    FFooterMemo->SetText(Printer->Footer());
    for (int i = 0; i < Printer->Fields()->Count(); ++i)
        AddField(FFieldPopup, Printer->Fields()->Get(i));
    FUpdating = false;
}

void TPageSetupBaseDlg::WriteToPrinter(TvxCustomPrinter *Printer)
{
    // The units go first, then the margins as numbers in those units. A margin text that does not
    // parse leaves the printer's value alone; after accept the four of them do parse.
    Printer->SetUnits(FUnits);
    double value = 0;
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

QLineEdit *TPageSetupBaseDlg::InvalidMargin() const
{
    double value = 0;
    // The order is left, right, top, bottom, not that of the array. With both Top and Right wrong,
    // Right is the one reported.
    for (QLineEdit *edit : {FEdits[0], FEdits[2], FEdits[1], FEdits[3]})
        if (!ParseMargin(edit->text(), value))
            return edit;
    return nullptr;
}

void TPageSetupBaseDlg::ShowInvalid(QLineEdit *Edit)
{
    platform::Prompts().MessageDlg(QStringLiteral("Invalid value"), mtError, mbOK, QStringLiteral("Error"));
    // The focus is set after the message has been answered, so the user lands in the edit that has
    // to be corrected.
    Edit->setFocus();
}

void TPageSetupBaseDlg::UnitsChosen(int Index)
{
    if (FUpdating || Index < 0)
        return;
    // The four margins are checked before the first is converted. Otherwise a bad text halfway
    // would leave some edits in the new units and others in the old ones.
    if (QLineEdit *invalid = InvalidMargin()) {
        // The shown values stay in the units they are in.
        FUpdating = true;
        // Putting the old entry back emits the change signal again, and FUpdating keeps that call
        // from running this method a second time.
        FUnitsBox->setCurrentIndex(int(FUnits));
        FUpdating = false;
        ShowInvalid(invalid);
        return;
    }
    const auto units = TvxCustomPrinter::TPrintUnits(Index);
    for (QLineEdit *edit : FEdits) {
        double value = 0;
        ParseMargin(edit->text(), value);
        // From 0.5 inch to mm: 0.5 / 1 * 25.4 gives "12.7". A switch rounds to the three decimals
        // shown, so 1 mm becomes "0.039" inch.
        edit->setText(FormatMargin(value / UnitsPerInch(FUnits) * UnitsPerInch(units)));
    }
    // FUnits changes last because the loop divides by the factor of the old units.
    FUnits = units;
}

void TPageSetupBaseDlg::accept()
{
    if (QLineEdit *invalid = InvalidMargin()) {
        ShowInvalid(invalid);
        return;
    }
    QDialog::accept();
}
