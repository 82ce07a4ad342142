// Helpers of the periphery tests: answering the next modal dialog from the event loop, small
// preset registries, and a stand-in for the desktop's page opener.
#ifndef KESTRUM_TESTS_PERIPHERY_SUPPORT_H
#define KESTRUM_TESTS_PERIPHERY_SUPPORT_H

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>

#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The pollers of whenModal that are still waiting; every test's end stops them (main.cpp), so
// no answer meant for one test reaches the next.
inline QList<QPointer<QTimer>>& modalPollers() {
    static QList<QPointer<QTimer>> pollers;
    return pollers;
}

inline void stopModalPollers() {
    for (const QPointer<QTimer>& timer : modalPollers()) delete timer.data();
    modalPollers().clear();
}

// Calls `answer` with the first modal widget of type T that shows, checking every 10 ms until
// the test ends; `*answered` (when given) tells afterwards whether one came.
template <class T>
void whenModal(std::function<void(T*)> answer, bool* answered = nullptr) {
    if (answered) *answered = false;
    auto* timer = new QTimer;
    modalPollers().append(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, answered] {
        T* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (widget && widget->isVisible()) {
            timer->stop();
            timer->deleteLater();
            if (answered) *answered = true;
            answer(widget);
        }
    });
    timer->start(10);
}

// While it lives, PATH holds only a stand-in xdg-open that records the addresses it is given,
// one a line, and exits with `status`.
class StubPageOpener {
public:
    explicit StubPageOpener(int status = 0) : m_path(qgetenv("PATH")) {
        m_record = m_bin.filePath(QStringLiteral("opened.txt"));
        QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly)) {
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit %2\n")
                             .arg(m_record)
                             .arg(status)
                             .toUtf8());
            script.close();
        }
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin.path()));
    }
    ~StubPageOpener() { qputenv("PATH", m_path); }
    StubPageOpener(const StubPageOpener&) = delete;
    StubPageOpener& operator=(const StubPageOpener&) = delete;

    // The addresses given so far, sorted (several openers may run at once).
    QStringList opened() const {
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }
    // Waits, serving events, until `count` addresses have come or 30 s have passed.
    QStringList waitForOpened(int count) const {
        QElapsedTimer timer;
        timer.start();
        while (opened().size() < count && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return opened();
    }

private:
    QTemporaryDir m_bin;
    QString m_record;
    QByteArray m_path;
};

inline SharedPreset makePreset(const QString& name, int uid = 0) {
    SharedPreset preset(new Preset);
    preset->setName(name, QStringLiteral("en"));
    preset->uid = uid;
    return preset;
}

struct GroupSpec {
    QString name;
    bool category = false;
    bool system = false;
    QStringList presets;
};

inline PresetGroup* makeGroup(const GroupSpec& spec) {
    auto* group = new PresetGroup;
    group->setName(spec.name, QStringLiteral("en"));
    group->system = spec.system;
    int uid = 1;
    for (const QString& name : spec.presets) group->appendPreset(makePreset(name, uid++));
    group->setCategoryGroup(spec.category);
    return group;
}

// A registry holding the groups, in their order.
inline std::unique_ptr<PresetManager> makeRegistry(const QList<GroupSpec>& specs) {
    auto registry = std::make_unique<PresetManager>();
    QList<PresetGroup*> groups;
    for (const GroupSpec& spec : specs) groups.append(makeGroup(spec));
    registry->setPresetGroups(groups);
    // The registry sets the category flag from the uuid; these groups have none.
    for (int i = 0; i < specs.size(); ++i)
        registry->groups().at(i)->setCategoryGroup(specs.at(i).category);
    return registry;
}

#endif
