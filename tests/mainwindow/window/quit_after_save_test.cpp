// The program, as a batch job, saves all its photographs and is quit the moment they are closed:
// it exits, with every photograph written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(QuitAfterSave, TheProgramExitsRightAfterSaveAllClosedTheJob) {
    const QStringList photos{QStringLiteral("/usr/share/doc/opencv-doc/examples/data/fruits.jpg"),
                             QStringLiteral("/usr/share/doc/opencv-doc/examples/data/messi5.jpg"),
                             QStringLiteral("/usr/share/doc/opencv-doc/examples/data/baboon.jpg")};
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath("in") && dir.mkpath("out") && dir.mkpath("home"));
    {
        // The harness quits from within the save's end, while the save still hands its last
        // references back to the GUI thread.
        QStringList files;
        for (int i = 0; i < 6; ++i) {
            const QString source = photos.at(i % photos.size());
            ASSERT_TRUE(QFile::exists(source)) << qPrintable(source) << " (package opencv-doc)";
            const QString target =
                dir.filePath(QStringLiteral("in/p%1_%2").arg(i).arg(QFileInfo(source).fileName()));
            ASSERT_TRUE(QFile::exists(target) || QFile::copy(source, target));
            files << target;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = dir.filePath("home");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_RUNTIME_DIR", home);
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The whole program's run, as in the Xvfb test: in the sanitizer build the libraries it
        // loads and unloads (the AI engine's models, the platform plugin) keep what they allocate
        // to the end of the process; the window's own memory is checked by the offscreen tests.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        env.insert("KESTRUM_QUIT_FILES", files.join('\n'));
        env.insert("KESTRUM_QUIT_OUT", dir.filePath("out"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start(QStringLiteral(KESTRUM_QUIT_HARNESS), {QStringLiteral("--job")});
        ASSERT_TRUE(program.waitForStarted(10000));
        const bool exited = program.waitForFinished(90000);
        if (!exited) {
            program.kill();
            program.waitForFinished(5000);
        }
        const QByteArray out = program.readAllStandardOutput();
        ASSERT_TRUE(out.contains("saved")) << "the save did not close the photographs";
        ASSERT_TRUE(exited) << "the program did not exit after the save";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        for (const QString& file : files)
            EXPECT_TRUE(QFile::exists(dir.filePath("out/" + QFileInfo(file).fileName())))
                << qPrintable(QFileInfo(file).fileName()) << " was not written";
    }
}

}  // namespace
