#pragma once
// The About box (Form1): the program's name and version, a link to the project's page, a mail
// link to the support address and the buttons "OK" and "Support project!". A link or button
// whose address is not set is hidden.

#include "HelpAddresses.h"

#include <QDialog>
#include <QLabel>

class QPushButton;

// A label that acts as a link: hand cursor, underlined, clicked on a left click.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(const QString &Text, QWidget *Parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
};

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget *Parent = nullptr);

    // Shows the addresses in force (links without an address are hidden).
    void SetAddresses(const THelpAddresses &Addresses);

    void Label1Click();  // the project page link
    void Label3Click();  // the support mail link
    void Button2Click(); // "Support project!"

    QLabel *Title = nullptr;
    QLabel *Version = nullptr;
    TLinkLabel *Label1 = nullptr;
    QLabel *SupportLine = nullptr;
    TLinkLabel *Label3 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

private:
    THelpAddresses FAddresses;
};
