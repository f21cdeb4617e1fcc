// Copy, cut and paste through the system clipboard. Plain text goes out as text/plain and the way
// it was selected as a one-byte block type (2 column block, 3 anything else), so that a column
// block pasted back is inserted as a block.

#include "vxSyntMemoControl.h"
#include "vxExports.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

constexpr int BlockTypeColumn = 2;

} // namespace

void TCustomSyntaxMemo::WatchClipboard()
{
    if (FClipboardWatched || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto update = [this, clipboard] {
        const QMimeData *data = clipboard->mimeData();
        FClipboardHasText = data && data->hasText();
    };
    connect(clipboard, &QClipboard::dataChanged, this, update);
    update();
    FClipboardWatched = true;
}

void TCustomSyntaxMemo::CopyToClipboard()
{
    if (!HasSelection())
        return;
    WatchClipboard();
    // The exporters write the text, the block type and, for a rich-text copy, the RTF document.
    if (FSettings.Options.testFlag(soCopyAsRTF)) {
        TRTFSyntExport exporter;
        exporter.SetSyntMemo(this);
        exporter.ExportSelection();
        exporter.CopyToClipboard();
    } else {
        TPlainTextSyntExport exporter;
        exporter.SetSyntMemo(this);
        exporter.ExportSelection();
        exporter.CopyToClipboard();
    }
}

void TCustomSyntaxMemo::CutToClipboard()
{
    CopyToClipboard();
    DeleteSelection();
}

bool TCustomSyntaxMemo::CanPaste()
{
    // Asked to enable menus: a failure disables Paste and is logged, it never reaches the caller.
    bool can = false;
    Guarded("can paste", [this, &can] {
        WatchClipboard();
        can = FClipboardHasText && (HasSelection() ? CanDeleteSelection() : CanInsertText(GetCaretOffset()));
    });
    return can;
}

void TCustomSyntaxMemo::PasteFromClipboard()
{
    TMemoUpdateBracket bracket(this);
    QString text;
    if (FSettings.OptionsEx.testFlag(soSmartPaste))
        GetClipboardTextAuto(Charset(), text);
    else
        GetClipboardText(Charset(), text);
    if (text.isEmpty() || !CanInsertText(GetCaretOffset()))
        return;
    const bool overwrite = HasSelection() && FSettings.Options.testFlag(soOverwriteBlocks);

    if (GetClipboardBlockType() == BlockTypeColumn) {
        QStringList lines = SplitTextLines(text);
        if (lines.size() > 1 && lines.last().isEmpty())
            lines.removeLast();
        if (overwrite)
            DeleteSelection();
        const int start = GetCaretOffset();
        const int width = HasSelection() && FSelectionMode == msColumn ? FSelRect.right() - FSelRect.left() : 0;
        const QPoint target(FCaretPos.x() + width, FCaretPos.y() + int(lines.size()) - 1);
        const int end = InsertBlock(lines, FCaretPos);
        SetCaretPos(target);
        if (FSettings.TabMode != tmTabChar)
            TabsToSpaces(start + 1, end + 1);
        return;
    }
    // The tabs of a stream become blanks on their way in: the paste stays one edit whatever it holds.
    if (FSettings.TabMode != tmTabChar)
        InsertTextTabsExpanded(text);
    else
        InsertText(text);
}
