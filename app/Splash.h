#pragma once
// The borderless start-up window: the splash picture above a progress bar of 0 to 40.

#include <QWidget>

class QLabel;
class QProgressBar;

class Tsplashform : public QWidget {
    Q_OBJECT
public:
    // PictureFile: the splash picture (a missing one leaves the area empty).
    explicit Tsplashform(const QString &PictureFile);
    QLabel *Image1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    // Moves the bar by one step of 10 and paints at once.
    void StepIt();
};
