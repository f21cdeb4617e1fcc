#pragma once
// The frame every markup wizard dialog shares: a header with the bold title and a one-line
// description, the tabs "General" (the wizard's own fields, filled by the subclass), "Advanced"
// and "CSS" (the common attributes), and the buttons OK, Cancel and Help. Help points the main
// form's help router at the HTML reference in the profile folder and looks up the wizard's
// keyword. A wizard dialog is made anew for each use and shown modally through the prompts
// service (RunWizard), so nothing carries over from one use to the next.

#include "WizardAttributes.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class THelpRouter;
class TOrvishMain;

// What tells one wizard dialog from another in its frame.
struct TWizardHeading {
    const char *ObjectName;  // "frmFormc"
    const char *Caption;     // the window title
    const char *Title;       // the bold header line
    const char *Description; // the line below it
    const char *HelpKeyword; // looked up by Help
};

class TWizardFrame : public QDialog {
    Q_OBJECT
public:
    // Router may be null (no Help lookups then).
    TWizardFrame(const TWizardHeading &Heading, THelpRouter *Router, QWidget *Parent);

    // The "Advanced" and "CSS" tabs as typed.
    TCommonAttributes Common() const;

    QLabel *HeaderTitle;
    QLabel *HeaderDescription;
    QTabWidget *PageControl;
    QWidget *General;            // the wizard's own fields go here, through GeneralLayout
    QFormLayout *GeneralLayout;
    QLineEdit *edName;
    QLineEdit *edID;
    QLineEdit *edTab;
    QLineEdit *edLanguage;
    QLineEdit *edAccesskey;
    QLineEdit *edTitle;
    QComboBox *cbDirection;
    QLineEdit *edStyle;
    QLineEdit *edClass;
    QPushButton *OKButton;
    QPushButton *CancelButton;
    QPushButton *BitBtn1; // Help

    // Points the help router at the HTML reference and looks up this wizard's keyword.
    void BitBtn1Click();

protected:
    // Adds a labelled line edit / editable combo box to the "General" tab.
    QLineEdit *AddEdit(const char *Label, const char *ObjectName);
    QComboBox *AddCombo(const char *Label, const char *ObjectName, const QStringList &Choices, bool Editable);
    // Adds a tab after "CSS" ("Preview").
    QWidget *AddPage(const char *Caption);
    // The picture dialogs' "Picture:" row on the "General" tab: the name, its "..." browse button
    // and "Full Path"; and their "Preview" tab, whose label shows the chosen picture.
    void AddPictureRow(QLineEdit *&Picture, QPushButton *&Browse, QCheckBox *&FullPath);
    QLabel *AddPreviewPage();
    // Fixes the dialog's size once the subclass has laid out its fields.
    void FixSize();

private:
    QString FHelpKeyword;
    THelpRouter *FRouter;
};

// The choices of the alignment box: the form elements' in capitals, the image's in lower case.
QStringList FormAlignments();
QStringList ImageAlignments();

// Points Router (may be null) at the HTML reference in the profile folder and looks up Keyword.
void LookUpHtmlHelp(THelpRouter *Router, const QString &Keyword);

// One use of a wizard: makes the dialog (owned by the main form), shows it modally and, on OK,
// puts what Build makes of it around the active document's selection. The dialog is freed
// whatever happens, also when building throws.
template <class TDialog, class TBuild>
void RunWizard(TOrvishMain &Main, TBuild Build);

// ---- implementation ---------------------------------------------------------------------------

namespace wizardframe {
// Shows the dialog modally; true when it closed with OK.
bool ShowWizard(QDialog &Dialog);
void Insert(TOrvishMain &Main, const TInsertion &Insertion);
THelpRouter &Router(TOrvishMain &Main);
QWidget *Owner(TOrvishMain &Main);
} // namespace wizardframe

template <class TDialog, class TBuild>
void RunWizard(TOrvishMain &Main, TBuild Build)
{
    TDialog dialog(&wizardframe::Router(Main), wizardframe::Owner(Main));
    if (!wizardframe::ShowWizard(dialog))
        return;
    wizardframe::Insert(Main, Build(dialog));
}
