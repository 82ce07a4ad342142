// A process for the single-instance tests: prints its role, then what it receives.
//   instance_probe NAME [nolater] [notify] [send=TEXT] [hold] [at=MS]
// A later start ends after it printed its role and sent, unless "hold" keeps it running.
// "at" waits until that many milliseconds since the epoch before the application is made, so that
// several probes decide at the same moment.
// Commands on standard input: "quit" ends the event loop with status 0.
#include <unistd.h>

#include <QDateTime>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SingleApplication.h"

// System libraries that keep what they allocate for the process: fontconfig's caches, libdbus's
// connection data and the offscreen platform's screen, which it does not release with the
// application object.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    bool allowLater = true;
    SingleApplication::Modes mode = SingleApplication::UserScope;
    QByteArray send;
    bool sendSet = false;
    bool hold = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "nolater"))
            allowLater = false;
        else if (!std::strcmp(argv[i], "notify"))
            mode |= SingleApplication::NotifyOnLaterInstance;
        else if (!std::strcmp(argv[i], "hold"))
            hold = true;
        else if (!std::strncmp(argv[i], "at=", 3)) {
            const qint64 wait = std::atoll(argv[i] + 3) - QDateTime::currentMSecsSinceEpoch();
            if (wait > 0) QThread::msleep(static_cast<unsigned long>(wait));
        } else if (!std::strncmp(argv[i], "send=", 5)) {
            send = QByteArray(argv[i] + 5);
            sendSet = true;
        }
    }
    SingleApplication app(argc, argv, allowLater, mode, 1000);
    std::printf("%s %u %lld %s\n", app.isPrimary() ? "primary" : "secondary", app.instanceId(),
                static_cast<long long>(app.primaryPid()), qPrintable(app.blockServerName()));
    std::fflush(stdout);
    if (app.isSecondary()) {
        if (sendSet) std::printf("sent %d\n", app.sendMessage(send, 1000) ? 1 : 0);
        std::fflush(stdout);
        if (!hold) return 0;
    }
    QObject::connect(&app, &SingleApplication::instanceStarted, [] {
        std::printf("started\n");
        std::fflush(stdout);
    });
    QObject::connect(&app, &SingleApplication::receivedMessage,
                     [](uint id, const QByteArray& message, QLocalSocket*) {
                         std::printf("message %u %s\n", id, message.toHex().constData());
                         std::fflush(stdout);
                     });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        if (!std::fgets(line, sizeof line, stdin) || !std::strncmp(line, "quit", 4)) app.quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
