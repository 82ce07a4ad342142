// Pictures of widgets as an X screen shows them, for the screenshot harnesses.
#ifndef KESTRUM_SCREEN_SHOTS_H
#define KESTRUM_SCREEN_SHOTS_H

#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace test_support {

// Runs the event loop for a while, so that widgets are laid out and drawn.
inline void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves the screen's picture of a rectangle (global coordinates).
inline bool shootRect(const QRect& r, const QString& file) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(file);
}

// Saves the screen's picture of a window, frame included, after it settled.
inline bool shoot(QWidget* window, const QString& file) {
    settle(300);
    return shootRect(window->frameGeometry(), file);
}

}  // namespace test_support

#endif
