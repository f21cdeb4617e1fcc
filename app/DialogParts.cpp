/*
 * Builds the header panel of a dialog from two stacked labels; the title's weight is set on a copy
 * of its own font.
 */
#include "DialogParts.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget *DialogHeader(QWidget *Parent, const QString &Title, const QString &Text)
{
    auto *header = Named(new QWidget(Parent), "Panel1");
    auto *layout = new QVBoxLayout(header);
    auto *title = new QLabel(Title, header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel(Text, header));
    return header;
}
