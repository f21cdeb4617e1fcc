/*
 * Makes list widgets into code lists: their rows are painted as code previews, blocks can be
 * dragged out as copies, and foreign drags are refused. One styler, owned by the window, serves
 * both lists. An event filter on each list's viewport settles every drag event before the list can
 * handle it.
 */
#include "CodeLists.h"

#include "AdvPHPMemoStyler.h"
#include "CodeBlockDelegate.h"
#include "Guard.h"
#include "OrvishMain.h"

#include <QDropEvent>
#include <QListWidget>

namespace {

// The styler lives as long as the window.
class TStylerHolder : public QObject {
public:
    explicit TStylerHolder(QObject *Parent) : QObject(Parent) { setObjectName(QStringLiteral("AdvPHPMemoStyler1")); }
    TAdvPHPMemoStyler Styler;
};

// On a list's viewport: drags from anywhere but the list are refused, and a drop of the list's own
// block on itself changes nothing.
class TOwnDragsOnly : public QObject {
public:
    explicit TOwnDragsOnly(QListWidget &List) : QObject(&List), FList(List)
    {
        setObjectName(QStringLiteral("OwnDragsOnly"));
    }

    bool eventFilter(QObject *, QEvent *Event) override
    {
        return app::GuardedFilter("code list, drag", [&] {
            switch (Event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // The cast fits both events, because QDragEnterEvent derives from QDragMoveEvent.
                auto *drag = static_cast<QDragMoveEvent *>(Event);
                if (CodeListAcceptsDrag(FList, drag->source()))
                    drag->acceptProposedAction();
                else
                    drag->ignore();
                // True keeps the event from the list, whose own handling would otherwise decide
                // again.
                return true;
            }
            case QEvent::Drop: {
                auto *drop = static_cast<QDropEvent *>(Event);
                if (CodeListAcceptsDrag(FList, drop->source())) {
                    // The drop is accepted with no action, so it inserts no block and the drag
                    // does not end as a move that removes one.
                    drop->setDropAction(Qt::IgnoreAction);
                    drop->accept();
                } else {
                    drop->ignore();
                }
                return true;
            }
            default:
                return false;
            }
        });
    }

private:
    QListWidget &FList;
};

} // namespace

bool CodeListAcceptsDrag(const QWidget &List, const QObject *Source)
{
    // A drag may name the list or a direct child such as its viewport as its source. A null source
    // is refused.
    return Source && (Source == &List || Source->parent() == &List);
}

void InstallCodeLists(TOrvishMain &Main)
{
    auto *holder = new TStylerHolder(&Main);
    for (const char *name : {"AdvCodeList1", "AdvCodeList2"}) {
        if (auto *list = Main.findChild<QListWidget *>(QLatin1String(name)))
            SetUpCodeList(*list, holder->Styler, Main.files);
    }
}

void SetUpCodeList(QListWidget &List, const TAdvPHPMemoStyler &Styler, const TImageList *Images)
{
    List.setItemDelegate(new TCodeBlockDelegate(Styler, Images, &List));
    List.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    List.setWordWrap(false);
    List.setDragEnabled(true);
    List.setAcceptDrops(true);
    List.setDragDropMode(QAbstractItemView::DragDrop);
    // Copying leaves a block in the list after it is dragged out; a move would remove it.
    List.setDefaultDropAction(Qt::CopyAction);
    // Drag events reach an item view through its viewport, so the filter sits there. The list owns
    // the filter.
    List.viewport()->installEventFilter(new TOwnDragsOnly(List));
}
