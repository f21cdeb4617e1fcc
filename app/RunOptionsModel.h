#pragma once
// The options of section [runoptions] of the settings file, as the options dialog holds them
// until that dialog exists. Each key has two defaults: the one the dialog shows when the file
// lacks the key (DialogDefaults) and the one the code that reads the key directly assumes
// (ReaderDefaults). The shell reads the dialog's view, as the controls would hold it.

#include <QString>

class TCustomIniFile;

// Line-break codes of a document's text: 1 CR LF, 2 CR alone, 3 LF alone.
inline constexpr int lbWindows = 1;
inline constexpr int lbMac = 2;
inline constexpr int lbUnix = 3;

struct TRunOptionsModel {
    int cbPort = 0;
    QString edPathtoexe;
    bool cbUseExternal = false;
    bool gfExternalHTTP = false;
    QString edHost;
    QString edRootdirectory;
    bool cbtimer = false;
    int setimer = 1;
    bool cbshowhints = true;
    QString edphpmyadmin;
    int cbfilestabposition = 0;
    bool rbwind = true;
    bool rbmac = false;
    bool rbunix = false;
    int cbuni = 0;
    // The start option: the name of the checked radio button ("rbnewPHP" ...).
    QString StartOption = QStringLiteral("rbnewPHP");
    QString edPathHelp;
    bool cbOnlineHelp = true;
    QString edPathIE;
    QString edPathFF;
    QString edPathOP;
    bool cbBrackets = true;
    bool cbbrackets[5] = {true, false, true, true, true};

    // The defaults of the dialog (the file has no key).
    static TRunOptionsModel DialogDefaults(const QString &ProfileFolder);
    // The defaults of the direct readers.
    static TRunOptionsModel ReaderDefaults(const QString &ProfileFolder);
    // The PHP CGI program: the profile's own PHP/php-cgi when it is there, else the php-cgi found
    // on PATH, else the profile's path (which then names the missing program).
    static QString DefaultPhpCgi(const QString &ProfileFolder);
    // The three browsers of the preview commands.
    void SetBrowserDefaults();
    // Reads section [runoptions] over Defaults.
    static TRunOptionsModel Read(const TCustomIniFile &Ini, const TRunOptionsModel &Defaults);

    // The line-break code for new documents: "Windows" 1, "Mac" 2 (CR), "Unix" 3 (LF).
    int NewLineBreakStyle() const;
    // The encoding code for new documents (0 to 3).
    int NewTextFormat() const { return cbuni >= 0 && cbuni <= 3 ? cbuni : 0; }
};

// The start-option radio buttons in the order they are tested.
inline constexpr const char *kStartOptionKeys[] = {
    "rbnewPHP", "rbnewPH", "rbnewhtml", "rbnewCSS", "rbnewJS", "rbnewXML", "rbnewSQL",
    "rbnewPL", "rbnewRB", "rbnewPY", "rbnewTCL", "rbnewPlain", "rbopenlast", "rbReopenall",
};
