#pragma once
// The clipboard ring on the tool page "Clipboard" (AdvCodeList1): every text put on the
// clipboard becomes a block (the item's Qt::UserRole holds the text), newest last; a double-click
// inserts the selected block at the caret as one undo step, and "Clear" empties the ring. Texts a
// password manager marks as secret are never collected. The ring lives in memory only.

#include <QString>

class QListWidget;
class QMimeData;
class TOrvishMain;

// Follows the clipboard and adds the page's "Clear" button.
void InstallClipboardRing(TOrvishMain &Main);
// Adds a block for the clipboard's data unless it holds no text or is marked secret.
void AdvCodeList1BlockInsertFromClipboard(TOrvishMain &Main, const QMimeData *Data);
// The same for a ring of one's own.
void AddClipboardBlock(QListWidget &Ring, const QMimeData *Data);
