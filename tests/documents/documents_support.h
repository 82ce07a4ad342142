// Shared helpers of the documents tests: one GUI application for the whole program and waits
// that keep the event loop running.
#ifndef KESTRUM_TESTS_DOCUMENTS_SUPPORT_H
#define KESTRUM_TESTS_DOCUMENTS_SUPPORT_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <functional>

#include "../support/event_waits.h"

namespace docs_test {

// The program's application; one of its own when the program made none.
inline QGuiApplication* app() {
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "test_documents";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return instance;
}

// Runs the event loop until the condition holds or 20 s have passed; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    app();
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Delivers what is queued, as test_support::processQueued, in the program's application.
inline void processQueued() {
    app();
    test_support::processQueued();
}

// Waits for an idle pool, as test_support::waitForPool, in the program's application.
inline bool waitForPool() {
    app();
    return test_support::waitForPool();
}

}  // namespace docs_test

#endif
