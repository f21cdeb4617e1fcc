#pragma once
// The about box of the builder window: product, version, the system it runs on, and two links
// (the product page and the support address) that turn orange under the mouse and open through
// the opener.

#include "TColor.h"

#include <QDialog>

class QLabel;

// The addresses behind the links, kept here only.
namespace QuorvaneAddresses {
inline const char *const Web = "https://quorvane.ostrelle.example/";
inline const char *const SupportMail = "support@ostrelle.example";
}

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    static constexpr TColor LinkColor = clBlue;
    static constexpr TColor HotLinkColor = TColor(4227327); // orange

    explicit TAboutForm(QWidget *parent = nullptr);

    // The version the add-in reports.
    static QString Version() { return QStringLiteral("1.11"); }
    // The system's name and its kernel version.
    static QString OsVersionText();
    // The colour a link label is drawn in.
    static TColor ColorOf(const QLabel *label);

    QLabel *lbTitle;
    QLabel *lbAddIn;
    QLabel *lbVersionCaption;
    QLabel *lbVersion;
    QLabel *lbWebCaption;
    QLabel *lbWeb;
    QLabel *lbMailCaption;
    QLabel *lbMail;
    QLabel *lbOsVersion;

protected:
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormMouseMove();
    void lbWebClick();
    void lbMailClick();
    static void SetColor(QLabel *label, TColor color);
};
