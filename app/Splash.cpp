/*
 * Builds a fixed-size splash window from a picture label and a progress bar, centred on the free
 * area of the primary screen.
 */
#include "Splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

Tsplashform::Tsplashform(const QString &PictureFile)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("splashform"));
    setFixedSize(284, 93);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 288, 93);
    Image1->setPixmap(QPixmap(PictureFile));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 40);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(8, 93 - 14, 284 - 16, 8);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tsplashform::StepIt()
{
    // Four steps fill the bar from 0 to 40; further ones leave it full.
    ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + 10));
    // Unlike update(), repaint() draws before it returns, without waiting for the event loop.
    repaint();
}
