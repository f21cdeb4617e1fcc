#pragma once
// TvxHotKey: the field in which a key combination is pressed to capture it. Its text is always
// the shortcut text of HotKey. It takes every key, Tab, Enter and Esc included (they neither move
// the focus nor close the dialog), types nothing, and ignores a modifier pressed alone.

#include "Keys.h"

#include <QLineEdit>

class TvxHotKey : public QLineEdit {
    Q_OBJECT
public:
    explicit TvxHotKey(QWidget *Parent = nullptr);

    TShortCut HotKey() const { return FHotKey; }
    void SetHotKey(TShortCut Value);

protected:
    bool event(QEvent *Event) override;

private:
    TShortCut FHotKey = 0;
};
