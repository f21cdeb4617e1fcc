#pragma once
// The help router: the help file that lookups go to, and the keyword lookup itself. The main form
// owns one (TOrvishMain::HelpRouter1); the markup wizards' Help buttons and F1 route through it.
//
// There is no help viewer with keyword lookups here: a lookup opens the help file itself with the
// desktop's program when the file exists, and does nothing otherwise.

#include <QString>

class THelpRouter {
public:
    void SetHelpFile(const QString &FileName) { FHelpFile = FileName; }
    const QString &HelpFile() const { return FHelpFile; }

    // True when the help file was handed to the desktop.
    bool KeywordLookup(const QString &Keyword);

private:
    QString FHelpFile;
};
