// The single-instance guard between real processes, and raw clients against a running one.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSharedMemory>
#include <QUuid>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "SingleApplication.h"
#include "SingleApplication_p.h"

namespace {

// One instance_probe process; its standard output is read line by line.
class Probe {
public:
    // Returns without waiting for the process. The first line() call does the waiting, and a
    // program that could not start shows up there as an empty line.
    explicit Probe(const QString& appName, const QStringList& options = {}) {
        m_process.setProgram(QStringLiteral(KESTRUM_INSTANCE_PROBE));
        m_process.setArguments(QStringList{appName} + options);
        m_process.start();
    }
    // A failed ASSERT leaves the test early, so a probe may still be running here. It is killed
    // and waited for, so that it does not live on into the next test.
    ~Probe() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The next line, waiting up to timeoutMs; empty when none came.
    QByteArray line(int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        // No event loop runs in these tests, so output arrives only inside waitForReadyRead().
        // Slices of 50 ms let the deadline and the end of the process be noticed soon.
        while (!m_process.canReadLine()) {
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) break;
            m_process.waitForReadyRead(50);
        }
        // Checked again because the loop also ends by timeout or process exit. A complete line
        // still buffered from an ended process is returned, while text without a newline counts as
        // nothing.
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }
    QByteArray waitFor(const QByteArray& prefix, int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const QByteArray next = line(int(timeoutMs - timer.elapsed()));
            if (next.startsWith(prefix)) return next;
            if (next.isEmpty()) break;
        }
        return QByteArray();
    }
    // Nothing printed within timeoutMs.
    bool silentFor(int timeoutMs) { return line(timeoutMs).isEmpty(); }
    int finish(int timeoutMs = 5000) {
        // Ends the probe's standard input once pending writes such as the one from quit() have
        // gone out. A probe ended by a signal gives -1, so it cannot pass for an exit status of 0.
        m_process.closeWriteChannel();
        m_process.waitForFinished(timeoutMs);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Only queues the command; the waiting in finish() sends it, so call finish() afterwards.
    void quit() { m_process.write("quit\n"); }
    // QProcess reports 0 once the process has ended, so read this while the probe is still
    // running.
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// A fresh name for each test keeps it apart from blocks left by other tests and from runs in
// parallel. Id128 gives 32 hex digits without braces, so the name holds no spaces.
QString uniqueName() {
    return QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::Id128);
}

QList<QByteArray> fields(const QByteArray& line) {
    // An empty line gives one empty field, not an empty list. Callers that have not checked the
    // size use value(), which returns an empty array for a missing field instead of failing.
    return line.split(' ');
}

// Starts a running instance and returns its block name.
QByteArray startPrimary(Probe& primary) {
    // The line reads "primary", instance number, process id, block name. Both opening lines are
    // consumed here, so the caller's next line() gets the first event. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    const QList<QByteArray> head = fields(primary.line());
    EXPECT_EQ(head.value(0), "primary");
    EXPECT_EQ(primary.line(), "ready");
    return head.value(3);
}

}  // namespace

TEST(SingleInstance, FirstStartRunsLaterStartsCountAndHandOverMessages) {
    const QString name = uniqueName();
    Probe primary(name);
    const QList<QByteArray> head = fields(primary.line());
    // Fatal, since the indexing below needs all four fields.
    ASSERT_EQ(head.size(), 4);
    EXPECT_EQ(head[0], "primary");
    EXPECT_EQ(head[1], "0");
    EXPECT_EQ(head[2].toLongLong(), primary.pid());
    // 44 characters with a closing '=' is the Base64 length of 32 bytes: ten groups of three plus
    // two left over make eleven groups of four. The name also serves as the local socket's name,
    // where a '/' would be read as a path.
    EXPECT_EQ(head[3].size(), 44);
    EXPECT_TRUE(head[3].endsWith('='));
    EXPECT_FALSE(head[3].contains('/'));
    ASSERT_EQ(primary.line(), "ready");

    Probe second(name, {"send=hello"});
    EXPECT_EQ(fields(second.line()).mid(0, 3),
              (QList<QByteArray>{"secondary", "1", QByteArray::number(primary.pid())}));
    // The 1 is not the instance number: in the test of simultaneous starts every later start
    // expects this same line, whatever its number.
    EXPECT_EQ(second.line(), "sent 1");
    EXPECT_EQ(second.finish(), 0);
    // A message connection raises no instanceStarted.
    EXPECT_EQ(primary.line(), "message 1 " + QByteArray("hello").toHex());

    Probe third(name);
    // The second start has already ended, yet its number is not given out again.
    EXPECT_EQ(fields(third.line()).value(1), "2");
    EXPECT_EQ(third.finish(), 0);
    // Also covers the second start: a late event from either of them would appear here.
    EXPECT_TRUE(primary.silentFor(200));

    primary.quit();
    EXPECT_EQ(primary.finish(), 0);
    // The running instance ended normally: the next start takes over.
    Probe next(name);
    EXPECT_EQ(fields(next.line()).value(0), "primary");
    next.quit();
    EXPECT_EQ(next.finish(), 0);
}

TEST(SingleInstance, AnnouncedAndRefusedLaterStartsRaiseInstanceStarted) {
    const QString name = uniqueName();
    Probe primary(name, {"notify"});
    startPrimary(primary);

    Probe refused(name, {"nolater"});
    EXPECT_EQ(refused.finish(), 0);  // hands over ('N') and ends
    EXPECT_EQ(primary.line(), "started");

    Probe announced(name, {"notify"});
    EXPECT_EQ(fields(announced.line()).value(0), "secondary");
    EXPECT_EQ(announced.finish(), 0);
    EXPECT_EQ(primary.line(), "started");

    // The announced start took number 1, so this one is 2; had the refused start been counted it
    // would be 3. The 78 is "x" in hex.
    Probe plain(name, {"send=x"});
    EXPECT_EQ(plain.finish(), 0);
    // The refused start took no instance number.
    EXPECT_EQ(primary.line(), "message 2 78");
}

TEST(SingleInstance, TerminationSignalAndKillLeaveARecoverableBlock) {
    const QString name = uniqueName();
    {
        Probe primary(name);
        startPrimary(primary);
        ::kill(pid_t(primary.pid()), SIGTERM);
        primary.process().waitForFinished(5000);
        // The probe exits by itself with 128 + 15 = 143, the shell convention for SIGTERM.
        EXPECT_EQ(primary.process().exitCode(), 128 + SIGTERM);
    }
    {
        Probe primary(name);
        // Becoming primary here shows that the start ended by SIGTERM no longer counts as running.
        // SIGKILL then ends this one with no chance to run any cleanup.
        EXPECT_EQ(fields(primary.line()).value(0), "primary");
        ::kill(pid_t(primary.pid()), SIGKILL);
        primary.process().waitForFinished(5000);
    }
    Probe recovered(name);
    const QList<QByteArray> head = fields(recovered.line());
    EXPECT_EQ(head.value(0), "primary");
    // Number 0 and the new process id show that the count began afresh and the dead instance's
    // entries were replaced.
    EXPECT_EQ(head.value(1), "0");
    EXPECT_EQ(head.value(2).toLongLong(), recovered.pid());
    recovered.quit();
    EXPECT_EQ(recovered.finish(), 0);
}

// A running instance killed while a later start still holds the block: the next start runs.
TEST(SingleInstance, AKilledRunningInstanceIsNotWaitedForByTheNextStart) {
    const QString name = uniqueName();
    Probe primary(name);
    startPrimary(primary);
    // A System V block lives as long as a process is attached, so this probe keeps the dead
    // instance's entries in place while the next one starts.
    Probe holding(name, {"hold"});
    ASSERT_EQ(fields(holding.line()).value(0), "secondary");
    ::kill(pid_t(primary.pid()), SIGKILL);
    primary.process().waitForFinished(5000);

    Probe next(name);
    const QList<QByteArray> head = fields(next.line());
    EXPECT_EQ(head.value(0), "primary");
    EXPECT_EQ(head.value(2).toLongLong(), next.pid());
    next.quit();
    EXPECT_EQ(next.finish(), 0);
    // Released only after the next instance has finished, so the old block stays attached during
    // the whole takeover.
    holding.quit();
    EXPECT_EQ(holding.finish(), 0);
}

// System V keys are made from file inodes, so another program's block can sit under this
// program's key. The guard leaves it as it was and keeps its own block apart.
TEST(SingleInstance, AnotherProgramsBlockUnderTheSameKeyIsLeftAlone) {
    const QString name = uniqueName();
    QString blockName;
    {
        Probe first(name);
        // The name is the same for every start under this application name, so a short first run
        // reveals the key to occupy. It must end before the key can be taken.
        blockName = QString::fromLatin1(startPrimary(first));
        first.quit();
        ASSERT_EQ(first.finish(), 0);
    }
    InstancesInfo running{};
    running.running = 1;
    // The id of this test process, which stays alive throughout, so the block cannot be dismissed
    // as left by a dead instance.
    running.primaryPid = QCoreApplication::applicationPid();
    // Covers the first 16 bytes as they stand now, so the fields within them have to be filled in
    // before this line.
    running.checksum = qChecksum(reinterpret_cast<const char*>(&running), 16);
    std::memset(running.owner, 0x5a, sizeof running.owner);
    const struct {
        const char* what;
        QByteArray bytes;
    } foreign[] = {
        {"a marked block that says running",
         QByteArray(reinterpret_cast<const char*>(&running), int(sizeof running))},
        {"a block of another size", QByteArray("12345678")},
    };
    for (const auto& f : foreign) {
        QSharedMemory other(blockName);
        // On Unix the last process to detach removes the block; without this, create() would fail
        // because the key is already in use.
        if (other.attach()) other.detach();  // a block left by a killed process
        ASSERT_TRUE(other.create(f.bytes.size())) << f.what << other.errorString().toStdString();
        std::memcpy(other.data(), f.bytes.constData(), size_t(f.bytes.size()));

        Probe primary(name);
        const QList<QByteArray> head = fields(primary.line());
        EXPECT_EQ(head.value(0), "primary") << f.what;
        EXPECT_EQ(head.value(2).toLongLong(), primary.pid()) << f.what;
        ASSERT_EQ(primary.line(), "ready") << f.what;
        // Shows that later starts also pass over the foreign block and find the instance that is
        // really running, including its socket.
        Probe later(name, {"send=hi"});
        EXPECT_EQ(fields(later.line()).mid(0, 3),
                  (QList<QByteArray>{"secondary", "1", QByteArray::number(primary.pid())}))
            << f.what;
        EXPECT_EQ(later.line(), "sent 1") << f.what;
        EXPECT_EQ(later.finish(), 0);
        EXPECT_EQ(primary.line(), "message 1 " + QByteArray("hi").toHex()) << f.what;
        primary.quit();
        EXPECT_EQ(primary.finish(), 0) << f.what;

        // Compares the live mapping, which has stayed attached since before the probes started, so
        // a write by either of them would show.
        EXPECT_EQ(QByteArray(static_cast<const char*>(other.constData()), f.bytes.size()), f.bytes)
            << f.what;
    }
}

// The text has one character per byte of the checksum, without a leading zero byte: below 10 the
// byte plus 48, otherwise plus 87. So 0x0100 has the bytes 1 and 0 and gives "10", 0x000A gives 10
// + 87 = 97, which is "a", and 0x00FF wraps to 342 - 256 = 86.
TEST(SingleInstance, ChecksumTextDigits) {
    const struct {
        quint16 checksum;
        QByteArray text;
    } cases[] = {
        {0x0000, QByteArray(1, char(48))},
        {0x0009, QByteArray(1, char(57))},
        {0x000A, "a"},
        {0x00FF, QByteArray(1, char((255 + 87) % 256))},
        {0x0100, QByteArray("10")},
        {0x906E, QByteArray(1, char((0x90 + 87) % 256)).append(char((0x6E + 87) % 256))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(singleinstance::checksumText(c.checksum), c.text) << c.checksum;
    // The well-known check value of the ISO 3309 CRC-16, which pins the variant that qChecksum
    // computes.
    EXPECT_EQ(qChecksum("123456789", 9), 0x906E);
    EXPECT_TRUE(singleinstance::userIdentity().endsWith('\n'));
}

TEST(SingleInstance, RawClientsWithABadHandshakeAreDropped) {
    const QString name = uniqueName();
    Probe primary(name);
    const QByteArray block = startPrimary(primary);
    ASSERT_EQ(block.size(), 44);

    QByteArray wrongName = block;
    // Replaces one character with a different one and keeps the length, so only the comparison of
    // names can reject it.
    wrongName[0] = wrongName[0] == 'A' ? 'B' : 'A';
    QByteArray badChecksum = singleinstance::handshake(block, 'R', 7);
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 0x01);
    // "silent" and "cut short" never complete a handshake and the client stays open, so the
    // running instance has to give up on them by itself within the 2 seconds allowed below. The
    // good case comes last and shows that it still serves clients after five drops. Its number 7
    // belongs to no real start; it is reported as the handshake gives it.
    const struct {
        const char* what;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"wrong name", singleinstance::handshake(wrongName, 'R', 7) + "msg", false},
        {"wrong kind", singleinstance::handshake(block, 'X', 7) + "msg", false},
        {"wrong checksum", badChecksum + "msg", false},
        {"silent", QByteArray(), false},
        {"cut short", block.left(20), false},
        {"good", singleinstance::handshake(block, 'R', 7) + "msg", true},
    };
    for (const auto& c : cases) {
        QLocalSocket client;
        client.connectToServer(QString::fromLatin1(block));
        ASSERT_TRUE(client.waitForConnected(1000)) << c.what;
        if (!c.bytes.isEmpty()) {
            client.write(c.bytes);
            client.waitForBytesWritten(1000);
        }
        if (c.accepted) {
            EXPECT_EQ(primary.line(), "message 7 " + QByteArray("msg").toHex()) << c.what;
        } else {
            // The running instance closes the connection without a signal.
            EXPECT_TRUE(client.state() == QLocalSocket::UnconnectedState ||
                        client.waitForDisconnected(2000))
                << c.what;
            EXPECT_TRUE(primary.silentFor(150)) << c.what;
        }
    }
}

TEST(SingleInstance, MessageSplitOverWritesArrivesInPieces) {
    const QString name = uniqueName();
    Probe primary(name);
    const QByteArray block = startPrimary(primary);
    QLocalSocket client;
    client.connectToServer(QString::fromLatin1(block));
    ASSERT_TRUE(client.waitForConnected(1000));
    client.write(singleinstance::handshake(block, 'R', 4));
    client.waitForBytesWritten(1000);
    client.write("ab");
    client.waitForBytesWritten(1000);
    QByteArray received;
    // The message may arrive in any number of pieces. "cd" is sent only after "ab" has been
    // reported, so the two cannot merge into one. If nothing more comes, line() is empty and the
    // ASSERT ends the loop.
    while (received.size() < 4) {
        const QList<QByteArray> f = fields(primary.line());
        ASSERT_EQ(f.value(0), "message");
        EXPECT_EQ(f.value(1), "4");
        received += QByteArray::fromHex(f.value(2));
        if (received.size() == 2) {
            client.write("cd");
            client.waitForBytesWritten(1000);
        }
    }
    EXPECT_EQ(received, "abcd");
}

// Starts that decide at the same moment: one becomes the running instance, every other one gets a
// number of its own and hands its message to that one.
TEST(SingleInstance, SimultaneousStartsMakeOneRunningInstanceThatHearsEveryOther) {
    constexpr int kRounds = 6, kStarts = 10;
    for (int round = 0; round < kRounds; ++round) {
        const QString name = uniqueName();
        // A shared wall-clock moment half a second ahead gives all ten processes time to come up
        // before they decide together.
        const QString at = "at=" + QString::number(QDateTime::currentMSecsSinceEpoch() + 500);
        std::vector<std::unique_ptr<Probe>> probes;
        for (int i = 0; i < kStarts; ++i)
            probes.push_back(
                std::make_unique<Probe>(name, QStringList{at, "send=from" + QString::number(i)}));
        Probe* primary = nullptr;
        std::set<QByteArray> numbers;
        // Any of the probes may be the running instance, so it is picked out by its first line.
        // Messages it prints meanwhile wait in its pipe until the loop further down reads them.
        for (auto& probe : probes) {
            const QList<QByteArray> head = fields(probe->line());
            if (head.value(0) == "primary") {
                EXPECT_EQ(primary, nullptr) << "round " << round << ": a second running instance";
                primary = probe.get();
                EXPECT_EQ(probe->line(), "ready");
                continue;
            }
            ASSERT_EQ(head.value(0), "secondary")
                << "round " << round << ": " << probe->process().readAllStandardError().constData();
            // A set drops duplicates, so nine entries at the end prove that no two later starts
            // shared a number.
            numbers.insert(head.value(1));
            EXPECT_EQ(probe->line(), "sent 1") << "round " << round;
            EXPECT_EQ(probe->finish(), 0);
        }
        ASSERT_NE(primary, nullptr) << "round " << round;
        EXPECT_EQ(numbers.size(), size_t(kStarts - 1)) << "round " << round;
        std::set<QByteArray> heard;
        // Messages arrive in no fixed order, so they are collected by content. An empty line after
        // a timeout is no "message" and ends the loop, leaving the count below to fail.
        while (heard.size() < size_t(kStarts - 1)) {
            const QList<QByteArray> f = fields(primary->line());
            if (f.value(0) != "message") break;
            heard.insert(QByteArray::fromHex(f.value(2)));
        }
        EXPECT_EQ(heard.size(), size_t(kStarts - 1)) << "round " << round;
        primary->quit();
        EXPECT_EQ(primary->finish(), 0);
    }
}
