#pragma once
// The frame of the wizards without tabs (meta tag, colour, the CSS wizards): a header with the
// bold title and, when there is one, a description line; the wizard's own fields below it; and
// the buttons OK, Cancel and, when the wizard has a help keyword, Help.

#include <QDialog>

class QFormLayout;
class QLabel;
class QPushButton;
class THelpRouter;

struct TPlainWizardHeading {
    const char *ObjectName;
    const char *Caption;     // the window title
    const char *Title;       // the bold header line
    const char *Description; // empty: no description line
    const char *HelpKeyword; // empty: no Help button
};

class TPlainWizardFrame : public QDialog {
    Q_OBJECT
public:
    TPlainWizardFrame(const TPlainWizardHeading &Heading, THelpRouter *Router, QWidget *Parent);

    QLabel *HeaderTitle;
    QLabel *HeaderDescription; // null without a description
    QFormLayout *Body;         // the wizard's own fields
    QPushButton *OKButton;
    QPushButton *CancelButton;
    QPushButton *BitBtn1; // Help; null without a help keyword

    void BitBtn1Click();

protected:
    // Fixes the dialog's size once the subclass has laid out its fields.
    void FixSize();

private:
    QString FHelpKeyword;
    THelpRouter *FRouter;
};
