// Private part of SingleApplication: the shared block, the server or the client socket.
#ifndef KESTRUM_SINGLEAPPLICATION_P_H
#define KESTRUM_SINGLEAPPLICATION_P_H

#include <QObject>
#include <QString>

#include "SingleApplication.h"

class QLocalServer;
class QLocalSocket;
class QSharedMemory;

// The 24-byte block shared by every process of the program for one user.
struct InstancesInfo {
    quint8 running;
    quint8 reserved1[3];
    quint32 laterCount;
    qint64 primaryPid;
    quint16 checksum;
    // Set once when the block is made: which program's block this is. System V keys come from
    // file inodes and can collide, so another program's block may be found under our key.
    quint8 owner[6];
};
static_assert(sizeof(InstancesInfo) == 24, "the shared block is 24 bytes");

class SingleApplicationPrivate : public QObject {
    Q_OBJECT
public:
    explicit SingleApplicationPrivate(SingleApplication* application);
    ~SingleApplicationPrivate() override;

    void genBlockServerName();
    // Opens the guard and the running-instance lock files; false (with a warning) when they
    // cannot be used, and the block alone decides.
    bool openLockFiles();
    // The guard serialises every process's work on the block and the server: held from the
    // decision until a running instance listens, or a later one has its number.
    void takeGuard();
    void releaseGuard();
    // The running-instance lock: taken by the one process that becomes the running instance and
    // held for its lifetime; the system releases it when the process ends in any way.
    bool tryRunningLock();
    bool attachOwnBlock();
    void initializeMemoryBlock();
    quint16 blockChecksum() const;
    void startPrimary();
    void startSecondary();
    void connectToPrimary(int timeoutMs, char kind);
    qint64 primaryPid() const;
    static void crashHandler();
    static void terminate(int signal);

    void slotConnectionEstablished();
    void slotDataAvailable(QLocalSocket* socket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket* socket, quint32 instanceId);

    SingleApplication* application;
    QString blockServerName;
    int mode = 0;
    QSharedMemory* memory = nullptr;
    QLocalSocket* socket = nullptr;
    QLocalServer* server = nullptr;
    quint32 instanceNumber = 0;
    int guardFd = -1;
    int runningLockFd = -1;
    bool guardHeld = false;

    InstancesInfo* block() const;
};

#endif
