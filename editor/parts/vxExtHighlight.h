#pragma once
// Background highlighters that attach to one editor control as a plug-in.
//
// TCustomHighlighter keeps the machinery: it follows text changes, rescans 200 ms after the last
// one (in chunks of 200 characters, as many as fit a time slice of the event loop), hands its
// found ranges to the painter as style entries, and shows the hand pointer over them while Ctrl
// is held. THyperlinkHighlighter finds web and mail addresses with a list of expression rules
// and opens them on Ctrl+click through the platform opener.
//
// Bookkeeping: all text before the scan position has been scanned once; the pending spans are
// stretches before it that were edited since and are scanned again first. Both are plain offsets;
// only the found ranges follow edits.

#include "vxSyntMemoPlugins.h"

#include "vxLists.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalViews.h"
#include "vxZRegExpr.h"

#include "Components.h"
#include "Methods.h"

#include <QPointer>
#include <QString>
#include <QTimer>

class TCustomSyntaxMemo;
class TSyntStyles;
class TSyntaxFormat;
class TTimeSlicedJob;
class THyperlinkRule;

// A found stretch of text and the style it is drawn in.
class THltRange : public TRange {
public:
    THltRange(int AStart, int AEnd, int AStyleIndex) : TRange(AStart, AEnd), StyleIndex(AStyleIndex) {}
    // Index into the highlighter's Styles set; -1: the highlighter's own Style.
    int StyleIndex;
};

// A found link.
class THyperlinkRange : public THltRange {
public:
    THyperlinkRange(int AStart, int AEnd, int AStyleIndex, THyperlinkRule *ARule, QString ACommand)
        : THltRange(AStart, AEnd, AStyleIndex), Command(std::move(ACommand)), Rule(ARule)
    {
    }
    // What a click opens; empty when the rule has no shell command.
    QString Command;
    THyperlinkRule *Rule; // not owned
};

class TCustomHighlighter : public TComponent,
                           public IvxTextClient,
                           public IvxStyleProvider,
                           public IvxMemoInputHook {
    Q_OBJECT
public:
    // The most characters scanned in one go between two turns of the event loop.
    static constexpr int ChunkSize = 200;
    // The quiet time after the last change before the scan starts.
    static constexpr int RescanDelay = 200;

    explicit TCustomHighlighter(QObject *AOwner = nullptr);
    ~TCustomHighlighter() override;

    TCustomSyntaxMemo *Editor() const { return FEditor; }
    // Drops everything found, leaves the old editor's plug-ins and joins the new one's.
    void SetEditor(TCustomSyntaxMemo *Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    bool Highlighting() const { return FHighlighting; }
    void SetHighlighting(bool Value);
    bool AutoRun() const { return FAutoRun; }
    void SetAutoRun(bool Value) { FAutoRun = Value; }
    TSyntaxFormat *Style() const { return FStyle; }
    void SetStyle(TSyntaxFormat *Value);
    TSyntStyles *Styles() const { return FStyles; }
    void SetStyles(TSyntStyles *Value);

    // ---- Plug-in services ------------------------------------------------------------------------
    void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) override;
    void PrepareTo(int Pos) override;
    int GetStyleEntries(int CurPos, TStyleEntries &StyleList) override;
    bool KeyDown(int ShortCut) override;
    bool MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void GetCursor(int X, int Y, Qt::KeyboardModifiers Shift, Qt::CursorShape &Cursor) override;

    // ---- Own operations --------------------------------------------------------------------------
    // Scan position 0, nothing pending or found; repaints the editor.
    virtual void Clear();
    // The rescan fires RescanDelay ms from now.
    virtual void RestartTimer();
    // Scans everything pending. AllowPump: as a time-sliced job of the event loop (a scan already
    // running goes on); otherwise to the end at once.
    virtual void Rescan(bool AllowPump);
    // Scans [From, To) and answers where it stopped (past To when a range crosses it).
    virtual int ScanSpan(int From, int To);

    // ---- State, for the program and for tests ------------------------------------------------------
    TRangeList &Found() { return FFound; }
    TRangeList &Pending() { return FPending; }
    int ScanPosition() const { return FScanPos; }
    bool TimerActive() const { return FTimer.isActive(); }
    // What the timer does when it fires: stop, then rescan with pumping.
    void TimerTick();
    // True while a sliced scan is under way.
    bool Scanning() const { return FScanning; }

protected:
    void Notification(QObject *AComponent, TOperation Operation) override;
    // The style a range is drawn in.
    TSyntaxFormat *StyleOf(const THltRange &Range) const;
    // The found range under the pointer at (X, Y), else null.
    THltRange *RangeAtPoint(int X, int Y) const;
    void Repaint();

private:
    // One chunk of the scan; false when nothing is left.
    bool ScanStep(bool Sliced);
    void EndScan();

    TSyntaxFormat *FStyle;
    TCustomSyntaxMemo *FEditor = nullptr;
    bool FActive = true;
    bool FHighlighting = true;
    QTimer FTimer;
    bool FScanning = false;
    bool FAutoRun = true;
    TSyntStyles *FStyles = nullptr;
    TRangeList FFound{false};
    TRangeList FPending{true};
    int FScanPos = 0;
    TTimeSlicedJob *FJob = nullptr;
};

// One link rule: an expression tried at every offset and the template of what is opened.
class THyperlinkRule : public TSyntCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(QString ShellCommand READ ShellCommand WRITE SetShellCommand)
    Q_PROPERTY(int StyleIndex READ StyleIndex WRITE SetStyleIndex)
    Q_CLASSINFO("default:Expression", "''")
    Q_CLASSINFO("default:ShellCommand", "''")
    Q_CLASSINFO("default:StyleIndex", "-1")
    Q_CLASSINFO("ItemBaseName", "Rule")
public:
    Q_INVOKABLE explicit THyperlinkRule(TCollection *Collection = nullptr);

    QString Expression() const { return FRegExpr.Expression(); }
    // A pattern that does not compile is stored all the same; the rule then matches nothing.
    void SetExpression(const QString &Value);
    QString ShellCommand() const { return FShellCommand; }
    void SetShellCommand(const QString &Value);
    int StyleIndex() const { return FStyleIndex; }
    void SetStyleIndex(int Value);
    // Copies Expression and ShellCommand only.
    void Assign(const TPersistent *Source) override;

    // The length of the match at the 0-based offset Pos of Text; 0 for none or a broken pattern.
    int MatchAt(QStringView Text, int Pos);
    // The shell command for the last match.
    QString CommandFor(QStringView Text) const { return FRegExpr.Substitute(Text, FShellCommand); }

private:
    TvxRegExpr FRegExpr;
    QString FShellCommand;
    int FStyleIndex = -1;
};

class THyperlinkRuleCollection : public TSyntCollection {
    Q_OBJECT
public:
    explicit THyperlinkRuleCollection(QObject *Owner = nullptr);
    THyperlinkRule *Rule(int Index) const { return static_cast<THyperlinkRule *>(Items(Index)); }
    THyperlinkRule *AddRule(const QString &Name, const QString &Expression, const QString &ShellCommand);
};

// Sender, Range, Handled (in-out, false on entry): a handler that sets Handled opens nothing.
using TExecuteHltRule = void(QObject *Sender, THyperlinkRange *Range, bool &Handled);

class THyperlinkHighlighter : public TCustomHighlighter {
    Q_OBJECT
    Q_PROPERTY(THyperlinkRuleCollection *Rules READ Rules WRITE SetRules)
    Q_PROPERTY(TSyntaxFormat *Style READ Style WRITE SetStyle)
    Q_PROPERTY(TSyntStyles *Styles READ Styles WRITE SetStyles)
    Q_PROPERTY(TCustomSyntaxMemo *Editor READ Editor WRITE SetEditor)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool AutoRun READ AutoRun WRITE SetAutoRun)
    Q_PROPERTY(bool Highlighting READ Highlighting WRITE SetHighlighting)
    Q_PROPERTY(TMethod OnExecute READ OnExecute WRITE SetOnExecute)
    Q_CLASSINFO("default:Styles", "nil")
    Q_CLASSINFO("default:Editor", "nil")
    Q_CLASSINFO("default:Active", "True")
    Q_CLASSINFO("default:AutoRun", "True")
    Q_CLASSINFO("default:Highlighting", "True")
public:
    Q_INVOKABLE explicit THyperlinkHighlighter(QObject *AOwner = nullptr);
    ~THyperlinkHighlighter() override;

    THyperlinkRuleCollection *Rules() const { return FRules; }
    void SetRules(THyperlinkRuleCollection *Value);
    const TMethod &OnExecute() const { return FOnExecute; }
    void SetOnExecute(const TMethod &Value) { FOnExecute = Value; }

    bool MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    int ScanSpan(int From, int To) override;
    // Opens the link: OnExecute first; then only a command that is an http, https, ftp or mailto
    // address is handed to the opener. True when the click counts as handled.
    virtual bool Execute(THyperlinkRange *Range);

private:
    THyperlinkRuleCollection *FRules;
    TMethod FOnExecute;
};

// The link rules every editor window starts with: web addresses with and without a scheme and
// mail addresses with and without "mailto:".
void AddDefaultHyperlinkRules(THyperlinkRuleCollection &Rules);
// Whether a command text may be opened from a link: an http, https, ftp or mailto address.
bool IsOpenableLink(const QString &Command);
