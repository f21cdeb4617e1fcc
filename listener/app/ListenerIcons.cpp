/*
 * Paints the tray pictures in code and keeps the finished icons. ListenerIcon looks the id up in
 * its table and calls Draw for both sizes on a miss; Draw lays a state mark and then a new-version
 * mark over a common dish. The table has no lock and QPixmap belongs to the GUI thread, so calls
 * must come from there.
 */
#include "ListenerIcons.h"

#include "TrayState.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace listener {

namespace {

QPixmap Draw(int id, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates below lie on a 16 by 16 grid; at size 32 the factor is 2, so the point (10,
    // 4) lands on (20, 8).
    p.scale(size / 16.0, size / 16.0);

    // The dish: a bowl open to the upper right, its feed arm and a foot.
    p.setPen(QPen(QColor(40, 40, 60), 0.8));
    p.setBrush(QColor(190, 200, 215));
    QPainterPath bowl;
    bowl.moveTo(2.0, 5.0);
    bowl.cubicTo(2.0, 11.0, 6.0, 13.5, 11.0, 13.0);
    bowl.closeSubpath();
    p.drawPath(bowl);
    p.drawLine(QPointF(4.0, 10.0), QPointF(9.5, 4.5));
    p.setBrush(QColor(40, 40, 60));
    p.drawEllipse(QPointF(10.0, 4.0), 1.2, 1.2);
    p.drawLine(QPointF(6.0, 13.0), QPointF(5.0, 15.5));
    p.drawLine(QPointF(3.0, 15.5), QPointF(8.0, 15.5));

    // An id in the new-version range takes the picture of the id one offset lower; the extra mark
    // is decided further down from the unreduced id.
    const int picture = id >= kIconRunning + kIconNewVersionOffset ? id - kIconNewVersionOffset : id;
    if (picture == kIconStopped) {
        p.setPen(QPen(Qt::white, 0.6));
        p.setBrush(QColor(210, 0, 0));
        p.drawRect(QRectF(9.5, 9.5, 6.0, 6.0));
    } else if (picture == kIconClients) {
        p.setPen(QPen(Qt::white, 0.6));
        p.setBrush(QColor(0, 160, 0));
        QPolygonF play;
        play << QPointF(9.5, 9.0) << QPointF(15.8, 12.5) << QPointF(9.5, 16.0);
        p.drawPolygon(play);
    }
    if (id >= kIconRunning + kIconNewVersionOffset) {
        p.setPen(QPen(QColor(200, 0, 0), 0.8));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(3.5, 3.5), 3.2, 3.2);
        p.setPen(QPen(QColor(200, 0, 0), 1.4));
        p.drawLine(QPointF(3.5, 1.6), QPointF(3.5, 4.0));
        p.drawPoint(QPointF(3.5, 5.4));
    }
    return pixmap;
}

} // namespace

QIcon ListenerIcon(int id)
{
    static QHash<int, QIcon> made;
    auto found = made.find(id);
    if (found != made.end())
        return *found;
    QIcon icon;
    icon.addPixmap(Draw(id, 16));
    icon.addPixmap(Draw(id, 32));
    made.insert(id, icon);
    return icon;
}

} // namespace listener
