// The start-up sequence with the stand-in window, as real processes. Each test runs its own
// copy of the program, so the single-instance name is its own.
#include "Startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "FileNameCodec.h"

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
        for (auto it = m_variables.begin(); it != m_variables.end(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }
    void setVariable(const QString& name, const QString& value) { m_variables[name] = value; }
    QString program() const { return m_program; }
    QString log() const {
        QFile file(m_home + "/data/Lumora/Lumora Shared/LumoraKestrumv5.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_root;
    QString m_program;
    QString m_home;
    QMap<QString, QString> m_variables;
};

class ProgramRun {
public:
    ProgramRun(const Installation& at, const QStringList& arguments,
               const QString& standIn = QString(), const QString& workingFolder = QString(),
               qint64 startAtMs = 0) {
        QProcessEnvironment env = at.environment(standIn);
        if (startAtMs > 0) env.insert("KESTRUM_PROBE_START_AT", QString::number(startAtMs));
        m_process.setProcessEnvironment(env);
        if (!workingFolder.isEmpty()) m_process.setWorkingDirectory(workingFolder);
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
    // The exit status, -1 after a crash or when the process was still running at the timeout.
    int finish(int timeoutMs = 20000) {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs))
            return -1;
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

// A later start ends as soon as the running instance has taken its files, well before the bound
// it waits at most; one that cannot reach a running instance does not wait either.
TEST(Startup, ALaterStartEndsOnceTheRunningInstanceAcknowledgesItsFiles) {
    Installation installation;
    ProgramRun running(installation, {});
    ASSERT_TRUE(running.waitFor("show"));
    QTemporaryDir photos;
    const QString a = photos.filePath("a.jpg");
    QFile(a).open(QIODevice::WriteOnly);
    for (const QStringList& files : {QStringList{a}, QStringList{}}) {
        ProgramRun later(installation, files);
        EXPECT_EQ(later.finish(5000), 0) << files.join(' ').toStdString();
        if (!files.isEmpty()) {
            EXPECT_TRUE(running.waitFor("addFiles current " + a.toUtf8(), 1000));
        }
    }
    running.process().write("quit\n");
    EXPECT_EQ(running.finish(), 0);
}

// Starts at the same moment with files of their own: one shows the window and every other one
// hands its files to it and ends.
TEST(Startup, SimultaneousStartsShowOneWindowThatTakesEveryStartsFiles) {
    constexpr int kRounds = 3, kStarts = 8;
    QTemporaryDir photos;
    QStringList files;
    for (int i = 0; i < kStarts; ++i) {
        files << photos.filePath(QStringLiteral("p%1.jpg").arg(i));
        QFile(files.last()).open(QIODevice::WriteOnly);
    }
    for (int round = 0; round < kRounds; ++round) {
        Installation installation;
        const qint64 at = QDateTime::currentMSecsSinceEpoch() + 800;
        std::vector<std::unique_ptr<ProgramRun>> runs;
        for (int i = 0; i < kStarts; ++i)
            runs.push_back(std::make_unique<ProgramRun>(installation, QStringList{files[i]},
                                                        QString(), QString(), at));
        // Every later start ends by itself, showing nothing.
        std::vector<ProgramRun*> windows;
        QSet<QString> handed;
        for (auto& run : runs) {
            if (run->waitFor("show", 8000))
                windows.push_back(run.get());
            else
                EXPECT_EQ(run->finish(2000), 0) << "round " << round;
        }
        ASSERT_EQ(windows.size(), 1u) << "round " << round;
        ProgramRun& window = *windows.front();
        EXPECT_TRUE(window.lines().value(0).startsWith("window /")) << "round " << round;
        handed << QString::fromUtf8(window.lines().value(0).mid(7));
        while (handed.size() < kStarts && window.waitFor("addFiles current", 3000))
            handed << QString::fromUtf8(window.lines().last().mid(17));
        EXPECT_EQ(handed, QSet<QString>(files.begin(), files.end())) << "round " << round;
        window.process().write("quit\n");
        EXPECT_EQ(window.finish(), 0);
    }
}

// Files whose names are not valid UTF-8, named to the running instance and to a later start,
// reach the window with their bytes.
TEST(Startup, NamesThatAreNotUtf8ReachTheWindowWithTheirBytes) {
    ASSERT_TRUE(FileNameCodec::installForUtf8Locale());
    Installation installation;
    QTemporaryDir photos;
    const QByteArray folder = QFile::encodeName(photos.path());
    const QByteArray first = folder + "/caf\xe9.jpg", later = folder + "/\xff\xfe later.jpg";
    for (const QByteArray& name : {first, later}) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << name.constData();
        ::close(fd);
    }
    ProgramRun running(installation, {QFile::decodeName(first)});
    ASSERT_TRUE(running.waitFor("window"));
    EXPECT_EQ(running.lines().last(), "window " + first);
    ASSERT_TRUE(running.waitFor("show"));
    ProgramRun second(installation, {QFile::decodeName(later)});
    EXPECT_TRUE(running.waitFor("addFiles current", 5000));
    EXPECT_EQ(running.lines().last(), "addFiles current " + later);
    EXPECT_EQ(second.finish(), 0);
    running.process().write("quit\n");
    EXPECT_EQ(running.finish(), 0);
}

TEST(Startup, RelativePathsAreResolvedInTheFolderOfTheStartThatNamesThem) {
    Installation installation;
    QTemporaryDir photos;
    ASSERT_TRUE(photos.isValid());
    const QDir root(photos.path());
    ASSERT_TRUE(root.mkpath("first") && root.mkpath("second/sub"));
    for (const char* name : {"first/a.jpg", "second/b.jpg", "second/c d.jpg"}) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString first = root.filePath("first");
    const QString second = root.filePath("second");

    ProgramRun running(installation, {"a.jpg"}, QString(), first);
    ASSERT_TRUE(running.waitFor("window"));
    EXPECT_EQ(running.lines().last(), "window " + (first + "/a.jpg").toUtf8());
    ASSERT_TRUE(running.waitFor("show"));

    // The later start runs in another folder than the running instance.
    ProgramRun later(installation, {"b.jpg", "sub/../c d.jpg", second + "/b.jpg"}, QString(),
                     second);
    ASSERT_TRUE(running.waitFor("addFiles current"));
    const QString b = second + "/b.jpg";
    EXPECT_EQ(running.lines().last(),
              "addFiles current " + QStringList({b, second + "/c d.jpg", b}).join('|').toUtf8());
    EXPECT_EQ(later.finish(), 0);
    running.process().write("quit\n");
    EXPECT_EQ(running.finish(), 0);

    EXPECT_EQ(KestrumStartup::absolutePaths({"x.jpg", "../y.jpg", "/z/./w.jpg", ""}, "/p/q"),
              QStringList({"/p/q/x.jpg", "/p/y.jpg", "/z/w.jpg", ""}));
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

// The window shows while the AI models are still to be read: making the engines reads no model
// file on the GUI thread, with the landmark model and with the cascades standing in for it.
TEST(Startup, TheWindowShowsBeforeTheModelsAreRead) {
    for (const bool landmarks : {true, false}) {
        SCOPED_TRACE(landmarks ? "landmark model" : "cascades");
        Installation installation;
        if (!landmarks)
            installation.setVariable("LMV_FACE_LANDMARK_MODEL", "/nonexistent/landmarks.dat");
        ProgramRun run(installation, {}, "hold-models");
        ASSERT_TRUE(run.waitFor("cascades parsed at show"));
        EXPECT_EQ(run.lines().last().toStdString(), "cascades parsed at show: 0 face, 0 eyes");
        run.process().write("quit\n");
        EXPECT_EQ(run.finish(), 0);
    }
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
