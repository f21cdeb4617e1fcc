/*
 * Shows small top-level windows beside an owner widget without taking its keyboard focus, and
 * builds an editor's completion list on top of them. Popup has CalcPopupBounds find a place, which
 * calls back for the size the content wants; once the window is shown, event filters pass the
 * owner's keys, clicks and wheel to the popup until CloseUp removes them. The base class handles
 * window and focus, the list popup turns input into a selected row, and the completion popup
 * filters its rows whenever its size is asked for. In the completion popup FStartPos marks where
 * the word to replace begins, and the renderer's shown lines and the list's rows have to describe
 * the same filtered set. CloseUp runs the accepting code while the window is still visible and
 * hides it afterwards.
 */
#include "vxPopupCtrl.h"

#include "Graphics.h"
#include "ImageList.h"
#include "TCanvas.h"
#include "vxComplRend.h"
#include "vxSyntAnalStyles.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntMemoControl.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QCollator>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QScreen>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>

// ---- Placement ----------------------------------------------------------------------------------

bool CalcPopupBounds(const TSizeConstraints &C, TLayoutSide Side, int MinMaxWidth, QRect &Result, const QRect &Anchor,
                     const TPopupSizeFunction &Size, const QList<QRect> &Monitors)
{
    // Works in coordinates relative to the monitor that holds the anchor's top left corner, so
    // that the comparisons with W and H below hold on a second screen too: on a monitor starting
    // at x = 1920, an anchor at 2000 has p.x = 80. If no monitor holds the corner, the origin
    // stays 0, 0 with the size of the first monitor, or 1024 x 768 for an empty list.
    QPoint p = Anchor.topLeft();
    QPoint origin(0, 0);
    QSize monitor = Monitors.isEmpty() ? QSize(1024, 768) : Monitors.first().size();
    for (const QRect &m : Monitors) {
        if (m.contains(p)) {
            origin = m.topLeft();
            monitor = m.size();
            p -= origin;
            break;
        }
    }
    const int W = monitor.width();
    const int H = monitor.height();
    // The width offered to the content. Above or below the anchor it is the room from the anchor
    // to the right edge; beside it, the wider of the two sides. With W = 1000 and an anchor at x =
    // 300, 100 wide, that is 700 below and max(300, 600) = 600 beside.
    int limit = Side == lsTop || Side == lsBottom ? W - p.x() : std::max(p.x(), W - p.x() - Anchor.width());
    // MinMaxWidth raises the offer when the anchor is close to the right edge. The popup can then
    // be wider than the room there, and the shift further down moves it left. A MaxWidth of 0
    // means no maximum.
    limit = std::max(limit, MinMaxWidth);
    if (C.MaxWidth != 0)
        limit = std::min(limit, C.MaxWidth);
    if (!Size)
        return false;
    QSize size = Size(std::max(limit, C.MinWidth));
    // An empty size is the content's way of saying that there is nothing to show. Result is left
    // untouched whenever the function returns false.
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    int w = size.width();
    int h = size.height();
    // The maximum is applied before the minimum, for width and height alike, so the minimum wins
    // when the two contradict each other.
    if (C.MaxWidth != 0)
        w = std::min(w, C.MaxWidth);
    w = std::max(w, C.MinWidth);
    if (C.MaxHeight != 0)
        h = std::min(h, C.MaxHeight);
    h = std::max(h, C.MinHeight);

    // The popup changes to the opposite side only if the wanted side is too small and the opposite
    // one has room; if neither fits, it stays where it was asked to be. With H = 768, an anchor at
    // y = 700 of height 20 and h = 200, the bottom would need 920, so it goes on top, at y = 500.
    switch (Side) {
    case lsBottom:
        if (p.y() + Anchor.height() + h > H && p.y() >= h)
            Side = lsTop;
        break;
    case lsTop:
        if (p.y() < h && p.y() + Anchor.height() + h <= H)
            Side = lsBottom;
        break;
    case lsRight:
        if (p.x() + Anchor.width() + w > W && p.x() >= w)
            Side = lsLeft;
        break;
    case lsLeft:
        if (p.x() < w && p.x() + Anchor.width() + w <= W)
            Side = lsRight;
        break;
    }
    // Above or below, a popup too wide for the room on the right slides left, at most to the
    // monitor's left edge: W = 1000, x = 900 and w = 300 give x = 700.
    if ((Side == lsTop || Side == lsBottom) && p.x() + w > W)
        p.setX(std::max(W - w, 0));
    p += origin;
    switch (Side) {
    case lsLeft: Result = QRect(QPoint(p.x() - w, p.y()), QSize(w, h)); break;
    case lsTop: Result = QRect(QPoint(p.x(), p.y() - h), QSize(w, h)); break;
    case lsBottom: Result = QRect(QPoint(p.x(), p.y() + Anchor.height()), QSize(w, h)); break;
    case lsRight: Result = QRect(QPoint(p.x() + Anchor.width(), p.y()), QSize(w, h)); break;
    }
    return true;
}

QList<QRect> ScreenGeometries()
{
    QList<QRect> rects;
    const QScreen *primary = QGuiApplication::primaryScreen();
    // The primary screen comes first because CalcPopupBounds falls back on the size of the first
    // entry when the anchor is on no screen.
    if (primary)
        rects << primary->geometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen != primary)
            rects << screen->geometry();
    return rects;
}

// ---- Registry of extra controls -------------------------------------------------------------------

namespace {

QMap<QString, TPopupControlFactory> &Registry()
{
    // Built at the first call, so code that registers a class during static initialisation finds
    // the table ready, with these four entries in it.
    static QMap<QString, TPopupControlFactory> registry{
        {QStringLiteral("TLabel"), [](QWidget *Parent) -> QWidget * { return new QLabel(Parent); }},
        {QStringLiteral("TPanel"), [](QWidget *Parent) -> QWidget * { return new QFrame(Parent); }},
        {QStringLiteral("TStatusBar"), [](QWidget *Parent) -> QWidget * { return new QStatusBar(Parent); }},
        {QStringLiteral("TToolBar"), [](QWidget *Parent) -> QWidget * { return new QToolBar(Parent); }},
    };
    return registry;
}

QString AlignName(TvxControlItem::TAlign Align)
{
    // Indexed by the value of TAlign, so the names have to keep the order of that enumeration.
    static const char *const names[] = {"None", "Top", "Bottom", "Left", "Right", "Client", "Custom"};
    return QString::fromLatin1(names[int(Align)]);
}

} // namespace

void RegisterPopupControlClass(const QString &ClassName, TPopupControlFactory Factory)
{
    // The first registration of a name wins. A later one, also for the four built-in names, is
    // ignored without an error.
    if (!Registry().contains(ClassName))
        Registry().insert(ClassName, std::move(Factory));
}

bool IsPopupControlClassRegistered(const QString &ClassName)
{
    return Registry().contains(ClassName);
}

// ---- The window ---------------------------------------------------------------------------------------

TvxPopupContainer::TvxPopupContainer(TPopupControl *Popup)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint),
      FPopup(Popup), FGrip(new QSizeGrip(this))
{
    // Neither showing the window nor clicking it is meant to take the focus: the caret stays in
    // the owner, and the popup gets its keys from the event filter on the owner.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    FGrip->hide();
    // The starting size. The base GetPopupSize reports the container's current size as the one it
    // wants, so this counts until something resizes the window.
    resize(200, 200);
}

void TvxPopupContainer::SetSizeable(bool Value)
{
    FSizeable = Value;
    FGrip->setVisible(Value);
    LayoutControls();
    update();
}

void TvxPopupContainer::SetBordered(bool Value)
{
    FBordered = Value;
    LayoutControls();
    update();
}

void TvxPopupContainer::LayoutControls()
{
    // Docks the extra controls in collection order. Each docked control takes a strip off the
    // remaining rectangle, and the main control gets what is left. In 200 x 100 without a frame, a
    // top control 20 high followed by a left one 30 wide leaves 170 x 80; in the other order the
    // left one would be the full 100 high.
    const int frame = FrameSize();
    QRect rest = rect().adjusted(frame, frame, -frame, -frame);
    const TvxControlCollection *controls = FPopup->Controls();
    for (int i = 0; i < controls->Count(); ++i) {
        const TvxControlItem *item = controls->Items(i);
        QWidget *control = item->Control();
        // isHidden asks whether the control itself was hidden. isVisible would be false for each
        // of them while the container is not shown yet, and the layout also runs then.
        if (!control || control->isHidden())
            continue;
        const QSize hint = control->sizeHint();
        switch (item->Align()) {
        case TvxControlItem::alTop:
            control->setGeometry(rest.left(), rest.top(), rest.width(), hint.height());
            rest.setTop(rest.top() + hint.height());
            break;
        case TvxControlItem::alBottom:
            // QRect::bottom() is the last row inside the rectangle, hence the + 1. With rows 0 to
            // 99 and a height of 20 the control starts at 80, and the rest then ends at 79.
            control->setGeometry(rest.left(), rest.bottom() - hint.height() + 1, rest.width(), hint.height());
            rest.setBottom(rest.bottom() - hint.height());
            break;
        case TvxControlItem::alLeft:
            control->setGeometry(rest.left(), rest.top(), hint.width(), rest.height());
            rest.setLeft(rest.left() + hint.width());
            break;
        case TvxControlItem::alRight:
            control->setGeometry(rest.right() - hint.width() + 1, rest.top(), hint.width(), rest.height());
            rest.setRight(rest.right() - hint.width());
            break;
        // The other alignments take no strip and leave the control where it is. PopupSize has to
        // count the same four alignments as this switch.
        default: break;
        }
    }
    if (QWidget *control = FPopup->Control())
        control->setGeometry(rest);
    FGrip->move(width() - FGrip->width(), height() - FGrip->height());
    // The grip lies over the corner of the main control, so it has to be raised after the controls
    // are laid out.
    FGrip->raise();
}

void TvxPopupContainer::paintEvent(QPaintEvent *)
{
    TCustomSyntaxMemo::Guarded("popup, frame", [&] {
        const int frame = FrameSize();
        if (frame == 0)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        // QPainter::drawRect with a thin pen reaches one pixel past the width and height it is
        // given; taking 1 off keeps the right and bottom lines inside the window.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    });
}

void TvxPopupContainer::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    TCustomSyntaxMemo::Guarded("popup, resize", [this] {
        LayoutControls();
        // The hint is placed against the container's geometry, so a resize moves it too. The
        // update is queued and runs after this event has been dealt with.
        FPopup->PostUpdateHint();
    });
}

// ---- Extra controls ----------------------------------------------------------------------------------

TvxControlItem::TvxControlItem(TCollection *Collection) : TCollectionItem(Collection) {}

TvxControlItem::~TvxControlItem()
{
    FreeControl();
}

void TvxControlItem::FreeControl()
{
    delete FControl.data();
    FControl = nullptr;
}

void TvxControlItem::SetControlClass(const QString &Value)
{
    // The same class name keeps the existing control with its state, and an empty name just
    // removes the control. The old control goes before the new name is looked up, so a name that
    // is not registered raises and leaves the item without a control.
    if (FControl && Value == FClassName)
        return;
    FreeControl();
    if (!Value.isEmpty())
        BuildControl(Value);
}

void TvxControlItem::BuildControl(const QString &ClassName)
{
    // The lookup comes before FreeControl, so a direct call with an unknown name raises with the
    // present control still in place.
    const auto found = Registry().constFind(ClassName);
    if (found == Registry().constEnd())
        throw Exception(QStringLiteral("Popup control class %1 is not registered").arg(ClassName));
    FreeControl();
    FClassName = ClassName;
    // The control is created without a parent. ControlBuilt of the collection then moves it into
    // the popup's container, so an item outside such a collection keeps a parentless control.
    FControl = (*found)(nullptr);
    if (auto *collection = qobject_cast<TvxControlCollection *>(Collection()))
        collection->ControlBuilt(this);
}

void TvxControlItem::SetAlign(TAlign Value)
{
    // Ignored while there is no control, so ControlClass has to be set before Align. The other way
    // round, the alignment is lost.
    if (!FControl)
        return;
    FAlign = Value;
    if (auto *collection = qobject_cast<TvxControlCollection *>(Collection()))
        collection->Popup()->Container()->LayoutControls();
}

QString TvxControlItem::DisplayName() const
{
    if (!FControl)
        return QStringLiteral("[None]");
    return QStringLiteral("%1 (%2)").arg(FClassName, AlignName(FAlign));
}

TvxControlCollection::TvxControlCollection(TPopupControl *Owner)
    : TCollection(ItemClassOf<TvxControlItem>(), Owner), FPopup(Owner)
{
    Q_ASSERT(Owner);
}

bool TvxControlCollection::IsCloseOnClick(const QWidget *Control) const
{
    // The click belongs to an item if it hit the item's control or a direct child of it, such as a
    // button on a tool bar. Deeper children and widgets that belong to no item get the default,
    // which is to close.
    for (int i = 0; i < Count(); ++i) {
        const TvxControlItem *item = Items(i);
        if (item->Control() && (item->Control() == Control || (Control && Control->parentWidget() == item->Control())))
            return item->CloseOnClick();
    }
    return true;
}

void TvxControlCollection::ControlBuilt(TvxControlItem *Item)
{
    QWidget *control = Item->Control();
    control->setParent(FPopup->Container());
    // No focus for the control, so that a click on it leaves the keyboard with the owner. The
    // show() is needed because QWidget::setParent hides the widget.
    control->setFocusPolicy(Qt::NoFocus);
    control->show();
    FPopup->Container()->LayoutControls();
}

// ---- The tool hint -----------------------------------------------------------------------------------

namespace {

TPopupControl *PopupOwner(QObject *Owner)
{
    // Called from the initialiser list of the hint, so a null owner or one of another class raises
    // before the hint keeps a pointer to it. The cast already works while TPopupControl creates
    // its hint in its own initialiser list, because its bases are complete by then.
    auto *popup = qobject_cast<TPopupControl *>(Owner);
    if (!popup)
        throw Exception(QStringLiteral("Owner of TvxToolHint must be of type TPopupControl"));
    return popup;
}

} // namespace

TvxToolHint::TvxToolHint(QObject *Owner)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint),
      FPopup(PopupOwner(Owner)), FFont(new TFont(this)), FConstraintsObject(new TvxSizeConstraints(FConstraints, this)),
      FRender(std::make_unique<TComplexRender>())
{
    setObjectName(QStringLiteral("Hint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    connect(FFont, &TFont::Changed, this, [this] { UpdateHint(); });
}

TvxToolHint::~TvxToolHint() = default;

void TvxToolHint::SetActive(bool Value)
{
    // Switching on shows nothing by itself; the hint appears with the next UpdateHint. Switching
    // off hides it at once.
    FActive = Value;
    if (!Value)
        hide();
}

void TvxToolHint::SetStyles(TSyntStyles *Value)
{
    FStyles = Value;
    UpdateHint();
}

TImageList *TvxToolHint::Images() const
{
    return qobject_cast<TImageList *>(FImages.data());
}

void TvxToolHint::SetImages(TImageList *Value)
{
    FImages = Value;
    UpdateHint();
}

void TvxToolHint::SetFormatted(bool Value)
{
    FFormatted = Value;
    UpdateHint();
}

void TvxToolHint::SetLayoutSide(TLayoutSide Value)
{
    FLayoutSide = Value;
    UpdateHint();
}

const QObject *TvxToolHint::StreamOwner() const
{
    return FPopup;
}

void TvxToolHint::SetFont(TFont *Value)
{
    if (Value)
        FFont->Assign(*Value);
}

void TvxToolHint::SetColor(TColor Value)
{
    FColor = Value;
    // The colour does not affect the size, so a repaint is enough here, while the setters for
    // text, images and layout go through UpdateHint to measure and place the hint anew.
    update();
}

void TvxToolHint::SetText(const QString &Value)
{
    FText = Value;
    UpdateHint();
}

void TvxToolHint::PrepareRender(TCanvas &Canvas)
{
    Canvas.Font().Assign(*FFont);
    // The renderer keeps this pointer, and the callers pass a canvas that lives on their stack.
    // They therefore have to set the renderer's canvas back to null before they return.
    FRender->SetCanvas(&Canvas);
    FRender->SetStyles(FStyles ? FStyles->Styles() : nullptr);
    FRender->SetFont(FFont);
    FRender->SetImages(Images());
    // Lines may end in LF or CRLF: "a\r\nb" is split at the LF, and the CR left on "a" is then cut
    // off.
    QStringList lines = FText.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    FRender->SetLines(lines);
}

QSize TvxToolHint::HintSize(int MaxWidth)
{
    // Formatted text takes the size the renderer measures, whatever MaxWidth says; only plain text
    // is wrapped to it.
    if (FFormatted) {
        TCanvas canvas;
        PrepareRender(canvas);
        const QSize size(FRender->GetWidth() + 4, FRender->GetHeight() + 4);
        FRender->SetCanvas(nullptr);
        return size;
    }
    const QFontMetrics metrics(FFont->ToQFont());
    // The wrap width leaves out the 3 pixels on either side that paintEvent keeps free, 6 in
    // total, and stays at least 1. The height of 100000 merely lets the text grow as far as it
    // needs.
    const QRect text = metrics.boundingRect(QRect(0, 0, std::max(MaxWidth - 6, 1), 100000),
                                            Qt::TextWordWrap | Qt::TextExpandTabs, FText);
    return QSize(text.width() + 6, text.height() + 2 + 4);
}

void TvxToolHint::UpdateHint()
{
    QRect place;
    // The one place that decides whether the hint is seen. It needs to be active, with a text and
    // a showing popup, and there has to be a place beside the popup's window, which serves as the
    // anchor here. If one of these fails, the hint is hidden.
    if (FActive && FPopup->IsShowing() && !FText.isEmpty()
        && CalcPopupBounds(FConstraints, FLayoutSide, FMinMaxWidth, place, FPopup->Container()->geometry(),
                           [this](int MaxWidth) { return HintSize(MaxWidth); }, FPopup->Monitors())) {
        setGeometry(place);
        show();
        raise();
        update();
        return;
    }
    hide();
}

void TvxToolHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), platform::ColorToQColor(FColor));
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (FFormatted) {
        TCanvas canvas(&painter);
        canvas.Brush().SetColor(FColor);
        TCustomSyntaxMemo::Guarded("tool hint, paint", [&] {
            // Prepared again for painting because the measurement used a different canvas. The
            // lines are then drawn one below the other, each as high as the renderer says,
            // starting one pixel inside the border.
            PrepareRender(canvas);
            int top = 1;
            for (int i = 0; i < FRender->GetCount(); ++i) {
                const int height = FRender->GetLineHeight(i);
                FRender->DrawLine(i, QRect(1, top, width() - 2, height), false);
                top += height;
            }
        });
        FRender->SetCanvas(nullptr);
        return;
    }
    painter.setFont(FFont->ToQFont());
    painter.setPen(platform::ColorToQColor(FFont->Color()));
    painter.drawText(rect().adjusted(3, 1, -3, -1), Qt::TextWordWrap | Qt::TextExpandTabs, FText);
}

// ---- The popup ---------------------------------------------------------------------------------------

TPopupControl::TPopupControl(QObject *Owner)
    : TComponent(Owner), FContainer(std::make_unique<TvxPopupContainer>(this)), FToolHint(new TvxToolHint(this)),
      FControls(new TvxControlCollection(this)), FConstraintsObject(new TvxSizeConstraints(FConstraints, this))
{
}

// Stores the method and installs a handler that calls it, in place of any function assigned to
// OnChange before. The handler reads FOnChangeMethod at the time of the call. The two setters that
// follow do the same for their events.
void TPopupControl::SetOnChangeMethod(const TMethod &Value)
{
    FOnChangeMethod = Value;
    OnChange = [this](QObject *Sender) { FOnChangeMethod.Invoke<void(QObject *)>(Sender); };
}

void TPopupControl::SetOnShowMethod(const TMethod &Value)
{
    FOnShowMethod = Value;
    OnShow = [this](QObject *Sender) { FOnShowMethod.Invoke<void(QObject *)>(Sender); };
}

void TPopupControl::SetOnCloseUpMethod(const TMethod &Value)
{
    FOnCloseUpMethod = Value;
    OnCloseUp = [this](QObject *Sender, bool &Accept) { FOnCloseUpMethod.Invoke<void(QObject *, bool &)>(Sender, Accept); };
}

TPopupControl::~TPopupControl()
{
    // The filters go first, so that no event reaches a popup that is partly torn down. The extra
    // controls and the main control are children of the container and are deleted before it.
    // OnCloseUp is not raised on this way out.
    RemoveFilters();
    delete FControls;
    FControls = nullptr;
    delete FToolHint;
    delete FControl.data();
    FContainer.reset();
}

void TPopupControl::SetOwnerControl(QWidget *Value)
{
    if (FOwnerControl == Value)
        return;
    // Closed before the owner changes, because the filters sit on the old owner and CloseUp gives
    // the focus back to it.
    CloseUp(false);
    FOwnerControl = Value;
}

void TPopupControl::SetControl(QWidget *Value)
{
    if (FControl == Value)
        return;
    CloseUp(false);
    // The popup owns its main control: the previous one is deleted here and the last one in the
    // destructor. With a null Value the container is left without a main control, and Popup then
    // opens nothing.
    delete FControl.data();
    FControl = Value;
    if (Value) {
        Value->setParent(FContainer.get());
        Value->setFocusPolicy(Qt::NoFocus);
        Value->show();
        FContainer->LayoutControls();
    }
}

int TPopupControl::Width() const
{
    return FContainer->width();
}

void TPopupControl::SetWidth(int Value)
{
    FContainer->resize(Value, FContainer->height());
}

int TPopupControl::Height() const
{
    return FContainer->height();
}

void TPopupControl::SetHeight(int Value)
{
    FContainer->resize(FContainer->width(), Value);
}

bool TPopupControl::Shadow() const
{
    return FContainer->Shadow();
}

void TPopupControl::SetShadow(bool Value)
{
    FContainer->SetShadow(Value);
}

void TPopupControl::SetControls(const TvxControlCollection *Value)
{
    FControls->Assign(Value);
}

QList<QRect> TPopupControl::Monitors() const
{
    // A list supplied through FMonitors replaces the real screens for the popup and for its hint
    // alike.
    return FMonitors ? FMonitors() : ScreenGeometries();
}

bool TPopupControl::IsShowing() const
{
    return FContainer && FContainer->isVisible();
}

QSize TPopupControl::GetPopupSize(int MaxWidth)
{
    Q_UNUSED(MaxWidth);
    return FContainer->size();
}

QSize TPopupControl::PopupSize(int MaxWidth)
{
    QSize size = GetPopupSize(MaxWidth);
    // An empty size is passed on as it is. Adding controls and frame would make it positive, and
    // CalcPopupBounds would no longer see that there is nothing to show.
    if (size.width() <= 0)
        return size;
    // Adds what LayoutControls will take away again. Content of 200 x 100 with a status bar 20
    // high at the bottom and a frame of 1 gives 202 x 122.
    for (int i = 0; i < FControls->Count(); ++i) {
        const TvxControlItem *item = FControls->Items(i);
        const QWidget *control = item->Control();
        if (!control || control->isHidden())
            continue;
        switch (item->Align()) {
        case TvxControlItem::alTop:
        case TvxControlItem::alBottom: size.rheight() += control->sizeHint().height(); break;
        case TvxControlItem::alLeft:
        case TvxControlItem::alRight: size.rwidth() += control->sizeHint().width(); break;
        default: break;
        }
    }
    const int frame = FContainer->FrameSize();
    return size + QSize(2 * frame, 2 * frame);
}

bool TPopupControl::PlaceFor(const QRect &Anchor, QRect &Result)
{
    // Asking for a place asks for the size, and in the completion popup that runs the filter and
    // refills the list. A call is therefore more than a calculation.
    return CalcPopupBounds(FConstraints, FLayoutSide, FMinMaxWidth, Result, Anchor,
                           [this](int MaxWidth) { return PopupSize(MaxWidth); }, Monitors());
}

void TPopupControl::Popup(const QRect &Rect)
{
    // Kept so that UpdatePosition can place the popup again without being told where the anchor
    // is.
    FAnchor = Rect;
    QRect place;
    // A popup that is already open just moves to the new anchor, without OnShow. When no place is
    // found, or the main control has gone, it closes without accepting.
    if (IsShowing()) {
        if (FControl && PlaceFor(Rect, place))
            FContainer->setGeometry(place);
        else
            CloseUp(false);
        return;
    }
    if (!FOwnerControl || !FControl)
        return;
    FContainer->hide();
    // Top-level beside the owner's window, never a child of it.
    FContainer->setParent(FOwnerControl->window(), FContainer->windowFlags());
    // The place is settled before anything is shown, so a popup with nothing to offer does not
    // flash up. The parent set just above is taken back in that case.
    if (!PlaceFor(Rect, place)) {
        FContainer->setParent(nullptr, FContainer->windowFlags());
        return;
    }
    FContainer->setGeometry(place);
    // A hidden widget gets its resize event when it is shown, so the controls are laid out here
    // for the first sight of the window. The filters follow once it is visible, and DoShow comes
    // last so that handlers find an open popup.
    FContainer->LayoutControls();
    FContainer->show();
    FContainer->raise();
    InstallFilters();
    DoShow();
}

void TPopupControl::CloseUp(bool Accept)
{
    // Until the code at the end has run, the window is still visible. FClosing therefore stops a
    // second CloseUp that a handler, or an editor change made while accepting, might cause.
    if (!IsShowing() || FClosing)
        return;
    // Removed before the handlers run, so that events they cause in the owner are not treated as
    // input to the popup.
    RemoveFilters();
    FClosing = true;
    struct Finally {
        TPopupControl *Self;
        ~Finally()
        {
            // A destructor does the hiding, so it also happens when a handler throws. Otherwise
            // the window would stay open with its filters gone and FClosing set.
            Self->FToolHint->hide();
            Self->FContainer->hide();
            // The container belongs to this popup, not to the owner's window. While it is that
            // window's child, Qt would delete it together with the window.
            Self->FContainer->setParent(nullptr, Self->FContainer->windowFlags());
            // The focus comes back to the editor unless the user put it elsewhere.
            const QWidget *focus = QApplication::focusWidget();
            if (Self->FOwnerControl && (!focus || Self->IsInside(focus, Self->FContainer.get())))
                Self->FOwnerControl->setFocus();
            Self->FClosing = false;
        }
    } finally{this};
    // Accept is passed by reference: a handler can turn an acceptance into a cancel, or the
    // reverse, before DoCloseUp acts on it.
    if (OnCloseUp)
        OnCloseUp(this, Accept);
    DoCloseUp(Accept);
}

void TPopupControl::DoShow()
{
    if (OnShow)
        OnShow(this);
    // Opening counts as a change too, so OnChange learns of the first state without waiting for
    // the user to move.
    Change();
}

void TPopupControl::DoCloseUp(bool Accept)
{
    Q_UNUSED(Accept);
}

void TPopupControl::Change()
{
    if (OnChange)
        OnChange(this);
}

bool TPopupControl::IsInside(const QWidget *Widget, const QWidget *Ancestor) const
{
    // A widget counts as inside itself, and null on either side is outside. isAncestorOf looks
    // within one window only, so the container is not inside the owner although it is a child of
    // the owner's window.
    return Widget && Ancestor && (Widget == Ancestor || Ancestor->isAncestorOf(Widget));
}

void TPopupControl::InstallFilters()
{
    // FFiltering makes a second call harmless and tells eventFilter whether the popup is
    // listening. RemoveFilters has the same guard, so the two may be called without keeping count.
    if (FFiltering)
        return;
    FFiltering = true;
    FFiltered.clear();
    FFiltered << FOwnerControl.data();
    // A scroll area gets keys itself but mouse and wheel events through its viewport, so both have
    // to be watched.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(FOwnerControl.data()))
        FFiltered << area->viewport();
    if (FControl)
        FFiltered << FControl.data();
    for (const QPointer<QObject> &object : std::as_const(FFiltered))
        if (object)
            object->installEventFilter(this);
    // Clicks anywhere else, caught before their widget has them.
    qApp->installEventFilter(this);
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget *Old, QWidget *Now) {
                                   TCustomSyntaxMemo::Guarded("popup, focus", [&] { FocusChanged(Old, Now); });
                               });
}

void TPopupControl::RemoveFilters()
{
    if (!FFiltering)
        return;
    FFiltering = false;
    // The list holds guarded pointers because the owner or the control may be deleted while the
    // popup is open; entries that have become null are skipped.
    for (const QPointer<QObject> &object : std::as_const(FFiltered))
        if (object)
            object->removeEventFilter(this);
    FFiltered.clear();
    if (qApp)
        qApp->removeEventFilter(this);
    disconnect(FFocusConnection);
}

void TPopupControl::PostRefocus()
{
    // Queued, because the caller is still inside a focus change or a focus event. The guarded
    // pointer covers an owner that is deleted before the call runs.
    QPointer<QWidget> owner = FOwnerControl;
    QMetaObject::invokeMethod(
        this,
        [owner] {
            if (owner)
                owner->setFocus();
        },
        Qt::QueuedConnection);
}

void TPopupControl::PostUpdateHint()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested when the queued call runs, not when it is posted: a hint hidden in the
            // meantime stays hidden.
            if (FToolHint->isVisible())
                FToolHint->UpdateHint();
        },
        Qt::QueuedConnection);
}

void TPopupControl::FocusChanged(QWidget *Old, QWidget *Now)
{
    Q_UNUSED(Old);
    if (!IsShowing())
        return;
    // No focus widget at all: the application was left (another program took the focus) or the
    // owner was hidden. A stay-on-top popup must not float over the other program.
    if (!Now) {
        CloseUp(false);
        return;
    }
    // The focus has gone into the popup itself: it stays open and the owner gets the focus back.
    // Focus anywhere else outside the owner closes it below.
    if (IsInside(Now, FContainer.get())) {
        PostRefocus();
        return;
    }
    if (!IsInside(Now, FOwnerControl))
        CloseUp(false);
}

bool TPopupControl::eventFilter(QObject *Watched, QEvent *Event)
{
    // Guards against events that still arrive after RemoveFilters, for instance when the popup
    // closed while the same event was being delivered.
    if (!FFiltering)
        return false;
    bool swallow = false;
    TCustomSyntaxMemo::Guarded("popup", [&] {
        // The main control is in FFiltered as well, so it has to be tested first. Otherwise its
        // own mouse presses would reach MemoEvent as input of the owner and close the popup. Its
        // events are not swallowed.
        if (Watched == FControl.data()) {
            ControlEvent(Event);
            return;
        }
        if (FFiltered.contains(Watched)) {
            swallow = MemoEvent(Watched, Event);
            return;
        }
        // The application-wide part: a press outside the owner and the window closes the popup,
        // and one on an extra control when that control says so.
        if (Event->type() != QEvent::MouseButtonPress || !Watched->isWidgetType())
            return;
        // The application filter also sees presses sent to window objects that are not widgets.
        // They were turned away above, which makes this cast valid.
        const auto *widget = static_cast<QWidget *>(Watched);
        if (IsInside(widget, FOwnerControl))
            return; // the owner's own filter sees it
        if (IsInside(widget, FContainer.get())) {
            // A press on the main control or on the bare frame keeps the popup open; for an extra
            // control the item's CloseOnClick decides.
            if (!IsInside(widget, FControl) && widget != FContainer.get() && FControls->IsCloseOnClick(widget))
                CloseUp(false);
            return;
        }
        // The hint is a window of its own, so a press on it counts as neither inside the container
        // nor outside the popup.
        if (widget->window() != FToolHint)
            CloseUp(false);
    });
    return swallow;
}

bool TPopupControl::MemoEvent(QObject *Watched, QEvent *Event)
{
    Q_UNUSED(Watched);
    // The result says whether the event is swallowed. A press or a wheel turn closes the popup and
    // still reaches the owner; Escape closes it and goes no further.
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::Wheel:
        CloseUp(false);
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
            CloseUp(false);
            return true;
        }
        return false;
    default: return false;
    }
}

void TPopupControl::ControlEvent(QEvent *Event)
{
    // The main control never keeps the focus: if it gets it, the owner is given it back later, and
    // a press on it returns the focus at once when the owner has lost it.
    if (Event->type() == QEvent::FocusIn) {
        PostRefocus();
    } else if (Event->type() == QEvent::MouseButtonPress && FOwnerControl && !FOwnerControl->hasFocus()) {
        FOwnerControl->setFocus();
    }
}

// ---- The editor's popup ------------------------------------------------------------------------------

TSyntMemoPopup::TSyntMemoPopup(QObject *Owner) : TPopupControl(Owner) {}

TSyntMemoPopup::~TSyntMemoPopup()
{
    if (TCustomSyntaxMemo *memo = SyntMemo())
        memo->RemovePlugin(this);
}

TCustomSyntaxMemo *TSyntMemoPopup::SyntMemo() const
{
    // The editor is not stored separately; it is the owner control seen as an editor. An owner of
    // another class gives null.
    return qobject_cast<TCustomSyntaxMemo *>(OwnerControl());
}

void TSyntMemoPopup::SetSyntMemo(TCustomSyntaxMemo *Value)
{
    if (SyntMemo() == Value)
        return;
    // The order matters: off the old editor, then the change of owner, which closes an open popup,
    // then onto the new editor as a plug-in.
    if (TCustomSyntaxMemo *old = SyntMemo())
        old->RemovePlugin(this);
    SetOwnerControl(Value);
    if (Value)
        Value->AddPlugin(this);
}

void TSyntMemoPopup::ShowAtPos(QPoint CaretPos)
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo || !Control())
        return;
    memo->CancelHint();
    // The caret position becomes a screen point, and the anchor is as high as the text line there.
    // The popup thus goes below the line, or above it, without covering it.
    const QPoint pixel = memo->viewport()->mapToGlobal(memo->CaretPosToPixel(CaretPos));
    Popup(QRect(pixel, QSize(10, memo->GetSubLineHeightAt(CaretPos))));
}

bool TSyntMemoPopup::UpdatePosition()
{
    if (!IsShowing())
        return false;
    QRect place;
    // Finding the place measures the content again, so this also refreshes the contents of a popup
    // that filters while measuring. When nothing is left to show or no place is found, the popup
    // closes. The result tells whether it is still open.
    if (!PlaceFor(Anchor(), place)) {
        CloseUp(false);
        return false;
    }
    Container()->setGeometry(place);
    Container()->update();
    return true;
}

void TSyntMemoPopup::BeforeCommand(int Command, const QVariant &Data, bool &Handled)
{
    Q_UNUSED(Data);
    // Handled is assigned for every command, and DoExecute runs for the popup's own command alone.
    // If DoExecute returns false, the command counts as not handled.
    Handled = Command == FCommandID && DoExecute();
}

void TSyntMemoPopup::AfterCommand(int Command, const QVariant &Data, bool &Handled)
{
    Q_UNUSED(Command);
    Q_UNUSED(Data);
    Q_UNUSED(Handled);
}

void TSyntMemoPopup::CommandEnabled(int Command, const QVariant &Data, bool &Enabled)
{
    Q_UNUSED(Data);
    if (Command == FCommandID)
        Enabled = true;
}

bool TSyntMemoPopup::DoExecute()
{
    return false;
}

// ---- The list box of the list popups ----------------------------------------------------------------

// The rows of the list: only their number; the popup measures and draws them.
class TvxPopupListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The list is flat: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : FCount; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    void SetCount(int Value)
    {
        // The reset also drops current row and selection, so callers choose a row after setting
        // the count. Setting the same count again is used to make the view measure its rows anew.
        beginResetModel();
        FCount = std::max(Value, 0);
        endResetModel();
    }

private:
    int FCount = 0;
};

namespace {

// Joins Qt's view to the popup: the view asks for sizes and painting by index, and the calls go to
// the virtual MeasureItem and DrawItem. A subclass changes the look of its rows by overriding
// those two.
class TPopupListDelegate : public QAbstractItemDelegate {
public:
    explicit TPopupListDelegate(TSyntMemoPopupList *Popup) : QAbstractItemDelegate(Popup->GetListBox()), FPopup(Popup)
    {
    }
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        TCustomSyntaxMemo::Guarded("popup list", [&] {
            TCanvas canvas(Painter);
            FPopup->DrawItem(canvas, Index.row(), Option.rect, Option.state.testFlag(QStyle::State_Selected));
        });
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        int height = 0;
        TCustomSyntaxMemo::Guarded("popup list", [&] { height = FPopup->MeasureItem(Index.row()); });
        return QSize(Option.rect.width(), height);
    }

private:
    TSyntMemoPopupList *FPopup;
};

// Wheel units of one notch.
constexpr int WheelNotch = 120;

} // namespace

TvxPopupListBox::TvxPopupListBox(TSyntMemoPopupList *Popup) : FPopup(Popup), FModel(new TvxPopupListModel(this))
{
    setModel(FModel);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling by whole rows fits TopIndex and WheelBy, which count in rows and not in pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Without tracking, move events arrive only while a button is down, and ListMouseMove could
    // not select the row under a hovering mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

int TvxPopupListBox::Count() const
{
    return FModel->rowCount();
}

void TvxPopupListBox::SetCount(int Value)
{
    FModel->SetCount(Value);
}

int TvxPopupListBox::ItemIndex() const
{
    const QModelIndex index = currentIndex();
    // A row counts only if it is both current and selected; -1 stands for no choice, which callers
    // use to tell accepting from cancelling.
    return index.isValid() && selectionModel()->isSelected(index) ? index.row() : -1;
}

void TvxPopupListBox::SetItemIndex(int Value)
{
    // An index out of range, -1 included, clears selection and current row together, so that
    // ItemIndex then returns -1.
    if (Value < 0 || Value >= Count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = FModel->index(Value);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

int TvxPopupListBox::TopIndex() const
{
    // The row under a point just inside the top left corner; 0 if there is no row there, as in an
    // empty list.
    const QModelIndex index = indexAt(QPoint(1, 1));
    return index.isValid() ? index.row() : 0;
}

void TvxPopupListBox::SetTopIndex(int Value)
{
    if (Value >= 0 && Value < Count())
        scrollTo(FModel->index(Value), QAbstractItemView::PositionAtTop);
}

int TvxPopupListBox::ItemAtPos(QPoint Pos) const
{
    const QModelIndex index = indexAt(Pos);
    return index.isValid() ? index.row() : -1;
}

void TvxPopupListBox::WheelBy(int AngleDelta)
{
    if (AngleDelta == 0)
        return;
    // Turning the wheel the other way drops the part of a notch collected so far, so the new
    // direction does not first have to make up for it.
    if ((FWheelRest > 0 && AngleDelta < 0) || (FWheelRest < 0 && AngleDelta > 0))
        FWheelRest = 0;
    // Fine wheels send less than a notch at a time, so the units add up: three turns of 40 make
    // one row. A delta of 300 gives 2 rows and leaves 60 for the next event.
    FWheelRest += AngleDelta;
    const int notches = FWheelRest / WheelNotch;
    FWheelRest -= notches * WheelNotch;
    if (notches == 0 || Count() == 0)
        return;
    // A positive delta scrolls towards the start, hence the minus. The clamp needs at least one
    // row, which is why an empty list returned above.
    const int top = std::clamp(TopIndex() - notches, 0, Count() - 1);
    if (top != TopIndex())
        SetTopIndex(top);
}

void TvxPopupListBox::mousePressEvent(QMouseEvent *Event)
{
    // The view goes first so that its current row is already the one clicked when ListClick
    // reports the change.
    QListView::mousePressEvent(Event);
    TCustomSyntaxMemo::Guarded("popup list", [this] { FPopup->ListClick(); });
}

void TvxPopupListBox::mouseReleaseEvent(QMouseEvent *Event)
{
    QListView::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton)
        TCustomSyntaxMemo::Guarded("popup list", [&] { FPopup->ListMouseUp(Event->position().toPoint()); });
}

void TvxPopupListBox::mouseDoubleClickEvent(QMouseEvent *Event)
{
    QListView::mouseDoubleClickEvent(Event);
    TCustomSyntaxMemo::Guarded("popup list", [this] { FPopup->ListDoubleClick(); });
}

void TvxPopupListBox::mouseMoveEvent(QMouseEvent *Event)
{
    // The view handles moves with a button down. Plain hovering goes to the popup alone, which
    // selects the row if AutoSelect asks for it.
    if (Event->buttons() != Qt::NoButton)
        QListView::mouseMoveEvent(Event);
    TCustomSyntaxMemo::Guarded("popup list", [&] { FPopup->ListMouseMove(Event->position().toPoint()); });
}

void TvxPopupListBox::wheelEvent(QWheelEvent *Event)
{
    // Accepted whatever happens next, so that the wheel event does not travel on to the parent
    // widget at the ends of the list.
    Event->accept();
    TCustomSyntaxMemo::Guarded("popup list, wheel", [this, Event] { WheelBy(Event->angleDelta().y()); });
}

// ---- The list popup --------------------------------------------------------------------------------

TSyntMemoPopupList::TSyntMemoPopupList(QObject *Owner)
    : TSyntMemoPopup(Owner), FListBox(new TvxPopupListBox(this)), FFont(new TFont(this))
{
    FListBox->setItemDelegate(new TPopupListDelegate(this));
    // Hands the list to the popup as its main control, which puts it into the container and makes
    // the popup responsible for deleting it.
    SetControl(FListBox);
    connect(FFont, &TFont::Changed, this, [this] {
        FListBox->setFont(FFont->ToQFont());
        // The same count again: the model reset makes the view ask for the row heights of the new
        // font.
        FListBox->SetCount(FListBox->Count());
    });
    SetBgColor(clWindow);
}

TSyntMemoPopupList::~TSyntMemoPopupList() = default;

void TSyntMemoPopupList::SetDropDownCount(int Value)
{
    if (Value < 0 || Value > 100)
        throw Exception(QStringLiteral("Invalid drop-down count"));
    FDropDownCount = Value;
}

void TSyntMemoPopupList::SetFont(TFont *Value)
{
    if (Value)
        FFont->Assign(*Value);
}

void TSyntMemoPopupList::SetBgColor(TColor Value)
{
    FBgColor = Value;
    QPalette palette = FListBox->palette();
    // The palette colours the area below the last row; the rows themselves are filled by DrawItem,
    // which uses FBgColor.
    palette.setColor(QPalette::Base, platform::ColorToQColor(Value));
    FListBox->setPalette(palette);
    FListBox->viewport()->update();
}

void TSyntMemoPopupList::SetItemHeight(int Value)
{
    FItemHeight = Value;
    FListBox->SetCount(FListBox->Count());
}

void TSyntMemoPopupList::SetIntegralHeight(bool Value)
{
    FIntegralHeight = Value;
}

int TSyntMemoPopupList::MeasureItem(int Index)
{
    Q_UNUSED(Index);
    return FItemHeight;
}

void TSyntMemoPopupList::DrawItem(TCanvas &Canvas, int Index, const QRect &Rect, bool Selected)
{
    Q_UNUSED(Index);
    Canvas.Brush().SetColor(Selected ? clHighlight : FBgColor);
    Canvas.FillRect(Rect);
}

void TSyntMemoPopupList::DoAccept() {}

void TSyntMemoPopupList::DoCloseUp(bool Accept)
{
    // Runs inside CloseUp, before the window is hidden, so DoAccept can still read the selected
    // row from the list.
    if (Accept)
        DoAccept();
}

QSize TSyntMemoPopupList::ListSize()
{
    // While the popup is closed, the list's size may lag behind that of the container, so the
    // layout is brought up to date first. The result is the list alone; PopupSize adds the extra
    // controls and the frame.
    if (!IsShowing())
        Container()->LayoutControls();
    QSize size = FListBox->size();
    // Integral height cuts off a partial last row: 95 pixels with rows of 20 become 95 / 20 * 20 =
    // 80. A list no higher than one row is left as it is.
    if (FIntegralHeight && FItemHeight > 0 && size.height() > FItemHeight)
        size.setHeight(size.height() / FItemHeight * FItemHeight);
    return size;
}

void TSyntMemoPopupList::ListMouseUp(QPoint Pos)
{
    // A release inside the list accepts the row chosen by the press; if the mouse was dragged out
    // before the release, the popup closes without accepting. With OnlyDblClick set, a single
    // click merely selects.
    if (!FOnlyDblClick && IsShowing())
        CloseUp(FListBox->viewport()->rect().contains(Pos));
}

void TSyntMemoPopupList::ListDoubleClick()
{
    if (IsShowing())
        CloseUp(FListBox->ItemIndex() >= 0);
}

void TSyntMemoPopupList::ListClick()
{
    if (IsShowing())
        Change();
}

void TSyntMemoPopupList::ListMouseMove(QPoint Pos)
{
    if (!FAutoSelect || !IsShowing())
        return;
    const int index = FListBox->ItemAtPos(Pos);
    // Below the last row the index is -1 and the selection stays. Moves within the selected row
    // raise no change.
    if (index >= 0 && index != FListBox->ItemIndex()) {
        FListBox->SetItemIndex(index);
        Change();
    }
}

bool TSyntMemoPopupList::MemoEvent(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(Event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: CloseUp(true); return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int before = FListBox->ItemIndex();
            // The list has no focus, so it is sent a copy of the key. The copy has no modifiers,
            // so Shift or Ctrl held in the editor does not alter how the list moves.
            QKeyEvent copy(key->type(), key->key(), Qt::NoModifier);
            QCoreApplication::sendEvent(FListBox, &copy);
            // The view moves its current row; the selection follows it.
            if (FListBox->currentIndex().isValid())
                FListBox->SetItemIndex(FListBox->currentIndex().row());
            if (FListBox->ItemIndex() != before)
                Change();
            return true;
        }
        default: break;
        }
        break;
    }
    case QEvent::Wheel:
        // The wheel over the owner scrolls the list and is swallowed, unlike in the base class,
        // where it closes the popup.
        FListBox->WheelBy(static_cast<QWheelEvent *>(Event)->angleDelta().y());
        return true;
    default: break;
    }
    return TSyntMemoPopup::MemoEvent(Watched, Event);
}

// ---- The completion popup --------------------------------------------------------------------------

namespace {

// A display line without its slash segments: "//" stands for one slash, "/seg/" goes away whole
// and a slash without a partner keeps the rest as it is.
QString WithoutSlashSegments(const QString &S)
{
    // "a/b/c//d" is read as "a", the segment "/b/" that is dropped, "c", the pair "//" that gives
    // one slash, and "d": the result is "ac/d". "x/y" has no closing slash and stays whole.
    QString result;
    result.reserve(S.size());
    qsizetype i = 0;
    while (i < S.size()) {
        const QChar c = S.at(i);
        if (c != u'/') {
            result += c;
            ++i;
        } else if (i + 1 < S.size() && S.at(i + 1) == u'/') {
            result += u'/';
            i += 2;
        } else {
            const qsizetype next = S.indexOf(u'/', i + 1);
            if (next < 0) {
                result += S.mid(i);
                break;
            }
            i = next + 1;
        }
    }
    return result;
}

bool IsCharSequence(const QString &Item, const QString &Filter)
{
    qsizetype at = 0;
    for (const QChar c : Filter) {
        // The characters of Filter have to occur in this order, with gaps allowed. "GTX" is found
        // in "GETTEXT" at 0, 2 and 5, while "XG" is not, since no G follows the X. Moving on by
        // one after a hit makes a doubled character need two occurrences; an empty filter matches
        // everything.
        at = Item.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// A typed character: text without Ctrl (AltGr arrives as Ctrl+Alt on some systems).
bool TypedChar(const QKeyEvent &Key, QChar &C)
{
    if (Key.text().isEmpty())
        return false;
    const Qt::KeyboardModifiers mods = Key.modifiers();
    if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier))
        return false;
    C = Key.text().at(0);
    // Backspace counts as typed although it is a control character; others such as Tab or Enter do
    // not.
    return C == u'\b' || C >= QChar(32);
}

} // namespace

TAutoCompletePopup::TAutoCompletePopup(QObject *Owner)
    : TSyntMemoPopupList(Owner), FItems(new TStringList(this)), FDisplayItems(new TStringList(this)),
      FRender(std::make_unique<TComplexRender>())
{
    SetCommandID(700);
    Container()->SetSizeable(true);
    // Every change of either list marks sorted order, display lines and upper-case copies as out
    // of date. They are rebuilt when next needed, not at each added line.
    FItems->OnChange = [this](QObject *) { ListsChanged(); };
    FDisplayItems->OnChange = [this](QObject *) { ListsChanged(); };
    FRender->SetFont(Font());
    FRender->SetFormatted(true);
    FRender->SetWithColumns(true);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { TCustomSyntaxMemo::Guarded("completion", [this] { TimerFired(); }); });
    connect(Font(), &TFont::Changed, this, [this] {
        FRender->SetFont(Font());
        if (FCanvas)
            FCanvas->Font().Assign(*Font());
    });
}

TAutoCompletePopup::~TAutoCompletePopup()
{
    FTimer.stop();
    // The list may still paint through the renderer while the base classes go.
    GetListBox()->setItemDelegate(nullptr);
}

TStrings *TAutoCompletePopup::Items() const
{
    return FItems;
}

void TAutoCompletePopup::SetItems(TStrings *Value)
{
    // The rows of an open popup point into the old list by index, so it is closed before the list
    // is replaced. The setters for display items, images and styles close it as well.
    CloseUp(false);
    FItems->Assign(Value);
    ListsChanged();
}

TStrings *TAutoCompletePopup::DisplayItems() const
{
    return FDisplayItems;
}

void TAutoCompletePopup::SetDisplayItems(TStrings *Value)
{
    CloseUp(false);
    FDisplayItems->Assign(Value);
    ListsChanged();
}

TImageList *TAutoCompletePopup::Images() const
{
    return qobject_cast<TImageList *>(FImages.data());
}

void TAutoCompletePopup::SetImages(TImageList *Value)
{
    CloseUp(false);
    FImages = Value;
    FRender->SetImages(Value);
}

void TAutoCompletePopup::SetStyles(TSyntStyles *Value)
{
    CloseUp(false);
    FStyles = Value;
    FRender->SetStyles(Value ? Value->Styles() : nullptr);
}

void TAutoCompletePopup::SetStartExpr(const QString &Value)
{
    FStartExpr = Value;
    FStartRegExpr.SetExpression(Value);
}

void TAutoCompletePopup::SetSortType(TAutoCompleteSort Value)
{
    FSortType = Value;
    // Takes effect at the next Execute, which sorts when the lists are marked as changed; an open
    // popup keeps its present order.
    ListsChanged();
}

void TAutoCompletePopup::SetOptions(TAutoCompleteOptions Value)
{
    FOptions = Value;
    FRender->SetFormatted(Value.testFlag(aoFormatted));
    FRender->SetWithColumns(Value.testFlag(aoWithColumns));
    // The two strings belong together, the second being the upper-case form of the first, so they
    // are cleared as a pair.
    FLastFilter.clear();
    FLastUpperFilter.clear();
}

void TAutoCompletePopup::SetFilterType(TAutoCompleteFilter Value)
{
    FFilterType = Value;
    // An open popup is filtered again at once, because placing it asks for its size; on a closed
    // one the call does nothing.
    UpdatePosition();
}

void TAutoCompletePopup::SetFixedItemHeight(bool Value)
{
    CloseUp(false);
    FFixedItemHeight = Value;
    GetListBox()->SetUniformRows(Value);
}

int TAutoCompletePopup::ColumnSpace() const
{
    return FRender->ColumnSpace();
}

void TAutoCompletePopup::SetColumnSpace(int Value)
{
    FRender->SetColumnSpace(Value);
}

// Works as SetOnChangeMethod does: the method is kept and a handler that calls it replaces the
// function set before. The event setters below follow the same pattern.
void TAutoCompletePopup::SetOnGetAutoCompleteListMethod(const TMethod &Value)
{
    FOnGetAutoCompleteListMethod = Value;
    OnGetAutoCompleteList = [this](QObject *a, QPoint b, TStrings *c, TStrings *d) { FOnGetAutoCompleteListMethod.Invoke<void(QObject *, QPoint, TStrings *, TStrings *)>(a, b, c, d); };
}

void TAutoCompletePopup::SetOnBeforeCompleteMethod(const TMethod &Value)
{
    FOnBeforeCompleteMethod = Value;
    OnBeforeComplete = [this](QObject *a, QString &b) { FOnBeforeCompleteMethod.Invoke<void(QObject *, QString &)>(a, b); };
}

void TAutoCompletePopup::SetOnAfterCompleteMethod(const TMethod &Value)
{
    FOnAfterCompleteMethod = Value;
    OnAfterComplete = [this](QObject *a, const QString &b) { FOnAfterCompleteMethod.Invoke<void(QObject *, const QString &)>(a, b); };
}

void TAutoCompletePopup::SetOnDefineStartPosMethod(const TMethod &Value)
{
    FOnDefineStartPosMethod = Value;
    OnDefineStartPos = [this](QObject *a, QPoint &b) { FOnDefineStartPosMethod.Invoke<void(QObject *, QPoint &)>(a, b); };
}

void TAutoCompletePopup::SetOnCheckCharMethod(const TMethod &Value)
{
    FOnCheckCharMethod = Value;
    OnCheckChar = [this](QObject *a, QChar b, bool &c) { FOnCheckCharMethod.Invoke<void(QObject *, QChar, bool &)>(a, b, c); };
}

void TAutoCompletePopup::SetOnKeyPressMethod(const TMethod &Value)
{
    FOnKeyPressMethod = Value;
    OnKeyPress = [this](QObject *a, QChar &b) { FOnKeyPressMethod.Invoke<void(QObject *, QChar &)>(a, b); };
}

void TAutoCompletePopup::SetOnFilterMethod(const TMethod &Value)
{
    FOnFilterMethod = Value;
    OnFilter = [this](TAutoCompletePopup *a, const QString &b, const QString &c, const QString &d, bool &e) { FOnFilterMethod.Invoke<void(TAutoCompletePopup *, const QString &, const QString &, const QString &, bool &)>(a, b, c, d, e); };
}

void TAutoCompletePopup::SetOnSortItemsMethod(const TMethod &Value)
{
    FOnSortItemsMethod = Value;
    OnSortItems = [this](TAutoCompletePopup *a, TStringList *b) { FOnSortItemsMethod.Invoke<void(TAutoCompletePopup *, TStringList *)>(a, b); };
}

void TAutoCompletePopup::SetOnGetFilterStringMethod(const TMethod &Value)
{
    FOnGetFilterStringMethod = Value;
    OnGetFilterString = [this](TAutoCompletePopup *a, QString &b, bool &c) { FOnGetFilterStringMethod.Invoke<void(TAutoCompletePopup *, QString &, bool &)>(a, b, c); };
}

void TAutoCompletePopup::ListsChanged()
{
    FListsChanged = true;
    FUpperValid = false;
}

bool TAutoCompletePopup::IsWord(QChar C)
{
    bool word = ::IsWordChar(C);
    // The handler sees the default answer and may change it. Finding the word start, checking the
    // filter text, extending the replaced word and closing on a typed character all ask here, so
    // they agree on what a word is.
    if (OnCheckChar)
        OnCheckChar(this, C, word);
    return word;
}

QPoint TAutoCompletePopup::GetStartPos(QPoint CaretPos)
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo || memo->GetLines()->GetCount() == 0)
        return QPoint(0, 0);
    QPoint start = CaretPos;
    const QString line = memo->GetLines()->Get(start.y());
    // Walks left over word characters: in "foo.bar" with the caret at 7 it stops behind the dot,
    // at 4. A caret beyond the end of the line has no character before it and stays where it is.
    if (start.x() <= line.size())
        while (start.x() > 0 && IsWord(line.at(start.x() - 1)))
            start.rx()--;
    // The handler has the last word and may move the start, for instance to take in a prefix that
    // is not made of word characters.
    if (OnDefineStartPos)
        OnDefineStartPos(this, start);
    return start;
}

bool TAutoCompletePopup::GetFilterString(QString &Filter)
{
    Filter.clear();
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return false;
    const QPoint caret = memo->CaretPos();
    // The caret has left the line or gone back before the start of the word, so there is nothing
    // to complete. False leads to an empty size in GetPopupSize, which closes the popup.
    if (caret.y() != FStartPos.y() || caret.x() < FStartPos.x())
        return false;
    bool accept = true;
    if (memo->GetLines()->GetCount() > 0) {
        const QString line = memo->GetLines()->Get(caret.y());
        const int length = caret.x() - FStartPos.x();
        if (FStartPos.x() < line.size())
            Filter = line.mid(FStartPos.x(), length);
        // The text from the start to the caret has to be complete and consist of word characters.
        // In "foo.bar" with start 4 and caret 6 the filter is "ba". With the caret beyond the line
        // end, Filter is shorter than length and is refused.
        accept = Filter.size() == length && std::all_of(Filter.cbegin(), Filter.cend(), [this](QChar c) { return IsWord(c); });
    }
    if (OnGetFilterString)
        OnGetFilterString(this, Filter, accept);
    return accept;
}

QString TAutoCompletePopup::GetItemText(int Index) const
{
    if (Index < 0 || Index >= FRender->GetCount())
        return {};
    // A row of the list is a position among the shown lines, and the renderer maps it to the
    // line's index in the whole list. A display line with no item behind it gives an empty text.
    const int item = FRender->GetLineIndex(Index);
    return item >= 0 && item < FItems->Count() ? FItems->Get(item) : QString();
}

const QString &TAutoCompletePopup::UpperItem(int Index)
{
    // The upper-case copies are made once per change of the lists, because the filter runs over
    // all items again whenever the popup is placed, which happens as the user types. The returned
    // reference holds until the next rebuild.
    if (!FUpperValid) {
        FUpperItems.clear();
        FUpperItems.reserve(size_t(FItems->Count()));
        for (int i = 0; i < FItems->Count(); ++i)
            FUpperItems.push_back(UpCaseStr(FItems->Get(i)));
        FUpperValid = true;
    }
    return FUpperItems[size_t(Index)];
}

bool TAutoCompletePopup::FilterItem(int Index, const QString &Filter)
{
    bool accept = true;
    const bool exact = FOptions.testFlag(aoCaseSensitive);
    const QString item = exact ? FItems->Get(Index) : UpperItem(Index);
    // One pass calls this for each item with the same filter, so its upper-case form is kept and
    // computed again only when the filter differs.
    if (!exact && Filter != FLastFilter) {
        FLastFilter = Filter;
        FLastUpperFilter = UpCaseStr(Filter);
    }
    const QString &filter = exact ? Filter : FLastUpperFilter;
    // An empty filter accepts every item, whatever the filter type, before OnFilter has its say.
    if (!filter.isEmpty()) {
        switch (FFilterType) {
        case afCmpStart: accept = item.startsWith(filter); break;
        case afCmpSubStr: accept = item.contains(filter); break;
        case afCharSeq: accept = IsCharSequence(item, filter); break;
        case afNone: break;
        }
    }
    // The handler gets item and filter as they were compared, in upper case unless aoCaseSensitive
    // is set, while the display text comes unchanged. It may overrule the result either way.
    if (OnFilter)
        OnFilter(this, item, Index < FDisplayItems->Count() ? FDisplayItems->Get(Index) : QString(), filter, accept);
    return accept;
}

TCanvas &TAutoCompletePopup::RenderCanvas()
{
    const TCustomSyntaxMemo *memo = SyntMemo();
    // Made anew when the popup moves to another editor. The renderer measures with this canvas, so
    // callers go through this method before they ask for widths and heights.
    if (!FCanvas || FCanvasMemo != memo) {
        FCanvas = memo ? memo->CreateCanvas() : std::make_unique<TCanvas>();
        FCanvasMemo = memo;
        FRender->SetCanvas(FCanvas.get());
        FRender->SetFont(Font());
        FCanvas->Font().Assign(*Font());
    }
    return *FCanvas;
}

bool TAutoCompletePopup::UpdateFilter()
{
    QString filter;
    bool result = GetFilterString(filter);
    // When there is no valid filter text, the shown lines stay as they were; the false result then
    // makes the caller close the popup or not open it.
    if (result) {
        FRender->ClearShownLines();
        const int count = FItems->Count();
        for (int i = 0; i < count; ++i)
            if (FilterItem(i, filter))
                FRender->AddShownLine(i);
    }
    TvxPopupListBox *list = GetListBox();
    const int shown = FRender->GetCount();
    list->SetCount(shown);
    // Setting the count has cleared the selection, so the first match is chosen anew after each
    // filtering, ready for Enter.
    list->SetItemIndex(shown > 0 ? 0 : -1);
    // Nothing left to offer: the popup closes (or does not open).
    if (shown == 0)
        result = false;
    // With aoExactClose the popup has nothing more to offer once the single match left is already
    // typed in full, upper and lower case taken as equal.
    if (FOptions.testFlag(aoExactClose) && shown == 1
        && QString::localeAwareCompare(GetItemText(0).toUpper(), filter.toUpper()) == 0)
        result = false;
    // The column widths are measured on the renderer's canvas, so the canvas has to be in place
    // before Prepare.
    RenderCanvas();
    if (FOptions.testFlag(aoWithColumns))
        FRender->Prepare();
    Change();
    return result;
}

QSize TAutoCompletePopup::GetPopupSize(int MaxWidth)
{
    // An empty size means no popup: CalcPopupBounds refuses it, so Popup does not open and
    // UpdatePosition closes. Without auto size the filter has still run here, and the list keeps
    // the size it has.
    if (!UpdateFilter())
        return QSize(0, 0);
    if (!FAutoSize)
        return ListSize();
    const int shown = FRender->GetCount();
    const int rows = std::min(shown, Rows());
    int height = 0;
    if (FFixedItemHeight) {
        height = rows * ItemHeight();
    } else {
        for (int i = 0; i < rows; ++i)
            height += FRender->GetLineHeight(i) + 2;
    }
    int width = FRender->GetWidth();
    // More matches than visible rows bring up the scroll bar, so its width is added. With 30
    // matches, 8 rows and a fixed height of 16 the result is 8 * 16 + 2 = 130 high.
    if (shown > rows)
        width += GetListBox()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    width = std::max(width, 50);
    if (height <= 0)
        height = ItemHeight();
    // The minimum width of 50 is applied before MaxWidth, so the room available wins over it.
    return QSize(std::min(MaxWidth, width), height + 2);
}

void TAutoCompletePopup::SortItems()
{
    const int items = FItems->Count();
    const int display = FDisplayItems->Count();
    const bool byItems = FSortType == asItems || FSortType == asItems_Desc;
    const bool byText = FSortType == asDisplayText || FSortType == asDisplayText_Desc;
    // Relies on the order of the enumeration: the descending kinds come from asItems_Desc onwards.
    const bool descending = FSortType >= asItems_Desc;
    // Sorting by item covers the items alone, so display lines beyond the last item are dropped.
    // Otherwise the longer list sets the count, and an entry without a display line is sorted by
    // its item.
    const int count = byItems ? items : std::max(items, display);

    TStringList keys;
    keys.BeginUpdate();
    for (int i = 0; i < count; ++i) {
        QString key;
        if (byItems || i >= display)
            key = FItems->Get(i);
        else
            key = byText ? WithoutSlashSegments(FDisplayItems->Get(i)) : FDisplayItems->Get(i);
        // Each key carries its old index in place of an object. After the sort this number says
        // where the entry came from, so that both lists can be put into the same new order.
        keys.AddObject(key, reinterpret_cast<void *>(quintptr(i)));
    }
    keys.EndUpdate();
    if (OnSortItems) {
        // A handler has to move the keys together with their objects, since the objects are what
        // is read back below. It sorts ascending; the descending kinds are turned round
        // afterwards.
        OnSortItems(this, &keys);
    } else {
        // The locale's collation of the case-folded keys, one sort key per entry instead of a
        // collation per comparison: ten thousand entries sort in a fraction of the time.
        const QCollator collator;
        std::vector<std::pair<QCollatorSortKey, int>> order;
        order.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            order.emplace_back(collator.sortKey(keys.Get(i).toCaseFolded()), i);
        // Stable, so entries with equal keys keep the order in which they were added.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        TStringList sorted;
        sorted.BeginUpdate();
        for (const auto &entry : order)
            sorted.AddObject(keys.Get(entry.second), keys.GetObject(entry.second));
        sorted.EndUpdate();
        keys.Assign(&sorted);
    }

    QStringList newItems;
    QList<void *> newObjects;
    QStringList newDisplay;
    const int n = keys.Count();
    for (int k = 0; k < n; ++k) {
        // Descending reads the sorted keys from the end, which also turns round entries with equal
        // keys. With n = 3, k = 0 takes key 2.
        const int i = int(quintptr(keys.GetObject(descending ? n - 1 - k : k)));
        const bool isItem = i >= 0 && i < items;
        newItems << (isItem ? FItems->Get(i) : QString());
        newObjects << (isItem ? FItems->GetObject(i) : nullptr);
        // An entry without a display line gets its item as display text, so both lists come out
        // equally long and in step.
        newDisplay << (i >= 0 && i < display ? FDisplayItems->Get(i) : isItem ? FItems->Get(i) : QString());
    }
    // Filling the lists marks them as changed again through their OnChange. Execute clears that
    // mark after the sort, otherwise each call would sort anew.
    FItems->BeginUpdate();
    FItems->Clear();
    for (int k = 0; k < newItems.size(); ++k)
        FItems->AddObject(newItems[k], newObjects[k]);
    FItems->EndUpdate();
    FDisplayItems->BeginUpdate();
    FDisplayItems->Clear();
    FDisplayItems->AddStrings(newDisplay);
    FDisplayItems->EndUpdate();
}

void TAutoCompletePopup::PrepareRender()
{
    QStringList lines = FDisplayItems->Count() > 0 ? FDisplayItems->ToStringList() : QStringList();
    // Items beyond the last display line are shown by their own text, so line i belongs to item i
    // even when the display list is shorter or empty.
    for (int i = int(lines.size()); i < FItems->Count(); ++i)
        lines << FItems->Get(i);
    FRender->SetLines(lines);
}

void TAutoCompletePopup::DoGetAutoCompleteList(QPoint Pos)
{
    if (OnGetAutoCompleteList)
        OnGetAutoCompleteList(this, Pos, FItems, FDisplayItems);
}

bool TAutoCompletePopup::Execute()
{
    // FStartPos has to be set before this call, by DoExecute or by TextChanged. The handler may
    // fill the lists for that position, and an empty item list ends the attempt.
    DoGetAutoCompleteList(FStartPos);
    if (FItems->Count() == 0)
        return false;
    if (FListsChanged) {
        if (FSortType != asNone)
            SortItems();
        PrepareRender();
        // Cleared after sorting and preparing, because SortItems itself sets it by rewriting the
        // lists.
        FListsChanged = false;
    }
    // Starts again from the full list. ShowAtPos asks for the popup's size, and that is where the
    // text before the caret is applied as a filter. The result is true even if the filter then
    // leaves nothing to show.
    FRender->ShowAllLines();
    RenderCanvas();
    ShowAtPos(FStartPos);
    return true;
}

bool TAutoCompletePopup::DoExecute()
{
    // The command opens the list at once, so a pending delayed opening is dropped. With text
    // selected the popup does not start.
    FTimer.stop();
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo || memo->HasSelection())
        return false;
    FStartPos = GetStartPos(memo->CaretPos());
    return Execute();
}

void TAutoCompletePopup::DoAccept()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    const int selected = GetListBox()->ItemIndex();
    if (!memo || selected < 0)
        return;
    memo->SetSelectionMode(msNormal);
    QString text = GetItemText(selected);
    if (memo->GetLines()->GetCount() > 0) {
        const QString line = memo->GetLines()->Get(FStartPos.y());
        const int caret = memo->CaretPos().x();
        int end = FStartPos.x();
        // The replaced range runs from the start of the word to the caret and on over the word
        // characters behind it. In "foo.bar" with start 4 and caret 5, end goes to 7 and the whole
        // "bar" is selected. Text typed up to the caret is taken without asking IsWord.
        while (end < line.size() && (end < caret || IsWord(line.at(end))))
            ++end;
        memo->SetSelection(memo->CaretToPos(FStartPos), std::max(end - FStartPos.x(), 0));
    }
    // The text is passed by reference, so the handler can change what is inserted; OnAfterComplete
    // gets the final text.
    if (OnBeforeComplete)
        OnBeforeComplete(this, text);
    memo->InsertText(text);
    if (OnAfterComplete)
        OnAfterComplete(this, text);
}

int TAutoCompletePopup::MeasureItem(int Index)
{
    if (FFixedItemHeight)
        return ItemHeight();
    // The renderer needs a canvas of the current editor before it can measure, and the view may
    // ask for a row height at any time.
    RenderCanvas();
    return FRender->GetLineHeight(Index) + 2;
}

void TAutoCompletePopup::DrawItem(TCanvas &Canvas, int Index, const QRect &Rect, bool Selected)
{
    RenderCanvas();
    Canvas.Font().Assign(*Font());
    if (Selected)
        Canvas.Font().SetColor(clHighlightText);
    Canvas.Brush().SetColor(Selected ? clHighlight : BgColor());
    Canvas.FillRect(Rect);
    FRender->SetCanvas(&Canvas);
    // The renderer draws on the canvas of the paint event, which is gone after painting. The
    // destructor gives it back the measuring canvas, also when DrawLine throws.
    struct Restore {
        TComplexRender *Render;
        TCanvas *Canvas;
        ~Restore() { Render->SetCanvas(Canvas); }
    } restore{FRender.get(), FCanvas.get()};
    FRender->DrawLine(Index, Rect.adjusted(1, 1, -1, -1), Selected);
}

void TAutoCompletePopup::TimerFired()
{
    FTimer.stop();
    QString filter;
    // The delay may have changed things: the popup may have been opened by command, or the caret
    // may have left the word that starts at FStartPos. Then nothing opens.
    if (!IsShowing() && GetFilterString(filter))
        Execute();
}

bool TAutoCompletePopup::CaretPosChanged()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return false;
    if (IsShowing()) {
        // Moving the caret changes the filter text, and UpdatePosition filters again or closes.
        // While the popup is closing, the insertion itself moves the caret, and that must not
        // start another round.
        if (!Closing())
            UpdatePosition();
    } else if (FTimer.isActive() && memo->GetCaretOffset() != FLastPos) {
        // FLastPos is the offset just behind the last change. A caret found elsewhere means that
        // the user moved away, so the delayed opening is called off.
        FTimer.stop();
    }
    return false;
}

void TAutoCompletePopup::TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)
{
    Q_UNUSED(LineChange);
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo || Pos < 0)
        return;
    // Recorded before the tests below, also for deletions and while disabled, because
    // CaretPosChanged compares the caret with it.
    FLastPos = Pos + Count;
    if (!FEnabled || Count <= 0)
        return;
    const QString &text = Sender ? Sender->GetTextStr() : memo->GetLines()->GetTextStr();
    const int end = Pos + Count;
    bool trigger = false;
    if (!FStartExpr.isEmpty()) {
        int at = end + 1;
        try {
            trigger = FStartRegExpr.Match(text, at, true);
        } catch (const Exception &) {
            trigger = false; // an expression that does not compile triggers nothing
        }
    }
    const int length = int(FStartString.size());
    // Count must not exceed the length of the start string, so a longer pasted text that happens
    // to end in it opens nothing. For "#" inserted at offset 10, end is 11 and the one character
    // from 10 is compared.
    if (!trigger && length > 0 && Count <= length && end >= length)
        trigger = QStringView(text).mid(end - length, length) == FStartString;
    if (!trigger)
        return;
    FStartPos = GetStartPos(memo->PosToCaret(end));
    // Starting a running timer sets it back to the full delay, so the list opens that long after
    // the last trigger.
    FTimer.start(FDelay);
}

bool TAutoCompletePopup::MemoEvent(QObject *Watched, QEvent *Event)
{
    // FRetyping is set while a changed key is sent again below; that event skips this part, so
    // OnKeyPress does not get its own replacement.
    if (Event->type() == QEvent::KeyPress && !FRetyping) {
        auto *key = static_cast<QKeyEvent *>(Event);
        QChar c;
        const int code = key->key();
        const bool ownKey = code == Qt::Key_Escape || code == Qt::Key_Return || code == Qt::Key_Enter;
        if (!ownKey && TypedChar(*key, c)) {
            const QChar typed = c;
            if (OnKeyPress)
                OnKeyPress(this, c);
            // A handler that sets the character to null swallows the key.
            if (c.isNull())
                return true;
            // A character that cannot belong to the word ends the completion and accepts the
            // selected row. Typing "(" inserts the chosen item first, and the bracket then reaches
            // the editor behind it. Backspace is exempt, as it shortens the filter text.
            if (typed != u'\b' && c != u'\b' && !IsWord(c))
                CloseUp(GetListBox()->ItemIndex() >= 0);
            if (c != typed) {
                // The handler changed the character: the editor gets the new one.
                QKeyEvent changed(QEvent::KeyPress, 0, key->modifiers(), QString(c));
                FRetyping = true;
                struct Reset {
                    bool &Flag;
                    ~Reset() { Flag = false; }
                } reset{FRetyping};
                QCoreApplication::sendEvent(Watched, &changed);
                return true;
            }
            return false;
        }
    }
    return TSyntMemoPopupList::MemoEvent(Watched, Event);
}
