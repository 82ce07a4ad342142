// Pictures of widgets as an X screen shows them, for the screenshot harnesses.
#ifndef KESTRUM_SCREEN_SHOTS_H
#define KESTRUM_SCREEN_SHOTS_H

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace test_support {

// Draws every shown window at once, after its pending layouts and updates, and lets the display
// server take the pictures, so that a grab of the screen shows them as drawn; false if a shown
// window never became exposed.
inline bool drawnOnScreen(int timeoutMs = 10000) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    bool exposed = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->windowHandle()) continue;
        QElapsedTimer waited;
        waited.start();
        while (!window->windowHandle()->isExposed() && waited.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        exposed = exposed && window->windowHandle()->isExposed();
        window->repaint();
    }
    QGuiApplication::sync();
    return exposed;
}

// Saves the screen's picture of a rectangle (global coordinates).
inline bool shootRect(const QRect& r, const QString& file) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(file);
}

// Saves the screen's picture of a window, frame included, once the shown windows are drawn.
inline bool shoot(QWidget* window, const QString& file) {
    return drawnOnScreen() && shootRect(window->frameGeometry(), file);
}

}  // namespace test_support

#endif
