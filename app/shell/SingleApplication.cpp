// The single-instance decision, the shared block and the hand-over connections.
#include "SingleApplication.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SingleApplication_p.h"

namespace singleinstance {

QByteArray checksumText(quint16 checksum) {
    QByteArray digits;
    do {
        const int d = checksum % 256;
        digits.prepend(char(d < 10 ? d + 48 : (d + 87) % 256));
        checksum /= 256;
    } while (checksum != 0);
    return digits;
}

QByteArray handshake(const QByteArray& blockName, char kind, quint32 instanceId) {
    QByteArray bytes = blockName;
    bytes.append(kind);
    bytes.append(reinterpret_cast<const char*>(&instanceId), sizeof instanceId);
    bytes.append(checksumText(qChecksum(bytes.constData(), uint(bytes.size()))));
    return bytes;
}

QByteArray userIdentity() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name)
        return QByteArray(found->pw_name) + '\n';
    const QStringList homes = QStandardPaths::standardLocations(QStandardPaths::HomeLocation);
    return homes.isEmpty() ? QByteArray() : homes.first().toUtf8();
}

}  // namespace singleinstance

namespace {

constexpr int kConsistencyResetMs = 5000;
constexpr int kHandshakeWaitMs = 100;
// Longest wait for the guard; its holders keep it for a few system calls.
constexpr int kGuardWaitMs = 5000;
// Blocks tried in turn when the ones before belong to other programs.
constexpr int kBlockSlots = 8;
// How long a start tries to make or join the block while other starts come and go.
constexpr int kAttachRetryMs = 2000;

// The owner mark of a block name: never all zero, which a block not yet made holds.
std::array<quint8, 6> ownerMark(const QString& blockName) {
    const QByteArray digest =
        QCryptographicHash::hash(blockName.toLatin1(), QCryptographicHash::Sha256);
    std::array<quint8, 6> mark{};
    std::memcpy(mark.data(), digest.constData(), mark.size());
    if (std::all_of(mark.begin(), mark.end(), [](quint8 b) { return b == 0; })) mark[0] = 1;
    return mark;
}

bool processIsGone(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Reads exactly n bytes, waiting for more until the deadline.
bool readExactly(QLocalSocket* socket, qint64 n, const QDeadlineTimer& deadline, QByteArray* out) {
    while (socket->bytesAvailable() < n) {
        if (deadline.hasExpired() || !socket->waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    *out = socket->read(n);
    return out->size() == n;
}

// The user's runtime folder when the system gives one that only the user can enter, else the
// temporary folder where the local server lives.
QString lockFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        return QFile::decodeName(runtime);
    return QDir::tempPath();
}

// A regular file of this user, opened for locking; -1 for anything else (a link, another
// user's file in a shared folder).
int openOwnFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool peerIsThisUser(QLocalSocket* socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &length) != 0)
        return false;
    return credentials.uid == getuid();
}
}  // namespace

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication* app)
    : QObject(app), application(app) {}

SingleApplicationPrivate::~SingleApplicationPrivate() {
    if (socket) {
        socket->close();
        delete socket;
        socket = nullptr;
    }
    // A start that decides meanwhile finds either this instance listening or the lock free.
    if (server) takeGuard();
    if (memory) {
        memory->lock();
        if (server) {
            server->close();
            delete server;
            server = nullptr;
            InstancesInfo* info = block();
            info->running = 0;
            info->primaryPid = -1;
            info->checksum = blockChecksum();
        }
        memory->unlock();
        delete memory;
        memory = nullptr;
    }
    if (runningLockFd >= 0) ::close(runningLockFd);
    runningLockFd = -1;
    releaseGuard();
    if (guardFd >= 0) ::close(guardFd);
    guardFd = -1;
}

bool SingleApplicationPrivate::openLockFiles() {
    const QString base = QDir(lockFolder()).filePath(blockServerName);
    guardFd = openOwnFile(base + QStringLiteral(".guard"));
    runningLockFd = openOwnFile(base + QStringLiteral(".lock"));
    if (guardFd >= 0 && runningLockFd >= 0) return true;
    qWarning().noquote() << "SingleApplication: cannot use the lock files" << base
                         << "(.guard, .lock): the shared block alone decides the running instance";
    if (guardFd >= 0) ::close(guardFd);
    if (runningLockFd >= 0) ::close(runningLockFd);
    guardFd = runningLockFd = -1;
    return false;
}

void SingleApplicationPrivate::takeGuard() {
    if (guardFd < 0 || guardHeld) return;
    QElapsedTimer wait;
    wait.start();
    while (::flock(guardFd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || wait.elapsed() > kGuardWaitMs) {
            qWarning() << "SingleApplication: the start-up guard is not free; going on without it";
            return;
        }
        QThread::msleep(2);
    }
    guardHeld = true;
}

void SingleApplicationPrivate::releaseGuard() {
    if (!guardHeld) return;
    ::flock(guardFd, LOCK_UN);
    guardHeld = false;
}

bool SingleApplicationPrivate::tryRunningLock() {
    return runningLockFd >= 0 && ::flock(runningLockFd, LOCK_EX | LOCK_NB) == 0;
}

InstancesInfo* SingleApplicationPrivate::block() const {
    return static_cast<InstancesInfo*>(memory->data());
}

void SingleApplicationPrivate::genBlockServerName() {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication", 17);
    hash.addData(QCoreApplication::applicationName().toUtf8());
    hash.addData(QCoreApplication::organizationName().toUtf8());
    hash.addData(QCoreApplication::organizationDomain().toUtf8());
    if (!(mode & SingleApplication::IgnoreVersion))
        hash.addData(QCoreApplication::applicationVersion().toUtf8());
    if (!(mode & SingleApplication::IgnorePath))
        hash.addData(QCoreApplication::applicationFilePath().toUtf8());
    if (mode & SingleApplication::UserScope) hash.addData(singleinstance::userIdentity());
    blockServerName = QString::fromLatin1(hash.result().toBase64()).replace('/', '_');
}

// Leaves the block of this program attached and locked, with a consistent checksum. A block under
// the same key that another program made is left alone and the next key is tried.
bool SingleApplicationPrivate::attachOwnBlock() {
    const std::array<quint8, 6> mark = ownerMark(blockServerName);
    for (int slot = 0; slot < kBlockSlots; ++slot) {
        const QString key = slot == 0 ? blockServerName
                                      : blockServerName + QLatin1Char('~') + QString::number(slot);
        // A block left behind by processes that all ended goes away when its last user detaches.
        // A later start that ends at the same moment can remove the block (and its key file)
        // between this start's create and attach: both are tried again for a while.
        QElapsedTimer attaching;
        attaching.start();
        bool attached = false;
        for (;;) {
            delete memory;
            memory = new QSharedMemory(key);
            if (memory->attach()) memory->detach();
            if (memory->create(int(sizeof(InstancesInfo)))) {
                memory->lock();
                initializeMemoryBlock();
                return true;
            }
            attached = memory->attach();
            if (attached || attaching.elapsed() > kAttachRetryMs) break;
            QThread::msleep(5);
        }
        if (!attached) return false;
        if (memory->size() != int(sizeof(InstancesInfo))) continue;

        QElapsedTimer wait;
        wait.start();
        for (;;) {
            memory->lock();
            const quint8* owner = block()->owner;
            const bool made = std::any_of(owner, owner + mark.size(), [](quint8 b) { return b; });
            if (made && !std::equal(mark.begin(), mark.end(), owner)) break;
            // A block without a mark but consistent was written before blocks had marks.
            if (block()->checksum == blockChecksum()) return true;
            // The maker of a new block has not written it yet, or a writer died halfway.
            if (wait.elapsed() > kConsistencyResetMs) {
                initializeMemoryBlock();
                return true;
            }
            memory->unlock();
            QThread::msleep(10);
        }
        memory->unlock();
    }
    delete memory;
    memory = nullptr;
    return false;
}

void SingleApplicationPrivate::initializeMemoryBlock() {
    InstancesInfo* info = block();
    std::memset(info, 0, sizeof *info);
    const std::array<quint8, 6> mark = ownerMark(blockServerName);
    std::memcpy(info->owner, mark.data(), mark.size());
    info->running = 0;
    info->laterCount = 0;
    info->primaryPid = -1;
    info->checksum = blockChecksum();
}

quint16 SingleApplicationPrivate::blockChecksum() const {
    return qChecksum(static_cast<const char*>(memory->constData()), 16);
}

qint64 SingleApplicationPrivate::primaryPid() const {
    memory->lock();
    const qint64 pid = block()->primaryPid;
    memory->unlock();
    return pid;
}

void SingleApplicationPrivate::startPrimary() {
    crashHandler();
    QLocalServer::removeServer(blockServerName);
    server = new QLocalServer();
    server->setSocketOptions((mode & SingleApplication::UserScope)
                                 ? QLocalServer::UserAccessOption
                                 : QLocalServer::WorldAccessOption);
    server->listen(blockServerName);
    connect(server, &QLocalServer::newConnection, this,
            &SingleApplicationPrivate::slotConnectionEstablished);
    InstancesInfo* info = block();
    info->running = 1;
    info->primaryPid = QCoreApplication::applicationPid();
    info->checksum = blockChecksum();
    instanceNumber = 0;
}

void SingleApplicationPrivate::startSecondary() {
    crashHandler();
}

void SingleApplicationPrivate::connectToPrimary(int timeoutMs, char kind) {
    if (!socket) socket = new QLocalSocket();
    if (socket->state() == QLocalSocket::ConnectedState) return;
    if (socket->state() == QLocalSocket::UnconnectedState ||
        socket->state() == QLocalSocket::ClosingState)
        socket->connectToServer(blockServerName, QIODevice::ReadWrite);
    if (socket->state() == QLocalSocket::ConnectingState) socket->waitForConnected(timeoutMs);
    if (socket->state() != QLocalSocket::ConnectedState) return;
    connect(socket, &QLocalSocket::disconnected, application,
            &SingleApplication::primaryConnectionClosed, Qt::UniqueConnection);
    socket->write(singleinstance::handshake(blockServerName.toLatin1(), kind, instanceNumber));
    socket->flush();
    socket->waitForBytesWritten(timeoutMs);
    QLocalSocket* s = socket;
    connect(s, &QLocalSocket::readyRead, this,
            [this, s] { emit application->receivedMessage(0, s->readAll(), s); });
}

void SingleApplicationPrivate::slotConnectionEstablished() {
    QLocalSocket* client = server->nextPendingConnection();
    if (!client) return;
    const QDeadlineTimer deadline(kHandshakeWaitMs);
    const QByteArray name = blockServerName.toLatin1();
    QByteArray head, kind, number, check;
    bool ok = (!(mode & SingleApplication::UserScope) || peerIsThisUser(client)) &&
              readExactly(client, name.size(), deadline, &head) && head == name &&
              readExactly(client, 1, deadline, &kind) &&
              (kind[0] == singleinstance::kNewInstance ||
               kind[0] == singleinstance::kLaterInstance || kind[0] == singleinstance::kMessage) &&
              readExactly(client, 4, deadline, &number);
    quint32 senderId = 0;
    if (ok) {
        std::memcpy(&senderId, number.constData(), sizeof senderId);
        const QByteArray read = head + kind + number;
        const QByteArray expected =
            singleinstance::checksumText(qChecksum(read.constData(), uint(read.size())));
        ok = readExactly(client, expected.size(), deadline, &check) && check == expected;
    }
    if (!ok) {
        client->close();
        delete client;
        return;
    }
    connect(client, &QLocalSocket::aboutToClose, this,
            [this, client, senderId] { slotClientConnectionClosed(client, senderId); });
    connect(client, &QLocalSocket::readyRead, this,
            [this, client, senderId] { slotDataAvailable(client, senderId); });
    // A peer that closes on its own side only reports disconnection.
    connect(client, &QLocalSocket::disconnected, this,
            [this, client, senderId] { slotClientConnectionClosed(client, senderId); });
    if (kind[0] == singleinstance::kNewInstance ||
        (kind[0] == singleinstance::kLaterInstance &&
         (mode & SingleApplication::NotifyOnLaterInstance)))
        emit application->instanceStarted();
    if (client->bytesAvailable() > 0) slotDataAvailable(client, senderId);
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket* client, quint32 senderId) {
    const QByteArray bytes = client->readAll();
    if (!bytes.isEmpty()) emit application->receivedMessage(senderId, bytes, client);
}

void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket* client, quint32 senderId) {
    if (client->bytesAvailable() > 0) slotDataAvailable(client, senderId);
    client->disconnect(this);
    client->deleteLater();
}

void SingleApplicationPrivate::crashHandler() {
    // Broken pipes are reported by the writes themselves.
    ::signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS,
                    SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ}) {
        struct sigaction action {};
        action.sa_handler = &SingleApplicationPrivate::terminate;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

// Only async-signal-safe work here; the next start recovers the block left behind.
void SingleApplicationPrivate::terminate(int signal) {
    _exit(128 + signal);
}

SingleApplication::SingleApplication(int& argc, char** argv, bool allowLater, Modes mode,
                                     int timeoutMs)
    : QApplication(argc, argv), d(new SingleApplicationPrivate(this)) {
    d->mode = int(mode);
    d->genBlockServerName();
    const bool locking = d->openLockFiles();
    d->takeGuard();
    if (!d->attachOwnBlock()) {
        qCritical() << "SingleApplication: cannot create or attach the shared block";
        delete d;
        d = nullptr;
        ::exit(1);
    }

    InstancesInfo* info = d->block();
    bool primary = false;
    if (locking) {
        // The lock decides. A holder that is not listening yet still has the guard, so one
        // found here without a live running instance recorded is about to end: wait for it.
        const QDeadlineTimer deadline(std::max(timeoutMs, 0));
        for (;;) {
            primary = d->tryRunningLock();
            if (primary || (info->running != 0 && !processIsGone(info->primaryPid)) ||
                deadline.hasExpired())
                break;
            d->memory->unlock();
            d->releaseGuard();
            QThread::msleep(10);
            d->takeGuard();
            d->memory->lock();
        }
    } else {
        // A running instance killed while a later one still held the block left it marked
        // running.
        primary = info->running == 0 || processIsGone(info->primaryPid);
    }
    if (primary) {
        d->startPrimary();
        d->memory->unlock();
        d->releaseGuard();
        return;
    }
    if (!allowLater) {
        d->memory->unlock();
        d->releaseGuard();
        d->connectToPrimary(timeoutMs, singleinstance::kNewInstance);
        delete d;
        d = nullptr;
        ::exit(0);
    }
    info->laterCount += 1;
    info->checksum = d->blockChecksum();
    d->instanceNumber = info->laterCount;
    d->startSecondary();
    d->memory->unlock();
    d->releaseGuard();
    if (d->mode & NotifyOnLaterInstance)
        d->connectToPrimary(timeoutMs, singleinstance::kLaterInstance);
}

SingleApplication::~SingleApplication() {
    delete d;
    d = nullptr;
}

bool SingleApplication::isPrimary() const {
    return d && d->server != nullptr;
}
quint32 SingleApplication::instanceId() const {
    return d ? d->instanceNumber : 0;
}
qint64 SingleApplication::primaryPid() const {
    return d ? d->primaryPid() : -1;
}
QString SingleApplication::blockServerName() const {
    return d ? d->blockServerName : QString();
}

bool SingleApplication::sendMessage(const QByteArray& message, int timeoutMs) {
    if (!d || isPrimary()) return false;
    d->connectToPrimary(timeoutMs, singleinstance::kMessage);
    d->socket->write(message);
    const bool flushed = d->socket->flush();
    d->socket->waitForBytesWritten(timeoutMs);
    return flushed;
}
