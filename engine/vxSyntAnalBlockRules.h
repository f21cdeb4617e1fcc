#pragma once
// Block rules: structure found in the token stream. After each new token a lexer matches its
// block rules backwards from the newest token; a rule that matches retags a token, marks a line
// separator, opens a block range or closes one. Folding, the code tree, staples and highlighted
// blocks all come from those ranges.
//
// TSingleTagCondition   - one test on one token (word list, regular expressions, token types).
// TConditionCollection  - the conditions of one rule, newest token first.
// TPublishedPen         - the staple pen of a rule, as a streamable sub-object.
// TTagBlockCondition    - one block rule with its conditions and its published settings.
// TBlockRuleCollection  - the block rules of a lexer.
//
// The passes that apply the rules live in vxSyntAnalBlockPass.h.
//
// Token indexes. Rules look at the tokens 0 .. TokenCount-1 of the client; the newest token has
// index TokenCount-1. Offsets (IdentIndex, BlockOffset) count backwards from a reference token:
// positive values point to earlier tokens, negative ones to later tokens. Any index worked out from
// them that falls outside 0 .. TokenCount-1 makes the rule do nothing.

#include "vxSyntAnalTokenRules.h"

#include "Graphics.h"
#include "Methods.h"
#include "StringList.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TClientSyntAnalyzer;
class TGrammaAnalyzer;
class TParserResults;
class TTokenList;
class TParserRule;
class TSyntToken;
class TTagBlockCondition;
class TTextRange;

// ---- One condition ------------------------------------------------------------------------------

class TSingleTagCondition : public TCollectionItem {
    Q_OBJECT
public:
    enum TTagConditionType { tcEqual, tcNotEqual, tcMask, tcSkip };
    Q_ENUM(TTagConditionType)

private:
    Q_PROPERTY(TStrings *TagList READ TagList WRITE SetTagList)
    Q_PROPERTY(TTagConditionType CondType READ CondType WRITE SetCondType)
    Q_PROPERTY(uint TokenTypes READ TokenTypes WRITE SetTokenTypes)
    Q_PROPERTY(bool IgnoreCase READ IgnoreCase WRITE SetIgnoreCase)
    Q_CLASSINFO("default:CondType", "tcEqual")
    Q_CLASSINFO("default:TokenTypes", "0")
    Q_CLASSINFO("default:IgnoreCase", "False")

public:
    explicit TSingleTagCondition(TCollection *Collection = nullptr);
    ~TSingleTagCondition() override;

    // The words the token text is compared with: sorted, without duplicates.
    TStrings *TagList() const { return FTagList; }
    // Takes the words of Value's text (split again at blanks and line breaks).
    void SetTagList(TStrings *Value);
    // Replaces the words with those of Text (split at blanks and line breaks).
    void SetTagText(const QString &Text);

    TTagConditionType CondType() const { return FCondType; }
    void SetCondType(TTagConditionType Value);
    // Bit T allows token type T (types taken modulo 32); 0 allows every type.
    uint TokenTypes() const { return FTokenTypes; }
    void SetTokenTypes(uint Value);
    bool IgnoreCase() const { return FIgnoreCase; }
    void SetIgnoreCase(bool Value);

    // Whether the token passes this condition; Text is the whole document text.
    bool CheckToken(const QString &Text, const TSyntToken &Token) const;
    // The part of the test that looks at the type only: True when the mask is 0 or has the bit.
    // What CheckToken answers for every token of type TokenType when the type alone decides it:
    // 1 or 0; -1 when the token's text decides.
    int CheckTokenType(int TokenType) const
    {
        if (FTokenTypes != 0) {
            const bool fits = TypeFits(TokenType);
            if (FCondType == tcSkip)
                return fits;
            if (!fits)
                return FCondType == tcNotEqual;
        }
        if (FMasks.empty())
            return FCondType != tcNotEqual;
        return -1;
    }
    bool TypeFits(int TokenType) const
    {
        return FTokenTypes == 0 || (FTokenTypes >> (std::uint32_t(TokenType) & 31u) & 1u) != 0;
    }

    void Assign(const TPersistent *Source) override;

    // For a tcEqual condition whose words all begin with a character below 128: sets bit C of
    // Bits (C < 128) for each character C a word begins with (case-folded when IgnoreCase) and
    // returns True. A token of such a condition's type passes only if its text begins with one
    // of them (after the same folding), or with a character from 128 up.
    bool FirstCharsOfWords(std::uint64_t (&Bits)[2]) const;

private:
    // Rebuilds the word table and the expressions after the list changed.
    void TagListChanged();
    bool HasWord(QStringView Word) const;
    // Whether Key is one of the words; FoldAscii folds A-Z of Key on the way.
    bool FindWord(QStringView Key, bool FoldAscii) const;
    bool MatchesMask(QStringView TokenText) const;

    TStringList *FTagList;
    TTagConditionType FCondType = tcEqual;
    std::uint32_t FTokenTypes = 0;
    bool FIgnoreCase = false;
    bool FRebuilding = false;
    // What the tests read: every word of the list (case-folded when IgnoreCase), a hash table
    // of them (slot: word index + 1, 0 when free; a power of two in size), the lengths they come
    // in (bit L: L code units, bit 63: 63 or more), and for tcMask one expression per list entry
    // in list order.
    std::vector<QString> FWords;
    std::vector<std::uint32_t> FWordSlots;
    std::uint64_t FWordLengths = 0;
    std::vector<std::unique_ptr<TLexerExpression>> FMasks;
};

class TConditionCollection : public TCollection {
    Q_OBJECT
public:
    explicit TConditionCollection(TTagBlockCondition *Owner = nullptr);

    TSingleTagCondition *Add() { return static_cast<TSingleTagCondition *>(TCollection::Add()); }
    TSingleTagCondition *GetItems(int Index) const { return static_cast<TSingleTagCondition *>(Items(Index)); }

protected:
    // Any change of the conditions is a change of the rule that owns them.
    void Update(TCollectionItem *Item) override;
};

// ---- The staple pen -------------------------------------------------------------------------------

class TPublishedPen : public QObject {
    Q_OBJECT
public:
    // The members of TPenStyle, declared again so that streams write them by name.
    enum TPenStyleName { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
    Q_ENUM(TPenStyleName)

private:
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TPenStyleName Style READ Style WRITE SetStyle)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Color", "clBlack")
    Q_CLASSINFO("default:Style", "psSolid")
    Q_CLASSINFO("default:Width", "1")

public:
    explicit TPublishedPen(QObject *Owner = nullptr) : QObject(Owner) {}

    const TPen &Pen() const { return FPen; }
    TColor Color() const { return FPen.Color(); }
    void SetColor(TColor Value);
    TPenStyleName Style() const { return TPenStyleName(FPen.Style()); }
    void SetStyle(TPenStyleName Value);
    int Width() const { return FPen.Width(); }
    void SetWidth(int Value);
    void Assign(const TPublishedPen &Source);

    // Raised after every change.
    std::function<void()> OnChange;

private:
    void Changed();
    TPen FPen;
};

// ---- A block rule ---------------------------------------------------------------------------------

class TBlockRuleCollection;

// May override a match: RefIdx is the earliest matched token, Accept whether the rule applies.
using TBlockCheckEvent = void(TTagBlockCondition *Sender, TClientSyntAnalyzer *Client, const QString &Text, int &RefIdx, bool &Accept);

class TTagBlockCondition : public TRuleCollectionItem {
    Q_OBJECT
public:
    enum TTagBlockType { btTagDetect, btLineBreak, btRangeStart, btRangeEnd };
    Q_ENUM(TTagBlockType)
    enum TLineBreakPos { lbTop, lbBottom };
    Q_ENUM(TLineBreakPos)
    enum TDynamicHighlight { dhNone, dhBound, dhRangeNoBound, dhRange };
    Q_ENUM(TDynamicHighlight)
    enum THighlightPos { cpAny, cpBound, cpBoundTag, cpRange, cpBoundTagBegin, cpOutOfRange };
    Q_ENUM(THighlightPos)
    enum TAutoCloseMode { acmDisabled, acmCloseNearest, acmCloseOpened };
    Q_ENUM(TAutoCloseMode)

private:
    Q_PROPERTY(TTagBlockType BlockType READ BlockType WRITE SetBlockType)
    Q_PROPERTY(TConditionCollection *ConditionList READ ConditionList WRITE SetConditionList)
    Q_PROPERTY(int IdentIndex READ IdentIndex WRITE SetIdentIndex)
    Q_PROPERTY(TLineBreakPos LinePos READ LinePos WRITE SetLinePos)
    Q_PROPERTY(int BlockOffset READ BlockOffset WRITE SetBlockOffset)
    Q_PROPERTY(QString BlockEnd READ BlockEndName WRITE SetBlockEndName)
    Q_PROPERTY(bool EndOfTextClose READ EndOfTextClose WRITE SetEndOfTextClose)
    Q_PROPERTY(bool NotCollapsed READ NotCollapsed WRITE SetNotCollapsed)
    Q_PROPERTY(bool SameIdent READ SameIdent WRITE SetSameIdent)
    Q_PROPERTY(bool Highlight READ Highlight WRITE SetHighlight)
    Q_PROPERTY(bool InvertColors READ InvertColors WRITE SetInvertColors)
    Q_PROPERTY(bool DisplayInTree READ DisplayInTree WRITE SetDisplayInTree)
    Q_PROPERTY(QString NameFmt READ NameFmt WRITE SetNameFmt)
    Q_PROPERTY(QString GroupFmt READ GroupFmt WRITE SetGroupFmt)
    Q_PROPERTY(bool RefToCondEnd READ RefToCondEnd WRITE SetRefToCondEnd)
    Q_PROPERTY(TDynamicHighlight DynHighlight READ DynHighlight WRITE SetDynHighlight)
    Q_PROPERTY(THighlightPos HighlightPos READ HighlightPos WRITE SetHighlightPos)
    Q_PROPERTY(bool DynSelectMin READ DynSelectMin WRITE SetDynSelectMin)
    Q_PROPERTY(bool CancelNextRules READ CancelNextRules WRITE SetCancelNextRules)
    Q_PROPERTY(bool DrawStaple READ DrawStaple WRITE SetDrawStaple)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(QString CollapseFmt READ CollapseFmt WRITE SetCollapseFmt)
    Q_PROPERTY(TMethod OnBlockCheck READ OnBlockCheck WRITE SetOnBlockCheck)
    Q_PROPERTY(bool SelfClose READ SelfClose WRITE SetSelfClose)
    Q_PROPERTY(bool NoEndRule READ NoEndRule WRITE SetNoEndRule)
    Q_PROPERTY(QString GrammaRuleName READ GrammaRuleName WRITE SetGrammaRuleName)
    Q_PROPERTY(int TokenType READ TokenType WRITE SetTokenType)
    Q_PROPERTY(QString TreeItemStyle READ TreeItemStyle WRITE SetTreeItemStyle)
    Q_PROPERTY(QString TreeGroupStyle READ TreeGroupStyle WRITE SetTreeGroupStyle)
    Q_PROPERTY(int TreeItemImage READ TreeItemImage WRITE SetTreeItemImage)
    Q_PROPERTY(int TreeGroupImage READ TreeGroupImage WRITE SetTreeGroupImage)
    Q_PROPERTY(TPublishedPen *Pen READ Pen WRITE SetPen)
    Q_PROPERTY(bool UseCustomPen READ UseCustomPen WRITE SetUseCustomPen)
    Q_PROPERTY(bool IgnoreAsParent READ IgnoreAsParent WRITE SetIgnoreAsParent)
    Q_PROPERTY(TAutoCloseMode AutoCloseMode READ AutoCloseMode WRITE SetAutoCloseMode)
    Q_PROPERTY(QString AutoCloseText READ AutoCloseText WRITE SetAutoCloseText)
    Q_CLASSINFO("ItemBaseName", "Tag block rule")
    Q_CLASSINFO("default:BlockType", "btRangeStart")
    Q_CLASSINFO("default:IdentIndex", "0")
    Q_CLASSINFO("default:LinePos", "lbTop")
    Q_CLASSINFO("default:BlockOffset", "0")
    Q_CLASSINFO("default:BlockEnd", "''")
    Q_CLASSINFO("default:EndOfTextClose", "False")
    Q_CLASSINFO("default:NotCollapsed", "False")
    Q_CLASSINFO("default:SameIdent", "False")
    Q_CLASSINFO("default:Highlight", "False")
    Q_CLASSINFO("default:InvertColors", "False")
    Q_CLASSINFO("default:DisplayInTree", "True")
    Q_CLASSINFO("default:NameFmt", "''")
    Q_CLASSINFO("default:GroupFmt", "''")
    Q_CLASSINFO("default:RefToCondEnd", "False")
    Q_CLASSINFO("default:DynHighlight", "dhNone")
    Q_CLASSINFO("default:DynSelectMin", "False")
    Q_CLASSINFO("default:CancelNextRules", "False")
    Q_CLASSINFO("default:DrawStaple", "False")
    Q_CLASSINFO("default:GroupIndex", "0")
    Q_CLASSINFO("default:CollapseFmt", "''")
    Q_CLASSINFO("default:SelfClose", "False")
    Q_CLASSINFO("default:NoEndRule", "False")
    Q_CLASSINFO("default:GrammaRuleName", "''")
    Q_CLASSINFO("default:TokenType", "-1")
    Q_CLASSINFO("default:TreeItemStyle", "''")
    Q_CLASSINFO("default:TreeGroupStyle", "''")
    Q_CLASSINFO("default:TreeItemImage", "-1")
    Q_CLASSINFO("default:TreeGroupImage", "-1")
    Q_CLASSINFO("default:UseCustomPen", "False")
    Q_CLASSINFO("default:AutoCloseMode", "acmDisabled")
    Q_CLASSINFO("default:AutoCloseText", "''")

public:
    explicit TTagBlockCondition(TCollection *Collection = nullptr);
    ~TTagBlockCondition() override;

    // ---- Matching -------------------------------------------------------------------------------
    // How far the match is shifted back so that a later token the offsets name already exists:
    // 0 with RefToCondEnd, else the larger of 0, -IdentIndex and -BlockOffset.
    int BackOffset() const { return FRefToCondEnd ? 0 : std::max({0, -FIdentIndex, -FBlockOffset}); }
    // Matches the conditions backwards from token TokenCount-1-BackOffset of Tokens. On success
    // RefIdx is the earliest token the conditions matched. A rule without conditions never matches.
    bool Check(const QString &Text, const TTokenList &Tokens, int &RefIdx, int TokenCount) const;
    // The reference token of a match: RefIdx with RefToCondEnd, else TokenCount-1-BackOffset.
    int RefPos(int RefIdx, int TokenCount) const { return FRefToCondEnd ? RefIdx : TokenCount - 1 - BackOffset(); }

    // ---- References -----------------------------------------------------------------------------
    // The range-end rule that closes ranges of this rule, or null.
    TTagBlockCondition *BlockEndCond() const { return FBlockEndCond; }
    // Sets the reference directly; signals when it changes.
    void SetBlockEndCond(TTagBlockCondition *Rule);
    TSyntaxFormat *TreeItemStyleObj() const { return FTreeItemStyle; }
    TSyntaxFormat *TreeGroupStyleObj() const { return FTreeGroupStyle; }
    // The grammar rule that replaces the conditions, or null; valid until the grammar compiles
    // again, after which the lexer calls ResolveGrammaRule.
    const TParserRule *GrammaRule() const { return FGrammaRule; }
    const TGrammaAnalyzer *Gramma() const { return FGramma; }
    // Looks GrammaRuleName up in Gramma (ignoring case) and remembers both; null forgets them.
    void ResolveGrammaRule(const TGrammaAnalyzer *Gramma);

    // ---- Published properties -------------------------------------------------------------------
    TTagBlockType BlockType() const { return FBlockType; }
    // btTagDetect and btLineBreak also reset BlockOffset to 0 and drop the BlockEnd reference.
    void SetBlockType(TTagBlockType Value);
    TConditionCollection *ConditionList() const { return FConditionList; }
    void SetConditionList(TConditionCollection *Value);
    int IdentIndex() const { return FIdentIndex; }
    void SetIdentIndex(int Value);
    TLineBreakPos LinePos() const { return FLinePos; }
    void SetLinePos(TLineBreakPos Value);
    int BlockOffset() const { return FBlockOffset; }
    void SetBlockOffset(int Value);
    QString BlockEndName() const;
    void SetBlockEndName(const QString &Value);
    bool EndOfTextClose() const { return FEndOfTextClose; }
    void SetEndOfTextClose(bool Value);
    bool NotCollapsed() const { return FNotCollapsed; }
    void SetNotCollapsed(bool Value);
    bool SameIdent() const { return FSameIdent; }
    void SetSameIdent(bool Value);
    bool Highlight() const { return FHighlight; }
    void SetHighlight(bool Value);
    bool InvertColors() const { return FInvertColors; }
    void SetInvertColors(bool Value);
    bool DisplayInTree() const { return FDisplayInTree; }
    void SetDisplayInTree(bool Value);
    QString NameFmt() const { return FNameFmt; }
    void SetNameFmt(const QString &Value);
    QString GroupFmt() const { return FGroupFmt; }
    void SetGroupFmt(const QString &Value);
    bool RefToCondEnd() const { return FRefToCondEnd; }
    void SetRefToCondEnd(bool Value);
    TDynamicHighlight DynHighlight() const { return FDynHighlight; }
    void SetDynHighlight(TDynamicHighlight Value);
    THighlightPos HighlightPos() const { return FHighlightPos; }
    void SetHighlightPos(THighlightPos Value);
    bool DynSelectMin() const { return FDynSelectMin; }
    void SetDynSelectMin(bool Value);
    bool CancelNextRules() const { return FCancelNextRules; }
    void SetCancelNextRules(bool Value);
    bool DrawStaple() const { return FDrawStaple; }
    void SetDrawStaple(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    QString CollapseFmt() const { return FCollapseFmt; }
    void SetCollapseFmt(const QString &Value);
    const TMethod &OnBlockCheck() const { return FOnBlockCheck; }
    void SetOnBlockCheck(const TMethod &Value)
    {
        FOnBlockCheck = Value;
        PassEntryChanged();
    }
    bool SelfClose() const { return FSelfClose; }
    void SetSelfClose(bool Value);
    bool NoEndRule() const { return FNoEndRule; }
    void SetNoEndRule(bool Value);
    QString GrammaRuleName() const { return FGrammaRuleName; }
    // Stored and resolved at once in the grammar last given to ResolveGrammaRule; no signal.
    void SetGrammaRuleName(const QString &Value);
    int TokenType() const { return FTokenType; }
    void SetTokenType(int Value);
    QString TreeItemStyle() const;
    void SetTreeItemStyle(const QString &Value);
    QString TreeGroupStyle() const;
    void SetTreeGroupStyle(const QString &Value);
    int TreeItemImage() const { return FTreeItemImage; }
    void SetTreeItemImage(int Value);
    int TreeGroupImage() const { return FTreeGroupImage; }
    void SetTreeGroupImage(int Value);
    TPublishedPen *Pen() const { return FPen; }
    void SetPen(TPublishedPen *Value);
    bool UseCustomPen() const { return FUseCustomPen; }
    void SetUseCustomPen(bool Value);
    bool IgnoreAsParent() const { return FIgnoreAsParent; }
    void SetIgnoreAsParent(bool Value);
    TAutoCloseMode AutoCloseMode() const { return FAutoCloseMode; }
    void SetAutoCloseMode(TAutoCloseMode Value);
    QString AutoCloseText() const { return FAutoCloseText; }
    // A text of exactly one line break is stored as empty.
    void SetAutoCloseText(const QString &Value);

    // Resolves the names read from a stream (BlockEnd, tree styles, the inherited ones).
    void Loaded() override;
    void Assign(const TPersistent *Source) override;
    void SetIndex(int Value) override;
    bool ClosesOwnRanges() const override { return FSelfClose; }

    // Tells the collection that what the block pass knows of this rule is out of date; also
    // while the collection holds its change reports back.
    void PassEntryChanged();

private:
    friend class TSyntAnalyzer; // drops references to deleted rules and styles
    TBlockRuleCollection *BlockRuleCollection() const;
    TSyntaxFormat *FindStyle(const QString &Name) const;
    bool OwnerLoading() const;

    TTagBlockType FBlockType = btRangeStart;
    TConditionCollection *FConditionList;
    int FIdentIndex = 0;
    TLineBreakPos FLinePos = lbTop;
    int FBlockOffset = 0;
    TTagBlockCondition *FBlockEndCond = nullptr;
    QString FBlockEndText; // while loading
    bool FEndOfTextClose = false;
    bool FNotCollapsed = false;
    bool FSameIdent = false;
    bool FHighlight = false;
    bool FInvertColors = false;
    bool FDisplayInTree = true;
    QString FNameFmt;
    QString FGroupFmt;
    bool FRefToCondEnd = false;
    TDynamicHighlight FDynHighlight = dhNone;
    THighlightPos FHighlightPos = cpAny;
    bool FDynSelectMin = false;
    bool FCancelNextRules = false;
    bool FDrawStaple = false;
    int FGroupIndex = 0;
    QString FCollapseFmt;
    TMethod FOnBlockCheck;
    bool FSelfClose = false;
    bool FNoEndRule = false;
    QString FGrammaRuleName;
    const TGrammaAnalyzer *FGramma = nullptr;
    const TParserRule *FGrammaRule = nullptr;
    int FTokenType = -1;
    TSyntaxFormat *FTreeItemStyle = nullptr;
    TSyntaxFormat *FTreeGroupStyle = nullptr;
    QString FTreeItemStyleText; // while loading
    QString FTreeGroupStyleText;
    int FTreeItemImage = -1;
    int FTreeGroupImage = -1;
    TPublishedPen *FPen;
    bool FUseCustomPen = false;
    bool FIgnoreAsParent = false;
    TAutoCloseMode FAutoCloseMode = acmDisabled;
    QString FAutoCloseText;
};

class TBlockRuleCollection : public TSyntCollection {
    Q_OBJECT
public:
    // What the block pass reads of one rule before it asks the rule itself.
    struct TPassEntry {
        TTagBlockCondition *Rule;
        // The rule's BackOffset(): the conditions start at token TokenCount-1-BackOffset.
        int BackOffset;
        // Nonzero when the first condition admits only these token types (bit T: type T modulo
        // 32) at that token, so that a token of another type rules the match out.
        std::uint32_t FirstTypes;
        // The rule has no conditions: its own match never succeeds.
        bool NoConditions;
        // A handler or a grammar rule decides instead of (or after) the conditions: the rule is
        // always asked.
        bool Decided;
        // When FirstCharsKnown: the first condition needs a token whose text begins with one of
        // these characters (bit C, C < 128; A-Z folded when FirstCharsFolded) or with one from
        // 128 up (see TSingleTagCondition::FirstCharsOfWords).
        bool FirstCharsKnown;
        bool FirstCharsFolded;
        std::uint64_t FirstChars[2];
    };

    explicit TBlockRuleCollection(QObject *Owner = nullptr);
    TTagBlockCondition *Add() { return static_cast<TTagBlockCondition *>(TCollection::Add()); }
    TTagBlockCondition *GetItems(int Index) const { return static_cast<TTagBlockCondition *>(Items(Index)); }

    // One entry per rule, in rule order; worked out on first use after any change of the rules,
    // their conditions, their offsets, their order or their number.
    const std::vector<TPassEntry> &PassEntries()
    {
        if (!FPassEntriesKnown)
            FindPassEntries();
        return FPassEntries;
    }
    // The indexes of the rules that may apply when the newest token has type NewestType (taken
    // modulo 32), in rule order; the others are ruled out by their entry.
    const std::vector<int> &PassOrder(int NewestType)
    {
        if (!FPassEntriesKnown)
            FindPassEntries();
        return FPassOrders[std::uint32_t(NewestType) & 31u];
    }
    bool PassEntriesKnown() const { return FPassEntriesKnown; }
    // Called when an entry may have changed.
    void ForgetPassEntries() { FPassEntriesKnown = false; }

protected:
    void Update(TCollectionItem *Item) override;
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override;

private:
    void FindPassEntries();

    std::vector<TPassEntry> FPassEntries;
    std::vector<int> FPassOrders[32];
    bool FPassEntriesKnown = false;
};

// The lexer's handlers that adjust the start and end token of a range (when it closes, for its
// staple, for the span that folds).
using TBoundDefEvent = void(TClientSyntAnalyzer *Sender, TTextRange *Range, int &StartIdx, int &EndIdx);
