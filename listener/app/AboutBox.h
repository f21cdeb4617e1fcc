#pragma once
// The About box: the listener's picture, a notice line, the version line and OK.

#include <QDialog>

namespace listener {

inline constexpr char kAboutVersionLine[] = "PHP WQD Listener, version 2.15.5";

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
};

} // namespace listener
