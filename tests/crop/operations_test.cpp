// The modal operations stack: accept and cancel reach the top, covered operations are suspended
// and resumed, callbacks may change the stack.
#include <gtest/gtest.h>

#include <QStringList>

#include "GlobalOperationsManager.h"

namespace {

struct Logged {
    GlobalOperationsManager::GlobalOperation op;
    Logged(QStringList* log, const QString& name) {
        op.accept = [log, name] { *log << name + ".accept"; };
        op.cancel = [log, name] { *log << name + ".cancel"; };
        op.suspend = [log, name] { *log << name + ".suspend"; };
        op.resume = [log, name] { *log << name + ".resume"; };
    }
};

TEST(GlobalOperations, TopReceivesTheKeysAndCoveredOnesWait) {
    QStringList log;
    GlobalOperationsManager manager;
    manager.accept();
    manager.cancel();
    EXPECT_TRUE(log.isEmpty());

    Logged main(&log, "main"), crop(&log, "crop"), point(&log, "point"), stranger(&log, "x");
    manager.addOperation(&main.op);
    manager.cancel();
    EXPECT_EQ(log, QStringList({"main.cancel"}));
    log.clear();
    manager.addOperation(&crop.op);
    manager.cancel();
    manager.accept();
    EXPECT_EQ(log, QStringList({"main.suspend", "crop.cancel", "crop.accept"}));
    EXPECT_EQ(manager.count(), 2) << "accept and cancel never pop";
    log.clear();

    manager.addOperation(&point.op);
    manager.removeOperation(&stranger.op);
    manager.removeOperation(&crop.op);  // from the middle: no callback
    EXPECT_EQ(log, QStringList({"crop.suspend"}));
    log.clear();
    manager.removeOperation(&point.op);  // the top: the one below resumes
    EXPECT_EQ(log, QStringList({"main.resume"}));
    log.clear();
    manager.removeOperation(&main.op);
    EXPECT_EQ(manager.count(), 0);
    EXPECT_TRUE(log.isEmpty());
}

TEST(GlobalOperations, ASuspendedOperationMayLeaveBeforeTheNewOneArrives) {
    // Like crop mode: covering it switches it off, which removes its own entry.
    QStringList log;
    GlobalOperationsManager manager;
    Logged main(&log, "main"), other(&log, "other");
    GlobalOperationsManager::GlobalOperation crop;
    crop.accept = crop.cancel = crop.resume = [] {};
    crop.suspend = [&] {
        log << "crop.suspend";
        manager.removeOperation(&crop);
    };
    manager.addOperation(&main.op);
    manager.addOperation(&crop);
    log.clear();
    manager.addOperation(&other.op);
    EXPECT_EQ(log, QStringList({"crop.suspend", "main.resume"}));
    EXPECT_EQ(manager.count(), 2);
    EXPECT_EQ(manager.top(), &other.op);
    log.clear();
    manager.removeOperation(&other.op);
    EXPECT_EQ(log, QStringList({"main.resume"}));
}

}  // namespace
