// Drag and drop: the control as a drop target and as a drag source (rules in vxOleDrag.h).

#include "vxOleDrag.h"

#include "vxExports.h"
#include "vxSyntMemoControl.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxStrUtils.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int BlockTypeColumn = 2;
constexpr int BlockTypeStream = 3;

// A drop moves unless Ctrl is held, which copies.
Qt::DropAction EffectOf(Qt::KeyboardModifiers Modifiers)
{
    return Modifiers.testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

// The editor that started the drag, when the data is ours and the editor still exists.
TCustomSyntaxMemo *EditorSource(const QMimeData *Data)
{
    const auto *ours = qobject_cast<const TEditorDragData *>(Data);
    return ours ? ours->Source() : nullptr;
}

// A list of files is not text to insert, even though Qt reads its names as text: the frame
// around the editor opens them.
bool HasText(const QMimeData *Data)
{
    if (!Data)
        return false;
    if (qobject_cast<const TEditorDragData *>(Data))
        return true;
    if (Data->hasUrls()) {
        const QList<QUrl> urls = Data->urls();
        if (std::all_of(urls.begin(), urls.end(), [](const QUrl &Url) { return Url.isLocalFile(); }))
            return false;
    }
    return Data->hasText();
}

} // namespace

TEditorDragData::TEditorDragData(TCustomSyntaxMemo *Source) : FSource(Source)
{
    setData(QLatin1String(MimeEditorDrag), QByteArray());
}

bool DataObjectHasFormat(const QMimeData *DataObject, const QString &Format)
{
    if (!DataObject)
        return false;
    if (Format == QLatin1String(CF_TEXT))
        return DataObject->hasText();
    return DataObject->hasFormat(Format);
}

void GetDataObjectText(const QMimeData *DataObject, int Charset, QString &Text)
{
    Text.clear();
    if (DataObject)
        GetHandleText(DataObject, QLatin1String(CF_TEXT), Charset, Text);
}

// ---- Drop target -----------------------------------------------------------------------------------

void TCustomSyntaxMemo::dragEnterEvent(QDragEnterEvent *Event)
{
    Guarded("a drag entering", [&] {
        const QMimeData *data = Event->mimeData();
        Qt::DropAction effect = EffectOf(Event->modifiers());
        bool handled = false;
        FOnOleDragEnter.Invoke<TvxOleDragEvent>(this, data, Event->modifiers(), Event->position().toPoint(), effect,
                                                 handled);
        if (handled) {
            Event->setDropAction(effect);
            Event->accept();
            return;
        }
        TCustomSyntaxMemo *source = EditorSource(data);
        if (qobject_cast<const TEditorDragData *>(data) && (!source || !source->HasSelection())) {
            // A drag between editors whose source has gone or has nothing selected carries nothing.
            Event->ignore();
            return;
        }
        if (!HasText(data)) {
            // Not ours: Qt offers it to the nearest parent that accepts drops.
            Event->ignore();
            return;
        }
        Event->setDropAction(effect);
        Event->accept();
        setFocus(Qt::OtherFocusReason);
    });
}

void TCustomSyntaxMemo::dragMoveEvent(QDragMoveEvent *Event)
{
    Guarded("a drag moving", [&] {
        const QMimeData *data = Event->mimeData();
        const QPoint pt = Event->position().toPoint();
        Qt::DropAction effect = EffectOf(Event->modifiers());
        bool handled = false;
        FOnOleDragOver.Invoke<TvxOleDragEvent>(this, data, Event->modifiers(), pt, effect, handled);
        if (handled) {
            Event->setDropAction(effect);
            Event->accept();
            return;
        }
        if (!HasText(data)) {
            Event->ignore();
            return;
        }
        // A drag from another editor takes this one's selection away, so the caret shows where
        // the text will land.
        TCustomSyntaxMemo *source = EditorSource(data);
        if (source && source != this && HasSelection())
            ResetSelection();
        SetCaretPos(PixelToCaretPos(pt.x(), pt.y()));
        if (!CanInsertText(GetCaretOffset())) {
            Event->ignore();
            return;
        }
        Event->setDropAction(effect);
        Event->accept();
    });
}

void TCustomSyntaxMemo::dragLeaveEvent(QDragLeaveEvent *Event) { Event->accept(); }

void TCustomSyntaxMemo::dropEvent(QDropEvent *Event)
{
    Guarded("a drop", [&] {
        const QMimeData *data = Event->mimeData();
        const QPoint pt = Event->position().toPoint();
        Qt::DropAction effect = EffectOf(Event->modifiers());
        bool handled = false;
        FOnOleDrop.Invoke<TvxOleDragEvent>(this, data, Event->modifiers(), pt, effect, handled);
        if (handled) {
            Event->setDropAction(effect);
            Event->accept();
            return;
        }
        const QPoint at = PixelToCaretPos(pt.x(), pt.y());
        const bool copy = effect == Qt::CopyAction;
        TCustomSyntaxMemo *source = EditorSource(data);

        if (source == this && FDragging) {
            // Our own drag: inside the selection nothing moves; the source side must not delete
            // the text once more.
            if (IsInSelection(at))
                ResetSelection();
            else
                MoveSelection(at, copy);
            FDragging = false;
        } else {
            QString text;
            int blockType = BlockTypeStream;
            if (source) {
                // Another editor of this program hands its selection over directly, leaving the
                // user's clipboard alone.
                text = source->GetSelText();
                if (source->SelectionMode() == msColumn)
                    blockType = BlockTypeColumn;
            } else {
                if (DataObjectHasFormat(data, QLatin1String(CF_BLOCKTYPE)))
                    blockType = GetHandleByte(data, QLatin1String(CF_BLOCKTYPE));
                GetDataObjectText(data, Charset(), text);
            }
            SetCaretPos(at);
            if (CanInsertText(GetCaretOffset()) && !text.isEmpty()) {
                TMemoUpdateBracket bracket(this);
                ResetSelection();
                if (blockType == BlockTypeColumn) {
                    QStringList lines = SplitTextLines(text);
                    if (lines.size() > 1 && lines.last().isEmpty())
                        lines.removeLast();
                    InsertBlock(lines, FCaretPos);
                } else {
                    InsertText(text);
                }
            }
            // A drag between editors without the platform's rules leaves the source its text.
            if (source && !source->DragTypeOLE())
                effect = Qt::CopyAction;
        }
        Event->setDropAction(effect);
        Event->accept();
    });
}

// ---- Drag source ------------------------------------------------------------------------------------

bool TCustomSyntaxMemo::StartOleDrag()
{
    if (!FSettings.Options.testFlag(soDragText) || !HasSelection())
        return false;
    QString text = GetSelText();
    bool onlyCopy = false;
    FOnOleBeginDrag.Invoke<TvxOleBeginDragText>(this, text, onlyCopy);

    auto *data = new TEditorDragData(this);
    if (FSettings.DragTypeOLE) {
        data->setText(text);
        data->setData(QLatin1String(CF_BLOCKTYPE),
                      QByteArray(1, char(FSelectionMode == msColumn ? BlockTypeColumn : BlockTypeStream)));
        if (FSettings.Options.testFlag(soCopyAsRTF)) {
            TRTFSyntExport exporter;
            exporter.SetSyntMemo(this);
            exporter.ExportSelection();
            data->setData(QStringLiteral("text/rtf"), exporter.GetExportData().toLatin1());
        }
    }
    // Qt frees a drag that ran (deleteLater); one a test ran is freed the same way.
    QDrag *drag = new QDrag(this);
    drag->setMimeData(data);
    const std::weak_ptr<bool> alive = FAlive;
    connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction Action) {
        bool handled = false;
        FOnOleGiveFeedback.Invoke<TvxOleGiveFeedback>(this, Action, handled);
    });

    FDragging = true;
    const Qt::DropAction action =
        FDragExecutor ? FDragExecutor(*drag) : drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A control freed during the drag took its child drag with it.
    if (alive.expired())
        return action != Qt::IgnoreAction;
    drag->deleteLater();
    // Dropped elsewhere (our own drop clears the flag) as a move: the text left this control.
    if (FSettings.DragTypeOLE && FDragging && action == Qt::MoveAction && !onlyCopy)
        DeleteSelection();
    FDragging = false;
    return action != Qt::IgnoreAction;
}
