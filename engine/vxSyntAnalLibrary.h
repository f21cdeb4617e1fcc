#pragma once
// The lexer library and the component text streams of lexers, libraries and style sets.
//
// A library (TSyntaxManager) holds lexers of class TLibSyntAnalyzer in a fixed order: the order
// of its file and of its menu. It finds the lexer for a file by extension, keeps the current
// lexer, fills a lexer menu model, and reads and writes itself as one component text file.
// Library lexers are owned by the library's owner, so that their names share one name space with
// the library and events bind to the owner's methods, but the library frees them.
//
// A library that could not be read whole (file missing, an error skipped or a load stopped)
// says so through LastLoadComplete(), so that the program can refuse to write it back over the
// richer file.

#include "vxSyntAnalLexer.h"
#include "vxSyntAnalLibraryMenu.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>

class TSyntaxManager;

// ---- Stream functions ---------------------------------------------------------------------------

// Answers whether the reader may skip a faulty value (Handled) or the read stops with the error.
using TReadErrorEvent = std::function<void(const QString &Message, bool &Handled)>;

// The component in text form. With an owner, names of components and methods are written
// relative to the owner and children follow as nested objects; without one the component is its
// own root.
void SaveComponentToStream(const TComponent *Component, QIODevice &Stream);
// Replaces the file atomically: a failed save leaves the previous file as it was.
void SaveComponentToFile(const TComponent *Component, const QString &FileName);
// Reads the text form into the existing Component; references are resolved once the whole text
// is read. Without OnError the first read error stops the read.
void LoadComponentFromStream(TComponent *Component, QIODevice &Stream, const TReadErrorEvent &OnError = {});
// A missing or unreadable file raises the file system's error.
void LoadComponentFromFile(TComponent *Component, const QString &FileName, const TReadErrorEvent &OnError = {});

// ---- Library lexer ------------------------------------------------------------------------------

class TLibSyntAnalyzer : public TSyntAnalyzer {
    Q_OBJECT
public:
    // Given a library, the lexer is owned by the library's owner (by the library itself when that
    // has none); it joins the library only through SetParentComponent.
    Q_INVOKABLE explicit TLibSyntAnalyzer(QObject *AOwner = nullptr);
    ~TLibSyntAnalyzer() override;

    TSyntaxManager *Library() const { return FLibrary; }
    TComponent *GetParentComponent() const override;
    // Moves the lexer into that library's list (out of its old one); anything else than a library
    // leaves it in none. While the lexer reads itself a null parent is ignored.
    void SetParentComponent(TComponent *Value) override;

    // A read that fails is reported in a "Lexer loading error" box; the lexer keeps what was read.
    void LoadFromStream(QIODevice &Stream) override;
    // A missing or unreadable file still raises.
    void LoadFromFile(const QString &FileName) override;

private:
    friend class TSyntaxManager;
    void LoadReporting(QByteArrayView Text);

    TSyntaxManager *FLibrary = nullptr;
};

// ---- Library ------------------------------------------------------------------------------------

class TSyntaxManager : public TLoadableComponent {
    Q_OBJECT
    // A setting of the form that holds the library: never written into the library file.
    Q_PROPERTY(QString MenuPlainText READ MenuPlainText WRITE SetMenuPlainText STORED false)
public:
    explicit TSyntaxManager(QObject *AOwner = nullptr);
    // Frees the lexers without raising OnChange.
    ~TSyntaxManager() override;

    int AnalyzerCount() const { return int(FLexers.size()); }
    TLibSyntAnalyzer *Analyzers(int Index) const { return FLexers.at(Index); }
    int IndexOf(const TSyntAnalyzer *Lexer) const;

    // A new lexer at the end, named "SyntAnal" plus the first number free in the owner.
    TLibSyntAnalyzer *AddAnalyzer();
    // The first lexer in library order, not internal, that lists the file's extension (compared
    // ignoring case) among its blank-separated Extentions; null when none or no extension.
    TSyntAnalyzer *FindAnalyzer(const QString &FileName) const;
    // Frees every lexer.
    void Clear();
    void MoveAnalyzer(int CurIndex, int NewIndex);

    // A lexer of the library, or null for plain text; other lexers are ignored.
    TSyntAnalyzer *CurrentLexer() const { return FCurrentLexer; }
    void SetCurrentLexer(TSyntAnalyzer *Lexer);

    // Lexers added, moved or cleared since the file was last read or written.
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    // The last load read the whole file: it was there, and no error was skipped or stopped it.
    bool LastLoadComplete() const { return FLastLoadComplete; }

    // Loading replaces the lexers with the file's (a file that cannot be opened leaves them).
    void LoadFromFile(const QString &FileName) override;
    void LoadFromStream(QIODevice &Stream) override;
    void SaveToFile(const QString &FileName) override;
    void SaveToStream(QIODevice &Stream) override;
    void HandleReadError(const QString &Message, bool &Handled) override;

    // Rebuilds the menu, then raises OnChange.
    void Changed();

    // ---- Lexer menu ---------------------------------------------------------------------------
    TLexerMenuModel *LexersMenu() const { return FLexersMenu; }
    void SetLexersMenu(TLexerMenuModel *Menu);
    // Caption of the item that selects no lexer; empty: no such item.
    QString MenuPlainText() const { return FMenuPlainText; }
    void SetMenuPlainText(const QString &Value);
    // Puts the library's items into the menu anew, leaving items of others where they are.
    void RebuildMenu();
    // A click on an item of the library: -1 selects no lexer, an index selects that lexer,
    // anything else does nothing.
    void LexerMenuClick(int Tag);

    // Opens the library dialog (LexerDialogHooks().CustomizeLibrary) on the library, then Changed:
    // whatever the dialog did is already in the library. True; false without a dialog, when
    // nothing happens.
    bool Customize();

    TNotifyEvent OnChange;
    // After the user picked a lexer in the menu.
    TNotifyEvent OnLexerChanged;

    void GetChildren(const std::function<void(TComponent *Child)> &Proc, QObject *Root) const override;

protected:
    // Names the lexer read last, so that the user knows where the fault is.
    QString ReadErrorText(const QString &Message) const override;
    void Notification(QObject *AComponent, TOperation Operation) override;

private:
    friend class TLibSyntAnalyzer;
    void Attach(TLibSyntAnalyzer *Lexer);
    void Detach(TLibSyntAnalyzer *Lexer);
    void UpdateChecks();
    void LoadText(QByteArrayView Text);
    void FreeLexers();

    QList<TLibSyntAnalyzer *> FLexers;
    TSyntAnalyzer *FCurrentLexer = nullptr;
    TLexerMenuModel *FLexersMenu = nullptr;
    QString FMenuPlainText = QStringLiteral("Plain Text");
    bool FModified = false;
    bool FLastLoadComplete = false;
    bool FDestroying = false;
    int FSkippedErrors = 0;
};
