#pragma once
// The mechanism the editor's popups share: a top-level window beside a text position that never
// takes the keyboard focus from the editor, hosts one control (the list or the parameter window)
// and extra controls docked at its edges, owns a tool hint, and closes on Escape, on a click
// elsewhere, on the wheel and when the focus leaves the editor.
//
//   TvxPopupContainer   the window itself
//   TPopupControl       the popup logic: placement, showing, the event filters, closing
//   TvxToolHint         a second window beside the popup with plain or formatted text
//   TvxControlItem /    extra hosted controls, created by registered class name
//   TvxControlCollection
//   TSyntMemoPopup      a popup bound to one editor control as a plug-in (its command hook)
//   CalcPopupBounds     the placement computation shared by popups and tool hints
//   TSyntMemoPopupList  an editor popup hosting a list whose rows the popup measures and draws
//   TAutoCompletePopup  the completion list: triggers, filter, sorting and word replacement
//   TTemplatePopup      expands the code template named before the caret, or lists them to pick
//   TParamCompletion    the declarations of the called function above the call, the current
//                       parameter in bold

#include "Collections.h"
#include "Components.h"
#include "Methods.h"
#include "PublishedProperties.h"
#include "ImageList.h"
#include "StringList.h"
#include "TColor.h"
#include "TFont.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalTemplates.h"
#include "vxSyntAnalViews.h"
#include "vxSyntMemoPlugins.h"
#include "vxZRegExpr.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QListView>
#include <QSize>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QSizeGrip;
class TCanvas;
class TComplexRender;
class TClientSyntAnalyzer;
class TCustomSyntaxMemo;
class TImageList;
class TPopupControl;
class TSyntStyles;
class TStringList;
class TStrings;
class TSyntMemoPopupList;
class TvxPopupListModel;
class TCodeTemplate;
class TCodeTemplates;
class TSyntAnalyzer;

namespace vxpopup {
Q_NAMESPACE
// The side of the anchor rectangle on which a popup window goes.
enum TLayoutSide { lsLeft, lsTop, lsRight, lsBottom };
Q_ENUM_NS(TLayoutSide)
} // namespace vxpopup
using vxpopup::TLayoutSide;
using enum vxpopup::TLayoutSide;

// Size limits of a window; 0 is no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MaxWidth = 0;
    int MinHeight = 0;
    int MaxHeight = 0;
};

// The published face of a window's size limits: streams read and write them by name.
class TvxSizeConstraints : public QObject {
    Q_OBJECT
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE SetMinHeight)
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE SetMaxHeight)
    Q_CLASSINFO("default:MinWidth", "0")
    Q_CLASSINFO("default:MaxWidth", "0")
    Q_CLASSINFO("default:MinHeight", "0")
    Q_CLASSINFO("default:MaxHeight", "0")

public:
    TvxSizeConstraints(TSizeConstraints &Values, QObject *Owner) : QObject(Owner), FValues(Values)
    {
        setObjectName(QStringLiteral("Constraints"));
    }
    int MinWidth() const { return FValues.MinWidth; }
    void SetMinWidth(int Value) { FValues.MinWidth = Value; }
    int MaxWidth() const { return FValues.MaxWidth; }
    void SetMaxWidth(int Value) { FValues.MaxWidth = Value; }
    int MinHeight() const { return FValues.MinHeight; }
    void SetMinHeight(int Value) { FValues.MinHeight = Value; }
    int MaxHeight() const { return FValues.MaxHeight; }
    void SetMaxHeight(int Value) { FValues.MaxHeight = Value; }

private:
    TSizeConstraints &FValues;
};

// The wanted size of a window for a width limit.
using TPopupSizeFunction = std::function<QSize(int MaxWidth)>;

// Places a window of the size Size answers beside Anchor (screen coordinates) on Side, flipping to
// the other side when it fits there only, and moving a popup above or below left so it stays on
// its monitor. Monitors are the screens' rectangles in screen order. False when the size is empty.
bool CalcPopupBounds(const TSizeConstraints &Constraints, TLayoutSide Side, int MinMaxWidth, QRect &Result,
                     const QRect &Anchor, const TPopupSizeFunction &Size, const QList<QRect> &Monitors);
// The geometries of the screens, primary first.
QList<QRect> ScreenGeometries();

// Extra hosted controls by class name: "TLabel", "TPanel", "TStatusBar" and "TToolBar" are
// there from the start. A name registers once; names compare exactly.
using TPopupControlFactory = std::function<QWidget *(QWidget *Parent)>;
void RegisterPopupControlClass(const QString &ClassName, TPopupControlFactory Factory);
bool IsPopupControlClassRegistered(const QString &ClassName);

// The popup window: top-level, on top, never activated and never focused.
class TvxPopupContainer : public QWidget {
    Q_OBJECT
public:
    // Border and sizing-frame widths in pixels.
    static constexpr int BorderWidth = 1;
    static constexpr int FrameWidth = 4;

    explicit TvxPopupContainer(TPopupControl *Popup);

    bool Sizeable() const { return FSizeable; }
    void SetSizeable(bool Value);
    bool Bordered() const { return FBordered; }
    void SetBordered(bool Value);
    // Kept for stored settings; the platform draws no shadow of ours.
    bool Shadow() const { return FShadow; }
    void SetShadow(bool Value) { FShadow = Value; }
    // The frame around the hosted controls.
    int FrameSize() const { return FSizeable ? FrameWidth : FBordered ? BorderWidth : 0; }
    // Places the extra controls at their edges and the hosted control in the rest.
    void LayoutControls();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    TPopupControl *FPopup;
    QSizeGrip *FGrip;
    bool FSizeable = false;
    bool FBordered = true;
    bool FShadow = true;
};

class TvxControlItem : public TCollectionItem {
    Q_OBJECT
public:
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
    Q_ENUM(TAlign)

private:
    Q_PROPERTY(QString ControlClass READ ControlClass WRITE SetControlClass)
    Q_PROPERTY(QWidget *Control READ Control WRITE SetControl)
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign STORED false)
    Q_PROPERTY(bool CloseOnClick READ CloseOnClick WRITE SetCloseOnClick)
    Q_CLASSINFO("default:CloseOnClick", "True")

public:
    explicit TvxControlItem(TCollection *Collection = nullptr);
    ~TvxControlItem() override;

    // The registered class name of the control ("" without one); a new name frees the control
    // and builds one of that class.
    QString ControlClass() const { return FControl ? FClassName : QString(); }
    void SetControlClass(const QString &Value);
    QWidget *Control() const { return FControl; }
    void SetControl(QWidget *) {}
    TAlign Align() const { return FControl ? FAlign : alNone; }
    void SetAlign(TAlign Value);
    bool CloseOnClick() const { return FCloseOnClick; }
    void SetCloseOnClick(bool Value) { FCloseOnClick = Value; }
    // Creates a control of a registered class; raises "Popup control class %s is not registered".
    void BuildControl(const QString &ClassName);
    // "TStatusBar (Bottom)", or "[None]" without a control.
    QString DisplayName() const override;

private:
    void FreeControl();

    QString FClassName;
    QPointer<QWidget> FControl;
    TAlign FAlign = alNone;
    bool FCloseOnClick = true;
};

class TvxControlCollection : public TCollection {
    Q_OBJECT
public:
    explicit TvxControlCollection(TPopupControl *Owner);

    TPopupControl *Popup() const { return FPopup; }
    TvxControlItem *Items(int Index) const { return static_cast<TvxControlItem *>(TCollection::Items(Index)); }
    TvxControlItem *Add() { return static_cast<TvxControlItem *>(TCollection::Add()); }
    // Whether a click on Control closes the popup: the CloseOnClick of the first item holding it
    // (or its parent); true when none does.
    bool IsCloseOnClick(const QWidget *Control) const;
    // A new control of an item goes into the popup's window.
    void ControlBuilt(TvxControlItem *Item);

private:
    TPopupControl *FPopup;
};

// The hint beside a popup: shown only while Active, its popup shown and Text not empty.
class TvxToolHint : public QWidget, public platform::IStreamOwned {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(TSyntStyles *Styles READ Styles WRITE SetStyles)
    Q_PROPERTY(TImageList *Images READ Images WRITE SetImages)
    Q_PROPERTY(bool Formatted READ Formatted WRITE SetFormatted)
    Q_PROPERTY(int MinMaxWidth READ MinMaxWidth WRITE SetMinMaxWidth)
    Q_PROPERTY(vxpopup::TLayoutSide LayoutSide READ LayoutSide WRITE SetLayoutSide)
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TvxSizeConstraints *Constraints READ ConstraintsObject)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_CLASSINFO("default:Active", "False")
    Q_CLASSINFO("default:Styles", "nil")
    Q_CLASSINFO("default:Images", "nil")
    Q_CLASSINFO("default:Formatted", "False")
    Q_CLASSINFO("default:MinMaxWidth", "150")
    Q_CLASSINFO("default:LayoutSide", "lsRight")
    Q_CLASSINFO("default:Color", "clInfoBk")
    Q_CLASSINFO("default:Text", "''")

public:
    // Owner must be a TPopupControl: raises "Owner of TvxToolHint must be of type TPopupControl".
    explicit TvxToolHint(QObject *Owner);
    ~TvxToolHint() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TSyntStyles *Styles() const { return FStyles; }
    void SetStyles(TSyntStyles *Value);
    TImageList *Images() const;
    void SetImages(TImageList *Value);
    bool Formatted() const { return FFormatted; }
    void SetFormatted(bool Value);
    int MinMaxWidth() const { return FMinMaxWidth; }
    void SetMinMaxWidth(int Value) { FMinMaxWidth = Value; }
    TLayoutSide LayoutSide() const { return FLayoutSide; }
    void SetLayoutSide(TLayoutSide Value);
    TFont *Font() const { return FFont; }
    void SetFont(TFont *Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TSizeConstraints &Constraints() { return FConstraints; }
    TvxSizeConstraints *ConstraintsObject() const { return FConstraintsObject; }
    QString Text() const { return FText; }
    void SetText(const QString &Value);

    // Places and shows the hint beside its popup, or hides it.
    void UpdateHint();
    // Streams write the hint inside its popup.
    const QObject *StreamOwner() const override;
    // The size the text wants within MaxWidth, with the frame.
    QSize HintSize(int MaxWidth);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    void PrepareRender(TCanvas &Canvas);

    TPopupControl *FPopup;
    bool FActive = false;
    QPointer<TSyntStyles> FStyles;
    QPointer<QObject> FImages;
    bool FFormatted = false;
    int FMinMaxWidth = 150;
    TLayoutSide FLayoutSide = lsRight;
    TFont *FFont;
    TColor FColor = clInfoBk;
    TSizeConstraints FConstraints;
    TvxSizeConstraints *FConstraintsObject;
    QString FText;
    std::unique_ptr<TComplexRender> FRender;
};

class TPopupControl : public TComponent {
    Q_OBJECT
public:
    using TCloseUpEvent = std::function<void(QObject *Sender, bool &Accept)>;

    explicit TPopupControl(QObject *Owner = nullptr);
    ~TPopupControl() override;

    // The control beside which the popup shows (the editor for TSyntMemoPopup).
    QWidget *OwnerControl() const { return FOwnerControl; }
    void SetOwnerControl(QWidget *Value);
    // The control that fills the window, owned by the popup: a new one closes the popup and
    // frees the previous one.
    QWidget *Control() const { return FControl; }
    void SetControl(QWidget *Value);
    TvxPopupContainer *Container() const { return FContainer.get(); }

    int Width() const;
    void SetWidth(int Value);
    int Height() const;
    void SetHeight(int Value);
    TSizeConstraints &Constraints() { return FConstraints; }
    TvxSizeConstraints *ConstraintsObject() const { return FConstraintsObject; }
    int MinMaxWidth() const { return FMinMaxWidth; }
    void SetMinMaxWidth(int Value) { FMinMaxWidth = Value; }
    TLayoutSide LayoutSide() const { return FLayoutSide; }
    void SetLayoutSide(TLayoutSide Value) { FLayoutSide = Value; }
    bool Shadow() const;
    void SetShadow(bool Value);
    TvxToolHint *ToolHint() const { return FToolHint; }
    TvxControlCollection *Controls() const { return FControls; }
    void SetControls(const TvxControlCollection *Value);
    QRect Anchor() const { return FAnchor; }
    // The rectangles of the monitors the popup is placed within (the screens' by default).
    void SetMonitors(std::function<QList<QRect>()> Monitors) { FMonitors = std::move(Monitors); }
    QList<QRect> Monitors() const;

    // Shows the popup beside Rect (screen coordinates), or moves it there when shown.
    void Popup(const QRect &Rect);
    // Hides the popup; Accept says whether the user chose the current entry.
    virtual void CloseUp(bool Accept);
    bool IsShowing() const;
    // The window's size for a width limit, with the extra controls and the frame.
    QSize PopupSize(int MaxWidth);
    // Computes the window's place for Anchor (false when it cannot show).
    bool PlaceFor(const QRect &Anchor, QRect &Result);

    TNotifyEvent OnChange;
    TNotifyEvent OnShow;
    TCloseUpEvent OnCloseUp;
    // The events as streams bind them (by method name); binding one sets the handler above.
    const TMethod &OnChangeMethod() const { return FOnChangeMethod; }
    void SetOnChangeMethod(const TMethod &Value);
    const TMethod &OnShowMethod() const { return FOnShowMethod; }
    void SetOnShowMethod(const TMethod &Value);
    const TMethod &OnCloseUpMethod() const { return FOnCloseUpMethod; }
    void SetOnCloseUpMethod(const TMethod &Value);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // An event of the owner control (or its viewport) while shown; true swallows it.
    virtual bool MemoEvent(QObject *Watched, QEvent *Event);
    // An event of the hosted control while shown, after the control had it.
    virtual void ControlEvent(QEvent *Event);
    // The wanted size of the content for a width limit: the window's present size here.
    virtual QSize GetPopupSize(int MaxWidth);
    virtual void DoShow();
    virtual void DoCloseUp(bool Accept);
    virtual void Change();
    // True while CloseUp runs.
    bool Closing() const { return FClosing; }

private:
    friend class TvxPopupContainer;
    void InstallFilters();
    void RemoveFilters();
    // The owner takes the focus after the present event.
    void PostRefocus();
    void PostUpdateHint();
    void FocusChanged(QWidget *Old, QWidget *Now);
    bool IsInside(const QWidget *Widget, const QWidget *Ancestor) const;

    QPointer<QWidget> FOwnerControl;
    QPointer<QWidget> FControl;
    std::unique_ptr<TvxPopupContainer> FContainer;
    TvxToolHint *FToolHint;
    TvxControlCollection *FControls;
    TSizeConstraints FConstraints;
    TvxSizeConstraints *FConstraintsObject;
    TMethod FOnChangeMethod;
    TMethod FOnShowMethod;
    TMethod FOnCloseUpMethod;
    int FMinMaxWidth = 150;
    TLayoutSide FLayoutSide = lsBottom;
    QRect FAnchor;
    bool FClosing = false;
    bool FFiltering = false;
    QList<QPointer<QObject>> FFiltered;
    QMetaObject::Connection FFocusConnection;
    std::function<QList<QRect>()> FMonitors;
};

class TSyntMemoPopup : public TPopupControl, public IvxCommandHook {
    Q_OBJECT
    Q_PROPERTY(TCustomSyntaxMemo *SyntMemo READ SyntMemo WRITE SetSyntMemo)
    Q_PROPERTY(TvxSizeConstraints *Constraints READ ConstraintsObject)
    Q_PROPERTY(int MinMaxWidth READ MinMaxWidth WRITE SetMinMaxWidth)
    Q_PROPERTY(vxpopup::TLayoutSide LayoutSide READ LayoutSide WRITE SetLayoutSide)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(TvxToolHint *ToolHint READ ToolHint)
    Q_PROPERTY(TvxControlCollection *Controls READ Controls WRITE SetControls)
    Q_PROPERTY(TMethod OnChange READ OnChangeMethod WRITE SetOnChangeMethod)
    Q_PROPERTY(TMethod OnCloseUp READ OnCloseUpMethod WRITE SetOnCloseUpMethod)
    Q_PROPERTY(TMethod OnShow READ OnShowMethod WRITE SetOnShowMethod)
    // Read from older stored forms and dropped; never written.
    Q_PROPERTY(int ShortCut READ ObsoleteShortCut WRITE SetObsoleteShortCut STORED false)
    Q_CLASSINFO("default:SyntMemo", "nil")
    Q_CLASSINFO("default:MinMaxWidth", "150")
    Q_CLASSINFO("default:LayoutSide", "lsBottom")
    Q_CLASSINFO("default:Shadow", "True")

public:
    explicit TSyntMemoPopup(QObject *Owner = nullptr);
    ~TSyntMemoPopup() override;

    // The editor the popup belongs to (null when the owner control is no editor).
    TCustomSyntaxMemo *SyntMemo() const;
    void SetSyntMemo(TCustomSyntaxMemo *Value);
    // The command that opens the popup (0: none).
    int CommandID() const { return FCommandID; }
    void SetCommandID(int Value) { FCommandID = Value; }

    // Shows the popup below the caret position CaretPos (column, line) of the editor.
    void ShowAtPos(QPoint CaretPos);
    // Re-places a shown popup for its anchor; a failed placement closes it. False when not shown
    // or closed.
    bool UpdatePosition();

    void BeforeCommand(int Command, const QVariant &Data, bool &Handled) override;
    void AfterCommand(int Command, const QVariant &Data, bool &Handled) override;
    void CommandEnabled(int Command, const QVariant &Data, bool &Enabled) override;
    // Opens the popup for CommandID; true when the command was taken.
    virtual bool DoExecute();

    int ObsoleteShortCut() const { return 0; }
    void SetObsoleteShortCut(int) {}

private:
    int FCommandID = 0;
};

// The list a list popup hosts: a virtual list of rows that the popup measures and draws. It never
// takes the focus; its mouse and wheel go to the popup.
class TvxPopupListBox : public QListView {
    Q_OBJECT
public:
    explicit TvxPopupListBox(TSyntMemoPopupList *Popup);

    int Count() const;
    // A new count re-measures every row and selects nothing.
    void SetCount(int Value);
    // The selected row, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int Value);
    int TopIndex() const;
    void SetTopIndex(int Value);
    // The row at a point of the viewport, -1 outside the rows.
    int ItemAtPos(QPoint Pos) const;
    // Rows of one height make the list lay out without measuring every row.
    void SetUniformRows(bool Value) { setUniformItemSizes(Value); }
    // Sums wheel steps into notches of 120 and scrolls one row a notch.
    void WheelBy(int AngleDelta);

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;

private:
    TSyntMemoPopupList *FPopup;
    TvxPopupListModel *FModel;
    int FWheelRest = 0;
};

// An editor popup that hosts a list box: Enter accepts, the paging keys and the wheel over the
// editor move in the list, and a click (or a double click) on an entry accepts it.
class TSyntMemoPopupList : public TSyntMemoPopup {
    Q_OBJECT
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(bool OnlyDblClick READ OnlyDblClick WRITE SetOnlyDblClick)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(TColor BgColor READ BgColor WRITE SetBgColor)
    Q_CLASSINFO("default:DropDownCount", "0")
    Q_CLASSINFO("default:OnlyDblClick", "False")
    Q_CLASSINFO("default:AutoSelect", "True")
    Q_CLASSINFO("default:BgColor", "clWindow")

public:
    explicit TSyntMemoPopupList(QObject *Owner = nullptr);
    ~TSyntMemoPopupList() override;

    TvxPopupListBox *GetListBox() const { return FListBox; }
    // 0..100; 0 shows 8 rows. Raises "Invalid drop-down count" outside.
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value);
    // The rows shown at most.
    int Rows() const { return FDropDownCount > 0 ? FDropDownCount : 8; }
    bool OnlyDblClick() const { return FOnlyDblClick; }
    void SetOnlyDblClick(bool Value) { FOnlyDblClick = Value; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    TFont *Font() const { return FFont; }
    void SetFont(TFont *Value);
    TColor BgColor() const { return FBgColor; }
    void SetBgColor(TColor Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    // Whether the list shows whole rows only: the height is cut to a multiple of the row height.
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value);

    // The height of row Index (ItemHeight here).
    virtual int MeasureItem(int Index);
    // Draws row Index into Rect on Canvas; the canvas carries the colours of a selected or
    // unselected row.
    virtual void DrawItem(TCanvas &Canvas, int Index, const QRect &Rect, bool Selected);
    // Inserts the selected entry.
    virtual void DoAccept();

    // The mouse in the list (called by the list box).
    void ListMouseUp(QPoint Pos);
    void ListDoubleClick();
    void ListClick();
    void ListMouseMove(QPoint Pos);

protected:
    bool MemoEvent(QObject *Watched, QEvent *Event) override;
    void DoCloseUp(bool Accept) override;
    // The list box's size, or the popup window's before it was laid out.
    QSize ListSize();

private:
    TvxPopupListBox *FListBox;
    TFont *FFont;
    TColor FBgColor = clWindow;
    int FDropDownCount = 0;
    int FItemHeight = 15;
    bool FOnlyDblClick = false;
    bool FAutoSelect = true;
    bool FIntegralHeight = false;
};

// The completion popup: offers the entries of Items (drawn from DisplayItems, markup of the
// formatted-text renderer) that match the word at the caret, narrows them as the user types and
// replaces the whole word with the chosen one. It opens by its command or a Delay after StartString
// or StartExpr was typed.
class TAutoCompletePopup : public TSyntMemoPopupList, public IvxCaretListener, public IvxTextClient {
    Q_OBJECT
public:
    enum TAutoCompleteSort {
        asNone,
        asItems,
        asDisplayItems,
        asDisplayText,
        asItems_Desc,
        asDisplayItems_Desc,
        asDisplayText_Desc
    };
    Q_ENUM(TAutoCompleteSort)
    enum TAutoCompleteOption : quint32 {
        aoFormatted = 1,
        aoWithColumns = 2,
        aoExactClose = 4,
        aoCaseSensitive = 8,
    };
    Q_DECLARE_FLAGS(TAutoCompleteOptions, TAutoCompleteOption)
    Q_FLAG(TAutoCompleteOptions)
    enum TAutoCompleteFilter { afNone, afCmpStart, afCmpSubStr, afCharSeq };
    Q_ENUM(TAutoCompleteFilter)

private:
    Q_PROPERTY(TStrings *Items READ Items WRITE SetItems)
    Q_PROPERTY(TStrings *DisplayItems READ DisplayItems WRITE SetDisplayItems)
    Q_PROPERTY(TImageList *Images READ Images WRITE SetImages)
    Q_PROPERTY(TSyntStyles *Styles READ Styles WRITE SetStyles)
    Q_PROPERTY(int Delay READ Delay WRITE SetDelay)
    Q_PROPERTY(QString StartString READ StartString WRITE SetStartString)
    Q_PROPERTY(QString StartExpr READ StartExpr WRITE SetStartExpr)
    Q_PROPERTY(TAutoCompleteSort SortType READ SortType WRITE SetSortType)
    Q_PROPERTY(TAutoCompleteOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TAutoCompleteFilter FilterType READ FilterType WRITE SetFilterType)
    Q_PROPERTY(bool FixedItemHeight READ FixedItemHeight WRITE SetFixedItemHeight)
    Q_PROPERTY(int ColumnSpace READ ColumnSpace WRITE SetColumnSpace)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool IntegralHeight READ IntegralHeight WRITE SetIntegralHeight)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int CommandID READ CommandID WRITE SetCommandID)
    Q_PROPERTY(TMethod OnGetAutoCompleteList READ OnGetAutoCompleteListMethod WRITE SetOnGetAutoCompleteListMethod)
    Q_PROPERTY(TMethod OnBeforeComplete READ OnBeforeCompleteMethod WRITE SetOnBeforeCompleteMethod)
    Q_PROPERTY(TMethod OnAfterComplete READ OnAfterCompleteMethod WRITE SetOnAfterCompleteMethod)
    Q_PROPERTY(TMethod OnDefineStartPos READ OnDefineStartPosMethod WRITE SetOnDefineStartPosMethod)
    Q_PROPERTY(TMethod OnCheckChar READ OnCheckCharMethod WRITE SetOnCheckCharMethod)
    Q_PROPERTY(TMethod OnKeyPress READ OnKeyPressMethod WRITE SetOnKeyPressMethod)
    Q_PROPERTY(TMethod OnFilter READ OnFilterMethod WRITE SetOnFilterMethod)
    Q_PROPERTY(TMethod OnSortItems READ OnSortItemsMethod WRITE SetOnSortItemsMethod)
    Q_PROPERTY(TMethod OnGetFilterString READ OnGetFilterStringMethod WRITE SetOnGetFilterStringMethod)
    Q_CLASSINFO("default:Images", "nil")
    Q_CLASSINFO("default:Styles", "nil")
    Q_CLASSINFO("default:Delay", "500")
    Q_CLASSINFO("default:StartString", "''")
    Q_CLASSINFO("default:StartExpr", "''")
    Q_CLASSINFO("default:SortType", "asNone")
    Q_CLASSINFO("default:Options", "[aoFormatted, aoWithColumns, aoExactClose]")
    Q_CLASSINFO("default:FilterType", "afCmpStart")
    Q_CLASSINFO("default:FixedItemHeight", "False")
    Q_CLASSINFO("default:ColumnSpace", "8")
    Q_CLASSINFO("default:AutoSize", "False")
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("default:IntegralHeight", "False")
    Q_CLASSINFO("default:CommandID", "700")

public:
    using TGetAutoCompleteListEvent =
        std::function<void(QObject *Sender, QPoint Pos, TStrings *List, TStrings *Display)>;
    using TBeforeCompleteEvent = std::function<void(QObject *Sender, QString &Item)>;
    using TAfterCompleteEvent = std::function<void(QObject *Sender, const QString &Item)>;
    using TDefineStartPosEvent = std::function<void(QObject *Sender, QPoint &StartPos)>;
    using TCheckCharEvent = std::function<void(QObject *Sender, QChar C, bool &IsWord)>;
    using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
    using TFilterEvent = std::function<void(TAutoCompletePopup *Sender, const QString &Item,
                                            const QString &DisplayItem, const QString &Filter, bool &Accept)>;
    // Index: the sort keys, each with the index of its item as its object.
    using TSortItemsEvent = std::function<void(TAutoCompletePopup *Sender, TStringList *Index)>;
    using TGetFilterStringEvent = std::function<void(TAutoCompletePopup *Sender, QString &Filter, bool &Accept)>;

    explicit TAutoCompletePopup(QObject *Owner = nullptr);
    ~TAutoCompletePopup() override;

    // The texts inserted, and the lines shown (item i shows display line i, else its own text).
    // Setting either closes the popup and copies the strings; any change marks the lists changed.
    TStrings *Items() const;
    void SetItems(TStrings *Value);
    TStrings *DisplayItems() const;
    void SetDisplayItems(TStrings *Value);
    TImageList *Images() const;
    void SetImages(TImageList *Value);
    TSyntStyles *Styles() const { return FStyles; }
    void SetStyles(TSyntStyles *Value);
    int Delay() const { return FDelay; }
    void SetDelay(int Value) { FDelay = Value; }
    QString StartString() const { return FStartString; }
    void SetStartString(const QString &Value) { FStartString = Value; }
    QString StartExpr() const { return FStartExpr; }
    void SetStartExpr(const QString &Value);
    TAutoCompleteSort SortType() const { return FSortType; }
    void SetSortType(TAutoCompleteSort Value);
    TAutoCompleteOptions Options() const { return FOptions; }
    void SetOptions(TAutoCompleteOptions Value);
    TAutoCompleteFilter FilterType() const { return FFilterType; }
    void SetFilterType(TAutoCompleteFilter Value);
    bool FixedItemHeight() const { return FFixedItemHeight; }
    void SetFixedItemHeight(bool Value);
    int ColumnSpace() const;
    void SetColumnSpace(int Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    // Where the completed word starts, and the offset just after the last insertion.
    QPoint StartPos() const { return FStartPos; }
    int LastPos() const { return FLastPos; }
    QTimer *Timer() { return &FTimer; }
    TComplexRender *Render() const { return FRender.get(); }

    // The word start of a caret position (OnDefineStartPos may move it).
    QPoint GetStartPos(QPoint CaretPos);
    // The typed part of the word between StartPos and the caret; false when the caret left the
    // word or it holds a character that belongs to no word.
    bool GetFilterString(QString &Filter);
    // The item text of shown entry Index.
    QString GetItemText(int Index) const;

    // Asks for the lists, prepares them and shows the popup at StartPos; false without items.
    virtual bool Execute();
    virtual bool FilterItem(int Index, const QString &Filter);
    virtual void DoGetAutoCompleteList(QPoint Pos);
    bool DoExecute() override;
    void DoAccept() override;
    int MeasureItem(int Index) override;
    void DrawItem(TCanvas &Canvas, int Index, const QRect &Rect, bool Selected) override;

    bool CaretPosChanged() override;
    void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) override;

    TGetAutoCompleteListEvent OnGetAutoCompleteList;
    TBeforeCompleteEvent OnBeforeComplete;
    TAfterCompleteEvent OnAfterComplete;
    TDefineStartPosEvent OnDefineStartPos;
    TCheckCharEvent OnCheckChar;
    TKeyPressEvent OnKeyPress;
    TFilterEvent OnFilter;
    TSortItemsEvent OnSortItems;
    TGetFilterStringEvent OnGetFilterString;
    // The events as streams bind them (by method name); binding one sets the handler above.
    const TMethod &OnGetAutoCompleteListMethod() const { return FOnGetAutoCompleteListMethod; }
    void SetOnGetAutoCompleteListMethod(const TMethod &Value);
    const TMethod &OnBeforeCompleteMethod() const { return FOnBeforeCompleteMethod; }
    void SetOnBeforeCompleteMethod(const TMethod &Value);
    const TMethod &OnAfterCompleteMethod() const { return FOnAfterCompleteMethod; }
    void SetOnAfterCompleteMethod(const TMethod &Value);
    const TMethod &OnDefineStartPosMethod() const { return FOnDefineStartPosMethod; }
    void SetOnDefineStartPosMethod(const TMethod &Value);
    const TMethod &OnCheckCharMethod() const { return FOnCheckCharMethod; }
    void SetOnCheckCharMethod(const TMethod &Value);
    const TMethod &OnKeyPressMethod() const { return FOnKeyPressMethod; }
    void SetOnKeyPressMethod(const TMethod &Value);
    const TMethod &OnFilterMethod() const { return FOnFilterMethod; }
    void SetOnFilterMethod(const TMethod &Value);
    const TMethod &OnSortItemsMethod() const { return FOnSortItemsMethod; }
    void SetOnSortItemsMethod(const TMethod &Value);
    const TMethod &OnGetFilterStringMethod() const { return FOnGetFilterStringMethod; }
    void SetOnGetFilterStringMethod(const TMethod &Value);

protected:
    bool MemoEvent(QObject *Watched, QEvent *Event) override;
    QSize GetPopupSize(int MaxWidth) override;
    // Narrows the shown entries to those that pass the filter; false when the popup must close.
    bool UpdateFilter();
    void SortItems();
    bool IsWord(QChar C);

private:
    void ListsChanged();
    void PrepareRender();
    TCanvas &RenderCanvas();
    void TimerFired();
    const QString &UpperItem(int Index);

    TStringList *FItems;
    TStringList *FDisplayItems;
    std::unique_ptr<TComplexRender> FRender;
    std::unique_ptr<TCanvas> FCanvas;
    const TCustomSyntaxMemo *FCanvasMemo = nullptr;
    QPointer<QObject> FImages;
    QPointer<TSyntStyles> FStyles;
    QTimer FTimer;
    TvxRegExpr FStartRegExpr;
    QString FStartString;
    QString FStartExpr;
    QPoint FStartPos;
    int FLastPos = 0;
    int FDelay = 500;
    TAutoCompleteSort FSortType = asNone;
    TAutoCompleteOptions FOptions{aoFormatted | aoWithColumns | aoExactClose};
    TAutoCompleteFilter FFilterType = afCmpStart;
    bool FFixedItemHeight = false;
    bool FAutoSize = false;
    bool FEnabled = true;
    bool FListsChanged = true;
    // Upper-cased items, built once per change of the lists.
    std::vector<QString> FUpperItems;
    bool FUpperValid = false;
    QString FLastFilter;
    QString FLastUpperFilter;
    bool FRetyping = false;
    TMethod FOnGetAutoCompleteListMethod;
    TMethod FOnBeforeCompleteMethod;
    TMethod FOnAfterCompleteMethod;
    TMethod FOnDefineStartPosMethod;
    TMethod FOnCheckCharMethod;
    TMethod FOnKeyPressMethod;
    TMethod FOnFilterMethod;
    TMethod FOnSortItemsMethod;
    TMethod FOnGetFilterStringMethod;

};

Q_DECLARE_OPERATORS_FOR_FLAGS(TAutoCompletePopup::TAutoCompleteOptions)

// The code-template popup: command 701 expands the template whose name is the word before the
// caret, or lists the own, extern and lexer templates to pick from, with incremental search and the
// selected template's code in the tool hint.
class TTemplatePopup : public TSyntMemoPopupList {
    Q_OBJECT
public:
    enum TCodeTemplateOption : quint32 {
        ctIncludeOwn = 0x1,
        ctIncludeLexer = 0x2,
        ctEnableSearch = 0x4,
        ctDisplayShortCut = 0x8,
        ctDisplayDesc = 0x10,
        ctDisablePopup = 0x20,
        ctRightDesc = 0x40,
        ctFiltered = 0x80,
        ctShowCodeHint = 0x100,
    };
    Q_DECLARE_FLAGS(TCodeTemplateOptions, TCodeTemplateOption)
    Q_FLAG(TCodeTemplateOptions)
    enum TCodeTemplateSort { ctsNone, ctsName, ctsDescription };
    Q_ENUM(TCodeTemplateSort)

private:
    Q_PROPERTY(TCodeTemplates *Templates READ Templates WRITE SetTemplates)
    Q_PROPERTY(TCodeTemplateOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TSyntAnalyzer *ExternSource READ ExternSource WRITE SetExternSource)
    Q_PROPERTY(TCodeTemplateSort SortType READ SortType WRITE SetSortType)
    Q_PROPERTY(TMethod OnBeforeInsertTemplate READ OnBeforeInsertTemplateMethod WRITE SetOnBeforeInsertTemplateMethod)
    Q_PROPERTY(int CommandID READ CommandID WRITE SetCommandID)
    Q_CLASSINFO("default:Options",
                "[ctIncludeOwn, ctIncludeLexer, ctEnableSearch, ctDisplayShortCut, ctDisplayDesc, ctShowCodeHint]")
    Q_CLASSINFO("default:ExternSource", "nil")
    Q_CLASSINFO("default:SortType", "ctsNone")
    Q_CLASSINFO("default:CommandID", "701")

public:
    using TBeforeInsertTemplate = std::function<void(QObject *Sender, QString &Text, int &CaretPos)>;

    // Milliseconds after which the next typed character starts a new search.
    static constexpr int SearchResetTime = 4000;
    static constexpr int MaxSearchLength = 32;

    explicit TTemplatePopup(QObject *Owner = nullptr);
    ~TTemplatePopup() override;

    // The own templates; setting closes the popup and copies them.
    TCodeTemplates *Templates() const { return FTemplates; }
    void SetTemplates(TCodeTemplates *Value);
    TCodeTemplateOptions Options() const { return FOptions; }
    void SetOptions(TCodeTemplateOptions Value) { FOptions = Value; }
    TSyntAnalyzer *ExternSource() const;
    void SetExternSource(TSyntAnalyzer *Value);
    TCodeTemplateSort SortType() const { return FSortType; }
    void SetSortType(TCodeTemplateSort Value) { FSortType = Value; }
    const TMethod &OnBeforeInsertTemplateMethod() const { return FOnBeforeInsertMethod; }
    void SetOnBeforeInsertTemplateMethod(const TMethod &Value);

    // The template of list entry Index, null outside the entries.
    TCodeTemplate *EntryTemplate(int Index) const;
    // The text an entry is sorted and searched by.
    QString EntryText(int Index) const;
    QString SearchText() const { return FSearch; }

    // Expands Template at the caret, replacing the selection.
    void InsertTemplate(TCodeTemplate *Template);
    // Command 701: always taken.
    bool DoExecute() override;
    void DoAccept() override;
    void DrawItem(TCanvas &Canvas, int Index, const QRect &Rect, bool Selected) override;

    TBeforeInsertTemplate OnBeforeInsertTemplate;

protected:
    QSize GetPopupSize(int MaxWidth) override;
    bool MemoEvent(QObject *Watched, QEvent *Event) override;
    void Change() override;

private:
    // The lexer active at the caret, from the analysis results.
    TSyntAnalyzer *LexerAtCaret() const;
    void Fill(const QString &Filter);
    void Search(QChar C);
    TCanvas &MeasureCanvas();

    TCodeTemplates *FTemplates;
    TCodeTemplateOptions FOptions{ctIncludeOwn | ctIncludeLexer | ctEnableSearch | ctDisplayShortCut | ctDisplayDesc
                                  | ctShowCodeHint};
    QPointer<QObject> FExternSource;
    TCodeTemplateSort FSortType = ctsNone;
    TMethod FOnBeforeInsertMethod;
    QList<QPointer<TCodeTemplate>> FEntries;
    QString FSearch;
    std::uint32_t FSearchTick = 0;
    std::unique_ptr<TCanvas> FCanvas;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TTemplatePopup::TCodeTemplateOptions)

class TParamCompletion;
class QToolButton;

// The window of the parameter hint: the shown declarations, the current parameter in bold, and
// in the up-down mode "n from N" with two arrow buttons that step through the declarations.
class TParamComplWindow : public QWidget {
    Q_OBJECT
public:
    explicit TParamComplWindow(TParamCompletion *Owner);
    ~TParamComplWindow() override;
    // Lays out the shown declarations within MaxWidth on Canvas, drawing them when Draw; the
    // size the window needs (empty when nothing is shown).
    QSize Render(TCanvas &Canvas, int MaxWidth, bool Draw);
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value) { FMaxWidth = Value; }
    // A new renderer for the formatted declaration lines (none in the plain mode).
    void PrepareRender(TCanvas *Canvas);
    TComplexRender *Renderer() const { return FRender.get(); }
    // The placeholders of each formatted line (empty in the plain mode).
    const QList<int> &ElementCounts() const { return FElementCounts; }
    // The up-down control and its buttons: the one that steps back and the one that steps on.
    QWidget *UpDown() const { return FUpDown; }
    QToolButton *UpDownButton(bool Next) const { return Next ? FNext : FPrior; }
    // Arranges the buttons for the owner's width and orientation and shows them in the up-down mode.
    void LayoutUpDown();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    // The formatted element callback: the current parameter's pair of placeholders is styled.
    void GetElement(int LineIndex, int ElementIndex, int &StyleIndex, int &ImageIndex) const;

    TParamCompletion *FOwner;
    int FMaxWidth = 0;
    std::unique_ptr<TComplexRender> FRender;
    QList<int> FElementCounts;
    // The placeholders of the earlier lines of each line's declaration.
    QList<int> FElementOffsets;
    QWidget *FUpDown;
    QToolButton *FPrior;
    QToolButton *FNext;
};

// The parameter hint: opens a moment after "(" is typed behind a function name its owner has
// declarations for, shows them above the call and follows the caret through the arguments until
// the call is left.
class TParamCompletion : public TSyntMemoPopup, public IvxCaretListener, public IvxTextClient {
    Q_OBJECT
    Q_PROPERTY(QString OpenChar READ OpenCharText WRITE SetOpenCharText)
    Q_PROPERTY(QString CloseChar READ CloseCharText WRITE SetCloseCharText)
    Q_PROPERTY(QString Separator READ SeparatorText WRITE SetSeparatorText)
    Q_PROPERTY(QString DeclSeparator READ DeclSeparatorText WRITE SetDeclSeparatorText)
    Q_PROPERTY(QString TerminateChar READ TerminateCharText WRITE SetTerminateCharText)
    Q_PROPERTY(bool Automatic READ Automatic WRITE SetAutomatic)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Delay READ Delay WRITE SetDelay)
    Q_PROPERTY(bool UseParserResults READ UseParserResults WRITE SetUseParserResults)
    Q_PROPERTY(int CommandID READ CommandID WRITE SetCommandID)
    Q_PROPERTY(bool FilterItems READ FilterItems WRITE SetFilterItems)
    Q_PROPERTY(QString FuncPathRule READ FuncPathRule WRITE SetFuncPathRule)
    Q_PROPERTY(QString FuncNameRule READ FuncNameRule WRITE SetFuncNameRule)
    Q_PROPERTY(TPublishedPen *SeparatorPen READ SeparatorPen WRITE SetSeparatorPen)
    Q_PROPERTY(bool UpDownSwitch READ UpDownSwitch WRITE SetUpDownSwitch)
    Q_PROPERTY(int UpDownWidth READ UpDownWidth WRITE SetUpDownWidth)
    Q_PROPERTY(TUDOrientation UpDownOrientation READ UpDownOrientation WRITE SetUpDownOrientation)
    Q_PROPERTY(bool FmtEnable READ FmtEnable WRITE SetFmtEnable)
    Q_PROPERTY(TSyntStyles *FmtStyles READ FmtStyles WRITE SetFmtStyles)
    Q_PROPERTY(TImageList *FmtImages READ FmtImages WRITE SetFmtImages)
    Q_PROPERTY(int FmtSelParamStyleIndex READ FmtSelParamStyleIndex WRITE SetFmtSelParamStyleIndex)
    Q_PROPERTY(int FmtSelStartImage READ FmtSelStartImage WRITE SetFmtSelStartImage)
    Q_PROPERTY(int FmtSelEndImage READ FmtSelEndImage WRITE SetFmtSelEndImage)
    Q_CLASSINFO("default:OpenChar", "'('")
    Q_CLASSINFO("default:CloseChar", "')'")
    Q_CLASSINFO("default:Separator", "','")
    Q_CLASSINFO("default:DeclSeparator", "';'")
    Q_CLASSINFO("default:TerminateChar", "';'")
    Q_CLASSINFO("default:Automatic", "True")
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("default:Delay", "500")
    Q_CLASSINFO("default:UseParserResults", "True")
    Q_CLASSINFO("default:CommandID", "702")
    Q_CLASSINFO("default:LayoutSide", "lsTop")
    Q_CLASSINFO("default:FilterItems", "True")
    Q_CLASSINFO("default:FuncPathRule", "''")
    Q_CLASSINFO("default:FuncNameRule", "''")
    Q_CLASSINFO("default:UpDownSwitch", "False")
    Q_CLASSINFO("default:UpDownWidth", "24")
    Q_CLASSINFO("default:UpDownOrientation", "udHorizontal")
    Q_CLASSINFO("default:FmtEnable", "False")
    Q_CLASSINFO("default:FmtStyles", "nil")
    Q_CLASSINFO("default:FmtImages", "nil")
    Q_CLASSINFO("default:FmtSelParamStyleIndex", "-1")
    Q_CLASSINFO("default:FmtSelStartImage", "-1")
    Q_CLASSINFO("default:FmtSelEndImage", "-1")

public:
    enum TUDOrientation { udHorizontal, udVertical };
    Q_ENUM(TUDOrientation)

    // (Sender, the called name, the offset after it) -- the handler adds declaration lines to Items.
    using TGetParamsEvent = std::function<void(QObject *Sender, const QString &FuncName, int Pos)>;
    // (Sender, every name the grammar found in the called expression, in text order).
    using TGetParamsEventEx = std::function<void(QObject *Sender, TStrings *FuncNames)>;
    // Characters the backward search for the call looks at before it gives up as if the text
    // began there.
    static constexpr int SearchLimit = 64 * 1024;

    // One parameter piece of a plain declaration line.
    struct TPiece {
        QString Text;
        int Line = 0;
    };

    explicit TParamCompletion(QObject *Owner = nullptr);
    ~TParamCompletion() override;

    QChar OpenChar() const { return FOpenChar; }
    void SetOpenChar(QChar Value);
    QChar CloseChar() const { return FCloseChar; }
    void SetCloseChar(QChar Value);
    QChar Separator() const { return FSeparator; }
    void SetSeparator(QChar Value);
    QChar DeclSeparator() const { return FDeclSeparator; }
    void SetDeclSeparator(QChar Value);
    QChar TerminateChar() const { return FTerminateChar; }
    void SetTerminateChar(QChar Value);
    bool Automatic() const { return FAutomatic; }
    void SetAutomatic(bool Value) { FAutomatic = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFont *Font() const { return FFont; }
    void SetFont(TFont *Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    int Delay() const { return FDelay; }
    void SetDelay(int Value) { FDelay = Value; }
    bool UseParserResults() const { return FUseParserResults; }
    void SetUseParserResults(bool Value) { FUseParserResults = Value; }
    bool FilterItems() const { return FFilterItems; }
    void SetFilterItems(bool Value) { FFilterItems = Value; }
    // The grammar rule that matches the called expression, and the one that matches a name in it.
    QString FuncPathRule() const { return FFuncPathRule; }
    void SetFuncPathRule(const QString &Value) { FFuncPathRule = Value; }
    QString FuncNameRule() const { return FFuncNameRule; }
    void SetFuncNameRule(const QString &Value) { FFuncNameRule = Value; }
    // The line between declarations; setting copies.
    TPublishedPen *SeparatorPen() const { return FSeparatorPen; }
    void SetSeparatorPen(TPublishedPen *Value);
    // One declaration at a time, "n from N" and arrow buttons to step through them.
    bool UpDownSwitch() const { return FUpDownSwitch; }
    void SetUpDownSwitch(bool Value);
    int UpDownWidth() const { return FUpDownWidth; }
    void SetUpDownWidth(int Value);
    TUDOrientation UpDownOrientation() const { return FUpDownOrientation; }
    void SetUpDownOrientation(TUDOrientation Value);
    // Declaration lines as formatted-text markup; the current parameter is the pair of
    // placeholders (\X\) whose number is its index, styled by the FmtSel* values.
    bool FmtEnable() const { return FFmtEnable; }
    void SetFmtEnable(bool Value);
    TSyntStyles *FmtStyles() const { return FFmtStyles; }
    void SetFmtStyles(TSyntStyles *Value);
    TImageList *FmtImages() const;
    void SetFmtImages(TImageList *Value);
    int FmtSelParamStyleIndex() const { return FFmtSelParamStyleIndex; }
    void SetFmtSelParamStyleIndex(int Value);
    int FmtSelStartImage() const { return FFmtSelStartImage; }
    void SetFmtSelStartImage(int Value) { FFmtSelStartImage = Value; }
    int FmtSelEndImage() const { return FFmtSelEndImage; }
    void SetFmtSelEndImage(int Value) { FFmtSelEndImage = Value; }

    // The declaration lines; lines whose objects hold the same non-zero value form one declaration.
    TStringList *Items() const { return FItems; }
    int OpenPos() const { return FOpenPos; }
    int ParamIndex() const { return FParamIndex; }
    int DeclIndex() const { return FDeclIndex; }
    QTimer *Timer() { return &FTimer; }
    TParamComplWindow *Window() const { return FWindow; }

    // Finds the call around Pos and shows, follows or closes the hint; false without a call.
    bool Update(int Pos);
    // The nearest unclosed OpenChar before Pos whose function has declarations (-1: none, the
    // search stopped) and the parameter the position is in.
    void FindCall(int Pos, int &OpenPos, int &ParamIndex);
    // Asks the owner for the declarations of the name before offset Pos; true when there are some.
    bool GetParams(int Pos);
    // The lines of Items that make up each declaration, in order.
    QList<QList<int>> DeclarationLines() const;
    // The declarations: the pieces of each, in order.
    QList<QList<TPiece>> Declarations() const;
    // Whether declaration Index (with Count parameters) is shown.
    bool IsDeclShown(int Index, int Count) const;
    // Shows declaration Value in the up-down mode: past the last comes the first, before the
    // first the last.
    void StepDeclaration(int Value);

    bool DoExecute() override;
    bool CaretPosChanged() override;
    void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) override;

    TGetParamsEvent OnGetParams;
    TGetParamsEventEx OnGetParamsEx;

    QString OpenCharText() const { return QString(FOpenChar); }
    void SetOpenCharText(const QString &Value) { SetOpenChar(Value.isEmpty() ? QChar() : Value.at(0)); }
    QString CloseCharText() const { return QString(FCloseChar); }
    void SetCloseCharText(const QString &Value) { SetCloseChar(Value.isEmpty() ? QChar() : Value.at(0)); }
    QString SeparatorText() const { return QString(FSeparator); }
    void SetSeparatorText(const QString &Value) { SetSeparator(Value.isEmpty() ? QChar() : Value.at(0)); }
    QString DeclSeparatorText() const { return QString(FDeclSeparator); }
    void SetDeclSeparatorText(const QString &Value) { SetDeclSeparator(Value.isEmpty() ? QChar() : Value.at(0)); }
    QString TerminateCharText() const { return QString(FTerminateChar); }
    void SetTerminateCharText(const QString &Value) { SetTerminateChar(Value.isEmpty() ? QChar() : Value.at(0)); }

protected:
    QSize GetPopupSize(int MaxWidth) override;
    void Change() override;

private:
    void TimerFired();
    // The called name found by FuncPathRule and FuncNameRule in the tokens before Pos.
    void GetParamsByGrammar(TClientSyntAnalyzer *Results, int Pos);

    TParamComplWindow *FWindow;
    TStringList *FItems;
    TFont *FFont;
    TColor FColor = clInfoBk;
    QTimer FTimer;
    QChar FOpenChar = u'(';
    QChar FCloseChar = u')';
    QChar FSeparator = u',';
    QChar FDeclSeparator = u';';
    QChar FTerminateChar = u';';
    bool FAutomatic = true;
    bool FEnabled = true;
    bool FUseParserResults = true;
    bool FFilterItems = true;
    int FDelay = 500;
    int FOpenPos = -1;
    int FParamIndex = 0;
    int FDeclIndex = 0;
    int FLastPos = 0;
    QString FFuncPathRule;
    QString FFuncNameRule;
    TPublishedPen *FSeparatorPen;
    bool FUpDownSwitch = false;
    int FUpDownWidth = 24;
    TUDOrientation FUpDownOrientation = udHorizontal;
    bool FFmtEnable = false;
    QPointer<TSyntStyles> FFmtStyles;
    QPointer<QObject> FFmtImages;
    int FFmtSelParamStyleIndex = -1;
    int FFmtSelStartImage = -1;
    int FFmtSelEndImage = -1;
};
