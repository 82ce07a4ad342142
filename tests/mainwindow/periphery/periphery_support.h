// Helpers of the periphery tests: answering the next modal dialog from the event loop, and
// small preset registries.
#ifndef KESTRUM_TESTS_PERIPHERY_SUPPORT_H
#define KESTRUM_TESTS_PERIPHERY_SUPPORT_H

#include <QApplication>
#include <QPointer>
#include <QString>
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
