#pragma once
// The dialogs of the image, hyperlink, Flash and embed wizards. Each maps its widgets to the
// fields of its element (MediaWizards.h); the "..." button browses for the address.

#include "MediaWizards.h"
#include "WizardFrame.h"

class QCheckBox;
class QLabel;

// "Image", with a "Preview" tab for the browsed picture
class TfrmImage : public TWizardFrame {
    Q_OBJECT
public:
    TfrmImage(THelpRouter *Router, QWidget *Parent);
    TImageFields Fields() const;
    void SpeedButton1Click();
    QLineEdit *edPicture;
    QPushButton *SpeedButton1;
    QCheckBox *cbFullPath;
    QComboBox *cbAlign;
    QLineEdit *edWidth;
    QLineEdit *edHeight;
    QLineEdit *edBorder;
    QLineEdit *edAlternate;
    QLineEdit *edHspace;
    QLineEdit *edVspace;
    QLabel *Image1;
};

// "Hyperlink"
class TfrmLink : public TWizardFrame {
    Q_OBJECT
public:
    TfrmLink(THelpRouter *Router, QWidget *Parent);
    TLinkFields Fields() const;
    void SpeedButton1Click();
    QLineEdit *edDesription;
    QComboBox *cbTarget;
    QComboBox *cbURLprefiks;
    QLineEdit *edURL;
    QPushButton *SpeedButton1;
    QCheckBox *cbFullPath;
};

// The address row of the Flash and embed dialogs, with "Width:" and "Height:".
class TMovieDialog : public TWizardFrame {
    Q_OBJECT
public:
    TMovieDialog(const TWizardHeading &Heading, const char *Filter, THelpRouter *Router, QWidget *Parent);
    void SpeedButton1Click();
    QLineEdit *edURL;
    QPushButton *SpeedButton1;
    QCheckBox *cbFullPath;
    QLineEdit *edWidth;
    QLineEdit *edHeight;

private:
    QString FFilter;
};

// "Flash"
class TfrmFlash : public TMovieDialog {
    Q_OBJECT
public:
    TfrmFlash(THelpRouter *Router, QWidget *Parent);
    TFlashFields Fields() const;
};

// "Embed"
class TfrmEmbed : public TMovieDialog {
    Q_OBJECT
public:
    TfrmEmbed(THelpRouter *Router, QWidget *Parent);
    TEmbedFields Fields() const;
    QCheckBox *cbAutostart;
    QCheckBox *cbLoop;
    QCheckBox *cbHidden;
};
