#pragma once
// Styles and the collection classes every lexer collection is built on.
//
// TSyntCollectionItem / TSyntCollection  - named, enable-able items; names are unique within a
//                                          collection and new items get "<base> N" names.
// TSyntaxFormat                          - one style: font, colours, borders, case change, ...
// TStylesCollection                      - the styles of a lexer or of a style set.
// TSyntStyles                            - a stand-alone style set, stored as a ".vxs" file.
// TStyleEntry / TStyleEntries            - styled spans handed to the painter.
// DrawBorderLine / BorderLineWidth       - how border sides are drawn and how wide they are.
//
// Item classes tell the base name of their default names with Q_CLASSINFO("ItemBaseName", ...):
// the base class reads it from the collection's item class while the item is being built, when
// virtual calls cannot reach the derived class yet.

#include "vxLists.h"
#include "vxStrUtils.h"
#include "vxSyntAnalLoadable.h"
#include "vxSyntAnalRuleScope.h"

#include "Collections.h"
#include "TCanvas.h"
#include "TColor.h"
#include "TFont.h"

#include <QHash>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSyntCollection;

class TSyntCollectionItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("ItemBaseName", "Item")
public:
    // Inside a collection the item takes the first free default name; outside it has none.
    explicit TSyntCollectionItem(TCollection *Collection = nullptr);
    ~TSyntCollectionItem() override;

    QString DisplayName() const override { return FDisplayName; }
    // A name that another item of the same collection has is ignored silently.
    void SetDisplayName(const QString &Value) override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    // The word default names are made of ("Item" here, "Style" for a style, ...).
    virtual QString GetItemBaseName() const;
    // Resolves names read from a stream into references; nothing here.
    virtual void Loaded() {}
    // True for an item that cannot work as it stands (a rule whose expression does not compile).
    virtual bool IsInvalid() const { return false; }

    // Copies DisplayName (subject to the uniqueness rule) and Enabled from another item.
    void Assign(const TPersistent *Source) override;

    // The owning collection as a TSyntCollection (null when none or of another kind).
    TSyntCollection *SyntCollection() const;

    // Reports a change of this item to its collection.
    void ItemChanged() { Changed(false); }

protected:
    // The name of this item is taken by another item of its collection.
    bool NameTaken(const QString &Name) const;
    // Copies the name (unless taken) and Enabled without reporting; true when either changed.
    // Derived Assigns use it to report their whole copy once.
    bool AssignItem(const TSyntCollectionItem &Source);
    // Sets the name and tells the collection.
    void Rename(const QString &Value);
    // The collection counts this item's name (from its creation until it leaves).
    bool FNameCounted = false;
    friend class TSyntCollection;

    // Plain members: hot paths read these, never properties by name.
    QString FDisplayName;
    bool FEnabled = true;
};

// "<Base> N" with the first N from 1 up that no item of Collection has as its name.
QString FirstFreeItemName(const TCollection *Collection, const QString &Base);

class TSyntCollection : public TCollection {
    Q_OBJECT
public:
    // Item is the changed item, or null for a structural change.
    using TSyntCollectionChange = std::function<void(TSyntCollection *Collection, TSyntCollectionItem *Item)>;

    // Raises Exception "Allow only TSyntCollectionItem Class" for an item class that is not one.
    TSyntCollection(TItemClass ItemClass, QObject *Owner = nullptr);

    TSyntCollectionItem *GetItems(int Index) const { return static_cast<TSyntCollectionItem *>(Items(Index)); }
    // The first item whose name equals Name exactly, or null.
    TSyntCollectionItem *ItemByName(const QString &Name) const;
    // Item is not null and is one of this collection's items.
    bool ValidItem(const TCollectionItem *Item) const;
    // Loaded of every item, first to last.
    void Loaded();

    // Raised after the collection's own update handling.
    TSyntCollectionChange OnChange;

    // What the rules of a lexer's collection read of the lexer; empty for other collections.
    const TRuleScope &RuleScope() const { return FRuleScope; }
    void SetRuleScope(const TRuleScope &Scope) { FRuleScope = Scope; }

    // How many items are named Name.
    int NameCount(const QString &Name) const { return FNameCount.value(Name); }
    // "<Base> N" with the first N from 1 up that no item has as its name.
    QString FirstFreeName(const QString &Base) const;

protected:
    void Update(TCollectionItem *Item) override;
    // Keeps the name count as items leave (Clear, Delete) or join from elsewhere.
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override;

private:
    friend class TSyntCollectionItem;
    // Kept by the items as they are named, renamed and freed: a library file adds thousands of
    // items, and each one asks whether its name is taken.
    void NameAdded(const QString &Name);
    void NameRemoved(const QString &Name);
    QHash<QString, int> FNameCount;
    // Per base name, the N below which every "<Base> N" is taken.
    mutable QHash<QString, int> FFreeFrom;
    TRuleScope FRuleScope;
};

// ---------------------------------------------------------------------------------------------
// One style.

class TSyntaxFormat : public TSyntCollectionItem {
    Q_OBJECT
public:
    enum TVertAlignment { vaTop, vaCenter, vaBottom };
    Q_ENUM(TVertAlignment)
    enum TFormatType { ftCustomFont, ftFontAttr, ftColor, ftBackGround };
    Q_ENUM(TFormatType)
    enum TBorderLineType {
        blNone, blSolid, blDash, blDot, blDashDot, blDashDotDot, blSolid2, blSolid3, blWavyLine, blDouble
    };
    Q_ENUM(TBorderLineType)
    // The members of the string utilities' TChangeCase, in the same order; declared here again
    // so that streams write them by name.
    enum TChangeCase { ccNone, ccUpper, ccLower, ccToggle, ccTitle };
    Q_ENUM(TChangeCase)
    enum TFormatFlag : uint16_t {
        ffBold = 0x1, ffItalic = 0x2, ffUnderline = 0x4, ffStrikeOut = 0x8, ffReadOnly = 0x10,
        ffHidden = 0x20, ffFontName = 0x40, ffFontSize = 0x80, ffFontCharset = 0x100, ffVertAlign = 0x200
    };
    Q_DECLARE_FLAGS(TFormatFlags, TFormatFlag)
    Q_FLAG(TFormatFlags)
    static constexpr TFormatFlags AllFormatFlags = TFormatFlags(0x3FF);

private:
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(TColor BgColor READ BgColor WRITE SetBgColor)
    Q_PROPERTY(TVertAlignment VertAlignment READ VertAlignment WRITE SetVertAlignment)
    Q_PROPERTY(TFormatType FormatType READ FormatType WRITE SetFormatType)
    Q_PROPERTY(bool Hidden READ GetHidden WRITE SetHidden)
    Q_PROPERTY(TBorderLineType BorderTypeLeft READ BorderTypeLeft WRITE SetBorderTypeLeft)
    Q_PROPERTY(TBorderLineType BorderTypeTop READ BorderTypeTop WRITE SetBorderTypeTop)
    Q_PROPERTY(TBorderLineType BorderTypeRight READ BorderTypeRight WRITE SetBorderTypeRight)
    Q_PROPERTY(TBorderLineType BorderTypeBottom READ BorderTypeBottom WRITE SetBorderTypeBottom)
    Q_PROPERTY(TColor BorderColorLeft READ BorderColorLeft WRITE SetBorderColorLeft)
    Q_PROPERTY(TColor BorderColorTop READ BorderColorTop WRITE SetBorderColorTop)
    Q_PROPERTY(TColor BorderColorRight READ BorderColorRight WRITE SetBorderColorRight)
    Q_PROPERTY(TColor BorderColorBottom READ BorderColorBottom WRITE SetBorderColorBottom)
    Q_PROPERTY(bool MultiLineBorder READ MultiLineBorder WRITE SetMultiLineBorder)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TChangeCase ChangeCase READ ChangeCase WRITE SetChangeCase)
    Q_PROPERTY(TFormatFlags FormatFlags READ FormatFlags WRITE SetFormatFlags)
    Q_CLASSINFO("ItemBaseName", "Style")
    Q_CLASSINFO("default:BgColor", "clNone")
    Q_CLASSINFO("default:VertAlignment", "vaCenter")
    Q_CLASSINFO("default:FormatType", "ftFontAttr")
    Q_CLASSINFO("default:Hidden", "False")
    Q_CLASSINFO("default:BorderTypeLeft", "blNone")
    Q_CLASSINFO("default:BorderTypeTop", "blNone")
    Q_CLASSINFO("default:BorderTypeRight", "blNone")
    Q_CLASSINFO("default:BorderTypeBottom", "blNone")
    Q_CLASSINFO("default:BorderColorLeft", "clBlack")
    Q_CLASSINFO("default:BorderColorTop", "clBlack")
    Q_CLASSINFO("default:BorderColorRight", "clBlack")
    Q_CLASSINFO("default:BorderColorBottom", "clBlack")
    Q_CLASSINFO("default:MultiLineBorder", "False")
    Q_CLASSINFO("default:ReadOnly", "False")
    Q_CLASSINFO("default:ChangeCase", "ccNone")
    Q_CLASSINFO("default:FormatFlags", "[ffBold, ffItalic, ffUnderline, ffStrikeOut, ffReadOnly, ffHidden, "
                                       "ffFontName, ffFontSize, ffFontCharset, ffVertAlign]")

public:
    // With a null Collection the style stands alone (the editor's own mark styles).
    explicit TSyntaxFormat(TCollection *Collection = nullptr);
    ~TSyntaxFormat() override;

    TFont *Font() const { return FFont; }
    TColor BgColor() const { return FBgColor; }
    TVertAlignment VertAlignment() const { return FVertAlignment; }
    TFormatType FormatType() const { return FFormatType; }
    // The effective value: stored True and ffHidden in FormatFlags.
    bool GetHidden() const { return FHidden && (FFormatFlags & ffHidden); }
    bool MultiLineBorder() const { return FMultiLineBorder; }
    bool ReadOnly() const { return FReadOnly; }
    TChangeCase ChangeCase() const { return FChangeCase; }
    TFormatFlags FormatFlags() const { return FFormatFlags; }

    void SetBgColor(TColor Value);
    void SetVertAlignment(TVertAlignment Value);
    void SetFormatType(TFormatType Value);
    void SetHidden(bool Value);
    void SetMultiLineBorder(bool Value);
    void SetReadOnly(bool Value);
    void SetChangeCase(TChangeCase Value);
    // Notifies only when the set changes.
    void SetFormatFlags(TFormatFlags Value);

    // Border sides by index: 0 left, 1 top, 2 right, 3 bottom. Outside 0..3 reads 0 and
    // ignores writes.
    TBorderLineType GetBorderType(int Index) const;
    TColor GetBorderColor(int Index) const;
    void SetBorderType(int Index, TBorderLineType Value);
    void SetBorderColor(int Index, TColor Value);
    bool HasBorder() const;

    TBorderLineType BorderTypeLeft() const { return GetBorderType(0); }
    TBorderLineType BorderTypeTop() const { return GetBorderType(1); }
    TBorderLineType BorderTypeRight() const { return GetBorderType(2); }
    TBorderLineType BorderTypeBottom() const { return GetBorderType(3); }
    void SetBorderTypeLeft(TBorderLineType Value) { SetBorderType(0, Value); }
    void SetBorderTypeTop(TBorderLineType Value) { SetBorderType(1, Value); }
    void SetBorderTypeRight(TBorderLineType Value) { SetBorderType(2, Value); }
    void SetBorderTypeBottom(TBorderLineType Value) { SetBorderType(3, Value); }
    TColor BorderColorLeft() const { return GetBorderColor(0); }
    TColor BorderColorTop() const { return GetBorderColor(1); }
    TColor BorderColorRight() const { return GetBorderColor(2); }
    TColor BorderColorBottom() const { return GetBorderColor(3); }
    void SetBorderColorLeft(TColor Value) { SetBorderColor(0, Value); }
    void SetBorderColorTop(TColor Value) { SetBorderColor(1, Value); }
    void SetBorderColorRight(TColor Value) { SetBorderColor(2, Value); }
    void SetBorderColorBottom(TColor Value) { SetBorderColor(3, Value); }

    // Sets the canvas brush and font from the style. The font's charset is a file value only
    // and never reaches the canvas.
    void ApplyTo(TCanvas &Canvas, bool AllowFontChange = true) const;

    // Copies everything (Hidden as its effective value) from another style; other item kinds
    // copy the common item part.
    void Assign(const TPersistent *Source) override;

    // Raised after every change of the style, once its collection has heard of it.
    TNotifyEvent OnChange;

private:
    void StyleChanged();

    TFont *FFont;
    bool FAssigning = false; // Assign reports once, at its end
    TColor FBgColor = clNone;
    TVertAlignment FVertAlignment = vaCenter;
    TFormatType FFormatType = ftFontAttr;
    bool FHidden = false;
    TBorderLineType FBorderTypes[4] = {blNone, blNone, blNone, blNone};
    TColor FBorderColors[4] = {clBlack, clBlack, clBlack, clBlack};
    bool FMultiLineBorder = false;
    bool FReadOnly = false;
    TChangeCase FChangeCase = ccNone;
    TFormatFlags FFormatFlags = AllFormatFlags;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSyntaxFormat::TFormatFlags)

static_assert(int(TSyntaxFormat::ccTitle) == int(::ccTitle) && int(TSyntaxFormat::ccToggle) == int(::ccToggle),
              "a style's case change converts to the string utilities' one by value");

using TVertAlignment = TSyntaxFormat::TVertAlignment;
using TFormatType = TSyntaxFormat::TFormatType;
using TBorderLineType = TSyntaxFormat::TBorderLineType;
using TFormatFlag = TSyntaxFormat::TFormatFlag;
using TFormatFlags = TSyntaxFormat::TFormatFlags;

class TStylesCollection : public TSyntCollection {
    Q_OBJECT
public:
    explicit TStylesCollection(QObject *Owner = nullptr);

    TSyntaxFormat *Add() { return static_cast<TSyntaxFormat *>(TSyntCollection::Add()); }
    TSyntaxFormat *GetItems(int Index) const { return static_cast<TSyntaxFormat *>(Items(Index)); }
    TSyntaxFormat *ItemByName(const QString &Name) const
    {
        return static_cast<TSyntaxFormat *>(TSyntCollection::ItemByName(Name));
    }
    // Each own style takes the values of the Source style of exactly the same name, if any.
    // Returns how many styles were assigned.
    int SyncByName(const TStylesCollection *Source);
};

// A stand-alone style set (the user styles file).
class TSyntStyles : public TLoadableComponent {
    Q_OBJECT
    Q_PROPERTY(TStylesCollection *Styles READ Styles WRITE SetStyles)
public:
    Q_INVOKABLE explicit TSyntStyles(QObject *AOwner = nullptr);

    TStylesCollection *Styles() const { return FStyles; }
    // Copies Value's styles.
    void SetStyles(TStylesCollection *Value);

    // Opens the style set dialog (LexerDialogHooks().CustomizeStyleSet) on a copy of the styles
    // and takes the copy's styles back on OK; false without a dialog or on Cancel.
    bool Customize(bool ShowListPanels);

private:
    TStylesCollection *FStyles;
};

// ---------------------------------------------------------------------------------------------
// Style entries for the painter.

class TStyleEntry : public TRange {
public:
    TStyleEntry(TSyntaxFormat *AStyle, int AStartPos, int AEndPos, uint8_t APriority = 0)
        : TRange(AStartPos, AEndPos), Style(AStyle), Priority(APriority)
    {
    }

    TSyntaxFormat *Style; // not owned
    // 0 for tokens and static ranges, 1 for dynamic highlighting.
    uint8_t Priority;
};

// The entries gathered for one position; owns them.
class TStyleEntries {
public:
    int GetCount() const { return int(FItems.size()); }
    // Raises EListError for an index outside the list.
    TStyleEntry *GetItems(int Index) const;
    void Add(std::unique_ptr<TStyleEntry> Entry) { FItems.push_back(std::move(Entry)); }
    void Delete(int Index);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TStyleEntry>> FItems;
};

void AddStyleEntry(TStyleEntries &Entries, TSyntaxFormat *Style, int StartPos, int EndPos, uint8_t Priority = 0);

// Draws one border side from P1 to P2 with the canvas pen (whose colour the caller set).
void DrawBorderLine(TCanvas &Canvas, TBorderLineType LineType, QPoint P1, QPoint P2);
// Width in pixels that a border type takes.
int BorderLineWidth(TBorderLineType LineType);
