// The start-up sequence with the stand-in window, as real processes. Each test runs its own
// copy of the program, so the single-instance name is its own.
#include "Startup.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class Installation {
public:
    // A bin folder with a copy of the program; lib and Resources of the build beside it.
    explicit Installation(bool withEngineLibrary = true) {
        EXPECT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath("bin");
        m_program = m_root.filePath("bin/startup_probe");
        EXPECT_TRUE(QFile::copy(QStringLiteral(KESTRUM_STARTUP_PROBE), m_program));
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFile::ExeOwner);
        if (withEngineLibrary)
            QFile::link(QStringLiteral(KESTRUM_ENGINE_LIB_DIR), m_root.filePath("lib"));
        QFile::link(QStringLiteral(KESTRUM_RESOURCES_DIR), m_root.filePath("Resources"));
        m_home = m_root.filePath("home");
        QDir().mkpath(m_home);
    }
    QProcessEnvironment environment(const QString& standIn = QString()) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home);
        env.insert("XDG_CONFIG_HOME", m_home + "/config");
        env.insert("XDG_DATA_HOME", m_home + "/data");
        env.insert("XDG_CACHE_HOME", m_home + "/cache");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KESTRUM_STANDIN", standIn);
        return env;
    }
    QString program() const { return m_program; }
    QString log() const {
        QFile file(m_home + "/data/Lumora/Lumora Shared/LumoraKestrumv5.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_root;
    QString m_program;
    QString m_home;
};

class ProgramRun {
public:
    ProgramRun(const Installation& at, const QStringList& arguments,
               const QString& standIn = QString()) {
        m_process.setProcessEnvironment(at.environment(standIn));
        m_process.start(at.program(), arguments);
        m_process.waitForStarted(5000);
    }
    ~ProgramRun() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits for a line of standard output that starts with the text.
    bool waitFor(const QByteArray& text, int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                m_lines << line;
                if (line.startsWith(text)) return true;
            }
            if (timer.elapsed() > timeoutMs) return false;
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning &&
                !m_process.canReadLine())
                return false;
        }
    }
    int finish(int timeoutMs = 20000) {
        m_process.waitForFinished(timeoutMs);
        while (m_process.canReadLine()) m_lines << m_process.readLine().trimmed();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QList<QByteArray> lines() const { return m_lines; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QList<QByteArray> m_lines;
};

// The positions of the texts in the log, -1 for a missing one.
QList<int> positions(const QString& log, const QStringList& texts) {
    QList<int> at;
    for (const QString& t : texts) at << log.indexOf(t);
    return at;
}

}  // namespace

TEST(Startup, RunningInstanceStartsInOrderAndTakesALaterStartsFiles) {
    Installation installation;
    ProgramRun first(installation, {"/photos/a.jpg"});
    ASSERT_TRUE(first.waitFor("window")) << first.process().readAllStandardError().constData();
    EXPECT_EQ(first.lines().last(), "window /photos/a.jpg");
    ASSERT_TRUE(first.waitFor("show"));

    const QString log = installation.log();
    const QList<int> at = positions(
        log, {"Starting", "QDir::currentPath(): ", "Searching these directories for models",
              "No user specified setting for opengl found", "OpenGL auto-detected as ",
              "DynamicOpenGL is ", "Display Profile Changed!"});
    for (int i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << i << "\n" << log.toStdString();
        if (i > 0) EXPECT_LT(at[i - 1], at[i]) << i;
    }
    EXPECT_TRUE(log.contains("Starting Lumora Kestrum v5 5.1.0.3237 (")) << log.toStdString();
    // The engines of the build's resources folder were made.
    EXPECT_FALSE(log.contains("FAIL to load LMVAIEngine Dll"));

    // The running instance takes the paths that exist and leaves out the others.
    QTemporaryDir photos;
    const QString b = photos.filePath("b.jpg"), c = photos.filePath("c d.jpg");
    for (const QString& path : {b, c}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ProgramRun second(installation, {b, "/photos/made-up.jpg", c});
    ASSERT_TRUE(first.waitFor("addFiles current"));
    EXPECT_EQ(first.lines().last(), "addFiles current " + (b + "|" + c).toUtf8());
    EXPECT_EQ(second.finish(), 0);
    EXPECT_TRUE(second.lines().isEmpty());  // no window in a later start
    ProgramRun madeUp(installation, {"/photos/made-up.jpg"});
    EXPECT_FALSE(first.waitFor("addFiles", 2000)) << "no document for a path that is not there";

    first.process().write("quit\n");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_TRUE(first.lines().contains("cancelPreloading"));
    EXPECT_EQ(first.lines().last(), "window destroyed");

    // The running instance ended: the next start runs again.
    ProgramRun again(installation, {});
    ASSERT_TRUE(again.waitFor("show"));
    EXPECT_EQ(again.lines().first(), "window");
    again.process().write("quit\n");
    EXPECT_EQ(again.finish(), 0);
}

TEST(Startup, TheJobSwitchStartsInJobMode) {
    Installation installation;
    ProgramRun run(installation, {"--job", "/photos/a.jpg"});
    ASSERT_TRUE(run.waitFor("show"));
    EXPECT_TRUE(run.lines().contains("window /photos/a.jpg"));
    EXPECT_TRUE(run.lines().contains("job mode"));
    run.process().write("quit\n");
    EXPECT_EQ(run.finish(), 0);
    ProgramRun balancing(installation, {"--job", "--background-balancing"});
    ASSERT_TRUE(balancing.waitFor("show"));
    EXPECT_TRUE(balancing.lines().contains("background balancing"));
    balancing.process().write("quit\n");
    EXPECT_EQ(balancing.finish(), 0);
    ProgramRun plain(installation, {});
    ASSERT_TRUE(plain.waitFor("show"));
    EXPECT_FALSE(plain.lines().contains("job mode"));
    EXPECT_FALSE(plain.lines().contains("background balancing"));
    plain.process().write("quit\n");
    EXPECT_EQ(plain.finish(), 0);
}

TEST(Startup, StatusesOfAnUnknownOptionAnUnusableWindowAndASignal) {
    Installation installation;
    {
        ProgramRun bad(installation, {"--bogus"});
        EXPECT_EQ(bad.finish(), 1);
        EXPECT_TRUE(bad.process().readAllStandardError().contains("bogus"));
        EXPECT_TRUE(bad.lines().isEmpty());
    }
    {
        ProgramRun unusable(installation, {}, "invalid");
        EXPECT_EQ(unusable.finish(), 1);
        EXPECT_FALSE(unusable.lines().contains("show"));
        EXPECT_EQ(unusable.lines().value(unusable.lines().size() - 1), "window destroyed");
    }
    {
        ProgramRun running(installation, {});
        ASSERT_TRUE(running.waitFor("show"));
        ::kill(pid_t(running.process().processId()), SIGTERM);
        EXPECT_EQ(running.finish(), 128 + SIGTERM);
    }
    {
        ProgramRun killed(installation, {});
        ASSERT_TRUE(killed.waitFor("show"));
        ::kill(pid_t(killed.process().processId()), SIGKILL);
        killed.finish();
    }
    // The block left behind by the killed process is recovered.
    ProgramRun recovered(installation, {});
    ASSERT_TRUE(recovered.waitFor("show"));
    recovered.process().write("quit\n");
    EXPECT_EQ(recovered.finish(), 0);
}

TEST(Startup, MissingEngineLibraryIsLoggedAndTheProgramStillStarts) {
    Installation installation(false);
    ProgramRun run(installation, {});
    ASSERT_TRUE(run.waitFor("show"));
    const QString log = installation.log();
    // Seven engines and the scene-model holder.
    EXPECT_EQ(log.count("FAIL to load LMVAIEngine Dll"), 8) << log.toStdString();
    EXPECT_EQ(log.count("SDEngineHolder FAIL to load LMVAIEngine Dll"), 1);
    run.process().write("quit\n");
    EXPECT_EQ(run.finish(), 0);
}

TEST(Startup, FileListMessagesArriveWholeOrNotAtAll) {
    const QStringList files{"/a.jpg", QString::fromUtf8("/\xc3\xa9t\xc3\xa9.tif"), ""};
    const QByteArray message = KestrumStartup::encodeFileList(files);
    // Qt 5.15 big-endian form: the count, then each path as length and UTF-16 units.
    EXPECT_EQ(message.left(4), QByteArray("\0\0\0\3", 4));
    EXPECT_EQ(message.mid(4, 4), QByteArray("\0\0\0\x0c", 4));
    EXPECT_EQ(message.mid(8, 2), QByteArray("\0/", 2));
    QStringList out;
    EXPECT_EQ(KestrumStartup::decodeFileList(message, &out), 1);
    EXPECT_EQ(out, files);
    for (int cut = 0; cut < message.size(); ++cut)
        EXPECT_EQ(KestrumStartup::decodeFileList(message.left(cut), &out), 0) << cut;
    EXPECT_EQ(KestrumStartup::decodeFileList(KestrumStartup::encodeFileList({}), &out), 1);
    EXPECT_TRUE(out.isEmpty());
    // A count past the cap is refused at once instead of waiting for its bytes.
    EXPECT_EQ(KestrumStartup::decodeFileList(QByteArray("\x7f\xff\xff\xff\0\0\0\0", 8), &out), -1);
    EXPECT_EQ(KestrumStartup::decodeFileList(QByteArray("\xff\xff\xff\xff", 4), &out), -1);
    QStringList many;
    for (int i = 0; i <= KestrumStartup::kMaxHandedFiles; ++i) many << "/a.jpg";
    EXPECT_EQ(KestrumStartup::decodeFileList(KestrumStartup::encodeFileList(many), &out), -1);
    many.removeLast();
    EXPECT_EQ(KestrumStartup::decodeFileList(KestrumStartup::encodeFileList(many), &out), 1);
    EXPECT_EQ(out.size(), KestrumStartup::kMaxHandedFiles);
}

// A hand-over read as its bytes arrive: whole after its last byte, however it is cut; refused
// as soon as it passes a cap, so an endless stream is never buffered.
TEST(Startup, HandOversAreReadPieceByPieceWithinTheCaps) {
    const QStringList files{"/a.jpg", QString(), QString::fromUtf8("/b \xc3\xa9.png")};
    const QByteArray message = KestrumStartup::encodeFileList(files);
    HandOverReader reader;
    for (int i = 0; i < message.size() - 1; ++i) ASSERT_EQ(reader.feed(message.mid(i, 1)), 0) << i;
    EXPECT_EQ(reader.feed(message.right(1)), 1);
    EXPECT_EQ(reader.files(), files);

    // One path as long as the cap, announced and then sent in pieces.
    HandOverReader endless;
    QByteArray head("\0\0\0\1\x00\x7f\xff\xfe", 8);
    EXPECT_EQ(endless.feed(head), 0);
    const QByteArray piece(1 << 20, 'a');
    int result = 0, pieces = 0;
    while (result == 0 && pieces < 64) {
        result = endless.feed(piece);
        ++pieces;
    }
    EXPECT_EQ(result, -1);
    EXPECT_LE(pieces, KestrumStartup::kMaxHandOverBytes / piece.size() + 1);
    EXPECT_EQ(endless.feed("more"), -1);

    // An odd byte length is no UTF-16 text.
    HandOverReader odd;
    EXPECT_EQ(odd.feed(QByteArray("\0\0\0\1\0\0\0\3abc", 11)), -1);
}
