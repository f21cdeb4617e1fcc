#pragma once
// The notice shown while the temporary files are removed at exit.

#include <QWidget>

class TfrmRemove : public QWidget {
    Q_OBJECT
public:
    // Centred on Over (the main window).
    explicit TfrmRemove(QWidget *Over);
};
