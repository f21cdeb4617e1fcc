#pragma once
// TSyntTextSource: one document that several views share. It owns the text and the one analysis
// of that text by the chosen lexer, and passes on to every attached view:
//
//   - each change of the text (IvxTextClient), after the analysis has restarted, so that a view
//     asking for tokens in its handler already sees the restarted analysis; the view attached
//     last hears first;
//   - the analysis events FormatChanged and Finished (IvxSyntClient), first view first.
//
// Attached views are not owned; a view freed without detaching leaves the list through its free
// notification. A freed lexer takes the analysis with it and the views hear of a change at 0.
// GUI thread only: the analysis' worker thread never calls back into the text source.

#include "vxSyntAnalViews.h"

#include "Components.h"
#include "StringList.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <memory>
#include <optional>

class TClientSyntAnalyzer;
class TSyntAnalyzer;
class TSyntMemoStrings;

// The document text seen as a string list, so that a form stores it as Lines.Strings = ( ... ).
// Changes made between BeginUpdate and EndUpdate (a form being read, Assign, SetText) gather in
// a copy and reach the text as one new text at the end, not as one change per line.
class TSyntTextSourceLines : public TStrings {
    Q_OBJECT
public:
    // Lines must outlive this list (the text source owns both).
    TSyntTextSourceLines(TSyntMemoStrings *Lines, QObject *Parent);

    int Count() const override;
    // Index errors raise EStringListError "List index out of bounds (N)".
    QString Get(int Index) const override;
    void Put(int Index, const QString &S) override;
    void Insert(int Index, const QString &S) override;
    void Delete(int Index) override;
    void Clear() override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    void CheckIndex(int Index, int Count) const;

    TSyntMemoStrings *FLines;
    std::optional<QStringList> FPending; // the lines while an update runs
    bool FPendingChanged = false;
};

class TSyntTextSource : public TComponent, public IvxSyntClient {
    Q_OBJECT
    Q_PROPERTY(TStrings *Lines READ LinesStrings WRITE SetLinesStrings)
    Q_PROPERTY(TSyntAnalyzer *SyntaxAnalyzer READ GetSyntaxAnalyzer WRITE SetSyntaxAnalyzer)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_CLASSINFO("default:SyntaxAnalyzer", "nil")
    Q_CLASSINFO("default:ReadOnly", "False")
public:
    explicit TSyntTextSource(QObject *AOwner = nullptr);
    ~TSyntTextSource() override;

    // ---- The text ----------------------------------------------------------------------------------
    // The document text; also what the analysis reads.
    TSyntMemoStrings *GetLines() const { return FLines.get(); }
    // Copies the text of Value (a whole-text change).
    void SetLines(const TSyntMemoStrings &Value);
    void SetLines(const QStringList &Value);
    // The text as a string list (the published Lines); writing copies the given lines.
    TStrings *LinesStrings() const { return FLinesStrings; }
    void SetLinesStrings(TStrings *Value);

    virtual QPoint PosToCaret(int Pos) const;
    virtual int CaretToPos(QPoint Caret) const;
    virtual int GetLineLength(int Line) const;

    // Views refuse edits while set.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }

    // ---- The lexer and its analysis ----------------------------------------------------------------
    // The lexer of the current analysis, or null.
    TSyntAnalyzer *GetSyntaxAnalyzer() const;
    // A different lexer replaces the analysis (none for null), reports a whole-text change and
    // restarts analysis; without a lexer the views are told Finished at once so that they repaint
    // without styles. The lexer already in use: nothing happens.
    void SetSyntaxAnalyzer(TSyntAnalyzer *Lexer);
    // The current analysis, or null.
    TClientSyntAnalyzer *ClientAnalyzer() const { return FClientAnalyzer.get(); }

    // ---- Views -------------------------------------------------------------------------------------
    // Attaches Client once; it is told of changes through whichever of IvxTextClient and
    // IvxSyntClient it implements.
    virtual void RegisterClient(QObject *Client);
    virtual void UnregisterClient(QObject *Client);
    int ClientCount() const { return int(FClients.size()); }
    QObject *GetClients(int Index) const { return FClients.at(Index); }

    // Runs for every change of the text: the analysis hears it first, then the views from the one
    // attached last to the first.
    virtual void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange);

    // ---- IvxSyntClient: passed on to the views, first to last ---------------------------------------
    void FormatChanged() override;
    void Finished() override;
    void ViewReached() override;

protected:
    void Notification(QObject *AComponent, TOperation Operation) override;

private:
    void FreeAnalyzer();
    template <class Call> void ForEachSyntClient(Call &&Notify);

    std::unique_ptr<TSyntMemoStrings> FLines;
    TSyntTextSourceLines *FLinesStrings; // a child: freed with the text source
    std::unique_ptr<TClientSyntAnalyzer> FClientAnalyzer;
    TSyntAnalyzer *FLexer = nullptr; // kept beside the analysis: a dying lexer has already left it
    QList<QObject *> FClients;       // not owned
    bool FReadOnly = false;
    bool FDestroying = false;
};
