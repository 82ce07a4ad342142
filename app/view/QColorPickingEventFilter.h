// QColorPickingEventFilter: takes the screen colour under the next mouse press on the watched
// object, consumes that press and then removes itself.
#ifndef KESTRUM_QCOLORPICKINGEVENTFILTER_H
#define KESTRUM_QCOLORPICKINGEVENTFILTER_H

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>

class QWidget;

class QColorPickingEventFilter : public QObject {
    Q_OBJECT
public:
    explicit QColorPickingEventFilter(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The screen pixels of the rectangle at `topLeft` (global position). Where the platform
    // cannot grab the desktop, the widget's own rendering stands in; null when neither works.
    static QImage grabScreen(const QPoint& topLeft, int width, int height,
                             QWidget* fallback = nullptr);

signals:
    void colorPicked(QColor pickedColor);
};

#endif
