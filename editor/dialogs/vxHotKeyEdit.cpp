#include "vxHotKeyEdit.h"

#include "vxEventGuard.h"

#include <QEvent>
#include <QKeyEvent>

TvxHotKey::TvxHotKey(QWidget *Parent) : QLineEdit(Parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TvxHotKey::SetHotKey(TShortCut Value)
{
    FHotKey = Value;
    setText(platform::ShortCutToText(Value));
}

bool TvxHotKey::event(QEvent *Event)
{
    return GuardedFilter("hot key field", [&] {
        switch (Event->type()) {
        case QEvent::ShortcutOverride:
            // No action or dialog shortcut may take a key meant for the field.
            Event->accept();
            return true;
        case QEvent::KeyPress: {
            // Taken here, before the focus chain sees Tab and the dialog sees Enter or Esc.
            const TShortCut key = platform::ShortCutFromKeyEvent(*static_cast<QKeyEvent *>(Event));
            if (key != 0)
                SetHotKey(key);
            Event->accept();
            return true;
        }
        case QEvent::KeyRelease:
            Event->accept();
            return true;
        default:
            return QLineEdit::event(Event);
        }
    });
}
