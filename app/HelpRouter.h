#pragma once
// The help router: the help file that lookups go to, and the keyword lookup itself. The main form
// owns one (TOrvishMain::HelpRouter1); the markup wizards' Help buttons and F1 route through it.
//
// There is no help viewer with keyword lookups here. The help "file" is either a file, which a
// lookup opens whole with the desktop's program (the keyword cannot be passed on), or a folder of
// the HTML manual, where a lookup opens the keyword's own page "function.<keyword>.html" ("_"
// read as "-", as the manual names its pages) when there is one, else the folder's "index.html".

#include <QString>

class THelpRouter {
public:
    void SetHelpFile(const QString &FileName) { FHelpFile = FileName; }
    const QString &HelpFile() const { return FHelpFile; }

    // True when a page or file was handed to the desktop (and it accepted it).
    bool KeywordLookup(const QString &Keyword);
    // The whole help: the file itself, or a manual folder's index page; true when handed over.
    bool OpenHelp();

    // What a lookup of Keyword in HelpFile would open (empty when nothing is there to open).
    QString LookupTarget(const QString &Keyword) const;
    // What OpenHelp would open (empty when nothing is there).
    QString HelpTarget() const;

private:
    QString FHelpFile;
};
