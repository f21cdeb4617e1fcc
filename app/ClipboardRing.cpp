/*
 * Collects clipboard texts as items of a list and inserts them into the active editor on request.
 * The clipboard's change signal leads to AddClipboardBlock, which filters the data and appends an
 * item; a double-click reads the full text back from that item. The list itself is the only store.
 */
#include "ClipboardRing.h"

#include "EditorFrame.h"
#include "Guard.h"
#include "OrvishMain.h"

#include "vxSyntMemo.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>

namespace {

constexpr int kClipboardImage = 647;

QListWidget *Ring(TOrvishMain &Main)
{
    return Main.findChild<QListWidget *>(QStringLiteral("AdvCodeList1"));
}

} // namespace

void AdvCodeList1BlockInsertFromClipboard(TOrvishMain &Main, const QMimeData *Data)
{
    if (QListWidget *ring = Ring(Main))
        AddClipboardBlock(*ring, Data);
}

void AddClipboardBlock(QListWidget &Ring, const QMimeData *Data)
{
    if (!Data || !Data->hasText())
        return;
    // Password managers mark what they copy; it must not stay visible on the page.
    if (Data->data(QStringLiteral("x-kde-passwordManagerHint")).trimmed() == "secret")
        return;
    const QString text = Data->text();
    // Data can report text and still deliver an empty string, which would make a block with
    // nothing to insert.
    if (text.isEmpty())
        return;
    // Passing the ring as parent appends the item. The label is cut to 200 characters before its
    // white space is collapsed, so "a", a line break and "b" show as "a b", while the user role
    // keeps the text unchanged.
    auto *item = new QListWidgetItem(text.left(200).simplified(), &Ring);
    item->setData(Qt::UserRole, text);
    item->setData(Qt::UserRole + 1, kClipboardImage);
}

void InstallClipboardRing(TOrvishMain &Main)
{
    QListWidget *ring = Ring(Main);
    if (!ring)
        return;
    ring->setDragEnabled(true);
    // Without a box layout around the list there is no "Clear" button, but collecting still works.
    if (auto *layout = qobject_cast<QBoxLayout *>(ring->parentWidget() ? ring->parentWidget()->layout() : nullptr)) {
        auto *clear = new QToolButton(ring->parentWidget());
        clear->setObjectName(QStringLiteral("AdvToolBarButton16"));
        clear->setText(QStringLiteral("Clear"));
        layout->insertWidget(0, clear);
        QObject::connect(clear, &QToolButton::clicked, ring, &QListWidget::clear);
    }
    // The ring is the receiver, so the connection ends with it.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, ring, [&Main] {
        app::Guarded("AdvCodeList1BlockInsertFromClipboard", [&Main] {
            AdvCodeList1BlockInsertFromClipboard(Main, QGuiApplication::clipboard()->mimeData());
        });
    });
    QObject::connect(ring, &QListWidget::itemDoubleClicked, ring, [&Main, ring](QListWidgetItem *) {
        app::Guarded("AdvCodeList1DblClick", [&Main, ring] {
            TEditorFrame *frame = Main.GetActiveFrame();
            // The click is ignored when no document is active.
            if (!frame || !ring->currentItem())
                return;
            frame->EditorMaster->InsertText(ring->currentItem()->data(Qt::UserRole).toString());
            frame->EditorMaster->setFocus();
        });
    });
}
