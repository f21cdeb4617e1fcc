/*
 * Takes drops onto an editor along two paths. Colours arrive through the editor's own drag events:
 * DroppedColour reads the value and ApplyDroppedColour chooses from the drop point whether the
 * gutter, the right margin, a token style or the whole editor is recoloured. Drags from the main
 * window's panels are caught by an event filter on the viewport, which knows them by the source's
 * object name and has DropFromPanel insert the text. InstallFrameDrops connects both, and what the
 * filter does not recognise passes on to the editor.
 */
#include "FrameDrops.h"

#include "Guard.h"

#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxSyntMemo.h"
#include "vxTextMargins.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntToken.h"

#include "Methods.h"
#include "TFont.h"

#include <QColor>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QTreeWidget>

namespace {

// These names are compared with QObject::objectName, so a panel that is renamed stops being
// recognised without any error.
const char *const kInsertingPanels[] = {"treesql", "AdvCodeList1", "AdvCodeList2"};
const char *const kSilentPanels[] = {"LMDShellList1", "LMDShellList2"};

bool NamedOneOf(const QObject *Object, std::initializer_list<const char *> Names)
{
    // The source of a drop is null when the drag comes from another application; such a drag
    // counts as no panel.
    if (!Object)
        return false;
    for (const char *name : Names)
        if (Object->objectName() == QLatin1String(name))
            return true;
    return false;
}

bool IsInsertingPanel(const QObject *Source)
{
    return NamedOneOf(Source, {kInsertingPanels[0], kInsertingPanels[1], kInsertingPanels[2]});
}

bool IsSilentPanel(const QObject *Source)
{
    return NamedOneOf(Source, {kSilentPanels[0], kSilentPanels[1]});
}

// The style of the token under Offset, when the offset lies inside a token.
TSyntaxFormat *TokenStyleAt(TCustomSyntaxMemo &Memo, int Offset, bool &OnToken)
{
    // OnToken tells a token without a style from no token at all. Both return null, but the caller
    // changes nothing in the first case and recolours the whole editor in the second.
    OnToken = false;
    TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
    if (!client)
        return nullptr;
    const int index = client->TokenAtPos(Offset);
    if (index < 0)
        return nullptr;
    OnToken = true;
    return client->GetTokens(index)->GetStyle();
}

// Filters the viewport's drag events: drags from the main window's panels.
class TPanelDropFilter : public QObject {
public:
    // The memo becomes the filter's parent, so the filter is freed with it and needs no other
    // owner.
    TPanelDropFilter(TCustomSyntaxMemo &Memo) : QObject(&Memo), FMemo(Memo) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        Q_UNUSED(Watched);
        return app::GuardedFilter("panel drop", [&] {
            switch (Event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
                // Returning true ends the event here; false lets it go on to the viewport, which
                // colour drags depend on.
                auto *drag = static_cast<QDragMoveEvent *>(Event);
                if (!AcceptsPanelDrag(drag->source()))
                    return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto *drop = static_cast<QDropEvent *>(Event);
                if (!AcceptsPanelDrag(drop->source()))
                    return false;
                DropFromPanel(FMemo, drop->source());
                drop->acceptProposedAction();
                return true;
            }
            default:
                return false;
            }
        });
    }

private:
    TCustomSyntaxMemo &FMemo;
};

} // namespace

std::optional<TColor> DroppedColour(const QMimeData *Data)
{
    if (!Data)
        return std::nullopt;
    // The application's own format is tried first. If it is present with the wrong length the
    // answer is empty, even when the data also offers a Qt colour.
    if (Data->hasFormat(QLatin1String(kDragColorMime))) {
        const QByteArray bytes = Data->data(QLatin1String(kDragColorMime));
        // Only the exact size is a colour: shorter data would be read past, longer is something else.
        if (bytes.size() != 4)
            return std::nullopt;
        // The first byte ends up lowest: 0x10 0x20 0x30 0x00 gives 0x00302010. The cast to uchar
        // keeps bytes from 0x80 up from being sign-extended into the higher ones.
        const quint32 value = quint32(uchar(bytes[0])) | quint32(uchar(bytes[1])) << 8 | quint32(uchar(bytes[2])) << 16
            | quint32(uchar(bytes[3])) << 24;
        return TColor(qint32(value));
    }
    if (Data->hasColor()) {
        const QColor colour = qvariant_cast<QColor>(Data->colorData());
        if (!colour.isValid())
            return std::nullopt;
        // Red goes into the lowest byte, so pure red gives 255 and pure blue 16711680; the alpha
        // value is dropped.
        return TColor(colour.red() | colour.green() << 8 | colour.blue() << 16);
    }
    return std::nullopt;
}

bool OffersColour(const QMimeData *Data)
{
    return Data && (Data->hasFormat(QLatin1String(kDragColorMime)) || Data->hasColor());
}

void ApplyDroppedColour(TCustomSyntaxMemo &Memo, QPoint Pt, bool Ctrl, TColor Colour,
                        const std::function<void()> &StyleChanged)
{
    TGutter *gutter = Memo.Gutter();
    if (gutter->Visible() && Pt.x() >= 0 && Pt.x() < gutter->Width()) {
        if (Ctrl) {
            Memo.LineNumbers()->Font()->SetColor(Colour);
        } else {
            const int band = gutter->BandAt(Pt.x());
            // With no band at this x, or a band whose colour is clNone, the whole gutter takes the
            // colour instead.
            if (band >= 0 && gutter->Bands()->Items(band)->Color() != clNone)
                gutter->Bands()->Items(band)->SetColor(Colour);
            else
                gutter->SetColor(Colour);
        }
        Memo.viewport()->update();
        return;
    }
    // The margin line can be hit within 2 pixels on either side: at x 640 it takes drops from 638
    // to 642. Only the first text margin is tested, and Ctrl makes no difference here.
    if (Memo.ShowRightMargin() && std::abs(Pt.x() - Memo.TextMarginX(Memo.TextMargins()->Items(0))) <= 2) {
        Memo.SetRightMarginColor(Colour);
        Memo.viewport()->update();
        return;
    }
    const QPoint caret = Memo.PixelToCaretPos(Pt.x(), Pt.y());
    // The line count is tested first because the later terms use the line's length. The line's end
    // must lie right of the point and the next line's top below it, so a drop beyond the end of a
    // line or under the last line falls through to the editor's own colours.
    const bool inText = caret.y() < Memo.LineCount() && caret.x() < Memo.LineLength(caret.y())
        && Memo.CaretPosToPixel(QPoint(Memo.LineLength(caret.y()), caret.y())).x() > Pt.x()
        && Memo.CaretPosToPixel(QPoint(0, caret.y() + 1)).y() > Pt.y();
    if (inText && Memo.GetClientAnalyzer()) {
        // The character under the point: the caret position may lie on its right half.
        int offset = Memo.CaretToPos(caret);
        // With characters 10 pixels wide, a point at x 17 may give the caret position at x 20; as
        // 20 is greater than 17, the offset steps back to the character that starts at 10.
        if (Memo.CaretPosToPixel(caret).x() > Pt.x() && caret.x() > 0)
            --offset;
        bool onToken = false;
        TSyntaxFormat *style = TokenStyleAt(Memo, offset, onToken);
        if (onToken) {
            if (!style)
                return;
            if (Ctrl)
                style->Font()->SetColor(Colour);
            else
                style->SetBgColor(Colour);
            // The callback may be empty, and calling an empty std::function would throw.
            if (StyleChanged)
                StyleChanged();
            return;
        }
    }
    if (Ctrl)
        Memo.Font()->SetColor(Colour);
    else
        Memo.SetColor(Colour);
    Memo.viewport()->update();
}

bool AcceptsPanelDrag(const QObject *Source)
{
    return IsInsertingPanel(Source) || IsSilentPanel(Source);
}

bool DropFromPanel(TCustomSyntaxMemo &Memo, const QObject *Source)
{
    // True means that the drop is taken, although nothing is inserted.
    if (IsSilentPanel(Source))
        return true;
    if (!IsInsertingPanel(Source))
        return false;
    QString text;
    if (const auto *tree = qobject_cast<const QTreeWidget *>(Source)) {
        if (const QTreeWidgetItem *node = tree->currentItem())
            text = node->text(0);
    } else if (const auto *list = qobject_cast<const QListWidget *>(Source)) {
        if (const QListWidgetItem *item = list->currentItem()) {
            const QVariant block = item->data(Qt::UserRole);
            // A valid but empty block inserts nothing; it does not fall back to the item's text.
            text = block.isValid() ? block.toString() : item->text();
        }
    }
    if (!text.isEmpty())
        Memo.InsertText(text);
    return true;
}

void InstallFrameDrops(TCustomSyntaxMemo &Memo, std::function<void()> StyleChanged)
{
    TCustomSyntaxMemo *memo = &Memo;
    const auto accept = std::function<TvxOleDragEvent>(
        [memo](TCustomSyntaxMemo *, const QMimeData *Data, Qt::KeyboardModifiers, QPoint, Qt::DropAction &Effect, bool &Handled) {
            // Without a parent widget or a colour on offer, Effect and Handled stay as the editor
            // passed them.
            if (!memo->parentWidget() || !OffersColour(Data))
                return;
            Effect = Qt::CopyAction;
            Handled = true;
        });
    Memo.SetOnOleDragEnter(TMethod(QStringLiteral("EditorMasterOleDragEnter"), accept));
    Memo.SetOnOleDragOver(TMethod(QStringLiteral("EditorMasterOleDragOver"), accept));
    // StyleChanged is captured by value because the handler outlives this call; a reference to the
    // parameter would dangle.
    Memo.SetOnOleDrop(TMethod(
        QStringLiteral("EditorMasterOleDrop"),
        std::function<TvxOleDragEvent>([memo, StyleChanged](TCustomSyntaxMemo *, const QMimeData *Data, Qt::KeyboardModifiers Modifiers,
                                                            QPoint Pt, Qt::DropAction &Effect, bool &Handled) {
            if (!memo->parentWidget() || !OffersColour(Data))
                return;
            Effect = Qt::CopyAction;
            Handled = true;
            // Data that carries no colour is taken and changes nothing.
            if (const std::optional<TColor> colour = DroppedColour(Data))
                ApplyDroppedColour(*memo, Pt, Modifiers.testFlag(Qt::ControlModifier), *colour, StyleChanged);
        })));
    Memo.viewport()->installEventFilter(new TPanelDropFilter(Memo));
}
