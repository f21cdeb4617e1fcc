/*
 * Builds the options dialog in code and moves its settings between the controls, an ini file and
 * the running program. One property manager stores the run options under the names of the
 * controls; the other stores the editor settings of a hidden memo, which the two editor pages are
 * filled from and written back to. The constructor builds the pages, sets up the managers and then
 * loads. OK checks the numbers, updates the memo, saves both sections, applies the options to the
 * main form and closes; any other way of closing shows the stored values again.
 */
#include "RunOptionsDialog.h"

#include "DialogParts.h"
#include "EditorFrame.h"
#include "EditorSettings.h"
#include "Guard.h"
#include "OptionControls.h"
#include "OrvishMain.h"

#include "vxActns.h"
#include "vxAutoReplace.h"
#include "vxLineNumbers.h"
#include "vxPropManager.h"
#include "vxSyntMemo.h"

#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalLexer.h"

#include "Components.h"
#include "Exception.h"
#include "Opener.h"
#include "ProgramFolders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// Points to the dialog from early in its constructor until its destructor; null when there is
// none.
TfrmRunOptions *frmRunOptions = nullptr;

namespace {

// The keys of [runoptions], in the order they are stored.
const char *const kRunOptionKeys[] = {
    "cbPort.ItemIndex", "edPathtoexe.Text", "cbUseExternal.Checked", "gfExternalHTTP.Enabled", "edHost.Text",
    "edRootdirectory.Text", "cbtimer.Checked", "setimer.Value", "cbshowhints.Checked", "edphpmyadmin.Text",
    "cbfilestabposition.ItemIndex", "rbwind.Checked", "rbmac.Checked", "rbunix.Checked", "cbuni.ItemIndex",
    "rbnewPHP.Checked", "rbnewPH.Checked", "rbnewhtml.Checked", "rbnewCSS.Checked", "rbnewJS.Checked",
    "rbnewXML.Checked", "rbnewSQL.Checked", "rbnewPL.Checked", "rbnewRB.Checked", "rbnewPY.Checked",
    "rbnewTCL.Checked", "rbnewPlain.Checked", "rbopenlast.Checked", "rbReopenall.Checked", "edPathHelp.Text",
    "cbOnlineHelp.Checked", "edPathIE.Text", "edPathFF.Text", "edPathOP.Text", "cbBrackets.Checked",
    "cbbrackets1.Checked", "cbbrackets2.Checked", "cbbrackets3.Checked", "cbbrackets4.Checked",
    "cbbrackets5.Checked",
};

// The keys of [editor].
const char *const kEditorKeys[] = {
    "memo.Color", "memo.ReplaceMode", "memo.UndoLimit", "memo.TabMode", "memo.ShowRightMargin",
    "memo.RightMarginColor", "memo.RightMargin", "memo.BlockIndent", "memo.CollapseLevel", "memo.Options",
    "memo.Gutter.Color", "memo.Gutter.Visible", "memo.Gutter.Width", "memo.TabList.AsString",
    "memo.LineNumbers.Visible", "memo.Font", "memo.WordWrap", "memo.LineNumbers.Font",
    "memo.LineNumbers.NumberingStyle",
};

// Name is the button's object name, the first part of its key in [runoptions] and the value of
// StartOption, so a renamed button must be renamed in kRunOptionKeys too, and saved choices under
// the old name are lost.
struct TStartButton {
    const char *Name;
    const char *Caption;
};

// The order is the layout: CreateStartupPage puts the first twelve into a grid of three columns
// and gives each later one a row of its own. A new language inserted here needs the limit of 12
// there to move as well.
const TStartButton kStartButtons[] = {
    {"rbnewPHP", "PHP in HTML"}, {"rbnewPH", "PHP"},   {"rbnewhtml", "HTML"},  {"rbnewCSS", "CSS"},
    {"rbnewJS", "JS"},           {"rbnewXML", "XML"},  {"rbnewSQL", "SQL"},    {"rbnewPL", "Perl"},
    {"rbnewRB", "Ruby"},         {"rbnewPY", "Python"}, {"rbnewTCL", "TCL"},   {"rbnewPlain", "Plain text (no syntax)"},
    {"rbopenlast", "Open the last opened file"}, {"rbReopenall", "Open all recent files"},
};

// The sample file names of the syntax page's lexer choice, item by item.
const char *const kSyntaxSamples[] = {"1.php", "1.html", "1.css", "1.js", "1.xml", "1.sql",
                                      "1.pl",  "1.py",   "1.rb",  "1.tcl", "1.cfm", "1.txt"};

void SetLines(TPropsManager *Manager, std::span<const char *const> Keys)
{
    Manager->Properties()->Clear();
    for (const char *key : Keys)
        Manager->Properties()->Add(QLatin1String(key));
}

// QFontInfo gives the family the font really resolves to; the system font's own name may be only
// an alias.
QString FixedFamily()
{
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

// Puts widgets side by side without margins, so that a row lines up with the single widgets above
// and below it. The layout makes the row their parent; the row itself has no parent until the
// caller adds it to a page.
QWidget *Row(std::initializer_list<QWidget *> Widgets)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : Widgets)
        layout->addWidget(w);
    return row;
}

} // namespace

// Picks a family this system can show. An installed family is kept, even a proportional one when
// FixedPitch is set. "Courier New" and "Tahoma" are replaced even when installed: "Courier New" by
// the system's fixed font in either case, "Tahoma" by the fixed font when FixedPitch is set and by
// the general font otherwise. An empty or unknown name takes the same path as "Tahoma".
QString LocalFontFamily(const QString &Name, bool FixedPitch)
{
    if (!Name.isEmpty() && Name != QLatin1String("Courier New") && Name != QLatin1String("Tahoma")
        && QFontDatabase::hasFamily(Name))
        return Name;
    if (FixedPitch || Name == QLatin1String("Courier New"))
        return FixedFamily();
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
}

TfrmRunOptions::TfrmRunOptions(TOrvishMain &Main) : QDialog(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("frmRunOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    frmRunOptions = this;

    // This memo is never shown to the user: it holds the editor settings as the template of
    // PropsManager2 and is the source for ShowEditorSettings and the target of
    // ApplyEditorSettings.
    memo = Named(new TSyntaxMemo(this), "memo");
    memo->hide();
    // Starting values, set before FormCreate loads the file, which may replace them.
    memo->TabList()->SetAsString(QStringLiteral("4"));
    memo->Font()->SetName(FixedFamily());
    memo->Font()->SetHeight(-13);
    memo->LineNumbers()->Font()->SetName(FixedFamily());
    memo->LineNumbers()->Font()->SetHeight(-13);

    auto *layout = new QVBoxLayout(this);
    // The order of the tabs is the page number ShowOptionsPage takes: 0 is "Run Options", 3 is
    // "Text Editor 2", 6 is "Browsers". Inserting a page in the middle shifts the numbers callers
    // pass. All pages must exist before FormCreate runs, since it writes to their controls.
    jvpagelist1 = Named(new QTabWidget(this), "jvpagelist1");
    jvpagelist1->addTab(CreateRunOptionsPage(), QStringLiteral("Run Options"));
    jvpagelist1->addTab(CreateStartupPage(), QStringLiteral("On Startup"));
    jvpagelist1->addTab(CreateEditorPage1(), QStringLiteral("Text Editor 1"));
    jvpagelist1->addTab(CreateEditorPage2(), QStringLiteral("Text Editor 2"));
    jvpagelist1->addTab(CreateSyntaxPage(), QStringLiteral("Syntax highlightiers "));
    jvpagelist1->addTab(CreateHelpPage(), QStringLiteral("Help Docs"));
    jvpagelist1->addTab(CreateBrowsersPage(), QStringLiteral("Browsers"));
    layout->addWidget(jvpagelist1);

    Button11 = Named(new QPushButton(QStringLiteral("OK")), "Button11");
    // The default button is the one Enter presses.
    Button11->setDefault(true);
    Button22 = Named(new QPushButton(QStringLiteral("Cancel")), "Button22");
    BitBtn1 = Named(new QPushButton(QStringLiteral("Help")), "BitBtn1");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button11);
    buttons->addWidget(Button22);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    // Wide enough for every page's tab.
    resize(760, 500);
    connect(Button11, &QPushButton::clicked, this, [this] { app::Guarded("Button11Click", [this] { Button11Click(); }); });
    connect(Button22, &QPushButton::clicked, this, [this] { app::Guarded("Button22Click", [&] { Button22Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { app::Guarded("BitBtn1Click", [this] { BitBtn1Click(); }); });

    // A bare component that only serves as the template of PropsManager1; the [runoptions] keys
    // name controls of this dialog, not anything inside it.
    SyntAutoReplace33 = new TComponent(this);
    SyntAutoReplace33->setObjectName(QStringLiteral("SyntAutoReplace33"));
    PropsManager1 = new TPropsManager(this);
    PropsManager1->setObjectName(QStringLiteral("PropsManager1"));
    PropsManager2 = new TPropsManager(this);
    PropsManager2->setObjectName(QStringLiteral("PropsManager2"));
    // Both managers write to the same ini file in the profile, not to the registry; the separate
    // sections set below keep their keys apart.
    for (TPropsManager *manager : {PropsManager1, PropsManager2}) {
        manager->SetUseRegistry(false);
        manager->SetIniFileName(platform::ProfileFile(QStringLiteral("Pendrel.ini")));
    }
    PropsManager1->SetIniSection(QStringLiteral("runoptions"));
    SetLines(PropsManager1, kRunOptionKeys);
    PropsManager2->SetIniSection(QStringLiteral("editor"));
    SetLines(PropsManager2, kEditorKeys);
    // The templates come last: setting one copies onto targets, and there are none.
    PropsManager1->SetTemplate(SyntAutoReplace33);
    PropsManager2->SetTemplate(memo);

    // Needs the pages, the key lists and the templates, so it comes after all of them. The dialog
    // is registered as the settings form only afterwards, when its controls already show the
    // loaded values.
    FormCreate();
    SetEditorSettingsForm(this);
}

TfrmRunOptions::~TfrmRunOptions()
{
    // Both globals are cleared only when they still point here, so destroying an older dialog does
    // not unregister a newer one.
    if (EditorSettingsForm() == this)
        SetEditorSettingsForm(nullptr);
    if (frmRunOptions == this)
        frmRunOptions = nullptr;
}

// ---- Pages --------------------------------------------------------------------------------------

QWidget *TfrmRunOptions::CreateRunOptionsPage()
{
    auto *page = Named(new QWidget, "tsRunOptions");
    auto *layout = new QVBoxLayout(page);
    auto *server = new QFormLayout;
    cbPort = Named(new TOptionComboBox, "cbPort");
    // The choice is stored as an index, 0 for "8080" and 1 for "80", so changing the order of the
    // items would change the meaning of files already saved.
    cbPort->addItems({QStringLiteral("8080"), QStringLiteral("80")});
    server->addRow(QStringLiteral("Port of the built-in HTTP server:"), cbPort);
    edPathtoexe = Named(new TOptionEdit, "edPathtoexe");
    auto *browseExe = Named(new QPushButton(QStringLiteral("...")), "btnPathtoexe");
    connect(browseExe, &QPushButton::clicked, this, [this] {
        // The last argument asks ChooseFile to accept only a file that can be run.
        ChooseFile(edPathtoexe, QStringLiteral("Path to php-cgi file"), QStringLiteral("PHP interpreter (php-cgi*)|php-cgi*"), true);
    });
    server->addRow(Named(new QLabel(QStringLiteral("Path to php-cgi file")), "lbPathtoexe"), Row({edPathtoexe, browseExe}));
    layout->addLayout(server);

    cbUseExternal = Named(new TOptionCheckBox(QStringLiteral("Use external HTTP Server (like Apache, IIS etc.)")), "cbUseExternal");
    // clicked comes only from the user, not from setChecked. Code that sets the box, such as
    // ShowDefaults or a load, must therefore be followed by a call of cbUseExternalClick to bring
    // the group box in line.
    connect(cbUseExternal, &QCheckBox::clicked, this, [this] { app::Guarded("cbUseExternalClick", [&] { cbUseExternalClick(); }); });
    layout->addWidget(cbUseExternal);
    gfExternalHTTP = Named(new TOptionGroupBox(QStringLiteral("External HTTP Server options")), "gfExternalHTTP");
    auto *external = new QFormLayout(gfExternalHTTP);
    edHost = Named(new TOptionEdit, "edHost");
    external->addRow(QStringLiteral("Host name"), edHost);
    edRootdirectory = Named(new TOptionEdit, "edRootdirectory");
    auto *browseRoot = Named(new QPushButton(QStringLiteral("...")), "btnRootdirectory");
    connect(browseRoot, &QPushButton::clicked, this, [this] { app::Guarded("ChooseFolder", [&] { ChooseFolder(edRootdirectory, QStringLiteral("Root Directory")); }); });
    external->addRow(QStringLiteral("Root Directory"), Row({edRootdirectory, browseRoot}));
    layout->addWidget(gfExternalHTTP);

    cbtimer = Named(new TOptionCheckBox(QStringLiteral("Auto save every ")), "cbtimer");
    setimer = Named(new TOptionSpinEdit, "setimer");
    // The lower limit matters: ApplyToProgram turns the value into a timer interval, and an
    // interval of 0 would fire on every pass of the event loop. The upper limit gives 6,000,000
    // ms, well within an int.
    setimer->setRange(1, 100);
    auto *minutes = new QLabel(QStringLiteral("minutes"));
    auto *autosave = Row({cbtimer, setimer, minutes});
    // The expanding spacer takes the spare width, so the three widgets stay together at the left.
    autosave->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding));
    layout->addWidget(autosave);
    cbshowhints = Named(new TOptionCheckBox(QStringLiteral("Show PHP functions parameters hints")), "cbshowhints");
    layout->addWidget(cbshowhints);

    auto *misc = new QGroupBox(QStringLiteral("Miscellaneous"));
    auto *miscLayout = new QVBoxLayout(misc);
    miscLayout->addWidget(new QLabel(QStringLiteral("Address of phpMyAdmin")));
    edPHPmyadmin = Named(new TOptionEdit, "edPHPmyadmin");
    miscLayout->addWidget(edPHPmyadmin);
    miscLayout->addWidget(new QLabel(QStringLiteral("For example http://localhost/phpmyadmin/ or http://www.example.com/phpMyAdmin/")));
    layout->addWidget(misc);

    cbfilestabposition = Named(new TOptionComboBox, "cbfilestabposition");
    cbfilestabposition->addItems({QStringLiteral("Top"), QStringLiteral("Bottom")});
    // Hidden from the user but still live: its value is loaded and saved with the others, and
    // ApplyToProgram moves the file tabs by it.
    cbfilestabposition->hide();
    layout->addWidget(cbfilestabposition);
    layout->addStretch();
    return page;
}

QWidget *TfrmRunOptions::CreateStartupPage()
{
    auto *page = Named(new QWidget, "tsOnStartup");
    auto *layout = new QVBoxLayout(page);
    // Radio buttons with the same parent exclude each other, so the file format and the start
    // choice each need a group box of their own; on one common parent only a single button of both
    // groups could be checked.
    auto *format = Named(new QGroupBox(QStringLiteral("File format")), "rgFileFormat");
    auto *formatLayout = new QHBoxLayout(format);
    rbwind = Named(new TOptionRadioButton(QStringLiteral("Windows")), "rbwind");
    rbmac = Named(new TOptionRadioButton(QStringLiteral("Mac")), "rbmac");
    rbunix = Named(new TOptionRadioButton(QStringLiteral("Unix")), "rbunix");
    for (QRadioButton *button : {rbwind, rbmac, rbunix})
        formatLayout->addWidget(button);
    layout->addWidget(format);

    auto *encoding = new QFormLayout;
    cbUni = Named(new TOptionComboBox, "cbUni");
    // Stored as an index like the port, so new encodings belong at the end of the list.
    cbUni->addItems({QStringLiteral("Ansi"), QStringLiteral("Unicode"), QStringLiteral("Swapped Unicode"), QStringLiteral("UTF-8")});
    encoding->addRow(QStringLiteral("Encoding for newly created files"), cbUni);
    layout->addLayout(encoding);

    auto *startup = Named(new QGroupBox(QStringLiteral("On Startup")), "rgOnStartup");
    auto *startupLayout = new QGridLayout(startup);
    startupLayout->addWidget(new QLabel(QStringLiteral("Create a New file")), 0, 0, 1, 3);
    int i = 0;
    for (const TStartButton &start : kStartButtons) {
        auto *button = Named(new TOptionRadioButton(QLatin1String(start.Caption)), start.Name);
        // Kept in a list, because ShowDefaults and Options find the chosen button by its object
        // name rather than through a member for each.
        FStartButtons << button;
        // Row 0 holds the heading. Button 4 ("JS") lands in row 1 + 4 / 3 = 2, column 1; button 12
        // in row 6 and button 13 in row 7, both across all three columns. Row 5 stays empty.
        if (i < 12)
            startupLayout->addWidget(button, 1 + i / 3, i % 3);
        else
            startupLayout->addWidget(button, 6 + (i - 12), 0, 1, 3);
        ++i;
    }
    layout->addWidget(startup);
    layout->addStretch();
    return page;
}

QWidget *TfrmRunOptions::CreateEditorPage1()
{
    auto *page = Named(new QWidget, "tsTextEditor1");
    auto *layout = new QVBoxLayout(page);
    auto *boxes = new QGridLayout;
    int i = 0;
    for (const TEditorOptionBox &box : EditorOptionBoxes()) {
        // Fills columns of eleven from the top down: box 13 goes to row 13 % 11 = 2, column 13 /
        // 11 = 1. The object names come from the table in EditorSettings.
        boxes->addWidget(Named(new QCheckBox(QLatin1String(box.Caption)), box.Control), i % 11, i / 11);
        ++i;
    }
    layout->addLayout(boxes);

    auto *brackets = new QHBoxLayout;
    cbBrackets = Named(new TOptionCheckBox(QStringLiteral("Autoclose brackets:")), "cbBrackets");
    connect(cbBrackets, &QCheckBox::clicked, this, [this] { app::Guarded("cbBracketsClick", [&] { cbBracketsClick(); }); });
    brackets->addWidget(cbBrackets);
    // The position in this array is the index used for cbbrackets here and in the options model,
    // while the object names count from one: "{}" is index 0 and is stored as
    // "cbbrackets1.Checked".
    const char *const captions[5] = {"{}", "()", "[]", "''", "\"\""};
    for (int b = 0; b < 5; ++b) {
        cbbrackets[b] = new TOptionCheckBox(QLatin1String(captions[b]));
        cbbrackets[b]->setObjectName(QStringLiteral("cbbrackets%1").arg(b + 1));
        brackets->addWidget(cbbrackets[b]);
    }
    brackets->addStretch();
    layout->addLayout(brackets);

    auto *autoReplace = Named(new QPushButton(QStringLiteral("Auto Replace")), "btnAutoReplace");
    connect(autoReplace, &QPushButton::clicked, this, [this] {
        app::Guarded("AutoReplace", [this] {
            // The main form's own action is preferred, so the button does the same as that
            // command; only when no such action exists does the dialog run the customizing
            // directly on the main form's SyntAutoReplace1.
            if (QAction *action = FMain.Action(QStringLiteral("vxCustomizeAutoReplace1")))
                action->trigger();
            else {
                TvxCustomizeAutoReplace customize;
                customize.SetAutoReplace(FMain.SyntAutoReplace1);
                customize.Execute();
            }
        });
    });
    layout->addWidget(Row({autoReplace}), 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

// The controls of this page have no members of their own. CheckNumbers looks up the number fields
// by object name from the EditorSettingControls table and uses the result without a null test, so
// a field renamed here must be renamed there too.
QWidget *TfrmRunOptions::CreateEditorPage2()
{
    auto *page = Named(new QWidget, "tsTextEditor2");
    auto *layout = new QGridLayout(page);

    auto *gutter = Named(new QGroupBox(QStringLiteral("Gutter")), "gbGutter");
    auto *gutterLayout = new QFormLayout(gutter);
    gutterLayout->addRow(Named(new QCheckBox(QStringLiteral("Visible")), "CheckBox5"));
    gutterLayout->addRow(QStringLiteral("Color:"), Named(new TColorButton, "ColorBox1"));
    gutterLayout->addRow(QStringLiteral("Width:"), Named(new QLineEdit, "Edit1"));
    layout->addWidget(gutter, 0, 0);

    auto *margin = Named(new QGroupBox(QStringLiteral("Right margin")), "gbRightMargin");
    auto *marginLayout = new QFormLayout(margin);
    marginLayout->addRow(Named(new QCheckBox(QStringLiteral("Visible")), "CheckBox9"));
    marginLayout->addRow(QStringLiteral("Color:"), Named(new TColorButton, "ColorBox2"));
    marginLayout->addRow(QStringLiteral("Position:"), Named(new QLineEdit, "Edit4"));
    layout->addWidget(margin, 0, 1);

    auto *general = new QFormLayout;
    general->addRow(QStringLiteral("&Undo limit:"), Named(new QLineEdit, "Edit2"));
    general->addRow(QStringLiteral("Colla&pse level:"), Named(new QLineEdit, "Edit5"));
    general->addRow(QStringLiteral("Tab &stops:"), Named(new QLineEdit, "Edit3"));
    general->addRow(QStringLiteral("&Block indent:"), Named(new QLineEdit, "Edit6"));
    auto *tabMode = Named(new QComboBox, "ComboBox1");
    // The items are addressed by position, so their order is part of the setting and not only of
    // the display.
    tabMode->addItems({QStringLiteral("Use TAB character"), QStringLiteral("Insert spaces"),
                       QStringLiteral("Dialog behaviour"), QStringLiteral("Smart Tab")});
    general->addRow(QStringLiteral("&Tab mode:"), tabMode);
    layout->addLayout(general, 1, 0);

    auto *view = new QVBoxLayout;
    view->addWidget(Named(new TFontButton(QStringLiteral("&Editor font")), "Button1"));
    view->addWidget(Named(new TFontButton(QStringLiteral("&Line numbers")), "Button2"));
    view->addWidget(Named(new QCheckBox(QStringLiteral("Line numeration")), "CheckBox6"));
    auto *numbering = Named(new QComboBox, "ComboBox2");
    numbering->addItems({QStringLiteral("Default"), QStringLiteral("BDS style"), QStringLiteral("Each 5"),
                         QStringLiteral("Only curent")});
    view->addWidget(numbering);
    view->addWidget(Row({new QLabel(QStringLiteral("Background Color")), Named(new TColorButton, "ColorBox3")}));
    view->addWidget(Named(new QCheckBox(QStringLiteral("Word wrap")), "CheckBox33"));
    view->addWidget(Named(new QCheckBox(QStringLiteral("Overwrite mode")), "CheckBox3"));
    layout->addLayout(view, 1, 1);
    layout->setRowStretch(2, 1);
    return page;
}

QWidget *TfrmRunOptions::CreateSyntaxPage()
{
    auto *page = Named(new QWidget, "tsSyntax");
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Choose a language to change the colours of its highlighting:")));
    ComboBox3 = Named(new TOptionComboBox, "ComboBox3");
    // The order must match kSyntaxSamples item by item, because ComboBox3Change uses the index of
    // one list in the other: item 7, "Python", picks "1.py".
    ComboBox3->addItems({QStringLiteral("PHP"), QStringLiteral("HTML"), QStringLiteral("CSS"), QStringLiteral("JS"),
                         QStringLiteral("XML"), QStringLiteral("SQL"), QStringLiteral("Perl"), QStringLiteral("Python"),
                         QStringLiteral("Ruby"), QStringLiteral("TCL"), QStringLiteral("Cold Fusion"), QStringLiteral("TXT")});
    ComboBox3->setPlaceholderText(QStringLiteral("none"));
    // Starts with no selection, which is also what makes the placeholder text appear.
    ComboBox3->setCurrentIndex(-1);
    // activated fires even when the user picks the item that is already current, so the colours of
    // the same language can be opened twice in a row.
    connect(ComboBox3, &QComboBox::activated, this,
            [this](int Index) { app::Guarded("ComboBox3Change", [this, Index] { ComboBox3Change(Index); }); });
    layout->addWidget(ComboBox3);
    // A hidden memo that carries the chosen lexer to the highlighting action, so no open document
    // is touched while its colours are being changed.
    SyntaxMemo11 = Named(new TSyntaxMemo(page), "SyntaxMemo11");
    SyntaxMemo11->hide();
    vxCustomizeSyntaxHighlightingAction11 = new TvxCustomizeSyntaxHighlightingAction(this);
    vxCustomizeSyntaxHighlightingAction11->setObjectName(QStringLiteral("vxCustomizeSyntaxHighlightingAction11"));
    // The lexer ComboBox3Change falls back on when the main form has none for a sample name.
    FPlainLexer = new TSyntAnalyzer(this);
    FPlainLexer->setObjectName(QStringLiteral("PlainTextLexer"));
    layout->addStretch();
    return page;
}

QWidget *TfrmRunOptions::CreateHelpPage()
{
    auto *page = Named(new QWidget, "tsHelpDocs");
    auto *layout = new QVBoxLayout(page);
    auto *about = new QLabel(QStringLiteral(
        "Context help (F1) on a PHP function opens its page of the PHP manual: the online manual, or a copy "
        "on this computer. Download the manual (a folder of HTML pages) from the PHP documentation page and "
        "choose its folder or its index page below."));
    about->setWordWrap(true);
    layout->addWidget(about);
    auto *link = Named(new QLabel(QStringLiteral("<a href=\"https://www.php.net/download-docs.php\">"
                                                 "https://www.php.net/download-docs.php</a>")),
                       "lbDownloadDocs");
    // Lets the link be followed with the keyboard as well as with the mouse.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label does not open external links itself, so a click arrives here and goes through the
    // program's opener.
    connect(link, &QLabel::linkActivated, this, [](const QString &Url) { app::Guarded("Opener", [&] { platform::Opener().OpenUrl(QUrl(Url)); }); });
    layout->addWidget(link);
    auto *offline = Named(new QGroupBox(QStringLiteral("PHP Help (Offline)")), "gbHelpOffline");
    auto *offlineLayout = new QHBoxLayout(offline);
    edPathHelp = Named(new TOptionEdit, "edPathHelp");
    auto *file = Named(new QPushButton(QStringLiteral("File...")), "btnPathHelpFile");
    connect(file, &QPushButton::clicked, this, [this] {
        // The manual may be a page or, with the next button, a folder; both choosers write to the
        // same field. The last argument is false because a help page is not a program.
        ChooseFile(edPathHelp, QStringLiteral("PHP Help"),
                   QStringLiteral("PHP manual (*.html;*.htm;*.chm)|*.html;*.htm;*.chm|All files|*"), false);
    });
    auto *folder = Named(new QPushButton(QStringLiteral("Folder...")), "btnPathHelpFolder");
    connect(folder, &QPushButton::clicked, this, [this] { app::Guarded("ChooseFolder", [&] { ChooseFolder(edPathHelp, QStringLiteral("PHP Help")); }); });
    offlineLayout->addWidget(edPathHelp);
    offlineLayout->addWidget(file);
    offlineLayout->addWidget(folder);
    layout->addWidget(offline);
    cbOnlineHelp = Named(new TOptionCheckBox(QStringLiteral("Use Online PHP Help for PHP functions (F1)")), "cbOnlineHelp");
    layout->addWidget(cbOnlineHelp);
    layout->addStretch();
    return page;
}

QWidget *TfrmRunOptions::CreateBrowsersPage()
{
    auto *page = Named(new QWidget, "tsBrowsers");
    auto *layout = new QVBoxLayout(page);
    // Edit is a reference to the member pointer, so the assignment in the loop sets edPathIE,
    // edPathFF and edPathOP themselves.
    const struct {
        QLineEdit *&Edit;
        const char *Name;
        const char *Caption;
    } browsers[] = {
        {edPathIE, "edPathIE", "Path to web browser"},
        {edPathFF, "edPathFF", "Path to Firefox (firefox)"},
        {edPathOP, "edPathOP", "Path to Opera browser (opera)"},
    };
    for (const auto &browser : browsers) {
        browser.Edit = Named(new TOptionEdit, browser.Name);
        // The click handler outlives the local table, so it captures this copy of the pointer and
        // the caption instead of the table entry.
        QLineEdit *edit = browser.Edit;
        const QString caption = QLatin1String(browser.Caption);
        auto *choose = new QPushButton(QStringLiteral("..."));
        // Dropping the first two letters turns "edPathIE" into "btnPathIE".
        choose->setObjectName(QStringLiteral("btn") + QLatin1String(browser.Name).mid(2));
        connect(choose, &QPushButton::clicked, this,
                [this, edit, caption] { ChooseFile(edit, caption, QStringLiteral("Programs (*)|*"), true); });
        layout->addWidget(new QLabel(caption));
        layout->addWidget(Row({edit, choose}));
    }
    layout->addStretch();
    return page;
}

// ---- Creating and showing -----------------------------------------------------------------------

void TfrmRunOptions::FormCreate()
{
    // Order matters here: the defaults are shown before the load, so a key the file lacks keeps
    // its default.
    ShowMemoSettings();
    ShowDefaults();
    app::Guarded("loading the options", [this] {
        PropsManager1->LoadProps();
        PropsManager2->LoadProps();
    });
    // A stored font this system does not have is shown in the system's own fixed font.
    for (TFont *font : {memo->Font(), memo->LineNumbers()->Font()})
        font->SetName(LocalFontFamily(font->Name(), true));
    // Shown a second time because the load and the font replacement have changed the memo since
    // the first call.
    ShowMemoSettings();
    // Loading does not emit clicked, so the dependent controls are brought in line by hand. The
    // external server group thus follows its checkbox, whatever Enabled value the file held for
    // it.
    cbBracketsClick();
    cbUseExternalClick();
}

// Fills the run option controls from the model's defaults, without reading the file. It is the
// counterpart of Options(), which reads the same controls back.
void TfrmRunOptions::ShowDefaults()
{
    const TRunOptionsModel d = TRunOptionsModel::DialogDefaults(platform::ProgramFolders().Profile);
    cbPort->SetItemIndex(d.cbPort);
    edPathtoexe->setText(d.edPathtoexe);
    cbUseExternal->setChecked(d.cbUseExternal);
    gfExternalHTTP->setEnabled(d.gfExternalHTTP);
    edHost->setText(d.edHost);
    edRootdirectory->setText(d.edRootdirectory);
    cbtimer->setChecked(d.cbtimer);
    setimer->setValue(d.setimer);
    cbshowhints->setChecked(d.cbshowhints);
    edPHPmyadmin->setText(d.edphpmyadmin);
    cbfilestabposition->SetItemIndex(d.cbfilestabposition);
    (d.rbunix ? rbunix : d.rbmac ? rbmac : rbwind)->setChecked(true);
    cbUni->SetItemIndex(d.cbuni);
    // Checking one button unchecks the others in its group. A StartOption that matches no name
    // leaves the present choice as it is.
    for (QRadioButton *button : std::as_const(FStartButtons))
        if (button->objectName() == d.StartOption)
            button->setChecked(true);
    edPathHelp->setText(d.edPathHelp);
    cbOnlineHelp->setChecked(d.cbOnlineHelp);
    edPathIE->setText(d.edPathIE);
    edPathFF->setText(d.edPathFF);
    edPathOP->setText(d.edPathOP);
    cbBrackets->setChecked(d.cbBrackets);
    for (int i = 0; i < 5; ++i)
        cbbrackets[i]->setChecked(d.cbbrackets[i]);
}

void TfrmRunOptions::ShowMemoSettings()
{
    ShowEditorSettings(*this, *memo);
}

// Covers the run options only; the editor pages are filled from the memo by ShowMemoSettings.
void TfrmRunOptions::FormShow()
{
    // What the file does not hold shows its default, not an edit that was cancelled.
    ShowDefaults();
    PropsManager1->LoadProps();
    cbBracketsClick();
    cbUseExternalClick();
}

TModalResult TfrmRunOptions::ShowOptionsPage(int Page)
{
    app::Guarded("FormShow", [this] { FormShow(); });
    // A page number out of range opens the first page: with seven pages, -1 and 7 both give "Run
    // Options" and 6 gives "Browsers".
    jvpagelist1->setCurrentIndex(Page >= 0 && Page < jvpagelist1->count() ? Page : 0);
    // Returns only when the dialog has closed; by then OK has already saved and applied the
    // options, so the caller needs the result only to know which way it went.
    const TModalResult result = platform::Prompts().ShowModal(this);
    jvpagelist1->setCurrentIndex(0);
    return result;
}

// QDialog sends accept, reject, the Escape key and the window's close button through here, so the
// restoring is in one place and not in the Cancel handler alone.
void TfrmRunOptions::done(int Result)
{
    if (Result != QDialog::Accepted) {
        // Nothing of a cancelled edit survives, on any page.
        app::Guarded("restoring the options", [this] {
            // The editor pages are refilled from the memo, the run options from the defaults and
            // then the ini file.
            ShowMemoSettings();
            FormShow();
        });
    }
    jvpagelist1->setCurrentIndex(0);
    QDialog::done(Result);
}

// ---- Handlers -----------------------------------------------------------------------------------

void TfrmRunOptions::cbBracketsClick()
{
    // Only the enabled state changes; the check marks stay, so switching the main box off and on
    // again brings back the same choice of brackets.
    for (QCheckBox *box : cbbrackets)
        box->setEnabled(cbBrackets->isChecked());
}

void TfrmRunOptions::cbUseExternalClick()
{
    gfExternalHTTP->setEnabled(cbUseExternal->isChecked());
}

void TfrmRunOptions::Button22Click()
{
    // reject leads to done, which restores the controls.
    reject();
}

void TfrmRunOptions::BitBtn1Click()
{
    QUrl page = QUrl::fromLocalFile(platform::DataFile(QStringLiteral("help/index.html")));
    // The fragment is set on the URL separately, because a "#" inside the local path would be
    // encoded as part of the file name.
    page.setFragment(QStringLiteral("options"));
    platform::Opener().OpenUrl(page);
}

void TfrmRunOptions::ComboBox3Change(int Index)
{
    // Guards the table access: -1, no selection, and 12 or more are ignored.
    if (Index < 0 || Index >= int(std::size(kSyntaxSamples)))
        return;
    // The analyzer is looked up by a sample file name, so the choice follows the same name
    // matching the syntax manager offers for files; index 0 asks for "1.php".
    TSyntAnalyzer *lexer = FMain.SyntaxManager1->FindAnalyzer(QLatin1String(kSyntaxSamples[Index]));
    // The lexer must be in place before the action gets the memo and runs, since the memo is all
    // the action is given.
    SyntaxMemo11->SetSyntaxAnalyzer(lexer ? lexer : FPlainLexer);
    vxCustomizeSyntaxHighlightingAction11->SetSyntMemo(SyntaxMemo11);
    vxCustomizeSyntaxHighlightingAction11->Execute();
}

// Checks the number fields of the editor pages against their ranges and stops at the first bad
// one, with its page in front and its text selected. It changes no setting, so OK can call it
// before anything is written.
bool TfrmRunOptions::CheckNumbers()
{
    for (const TEditorSettingControl &control : EditorSettingControls()) {
        // The table lists other kinds of controls as well; only number fields are line edits with
        // a range.
        if (control.Kind != TEditorSettingKind::Number)
            continue;
        auto *edit = findChild<QLineEdit *>(QLatin1String(control.Control));
        try {
            CheckEditRange(edit->text(), control.Minimum, control.Maximum);
        } catch (const EConvertError &error) {
            // Climbs from the field through its parents until one is a page of the tab widget;
            // indexOf gives -1 for the others. Edit1, for example, sits in gbGutter, which sits in
            // tsTextEditor2, page 3. The page is switched first, so that the focus set below goes
            // to a visible field.
            for (QWidget *w = edit; w; w = w->parentWidget())
                if (const int page = jvpagelist1->indexOf(w); page >= 0)
                    jvpagelist1->setCurrentIndex(page);
            platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    return true;
}

void TfrmRunOptions::Button11Click()
{
    if (!CheckNumbers())
        return;
    // Must come before the saving: PropsManager2 stores the memo, not the controls, so without
    // this step the old editor settings would be written.
    ApplyEditorSettings(*this, *memo);
    try {
        PropsManager1->SaveProps();
        PropsManager2->SaveProps();
    } catch (const Exception &error) {
        platform::Prompts().MessageDlg(QStringLiteral("The options could not be saved: %1").arg(error.Message()),
                                       mtError, mbOK);
        // The dialog stays open with the user's input in it, and the running program keeps its
        // present options.
        return;
    }
    ApplyToProgram();
    // Closes through done with Accepted, which skips the restoring.
    accept();
}

// Brings the running program in line with the dialog. It reads the controls and not the file, so
// Button11Click calls it after a successful save and before the dialog closes.
void TfrmRunOptions::ApplyToProgram()
{
    FMain.RunOptions = Options();
    FMain.ShowParamHints = cbshowhints->isChecked();
    // The other documents keep their hints switch until they are opened again.
    if (TEditorFrame *active = FMain.GetActiveFrame())
        if (QObject *hints = active->findChild<QObject *>(QStringLiteral("ParamCompletion1")))
            hints->setProperty("Enabled", FMain.ShowParamHints);
    // With no selection, index -1, neither branch runs and the tabs stay where they are.
    if (cbfilestabposition->ItemIndex() == 0)
        FMain.PageControl1->setTabPosition(QTabWidget::North);
    else if (cbfilestabposition->ItemIndex() == 1)
        FMain.PageControl1->setTabPosition(QTabWidget::South);
    if (cbtimer->isChecked()) {
        // Minutes to milliseconds: 5 becomes 300000. start restarts a running timer, so each OK
        // begins the wait for the next automatic save anew.
        FMain.Timer1->setInterval(setimer->value() * 60000);
        FMain.Timer1->start();
    } else {
        FMain.Timer1->stop();
    }
    // Documents already open get the new editor settings at once, each in its own EditorMaster.
    for (int i = 0; i < FMain.GetFrameCount(); ++i)
        ApplyEditorSettings(*this, *FMain.GetFrame(i)->EditorMaster);
}

// Copies the controls into a model. A new option needs a line here, one in ShowDefaults and a key
// in kRunOptionKeys; without the key it would not be stored.
TRunOptionsModel TfrmRunOptions::Options() const
{
    TRunOptionsModel m;
    m.cbPort = cbPort->ItemIndex();
    m.edPathtoexe = edPathtoexe->text();
    m.cbUseExternal = cbUseExternal->isChecked();
    m.gfExternalHTTP = gfExternalHTTP->isEnabled();
    m.edHost = edHost->text();
    m.edRootdirectory = edRootdirectory->text();
    m.cbtimer = cbtimer->isChecked();
    m.setimer = setimer->value();
    m.cbshowhints = cbshowhints->isChecked();
    m.edphpmyadmin = edPHPmyadmin->text();
    m.cbfilestabposition = cbfilestabposition->ItemIndex();
    m.rbwind = rbwind->isChecked();
    m.rbmac = rbmac->isChecked();
    m.rbunix = rbunix->isChecked();
    m.cbuni = cbUni->ItemIndex();
    // Cleared first, so that with no button checked the result is empty and not a default of the
    // model.
    m.StartOption.clear();
    for (QRadioButton *button : FStartButtons)
        if (button->isChecked())
            m.StartOption = button->objectName();
    m.edPathHelp = edPathHelp->text();
    m.cbOnlineHelp = cbOnlineHelp->isChecked();
    m.edPathIE = edPathIE->text();
    m.edPathFF = edPathFF->text();
    m.edPathOP = edPathOP->text();
    m.cbBrackets = cbBrackets->isChecked();
    for (int i = 0; i < 5; ++i)
        m.cbbrackets[i] = cbbrackets[i]->isChecked();
    return m;
}

// ---- Choosers -----------------------------------------------------------------------------------

void TfrmRunOptions::ChooseFile(QLineEdit *Edit, const QString &Title, const QString &Filter, bool Program)
{
    TFileDialogRequest request;
    request.Title = Title;
    request.Filter = Filter;
    request.FileName = Edit->text();
    // The dialog opens where the present file is: "/usr/bin/php-cgi" starts it in "/usr/bin".
    request.InitialDir = QFileInfo(Edit->text()).absolutePath();
    if (!platform::Prompts().OpenFileDialog(request))
        return;
    const QFileInfo chosen(request.FileName);
    // A program must be an existing file, not a folder, that this user may execute. A refused
    // choice leaves the field as it was.
    if (Program && !(chosen.isFile() && chosen.isExecutable())) {
        platform::Prompts().MessageDlg(QStringLiteral("\"%1\" is not a program that can be run.").arg(request.FileName),
                                       mtError, mbOK);
        return;
    }
    Edit->setText(request.FileName);
}

// folder goes in as the present text and comes back as the choice; the field is changed only when
// the selection was confirmed.
void TfrmRunOptions::ChooseFolder(QLineEdit *Edit, const QString &Title)
{
    QString folder = Edit->text();
    if (platform::Prompts().SelectFolder(Title, folder))
        Edit->setText(folder);
}
