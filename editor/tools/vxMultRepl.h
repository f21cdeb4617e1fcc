#pragma once
// Multi-replace: named groups of replace rules that rewrite the selection, or the whole text of
// an editor, in one undo step.
//
//   TvxReplaceItem    one rule: a plain or regular-expression find text and its replacement,
//                     with sub-rules that rewrite the replacement before it is inserted
//   TvxReplaceItems   a collection of rules; Apply runs them over a text, position by position
//   TvxReplaceGroup   a named set of rules with passes, a shortcut, a category and notes
//   TvxReplaceGroups  the groups of one tool
//   TvxMultiReplace   the editor plug-in: runs a group whose shortcut is pressed, and keeps the
//                     groups in ".mrt" files (the component text form)
//
// A run that cannot end (a rule rematched forever at one position, a text that keeps growing)
// or that takes longer than a minute stops with EvxMultiReplaceError and leaves the editor's
// text as it was.

#include "vxSyntMemoPluginBase.h"
#include "vxSyntMemoPlugins.h"
#include "vxZRegExpr.h"

#include "Collections.h"
#include "Keys.h"
#include "StringList.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class TvxReplaceItem;
class TvxReplaceGroup;

// A run stopped by the time limit or by a rule set that never advances.
class EvxMultiReplaceError : public Exception {
public:
    using Exception::Exception;
};

// The message of every run that was stopped.
QString LongExecutionMessage();

// A collection of rules; its owner (a group or a rule) hears of every change.
class TvxReplaceItems : public TCollection {
    Q_OBJECT
public:
    explicit TvxReplaceItems(QObject *Owner = nullptr);

    TvxReplaceItem *Items(int Index) const;
    TvxReplaceItem *AddItem();

    // Applies the rules whose PassNumber equals Pass (all of them for -1) to Text: at every
    // position the rules are tried in order and the first that matches replaces; the position
    // then is where the rule left it. Raises EvxMultiReplaceError after 60 s (of the program's
    // clock), after more than 1,000 replacements in a row that neither advance nor shorten the
    // text, or when the text grows past 100 times its starting length plus 1 Mi characters;
    // Text is then unchanged. A rule whose expression does not compile raises EvxRegExprError.
    void Apply(QString &Text, int Pass) const;

    // Called after every change of the collection or of one of its rules.
    std::function<void()> OnChange;

protected:
    void Update(TCollectionItem *Item) override;
};

class TvxReplaceItem : public TCollectionItem {
    Q_OBJECT
public:
    enum TvxReplaceFlag : std::uint8_t {
        rfRegularExpr = 0x01,
        rfReplaceTemplate = 0x02,
        rfKeepPosition = 0x04,
        rfCaseSensitive = 0x08,
        rfWordBreakBound = 0x10,
    };
    Q_DECLARE_FLAGS(TvxReplaceFlags, TvxReplaceFlag)
    Q_FLAG(TvxReplaceFlags)

    Q_PROPERTY(QString FindText READ FindText WRITE SetFindText)
    Q_PROPERTY(QString ReplaceText READ ReplaceText WRITE SetReplaceText)
    Q_PROPERTY(TvxReplaceFlags Flags READ Flags WRITE SetFlags)
    Q_PROPERTY(int PassNumber READ PassNumber WRITE SetPassNumber)
    Q_PROPERTY(TvxReplaceItems *SubItems READ SubItems WRITE SetSubItems)
    Q_CLASSINFO("default:Flags", "[rfRegularExpr, rfReplaceTemplate]")
    Q_CLASSINFO("default:PassNumber", "0")

public:
    static constexpr TvxReplaceFlags DefaultFlags = TvxReplaceFlags(rfRegularExpr | rfReplaceTemplate);

    explicit TvxReplaceItem(TCollection *Collection = nullptr);
    ~TvxReplaceItem() override;

    QString FindText() const { return FRegExpr.Expression(); }
    void SetFindText(const QString &Value);
    QString ReplaceText() const { return FReplaceText; }
    void SetReplaceText(const QString &Value);
    TvxReplaceFlags Flags() const { return FFlags; }
    // Also sets the expression's ignore-case modifier to the opposite of rfCaseSensitive.
    void SetFlags(TvxReplaceFlags Value);
    int PassNumber() const { return FPassNumber; }
    void SetPassNumber(int Value);
    TvxReplaceItems *SubItems() const { return FSubItems; }
    void SetSubItems(TvxReplaceItems *Value) { FSubItems->Assign(Value); }

    // Tries the rule at 1-based Pos of Text. On a match the matched text is replaced and Pos moves
    // behind the replacement (rfKeepPosition: stays at its start); True. Otherwise nothing changes.
    bool ReplaceAt(QString &Text, int &Pos);

    // The matching step shared with Apply: whether the rule matches at 1-based Pos of Text, with
    // the length of the match and the replacement (sub-rules applied). A zero-length match that
    // would insert nothing counts as no match.
    bool MatchAt(QStringView Text, int Pos, int &Length, QString &Replacement);

    void Assign(const TPersistent *Source) override;

private:
    bool PlainMatch(QStringView Text, int Pos) const;

    TvxRegExpr FRegExpr;
    QString FReplaceText;
    TvxReplaceFlags FFlags = DefaultFlags;
    int FPassNumber = 0;
    TvxReplaceItems *FSubItems;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TvxReplaceItem::TvxReplaceFlags)

class TvxReplaceGroup : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Category READ Category WRITE SetCategory)
    Q_PROPERTY(bool OnlySelection READ OnlySelection WRITE SetOnlySelection)
    Q_PROPERTY(ushort ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(QString CheckStart READ CheckStart WRITE SetCheckStart)
    Q_PROPERTY(TvxReplaceItems *Items READ Items WRITE SetItems)
    Q_PROPERTY(TStrings *Notes READ Notes WRITE SetNotes)
    Q_PROPERTY(QString DisplayName READ GroupName WRITE SetDisplayName)

public:
    explicit TvxReplaceGroup(TCollection *Collection = nullptr);
    ~TvxReplaceGroup() override;

    QString Category() const { return FCategory; }
    void SetCategory(const QString &Value);
    bool OnlySelection() const { return FOnlySelection; }
    void SetOnlySelection(bool Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    // The activation condition; empty: none.
    QString CheckStart() const { return FCheckStart ? FCheckStart->Expression() : QString(); }
    void SetCheckStart(const QString &Value);
    TvxReplaceItems *Items() const { return FItems; }
    void SetItems(TvxReplaceItems *Value) { FItems->Assign(Value); }
    TStrings *Notes() const { return FNotes; }
    void SetNotes(TStrings *Value) { FNotes->Assign(Value); }
    // The name as stored (empty when none was given); DisplayName() falls back to the default.
    QString GroupName() const { return FDisplayName; }
    QString DisplayName() const override;
    void SetDisplayName(const QString &Value) override;
    // The largest PassNumber of the top-level rules, never below 0.
    int MaxPass() const { return FMaxPass; }

    // Whether the group can run on Memo: an editor that is not read-only, with a normal
    // deletable selection when OnlySelection, and CheckStart matching at the selection start.
    bool CanExecute(TCustomSyntaxMemo *Memo);
    // Rewrites the selection (a non-empty stream selection) or else the whole text with the
    // passes 0 .. MaxPass, as one undo step. False when the group cannot run. Errors of a run
    // (EvxMultiReplaceError, EvxRegExprError) leave the text unchanged and reach the caller.
    bool Execute(TCustomSyntaxMemo *Memo);

    void Assign(const TPersistent *Source) override;

private:
    void ItemsChanged();

    QString FCategory;
    bool FOnlySelection = false;
    TShortCut FShortCut = 0;
    int FGroupIndex = 0;
    std::unique_ptr<TvxRegExpr> FCheckStart;
    TvxReplaceItems *FItems;
    TStringList *FNotes;
    QString FDisplayName;
    int FMaxPass = 0;
};

class TvxReplaceGroups : public TCollection {
    Q_OBJECT
public:
    explicit TvxReplaceGroups(QObject *Owner = nullptr);
    TvxReplaceGroup *Items(int Index) const;
    TvxReplaceGroup *AddGroup();
};

class TvxMultiReplace : public TSyntMemoPlugin, public IvxMemoInputHook {
    Q_OBJECT
    Q_PROPERTY(TvxReplaceGroups *Items READ Items WRITE SetItems)
public:
    explicit TvxMultiReplace(QObject *AOwner = nullptr);
    ~TvxMultiReplace() override;

    TvxReplaceGroups *Items() const { return FItems; }
    void SetItems(TvxReplaceGroups *Value) { FItems->Assign(Value); }

    // Runs the first group bound to ShortCut that can run; True then (the key is consumed). An
    // error of the run is shown, the text stays as it was.
    bool KeyDown(int ShortCut) override;
    bool MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) override;
    void GetCursor(int X, int Y, Qt::KeyboardModifiers Shift, Qt::CursorShape &Cursor) override;

    // Runs Group on Memo, showing an error of the run instead of raising it. False when it did
    // not run or failed.
    static bool ExecuteShowingErrors(TvxReplaceGroup *Group, TCustomSyntaxMemo *Memo);

    // The "Multi-Replace Tool" dialog on a copy of the groups; True on OK.
    bool Customize();
    // The "Multi-Replace Select" dialog for Memo; True when a group was executed from it.
    bool SelectAndExecute(TCustomSyntaxMemo *Memo);

    // The component text form. A file that cannot be read keeps the groups read before the error
    // (a syntax error changes nothing), raises the error and makes LastLoadComplete() false.
    // Saving replaces the file atomically.
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName) const;
    void LoadFromText(const QByteArray &Text);
    QByteArray SaveToText() const;
    bool LastLoadComplete() const { return FLastLoadComplete; }

    void Assign(const TPersistent *Source) override;

private:
    TvxReplaceGroups *FItems;
    bool FLastLoadComplete = true;
};

// The file filter of ".mrt" files, and their default extension (without the dot).
QString MultiReplaceFileFilter();
inline constexpr const char *MultiReplaceDefaultExt = "mrt";
