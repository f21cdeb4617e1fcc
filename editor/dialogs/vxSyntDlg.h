#pragma once
// The find and replace components of the editor. They carry the search settings (the text, the
// options, a history), show their form (or let OnShowDialog answer instead) and run the search in
// the editor control set as Control, which finds them among its plug-ins by class and runs the
// search commands through them.
//
//   TBaseFindDialog       the dialog cycle, the history, the find and not-found events
//   TSyntFindDialog       searches an editor: shows a match as the selection or the search mark,
//                         marks every match with Find All, searches the selection's ranges
//   TSyntReplaceDialog    replaces what it finds, optionally asking before each replacement
//   TvxFindInTreeDialog   finds a node of a tree widget by its text
//
// Positions passed to the events and to SearchRange are 1-based (end exclusive for matches).

#include "vxTextFinder.h"

#include "Methods.h"
#include "Prompts.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <memory>
#include <vector>

class QDialog;
class QTreeWidget;
class QTreeWidgetItem;
class TCustomSyntaxMemo;

using TOnFindEvent = void(QObject *Sender, int StartPos, int EndPos, bool &Accept);
using TOnNotFoundEvent = void(QObject *Sender);
using TOnShowFindDialog = void(QObject *Sender, TModalResult &ModalResult);

class TBaseFindDialog : public TTextFinder {
    Q_OBJECT
    Q_PROPERTY(QString NoSearchMsg READ NoSearchMsg WRITE SetNoSearchMsg)
    Q_PROPERTY(QStringList History READ History WRITE SetHistory)
    Q_PROPERTY(TMethod OnFind READ OnFind WRITE SetOnFind)
    Q_PROPERTY(TMethod OnNotFound READ OnNotFound WRITE SetOnNotFound)
    Q_PROPERTY(TMethod OnShowDialog READ OnShowDialog WRITE SetOnShowDialog)
public:
    explicit TBaseFindDialog(QObject *AOwner = nullptr);

    // "%s" stands for the search text (replaced literally); empty: nothing is shown.
    QString NoSearchMsg() const { return FNoSearchMsg; }
    void SetNoSearchMsg(const QString &Value) { FNoSearchMsg = Value; }
    // Search texts, newest first, each once (compared ignoring case).
    QStringList History() const { return FHistory; }
    void SetHistory(const QStringList &Value) { FHistory = Value; }
    void AddToHistory(const QString &Text) { AddToList(FHistory, Text); }

    const TMethod &OnFind() const { return FOnFind; }
    void SetOnFind(const TMethod &Value) { FOnFind = Value; }
    const TMethod &OnNotFound() const { return FOnNotFound; }
    void SetOnNotFound(const TMethod &Value) { FOnNotFound = Value; }
    const TMethod &OnShowDialog() const { return FOnShowDialog; }
    void SetOnShowDialog(const TMethod &Value) { FOnShowDialog = Value; }

    virtual bool Find(bool All, bool Backward, bool FromCaret) = 0;
    bool FindForward() { return Find(false, false, true); }
    bool FindBackward() { return Find(false, true, true); }
    bool FindAll() { return Find(true, false, false); }
    bool FindFirst() { return Find(false, false, true); }
    bool FindLast() { return Find(false, true, true); }
    bool FindNext() { return Find(false, Flags().testFlag(ftBackward), true); }
    // The options a form shows and gives back.
    static constexpr TSearchOption FormOptions[] = {ftCaseSensitive, ftWholeWordOnly, ftBackward,
                                                    ftSelectedText,  ftEntireScope,   ftRegularExpr,
                                                    ftPromtOnReplace, ftReplaceTemplate};

    // OnShowDialog alone decides when assigned (preset Cancel). Otherwise the form is made,
    // filled, shown modally through the prompts service and, unless cancelled, read back; the
    // answer is its modal result (Cancel without a form).
    virtual TModalResult ShowDialog();
    // The form of the dialog (null: none); owned by the caller.
    virtual QDialog *CreateDialogForm() { return nullptr; }
    // The search text, its history and the options into the form, and back.
    virtual void FillDialog(QDialog *Form);
    virtual void ReadDialog(QDialog *Form);
    // Accept starts True; OnFind may refuse.
    virtual bool DoFind(int StartPos, int EndPos);
    // OnNotFound, else the not-found message (when there is one).
    virtual void DoNotFound();

protected:
    // The control a not-found message gives the focus back to.
    virtual QWidget *TargetWidget() const { return nullptr; }
    static void AddToList(QStringList &List, const QString &Text);

private:
    QString FNoSearchMsg;
    QStringList FHistory;
    TMethod FOnFind;
    TMethod FOnNotFound;
    TMethod FOnShowDialog;
};

// StartPos and EndPos 1-based, EndPos inclusive.
struct TSearchRange {
    int StartPos = 0;
    int EndPos = 0;
};

class TSyntFindDialog : public TBaseFindDialog {
    Q_OBJECT
    Q_PROPERTY(bool AutoFill READ AutoFill WRITE SetAutoFill)
    Q_PROPERTY(bool SelectResult READ SelectResult WRITE SetSelectResult)
    Q_PROPERTY(bool KeepSelection READ KeepSelection WRITE SetKeepSelection)
    Q_CLASSINFO("default:AutoFill", "True")
    Q_CLASSINFO("default:SelectResult", "False")
    Q_CLASSINFO("default:KeepSelection", "False")
public:
    explicit TSyntFindDialog(QObject *AOwner = nullptr);
    ~TSyntFindDialog() override;

    TCustomSyntaxMemo *Control() const;
    // Leaves the old control's plug-ins and joins the new one's.
    void SetControl(TCustomSyntaxMemo *Value);
    bool AutoFill() const { return FAutoFill; }
    void SetAutoFill(bool Value) { FAutoFill = Value; }
    bool SelectResult() const { return FSelectResult; }
    void SetSelectResult(bool Value) { FSelectResult = Value; }
    bool KeepSelection() const { return FKeepSelection; }
    void SetKeepSelection(bool Value) { FKeepSelection = Value; }

    // Searches the whole text, from the caret when FromCaret; never wraps around.
    bool Find(bool All, bool Backward, bool FromCaret) override;
    // Shows the dialog and searches its scope; Cancel searches nothing.
    virtual bool Execute();
    // Searches [StartPos, EndPos]: the first accepted match is shown, with All the others are
    // added as search marks. EndInside keeps matches inside the range.
    virtual bool SearchRange(int StartPos, int EndPos, bool Backward, bool &All, bool &Prompt, bool EndInside = false);
    // The caret over the match in the search direction, then the match selected or marked.
    void ShowResult(int StartPos, int Len, bool Backward);

    // The ranges Execute searches for the current options and control state.
    std::vector<TSearchRange> BuildSearchRanges() const;

    QDialog *CreateDialogForm() override;
    // With AutoFill: the selected text, scope "Selected text" and origin "Entire scope"; without a
    // selection the word at the caret (when there is one), "Global" and "From cursor".
    void FillDialog(QDialog *Form) override;

protected:
    QWidget *TargetWidget() const override;
    // Runs Step with soPersistentBlocks switched on when KeepSelection asks for it.
    void WithKeptSelection(const std::function<void()> &Step);
    // The control's text with its clamped range; false when there is nothing to search.
    bool ClampRange(int TextLength, int &StartPos, int &EndPos) const;

    // Set while Execute searches the ranges after the first one that found something: their
    // matches are added to the marks instead of replacing them.
    bool FAppendResults = false;

private:
    QPointer<TCustomSyntaxMemo> FControl;
    bool FAutoFill = true;
    bool FSelectResult = false;
    bool FKeepSelection = false;
};

class TSyntReplaceDialog : public TSyntFindDialog {
    Q_OBJECT
    Q_PROPERTY(QString ReplaceText READ ReplaceText WRITE SetReplaceText)
    Q_PROPERTY(QStringList ReplaceHistory READ ReplaceHistory WRITE SetReplaceHistory)
    Q_PROPERTY(QString ReplacePrompt READ ReplacePrompt WRITE SetReplacePrompt)
    Q_PROPERTY(bool AutoPosPrompt READ AutoPosPrompt WRITE SetAutoPosPrompt)
    Q_CLASSINFO("default:AutoPosPrompt", "True")
public:
    explicit TSyntReplaceDialog(QObject *AOwner = nullptr);

    QString ReplaceText() const { return FReplaceText; }
    void SetReplaceText(const QString &Value) { FReplaceText = Value; }
    QStringList ReplaceHistory() const { return FReplaceHistory; }
    void SetReplaceHistory(const QStringList &Value) { FReplaceHistory = Value; }
    void AddToReplaceHistory(const QString &Text) { AddToList(FReplaceHistory, Text); }
    // "%s" stands for the search text (replaced literally).
    QString ReplacePrompt() const { return FReplacePrompt; }
    void SetReplacePrompt(const QString &Value) { FReplacePrompt = Value; }
    bool AutoPosPrompt() const { return FAutoPosPrompt; }
    void SetAutoPosPrompt(bool Value) { FAutoPosPrompt = Value; }

    // Replaces the accepted matches of the range (all of them with All), asking first while
    // Prompt; answering All stops asking and sets All.
    bool SearchRange(int StartPos, int EndPos, bool Backward, bool &All, bool &Prompt, bool EndInside = false) override;

    // Where the confirmation box of size Box stands for a match whose start is at MatchPt on the
    // screen in a line LineHeight tall: above the line when there is room, else below it, kept
    // inside Screen.
    static QPoint PromptPosition(QPoint MatchPt, int LineHeight, QSize Box, const QRect &Screen);

    QDialog *CreateDialogForm() override;
    void FillDialog(QDialog *Form) override;
    void ReadDialog(QDialog *Form) override;

private:
    // The confirmation for the match at MatchStart (1-based), shown; mrYes, mrNo, mrCancel or mrAll.
    TModalResult AskReplace(int MatchStart);

    QString FReplaceText;
    QStringList FReplaceHistory;
    QString FReplacePrompt;
    bool FAutoPosPrompt = true;
};

// Searches the node texts of a tree widget in tree order (children before the next sibling,
// collapsed ones included) and selects the node found.
class TvxFindInTreeDialog : public TBaseFindDialog {
    Q_OBJECT
public:
    explicit TvxFindInTreeDialog(QObject *AOwner = nullptr);

    QTreeWidget *Control() const;
    void SetControl(QTreeWidget *Value);

    // Shows the form; unless cancelled finds once in its direction, from the selected node or,
    // with "Entire scope", from the first.
    bool Execute();
    // Starts at the selected node (FromCaret; the first node when none is selected) or the first
    // node; the node found last is stepped over once so that a repeated search moves on. All is
    // not used: a tree search selects one node.
    bool Find(bool All, bool Backward, bool FromCaret) override;
    // Whether the search text is in the node's text and DoFind accepts (node index in tree
    // order, match start).
    virtual bool MatchNode(QTreeWidgetItem *Node);

    QDialog *CreateDialogForm() override;
    QTreeWidgetItem *LastNode() const;

    // The node after (before) Node in tree order, null at the end.
    static QTreeWidgetItem *NextNode(QTreeWidgetItem *Node);
    static QTreeWidgetItem *PreviousNode(QTreeWidgetItem *Node);

protected:
    QWidget *TargetWidget() const override;
    // Node's position in tree order.
    int AbsoluteIndex(QTreeWidgetItem *Node) const;

private:
    QPointer<QTreeWidget> FControl;
    QTreeWidgetItem *FLastNode = nullptr;
};
