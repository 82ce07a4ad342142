// Helpers of the parameter-panel tests: controls by object name, a stack to read and fill, and
// the panel's change reports after the event loop has delivered the queued ones.
#ifndef KESTRUM_PANEL_SUPPORT_H
#define KESTRUM_PANEL_SUPPORT_H

#include <gtest/gtest.h>

#include <QAbstractButton>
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
    QTest::qWait(0);
    QCoreApplication::processEvents();
    std::vector<bool> flags;
    for (const QList<QVariant>& args : spy)
        flags.push_back(args.at(0).toBool());
    return flags;
}

// A default stack of four layers whose layer 0 the test edits.
inline std::unique_ptr<QLMVParams> defaultStack() { return std::make_unique<QLMVParams>(4); }

#endif
