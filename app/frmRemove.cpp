/*
 * Builds a small frameless window with one label and places it over the middle of its owner.
 */
#include "frmRemove.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmRemove::TfrmRemove(QWidget *Over) : QWidget(Over, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmRemove"));
    setWindowTitle(QStringLiteral("Removing temporary files..."));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Removing temporary files..."), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    // The size must be settled first, since centring uses rect().
    adjustSize();
    if (Over)
        move(Over->geometry().center() - rect().center());
}
