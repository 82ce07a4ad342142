/*
 * Reads pixels off the screen and turns the next mouse press on a watched object into a colour
 * signal. eventFilter grabs the one pixel under the press through grabScreen, emits it or red if
 * nothing could be read, and then detaches itself.
 */
#include "QColorPickingEventFilter.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

QColorPickingEventFilter::QColorPickingEventFilter(QObject* parent) : QObject(parent) {}

QImage QColorPickingEventFilter::grabScreen(const QPoint& topLeft, int width, int height,
                                            QWidget* fallback) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QImage();
    QPixmap pixmap = screen->grabWindow(0, topLeft.x(), topLeft.y(), width, height);
    if (pixmap.isNull() && fallback) {
        const QPoint local = fallback->mapFromGlobal(topLeft);
        pixmap = fallback->grab(QRect(local, QSize(width, height)));
    }
    QImage image = pixmap.toImage();
    // At pixel ratio 2 a 9 x 9 grab can hold 18 x 18 pixels; scaling it back lets callers index by
    // the size they asked for.
    if (!image.isNull() && image.size() != QSize(width, height))
        image = image.scaled(width, height);
    return image;
}

bool QColorPickingEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos(qRound(mouse->screenPos().x()), qRound(mouse->screenPos().y()));
    const QImage image = grabScreen(pos, 1, 1, qobject_cast<QWidget*>(watched));
    emit colorPicked(image.isNull() ? QColor(Qt::red) : QColor(image.pixel(0, 0)));
    // One pick per filter: later presses reach the object again.
    watched->removeEventFilter(this);
    // Deletion waits for the event loop because this method is still running on the object.
    deleteLater();
    return true;
}
