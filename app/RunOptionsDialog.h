#pragma once
// The options dialog: seven pages of program options, created once at start-up and kept until
// exit as frmRunOptions.
//
// Its controls are the program's copy of the options. Section [runoptions] of the settings file
// is stored from the controls by PropsManager1 (keys "cbPort.ItemIndex", ...), section [editor]
// from the hidden editor `memo` by PropsManager2; the editor pages show `memo` through the editor
// settings table (EditorSettings.h).
//
// The dialog edits a copy: OK checks every number first, then stores and applies; Cancel (or
// closing) puts back what is stored, the editor pages included. Closing always returns to page 0.

#include "RunOptionsModel.h"

#include "Prompts.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TComponent;
class TOptionComboBox;
class TOrvishMain;
class TPropsManager;
class TSyntAnalyzer;
class TSyntaxMemo;
class TvxCustomizeSyntaxHighlightingAction;

class TfrmRunOptions : public QDialog {
    Q_OBJECT
public:
    // The page indices every caller opens the dialog on.
    enum TPage { pgRunOptions, pgOnStartup, pgTextEditor1, pgTextEditor2, pgSyntax, pgHelpDocs, pgBrowsers };

    explicit TfrmRunOptions(TOrvishMain &Main);
    ~TfrmRunOptions() override;

    // Shows the dialog modally on page Page (0 to 6) and answers how it was closed; the one entry
    // for every command that opens the options.
    TModalResult ShowOptionsPage(int Page);

    // Steps of the dialog, public for the commands and the tests.
    void FormShow();       // reloads [runoptions] into the controls
    void Button11Click();  // OK: check, store, apply, close
    void Button22Click();  // Cancel
    void BitBtn1Click();   // Help
    void ComboBox3Change(int Index);
    void cbBracketsClick();
    void cbUseExternalClick();

    // The [runoptions] options as the controls hold them.
    TRunOptionsModel Options() const;

    QTabWidget *jvpagelist1 = nullptr;
    TSyntaxMemo *memo = nullptr;        // holds the editor settings from one run to the next
    TSyntaxMemo *SyntaxMemo11 = nullptr; // the sample editor of the syntax page
    TvxCustomizeSyntaxHighlightingAction *vxCustomizeSyntaxHighlightingAction11 = nullptr;
    TPropsManager *PropsManager1 = nullptr;
    TPropsManager *PropsManager2 = nullptr;

    TOptionComboBox *cbPort = nullptr;
    QLineEdit *edPathtoexe = nullptr;
    QCheckBox *cbUseExternal = nullptr;
    QGroupBox *gfExternalHTTP = nullptr;
    QLineEdit *edHost = nullptr;
    QLineEdit *edRootdirectory = nullptr;
    QCheckBox *cbtimer = nullptr;
    QSpinBox *setimer = nullptr;
    QCheckBox *cbshowhints = nullptr;
    QLineEdit *edPHPmyadmin = nullptr;
    TOptionComboBox *cbfilestabposition = nullptr;
    QRadioButton *rbwind = nullptr;
    QRadioButton *rbmac = nullptr;
    QRadioButton *rbunix = nullptr;
    TOptionComboBox *cbUni = nullptr;
    QLineEdit *edPathHelp = nullptr;
    QCheckBox *cbOnlineHelp = nullptr;
    QLineEdit *edPathIE = nullptr;
    QLineEdit *edPathFF = nullptr;
    QLineEdit *edPathOP = nullptr;
    QCheckBox *cbBrackets = nullptr;
    QCheckBox *cbbrackets[5] = {};
    TOptionComboBox *ComboBox3 = nullptr;
    QPushButton *Button11 = nullptr;
    QPushButton *Button22 = nullptr;
    QPushButton *BitBtn1 = nullptr;

protected:
    void done(int Result) override;

private:
    void FormCreate();
    QWidget *CreateRunOptionsPage();
    QWidget *CreateStartupPage();
    QWidget *CreateEditorPage1();
    QWidget *CreateEditorPage2();
    QWidget *CreateSyntaxPage();
    QWidget *CreateHelpPage();
    QWidget *CreateBrowsersPage();
    void ShowDefaults();
    void ShowMemoSettings();
    // Checks every number field; shows the first refusal, puts the focus there and answers false.
    bool CheckNumbers();
    void ApplyToProgram();
    void ChooseFile(QLineEdit *Edit, const QString &Title, const QString &Filter, bool Program);
    void ChooseFolder(QLineEdit *Edit, const QString &Title);

    TOrvishMain &FMain;
    TComponent *SyntAutoReplace33 = nullptr; // the [runoptions] manager's template (no settings)
    TSyntAnalyzer *FPlainLexer = nullptr;     // stands for "no lexer" on the syntax page
    QList<QRadioButton *> FStartButtons;
};

// The one options dialog of the program (null before start-up made it and after exit).
extern TfrmRunOptions *frmRunOptions;

// The font family a stored name stands for here: the name when the system has that font, else
// the system's fixed font for "Courier New" and any other fixed-width name, the system font for
// the rest.
QString LocalFontFamily(const QString &Name, bool FixedPitch);
