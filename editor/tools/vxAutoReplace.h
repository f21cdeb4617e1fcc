#pragma once
// TSyntAutoReplace: corrects words as they are typed, from a list of "word=replacement" items.
//
// When whitespace is typed behind a word (or, with ActivateExpression, text the expression
// accepts), the word is looked up in the items and replaced. The commands CorrCurCmd (704) and
// CorrAllCmd (705) correct the word at the caret and every word of the text.
//
// Items, one a line:
//   thsi=this      the key "thsi" (trimmed) is replaced by "this" (trimmed; may be empty)
//   PHP            a line without separator: with CaseConsistancy, "php" or "Php" become "PHP"
// Of two items with the same key the first counts.
//
// The correction of a typed word is not made from inside the change notification (the tools
// after this one would hear of the second change before the first). It waits until the
// editing operation has put the caret behind the inserted text - still inside the operation's
// update bracket, so one Undo takes back the typed whitespace and the correction together - or,
// for an edit that does not move the caret, until the command that made it has finished.

#include "vxSyntMemoPluginBase.h"
#include "vxSyntMemoPlugins.h"

#include "vxSyntTextSource.h"
#include "vxZRegExpr.h"

#include "Methods.h"
#include "StringList.h"

#include <QString>

#include <memory>

// APos: the offset of the word; AReplace may be changed, Accept cleared to refuse.
using TOnAutoReplaceEvent = void(int APos, const QString &AWord, QString &AReplace, bool &Accept);
// May change whether C counts as a word character.
using TAutoReplaceCheckCharEvent = void(QObject *Sender, char16_t C, bool &IsWord);

class TSyntAutoReplace : public TSyntMemoPlugin,
                         public IvxCommandHook,
                         public IvxTextClient,
                         public IvxCaretListener {
    Q_OBJECT
    Q_PROPERTY(QString Separator READ SeparatorText WRITE SetSeparatorText)
    Q_PROPERTY(TStrings *Items READ Items WRITE SetItems)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool IgnoreCase READ IgnoreCase WRITE SetIgnoreCase)
    Q_PROPERTY(bool MaintainCase READ MaintainCase WRITE SetMaintainCase)
    Q_PROPERTY(bool CaseConsistancy READ CaseConsistancy WRITE SetCaseConsistancy)
    Q_PROPERTY(int CorrCurCmd READ CorrCurCmd WRITE SetCorrCurCmd)
    Q_PROPERTY(int CorrAllCmd READ CorrAllCmd WRITE SetCorrAllCmd)
    Q_PROPERTY(TMethod OnAutoReplace READ OnAutoReplace WRITE SetOnAutoReplace)
    Q_PROPERTY(TMethod OnCheckChar READ OnCheckChar WRITE SetOnCheckChar)
    Q_PROPERTY(QString ActivateExpression READ ActivateExpression WRITE SetActivateExpression)
    Q_PROPERTY(bool SmartReplace READ SmartReplace WRITE SetSmartReplace)
    // Older streams hold these; they are read and dropped, never written.
    Q_PROPERTY(int CorrCurKey READ ObsoleteKey WRITE SetObsoleteKey STORED false)
    Q_PROPERTY(int CorrAllKey READ ObsoleteKey WRITE SetObsoleteKey STORED false)
    Q_CLASSINFO("default:Separator", "'='")
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("default:IgnoreCase", "True")
    Q_CLASSINFO("default:MaintainCase", "True")
    Q_CLASSINFO("default:CaseConsistancy", "True")
    Q_CLASSINFO("default:CorrCurCmd", "704")
    Q_CLASSINFO("default:CorrAllCmd", "705")
    Q_CLASSINFO("default:ActivateExpression", "''")
    Q_CLASSINFO("default:SmartReplace", "False")

public:
    explicit TSyntAutoReplace(QObject *AOwner = nullptr);
    ~TSyntAutoReplace() override;

    QChar Separator() const { return FSeparator; }
    // A different separator is put in place of the first old one in every item (not while the
    // tool is being read from a stream).
    void SetSeparator(QChar Value);
    QString SeparatorText() const { return QString(FSeparator); }
    void SetSeparatorText(const QString &Value) { SetSeparator(Value.isEmpty() ? QChar() : Value.at(0)); }
    TStrings *Items() const { return FItems; }
    void SetItems(TStrings *Value) { FItems->Assign(Value); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool IgnoreCase() const { return !FKeys->CaseSensitive(); }
    void SetIgnoreCase(bool Value);
    bool MaintainCase() const { return FMaintainCase; }
    void SetMaintainCase(bool Value) { FMaintainCase = Value; }
    bool CaseConsistancy() const { return FCaseConsistancy; }
    void SetCaseConsistancy(bool Value) { FCaseConsistancy = Value; }
    int CorrCurCmd() const { return FCorrCurCmd; }
    void SetCorrCurCmd(int Value) { FCorrCurCmd = Value; }
    int CorrAllCmd() const { return FCorrAllCmd; }
    void SetCorrAllCmd(int Value) { FCorrAllCmd = Value; }
    const TMethod &OnAutoReplace() const { return FOnAutoReplace; }
    void SetOnAutoReplace(const TMethod &Value) { FOnAutoReplace = Value; }
    const TMethod &OnCheckChar() const { return FOnCheckChar; }
    void SetOnCheckChar(const TMethod &Value) { FOnCheckChar = Value; }
    QString ActivateExpression() const { return FActivate ? FActivate->Expression() : QString(); }
    // Compiled at once: a pattern that does not compile raises EvxRegExprError and leaves no
    // expression, so typed whitespace triggers again.
    void SetActivateExpression(const QString &Value);
    bool SmartReplace() const { return FSmartReplace; }
    void SetSmartReplace(bool Value) { FSmartReplace = Value; }

    // ---- Corrections -----------------------------------------------------------------------------
    // The word at the caret; False without an editor or without a replacement made.
    bool CorrectCurrentWord();
    // Every word of the text, from the last to the first, as one undo step; the count made.
    int CorrectAll();
    // The word around the 0-based offset Pos; LengthChange: the replacement's length less the
    // word's.
    bool CorrectWordAt(int Pos, int &LengthChange);
    bool CorrectWordAt(int Pos);
    // The replacement of a whole word; False when the word has none.
    bool FindReplacement(const QString &Word, QString &Replacement) const;
    // Whether C belongs to a word: the utilities' test, then OnCheckChar.
    virtual bool CheckChar(QChar C);

    // The "Auto Replace Items" dialog; True on OK.
    bool Customize();

    // ---- IvxCommandHook --------------------------------------------------------------------------
    void BeforeCommand(int Command, const QVariant &Data, bool &Handled) override;
    void AfterCommand(int Command, const QVariant &Data, bool &Handled) override;
    void CommandEnabled(int Command, const QVariant &Data, bool &Enabled) override;
    // ---- IvxTextClient ---------------------------------------------------------------------------
    void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) override;
    // ---- IvxCaretListener ------------------------------------------------------------------------
    bool CaretPosChanged() override;

protected:
    void Loaded() override;

private:
    int ObsoleteKey() const { return 0; }
    void SetObsoleteKey(int) {}
    bool GetWordBounds(int Pos, int &Start, int &End);
    bool DoReplace(QString &Replacement, int Start, int Length);
    void RebuildKeys();
    // Runs the correction waiting for the end of the edit that triggered it.
    void RunPending();

    QChar FSeparator = QLatin1Char('=');
    TStringList *FItems;
    TStringList *FKeys;
    bool FEnabled = true;
    bool FMaintainCase = true;
    bool FCaseConsistancy = true;
    bool FSmartReplace = false;
    int FCorrCurCmd = 704;
    int FCorrAllCmd = 705;
    TMethod FOnAutoReplace;
    TMethod FOnCheckChar;
    std::unique_ptr<TvxRegExpr> FActivate;
    // The correction waiting for the triggering edit to finish: the end of the typed word and the
    // inserted count.
    struct TPending {
        bool Waiting = false;
        int Pos = 0;
        int Count = 0;
    } FPending;
};
