// Shared by the fuzz targets of the program's Qt readers: the application object their objects
// need, and the deletion of what they scheduled with deleteLater after each input.
#ifndef KESTRUM_FUZZ_QT_H
#define KESTRUM_FUZZ_QT_H

#include <QCoreApplication>
#include <QEvent>

inline void fuzzQtApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Objects released with deleteLater go now, so each input's memory is freed with it.
inline void fuzzDeleteLater() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#endif
