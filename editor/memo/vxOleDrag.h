#pragma once
// Drag and drop of text between editor controls and other programs.
//
// A drag always runs through one QDrag, with one of two rule sets, chosen by the source's
// DragTypeOLE:
//   - False: the drag carries only TEditorDragData, a private MIME type of ours, so that only
//     editor controls of this program take it. The target takes the source's selection directly
//     (never through the clipboard): the same control moves it (Ctrl copies; a drop inside the
//     selection clears it), another control inserts a copy and the source keeps its text.
//   - True: the data carries the text, the block type and, with soCopyAsRTF, the RTF of the
//     selection, for any program; a move to elsewhere deletes the source's selection unless the
//     OnOleBeginDrag handler asked for a copy only.
// Drops from other programs are taken either way. A drag whose data holds no text is ignored by
// the control, and Qt offers it to the nearest parent widget that accepts drops.

#include <QMimeData>
#include <QPointer>
#include <QString>

class TCustomSyntaxMemo;

// The MIME type of a drag between editor controls.
inline constexpr char MimeEditorDrag[] = "application/x-yjb-editor-drag";

// The data of a drag that an editor control started. Its source is known only inside this
// program: the object itself travels with the drag, never an address in bytes.
class TEditorDragData : public QMimeData {
    Q_OBJECT
public:
    explicit TEditorDragData(TCustomSyntaxMemo *Source);
    TCustomSyntaxMemo *Source() const { return FSource; }

private:
    QPointer<TCustomSyntaxMemo> FSource;
};

// Whether the data offers Format (plain text for "text/plain").
bool DataObjectHasFormat(const QMimeData *DataObject, const QString &Format);
// The data's text; empty when it offers none. (Text is Unicode throughout, so Charset only
// names the code page a byte format would need.)
void GetDataObjectText(const QMimeData *DataObject, int Charset, QString &Text);
