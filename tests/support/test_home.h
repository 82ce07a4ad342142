// A fresh temporary home for a widget test program: HOME and the XDG folders point into it, so
// the program's settings, data and caches are the test's own, and no desktop bus is reached.
// A child process (a death test runs main again) finds the parent's folder in `variable` and
// leaves its removal to the parent.
#ifndef KESTRUM_TEST_HOME_H
#define KESTRUM_TEST_HOME_H

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test_support {

class TestHome {
public:
    TestHome(const char* variable, const char* prefix) {
        if (const char* inherited = std::getenv(variable)) {
            m_path = QString::fromUtf8(inherited);
        } else {
            QByteArray pattern = QDir::tempPath().toUtf8() + '/' + prefix + "-XXXXXX";
            if (const char* made = mkdtemp(pattern.data())) {
                m_path = QString::fromUtf8(made);
                m_made = true;
            } else {
                std::fprintf(stderr, "cannot make a temporary home %s: %s\n", pattern.constData(),
                             std::strerror(errno));
            }
        }
        if (m_path.isEmpty()) return;
        const QByteArray home = m_path.toUtf8();
        setenv(variable, home.constData(), 1);
        setenv("HOME", home.constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").constData(), 1);
        setenv("XDG_RUNTIME_DIR", home.constData(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~TestHome() {
        if (m_made) QDir(m_path).removeRecursively();
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    bool valid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_made = false;
};

}  // namespace test_support

#endif
