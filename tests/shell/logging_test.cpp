// The log file: trimming at start, the line format from several threads, fatal messages and
// the once-in-a-while helper.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QtDebug>
#include <thread>
#include <vector>

#include "Environment.h"
#include "shell_test_support.h"

namespace {

// Exercises the log file through Environment's message handler, either by installing it, by
// calling it directly or by way of initLogging(). The fixture fixes the log name, creates the
// folder and deletes the old file, so each test reads only lines it caused. Tests put Qt's own
// handler back before they read the file, which keeps later messages out of the count. The last
// test is separate and covers the time check kept in QSettings.
class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Environment::setLogFileName(QStringLiteral("LumoraKestrumv5"));
        QDir().mkpath(Environment::lumoraSharedLocation(false));
        QFile::remove(Environment::logFilePath());
    }
    void TearDown() override {
        qInstallMessageHandler(nullptr);
        QFile::remove(Environment::logFilePath());
    }
    static QStringList logLines() {
        return QString::fromLocal8Bit(readFile(Environment::logFilePath()))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// Captures the type, the text, the source file, the line number and the function, in that order.
// The text group is greedy, so brackets inside a message do not end it early. "Fatal" is not among
// the types, as that line is checked without this pattern.
const QRegularExpression kLine(QStringLiteral(
    R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2} (Debug|Info|Warning|Critical): (.*) \((.+):(\d+), (.+)\)$)"));

}  // namespace

TEST_F(LoggingTest, PathAndTrimmingAtTheLimit) {
    EXPECT_EQ(Environment::logFilePath(),
              Environment::lumoraSharedLocation(false) + QStringLiteral("/LumoraKestrumv5.log"));
    EXPECT_TRUE(
        Environment::logFilePath().endsWith(QLatin1String("/Lumora Shared/LumoraKestrumv5.log")));

    // Exactly 1,000,000 bytes is still within the limit; the second half writes one byte more and
    // expects a fresh file.
    ASSERT_TRUE(writeFile(Environment::logFilePath(), QByteArray(1000000, 'x')));
    Environment::initLogging();
    qInstallMessageHandler(nullptr);
    EXPECT_GE(QFileInfo(Environment::logFilePath()).size(), 1000000);  // kept, lines appended

    ASSERT_TRUE(writeFile(Environment::logFilePath(), QByteArray(1000001, 'x')));
    Environment::initLogging();
    qInstallMessageHandler(nullptr);
    const QStringList lines = logLines();
    ASSERT_FALSE(lines.isEmpty());  // a new file, begun with the start-up lines
    // The old content alone was over a million bytes, so a size below 1000 shows that none of it
    // was carried over.
    EXPECT_LT(QFileInfo(Environment::logFilePath()).size(), 1000);
    EXPECT_TRUE(lines.last().contains(QLatin1String("Debug: Product Patchset unknown (")));
}

TEST_F(LoggingTest, StartUpLogsTheStoredLocale) {
    QSettings store(QStringLiteral("Tolvane"), QStringLiteral("Tolvane Apps Manager"));
    store.setValue(QStringLiteral("SelectedLocale"), QStringLiteral("de"));
    // Writes the value out before initLogging() looks it up.
    store.sync();
    Environment::initLogging();
    qInstallMessageHandler(nullptr);
    // Removed before the check, so the language does not stay behind for other tests.
    store.remove(QStringLiteral("SelectedLocale"));
    EXPECT_TRUE(logLines().first().contains(QLatin1String("Debug: LOCALE from settings \"de\"")));
}

TEST_F(LoggingTest, EveryTypeWritesOneLineWithItsContext) {
    // Installed directly and not through initLogging(), whose start-up lines would spoil the count
    // of four.
    qInstallMessageHandler(&Environment::redirectMessageOutput);
    qDebug() << "a debug line";
    qInfo() << "an info line";
    qWarning() << "a warning line";
    qCritical() << "a critical line";
    qInstallMessageHandler(nullptr);
    const QStringList lines = logLines();
    // Must stop the test on a mismatch, because the loop indexes four lines.
    ASSERT_EQ(lines.size(), 4);
    const char* types[] = {"Debug", "Info", "Warning", "Critical"};
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch match = kLine.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1), QLatin1String(types[i]));
        // Qt fills in file, line and function in release builds only when QT_MESSAGELOGCONTEXT is
        // defined; without it this and the next two checks fail.
        EXPECT_TRUE(match.captured(3).endsWith(QLatin1String("logging_test.cpp")));
        EXPECT_GT(match.captured(4).toInt(), 0);
        // GoogleTest places the code of a test in a method called TestBody.
        EXPECT_TRUE(match.captured(5).contains(QLatin1String("TestBody")));
    }
}

TEST_F(LoggingTest, ContextWithoutSourceAndMultiLineText) {
    // A default context has null pointers for file and function and 0 for the line. They are
    // written as "(null)" and 0, and the line feed inside the text is kept, so one message can
    // cover two lines of the file.
    const QMessageLogContext none;
    Environment::redirectMessageOutput(QtWarningMsg, none, QStringLiteral("first\nsecond"));
    EXPECT_TRUE(
        readFile(Environment::logFilePath()).endsWith("first\nsecond ((null):0, (null))\n"));
}

TEST_F(LoggingTest, ConcurrentWritersNeverMixLines) {
    qInstallMessageHandler(&Environment::redirectMessageOutput);
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            // Each thread repeats one letter of its own 200 times, so a piece of another thread's
            // message inside it would be noticed.
            const QString payload = QString(200, QLatin1Char('a' + t));
            // noquote() keeps a quotation mark from becoming the first character, which the check
            // below takes as the thread's letter.
            for (int i = 0; i < kLines; ++i) qWarning().noquote() << payload << i;
        });
    }
    // All writers have to finish before the handler is taken away, or their remaining messages
    // would miss the file.
    for (std::thread& writer : writers) writer.join();
    qInstallMessageHandler(nullptr);
    const QStringList lines = logLines();
    // 4 threads with 300 lines each give 1200; a lost or split line changes the number.
    ASSERT_EQ(lines.size(), kThreads * kLines);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = kLine.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const QString text = match.captured(2);
        // The first letter stands for the whole payload: a line that starts with "b" must have 200
        // of them before the counter.
        ASSERT_EQ(text.left(200), QString(200, text[0])) << line.toStdString();
    }
}

TEST_F(LoggingTest, NoFolderMeansTheMessageIsDropped) {
    // The slash puts the log into a subfolder that the fixture does not create.
    Environment::setLogFileName(QStringLiteral("missing-folder/LumoraKestrumv5"));
    Environment::redirectMessageOutput(QtInfoMsg, QMessageLogContext(), QStringLiteral("lost"));
    EXPECT_FALSE(QFileInfo::exists(Environment::logFilePath()));
    // The handler must not create the folder either; the message is simply lost.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(Environment::logFilePath()).absolutePath()));
    Environment::setLogFileName(QStringLiteral("LumoraKestrumv5"));
}

TEST_F(LoggingTest, FatalWritesItsLineThenAborts) {
    // The block runs in a child process, so the abort and the installed handler do not touch this
    // one. The empty pattern accepts any error output; the real check is the file the child leaves
    // behind.
    EXPECT_DEATH(
        {
            qInstallMessageHandler(&Environment::redirectMessageOutput);
            qFatal("the end");
        },
        "");
    const QStringList lines = logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().contains(QLatin1String(" Fatal: the end (")));
}

TEST(DoOnce, ComparesTheElapsedTimeStrictly) {
    const QString key = QStringLiteral("test/doOnce");
    // With no time stored the first call must return true, and a value from an earlier run would
    // prevent that.
    QSettings().remove(key);
    EXPECT_TRUE(Environment::doOnceaNumerOfMinutes(key, 10));
    const qint64 stored = QSettings().value(key).toString().toLongLong();
    EXPECT_GT(stored, 0);
    // The call above has just stored the current time, so ten minutes cannot have passed.
    EXPECT_FALSE(Environment::doOnceaNumerOfMinutes(key, 10));

    // Zero minutes: the same millisecond is not later, the next one is.
    QSettings().setValue(key, QString::number(QDateTime::currentMSecsSinceEpoch() + 60000));
    // The stored time lies a minute ahead, so the elapsed time is about -60000 ms, which is not
    // greater than 0.
    EXPECT_FALSE(Environment::doOnceaNumerOfMinutes(key, 0));
    const qint64 earlier = QDateTime::currentMSecsSinceEpoch() - 1;
    QSettings().setValue(key, QString::number(earlier));
    // If the clock showed 1000, earlier is 999 and the wait ends at 1001 or later. At least 2 ms
    // have then passed, enough for a strict comparison with zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() > earlier + 1; }));
    EXPECT_TRUE(Environment::doOnceaNumerOfMinutes(key, 0));
    QSettings().setValue(key, QStringLiteral("not a number"));
    // An unreadable stored value counts as long ago, so it cannot block the action for good.
    EXPECT_TRUE(Environment::doOnceaNumerOfMinutes(key, 10));
}
