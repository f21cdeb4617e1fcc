#pragma once
// User ranges: spans of text that the user or the application marks in one editor control,
// independent of the lexer. A range may draw its text in a named style, highlight its lines,
// draw separators and fold. The ranges follow the control's edits.

#include "Collections.h"
#include "TColor.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TCanvas;
class TCustomIniFile;
class TStyleEntries;
class TSyntAnalyzer;
class TSyntMemoStrings;
class TSyntStyles;
class TSyntaxFormat;
class TUserRanges;

// What user ranges read of the control whose text they mark and what they ask of it; the control
// fills it in. Ranges without one (a detached copy) keep positions as given and find no styles.
struct TUserRangesSite {
    // The text: the caret position of an offset; the lines for line starts and the length.
    std::function<QPoint(int Pos)> PosToCaret;
    std::function<const TSyntMemoStrings *()> Lines;
    // Where a named style is looked up: the control's user styles first, then its lexer's.
    std::function<const TSyntStyles *()> UserStyles;
    std::function<const TSyntAnalyzer *()> Lexer;
    // A styled range came, went or changed its style: the lines are laid out again.
    std::function<void()> StylesChanged;
    // The ranges were switched on or off: the text is styled again.
    std::function<void()> FormatChanged;
    // A range changed: repaint (held back while the control's update bracket is open).
    std::function<void()> Repaint;
};

class TUserRange : public TCollectionItem {
    Q_OBJECT
public:
    enum TLineBreakPos { lbTop = 0x1, lbBottom = 0x2 };
    Q_DECLARE_FLAGS(TLineBreakBound, TLineBreakPos)
    Q_FLAG(TLineBreakBound)

private:
    Q_PROPERTY(int StartPos READ StartPos WRITE SetStartPos)
    Q_PROPERTY(int EndPos READ EndPos WRITE SetEndPos)
    Q_PROPERTY(int StartLine READ StartLine WRITE SetStartLine STORED false)
    Q_PROPERTY(int EndLine READ EndLine WRITE SetEndLine STORED false)
    Q_PROPERTY(QString Style READ Style WRITE SetStyle)
    Q_PROPERTY(TLineBreakBound LineBreaks READ LineBreaks WRITE SetLineBreaks)
    Q_PROPERTY(TColor LineBreakColor READ LineBreakColor WRITE SetLineBreakColor)
    Q_PROPERTY(bool Collapsable READ Collapsable WRITE SetCollapsable)
    Q_PROPERTY(bool HighlightLines READ HighlightLines WRITE SetHighlightLines)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(QString CollapseIcon READ CollapseIcon WRITE SetCollapseIcon)
    Q_CLASSINFO("default:StartPos", "0")
    Q_CLASSINFO("default:EndPos", "0")
    Q_CLASSINFO("default:Style", "''")
    Q_CLASSINFO("default:LineBreaks", "[]")
    Q_CLASSINFO("default:LineBreakColor", "clBlue")
    Q_CLASSINFO("default:Collapsable", "False")
    Q_CLASSINFO("default:Tag", "0")
    Q_CLASSINFO("default:CollapseIcon", "''")

public:
    explicit TUserRange(TCollection *Collection = nullptr);
    ~TUserRange() override;

    int StartPos() const { return FStartPos; }
    // Also sets StartLine to the line of the position (in a control's ranges).
    void SetStartPos(int Value);
    int EndPos() const { return FEndPos; }
    // Also sets EndLine: the line of the position, one less at column 0 of a later line.
    void SetEndPos(int Value);
    int StartLine() const { return FStartLine; }
    // StartPos becomes the start of line Value.
    void SetStartLine(int Value);
    int EndLine() const { return FEndLine; }
    // EndPos becomes the start of the next line (the text length for the last line).
    void SetEndLine(int Value);
    QString Style() const { return FStyle; }
    void SetStyle(const QString &Value);
    TLineBreakBound LineBreaks() const { return FLineBreaks; }
    void SetLineBreaks(TLineBreakBound Value);
    TColor LineBreakColor() const { return FLineBreakColor; }
    void SetLineBreakColor(TColor Value);
    bool Collapsable() const { return FCollapsable; }
    void SetCollapsable(bool Value);
    bool HighlightLines() const { return FHighlightLines; }
    void SetHighlightLines(bool Value);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    QString CollapseIcon() const { return FCollapseIcon; }
    void SetCollapseIcon(const QString &Value) { FCollapseIcon = Value; }

    // LineBreaks := bits 0 and 1, Collapsable := bit 2, HighlightLines := bit 3.
    void SetFlags(int Flags);
    // The one-line form of the state file: start;end;flags;"style";colour;tag (quotes in the
    // style doubled; flags lbTop 1, lbBottom 2, Collapsable 4, HighlightLines 8).
    QString AsString() const;
    // Reads the fields (split at ";", and at blanks and control characters outside double
    // quotes) in that order through the setters; a missing or malformed number stops there. In
    // a control's ranges the positions are limited to its text.
    void SetAsString(const QString &Value);
    // Copies LineBreaks, Collapsable, Style, StartPos and EndPos.
    void Assign(const TPersistent *Source) override;

private:
    TUserRanges *Ranges() const;
    void Relist();

    int FStartPos = 0;
    int FEndPos = 0;
    int FStartLine = 0;
    int FEndLine = 0;
    QString FStyle;
    TLineBreakBound FLineBreaks;
    TColor FLineBreakColor = TColor(0xFF0000);
    bool FCollapsable = false;
    bool FHighlightLines = false;
    int FTag = 0;
    QString FCollapseIcon;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TUserRange::TLineBreakBound)

class TUserRanges : public TCollection {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_CLASSINFO("default:Active", "True")
public:
    explicit TUserRanges(QObject *Owner = nullptr);
    ~TUserRanges() override;

    // Puts the ranges on a control's text.
    void SetSite(TUserRangesSite Site) { FSite = std::move(Site); }
    TUserRange *Add() { return static_cast<TUserRange *>(TCollection::Add()); }
    TUserRange *Items(int Index) const { return static_cast<TUserRange *>(TCollection::Items(Index)); }

    bool Active() const { return FActive; }
    void SetActive(bool Value);

    // The range with StartPos <= APos < EndPos whose StartPos is largest (the first in
    // collection order on a tie), else null. Binary search.
    TUserRange *RangeAtPos(int APos) const;
    // The first range with exactly these bounds, else null.
    TUserRange *FindRange(int Pos, int Len) const;
    // The first collapsible range starting on Line and ending on a later line, else null.
    TUserRange *CollapsibleAtLine(int Line) const;
    // 0 a fold starts on Line, -1 one ends there, -2 Line lies inside one, -3 none.
    int GetLineFoldState(int Line) const;

    // The style Name in the control's user styles, else in the document lexer's, else null.
    TSyntaxFormat *StyleByName(const QString &Name) const;
    // The separator colour of the first line-break range with lbTop on Line or lbBottom on the
    // line before; clNone when none.
    TColor GetLineBreakColor(int Line) const;
    // Colours of the styled ranges with HighlightLines over Line, later ranges winning; the
    // arguments keep their values when none applies.
    void GetLineHighlight(int Line, bool &Highlight, TColor &BgColor, TColor &FontColor) const;
    // Entries of the styled ranges holding APos (by binary search); the next offset where they
    // change, -1 when none.
    int GetStyleEntries(int APos, TStyleEntries &Entries) const;

    // The "USER_RANGES" section: erased, then one key per range ("0", "1", ...). The file form
    // writes the file once.
    void SaveToIni(const QString &FileName) const;
    void SaveToIni(TCustomIniFile &Ini) const;
    // Clears the ranges and adds one per key, in file order. In a control's ranges a range left
    // empty (a state file older than the text) is dropped.
    void LoadFromIni(const QString &FileName);
    void LoadFromIni(const TCustomIniFile &Ini);

    // Drawing: the separator of Line (GetLineBreakColor) along the top pixel row of LineRect;
    // true when one was drawn (the line's clip then loses that row).
    bool DrawLineSeparator(TCanvas &Canvas, int Line, const QRect &LineRect) const;

    // The styled, collapsible and line-break ranges, in collection order.
    const QList<TUserRange *> &StyledRanges() const { EnsureLists(); return FStyled; }
    const QList<TUserRange *> &CollapsibleRanges() const { EnsureLists(); return FCollapsible; }
    const QList<TUserRange *> &LineBreakRanges() const { EnsureLists(); return FLineBreakRanges; }
    // Ranges visited so far to keep those three lists: the work a load of many ranges costs.
    qint64 ListWork() const { return FListWork; }

protected:
    void Update(TCollectionItem *Item) override;
    void Notify(TCollectionItem *Item, TCollectionNotification Action) override;

private:
    friend class TUserRange;
    // A range was added, taken out or changed what it is listed for: the lists are rebuilt,
    // in collection order, on next use.
    void ListsChanged();
    void EnsureLists() const;
    // Positions or styles changed: the search orders are rebuilt on next use.
    void Touch() { FOrderValid = false; }
    // Ranges sorted by StartPos (then collection order), with their rank in collection order
    // and the largest EndPos up to each.
    struct TOrder {
        std::vector<TUserRange *> Ranges;
        std::vector<int> Rank;
        std::vector<int> MaxEnd;
        void Build(const std::vector<TUserRange *> &From);
    };
    void EnsureOrder() const;

    std::optional<TUserRangesSite> FSite;
    bool FActive = true;
    bool FDestroying = false;
    mutable bool FListsValid = true;
    mutable qint64 FListWork = 0;
    mutable QList<TUserRange *> FStyled;
    mutable QList<TUserRange *> FCollapsible;
    mutable QList<TUserRange *> FLineBreakRanges;
    mutable bool FOrderValid = false;
    mutable TOrder FAllOrder;
    mutable TOrder FStyledOrder;
};
