// A tool panel of the tool-preset tests: its controls are one stack; it counts what the store
// asks of it. The presets location moves into a temporary home for the lifetime of a folder.
#ifndef KESTRUM_TESTS_TOOLPRESET_SUPPORT_H
#define KESTRUM_TESTS_TOOLPRESET_SUPPORT_H

#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include "Environment.h"
#include "LMVParamsFill.h"
#include "QLMVParams.h"

namespace toolpreset_test {

class Panel : public QObject, public LMVParamsFill {
    Q_OBJECT
public:
    Panel() : controls(4) {}
    void fillParams(QLMVParams* stack) override { stack->CopyParams(&controls); }
    void readParams(const QLMVParams* stack) override {
        controls.CopyParams(stack);
        ++reads;
    }
    // The user moves a control of the tool.
    void edit() {
        controls.params[0].iSplitColorCold += 1;
        emit deactivateCurrentPreset();
        emit changed(false);
    }

    QLMVParams controls;
    int reads = 0;

signals:
    void changed(bool moving);
    void deactivateCurrentPreset();
};

// HOME inside a temporary folder, so the presets location lies in it.
class Home {
public:
    Home() : m_old(qgetenv("HOME")) { qputenv("HOME", m_dir.path().toUtf8()); }
    ~Home() { qputenv("HOME", m_old); }
    QString presets() const { return Environment::presetsLocation(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

}  // namespace toolpreset_test

#endif
