// Helpers of the parameter-panel tests: controls by object name, a stack to read and fill, and
// the panel's change reports after the event loop has delivered the queued ones.
#ifndef KESTRUM_PANEL_SUPPORT_H
#define KESTRUM_PANEL_SUPPORT_H

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "QLMVParams.h"
#include "ToolHeaderWidget.h"

template <class T = QWidget>
T* control(QWidget* panel, const char* name) {
    T* found = panel->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(found) << "no control " << name;
    return found;
}

inline QAbstractButton* enabler(QWidget* panel) {
    return panel->findChild<ToolHeaderWidget*>()->getEnablerButton();
}

// The moving flags of the change reports since the spy was made, queued ones delivered.
inline std::vector<bool> reports(QSignalSpy& spy) {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::vector<bool> flags;
    for (const QList<QVariant>& args : spy) flags.push_back(args.at(0).toBool());
    return flags;
}

// A panel shown open, with a default stack of four layers whose layer 0 the test edits.
template <class Panel>
class PanelTest : public ::testing::Test {
protected:
    // The settings key of the panel's open state, or null for a panel without one.
    explicit PanelTest(const char* openKey) : m_openKey(openKey) {}
    void SetUp() override {
        if (m_openKey) QSettings().setValue(QLatin1String(m_openKey), true);
        panel = std::make_unique<Panel>();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        stack = std::make_unique<QLMVParams>(4);
    }
    LMVParams& layer() { return stack->params[0]; }
    template <class T = QWidget>
    T* w(const char* name) {
        return control<T>(panel.get(), name);
    }

    std::unique_ptr<Panel> panel;
    std::unique_ptr<QLMVParams> stack;

private:
    const char* m_openKey;
};

#endif
