// Locations, the host editor lookup, revealing files, help files, the folder copies, the
// start-up copies of presets and looks, and the debugging archive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "../support/file_dialogs.h"
#include "Environment.h"
#include "FileUtils.h"
#include "MessageBoxDialog.h"
#include "shell_test_support.h"

namespace {

// Runs the application's path lookups, folder copies, zip packing and debugging archive against
// real folders on disk. Much of what they read is shared by the process, such as the settings, the
// product id, the bin directory and the PATH variable, so cases set it up and put it back for
// those that follow. Two fixtures prepare the shared data folders before their cases. Cases with
// dialogs arm whenModalShown first, because the call that opens the dialog returns only after the
// dialog is closed.
void makeDir(const QString& path) {
    QDir().mkpath(path);
}

// Has unzip print the entry names, one per line; folders end in "/". If unzip cannot start or the
// file is no archive, the output holds no entries and the caller's comparison fails.
QStringList zipEntries(const QString& archive) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Runs `step` on the modal widget as soon as one is shown.
void whenModalShown(std::function<void(QWidget*)> step) {
    // Polls with a timer because the caller is about to block inside a modal dialog, whose own
    // event loop still delivers timer events. A step that needs a second dialog arms a new timer
    // from within the first.
    auto* timer = new QTimer();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the step runs: the step may itself run events, and a live timer would
            // then call it again. deleteLater is used because the timer is still delivering its
            // signal.
            timer->stop();
            timer->deleteLater();
            step(modal);
        }
    });
    timer->start();
}

}  // namespace

TEST(Locations, DerivedFromTheApplicationDataFolder) {
    // The other paths are compared with this one, so the test does not depend on the user's home
    // folder.
    const QString data = Environment::dataLocation();
    EXPECT_TRUE(data.endsWith(QLatin1String("/Lumora/Lumora Kestrum v5"))) << data.toStdString();
    // absolutePath drops the last component, which leaves the organisation folder.
    const QString org = QFileInfo(data).absolutePath();
    EXPECT_EQ(Environment::lumoraLocation(), org);
    EXPECT_EQ(Environment::lumoraSharedLocation(false), org + "/Lumora Shared");
    EXPECT_EQ(Environment::presetsLocation(), org + "/Lumora Shared/presets/");
    EXPECT_EQ(Environment::looksLocation(), org + "/Lumora Shared/Looks/");
    EXPECT_EQ(Environment::SplashScreenLocation(), org + "/Lumora Shared/SS/");
    EXPECT_EQ(Environment::rawCacheLocation(), org + "/Lumora Shared/rawengine");
    EXPECT_EQ(Environment::channelsLocation(), data + "/channels.xml");
    EXPECT_EQ(Environment::presetsQEX5Location(), QString(""));
    // Only the organisation folder is renamed, not "Lumora Shared".
    const QString legacy = QFileInfo(org).absolutePath() + "/Tolvane/Lumora Shared";
    EXPECT_EQ(Environment::legacyPresetsLocation(), legacy + "/presets-v3/");
    EXPECT_EQ(Environment::legacyLooksLocation(), legacy + "/Looks/");
    EXPECT_EQ(Environment::appTrackLocation(),
              QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                  "/Lumora/apptrack/");

    // Empty while the other program's folder is missing. Once the folder exists the path is
    // returned, even though no channels.xml has been put there.
    EXPECT_EQ(Environment::channelsRV4Location(), QString(""));
    const QString relvo = QDir(data + "/../..").absolutePath() + "/Tolvane/Relvo";
    makeDir(relvo);
    EXPECT_EQ(Environment::channelsRV4Location(), relvo + "/channels.xml");
    // Taken away again, so that the lookup starts without this folder next time.
    QDir(relvo).removeRecursively();

    Environment::ensurePathsExist();
    for (const QString& path : {Environment::appTrackLocation(), Environment::presetsLocation(),
                                Environment::looksLocation(), data})
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
}

TEST(Locations, TheOtherEditionsFoldersAndFiles) {
    const QString org = QFileInfo(Environment::dataLocation()).absolutePath();
    EXPECT_EQ(Environment::pendingUploadsLocation(), org + "/Lumora Shared/PendingUploads/");
    Environment::ensurePathsExist();
    EXPECT_FALSE(QFileInfo::exists(Environment::pendingUploadsLocation()))
        << "made only for the desk edition";
    const QString resources = Environment::productResourceLocation("pack");
    EXPECT_EQ(resources, QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                             "/Lumora/resources/pack");
    // Asking for the location also creates the folder.
    EXPECT_TRUE(QFileInfo(resources).isDir());

    QTemporaryDir dir;
    QFile file(dir.filePath("t.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length 12 covers "before", the zero byte and "after" (6 + 1 + 5); the text that is read
    // back stops at the zero byte.
    file.write(QByteArray("before\0after", 12));
    file.close();
    EXPECT_EQ(Environment::readFile(dir.filePath("t.txt")).text, "before");
    EXPECT_EQ(Environment::readFile(dir.filePath("t.txt")).status, 0);
    EXPECT_TRUE(Environment::readFile(dir.filePath("missing.txt")).text.isEmpty());

    // Registry reads are answered from the native settings here: the key's backslashes become
    // slashes behind "HKEY_CURRENT_USER", so "Software\Lumora" with "Path" finds the value stored
    // below.
    QSettings native(QSettings::NativeFormat, QSettings::UserScope,
                     QCoreApplication::organizationName(), QCoreApplication::applicationName());
    native.setValue("HKEY_CURRENT_USER/Software/Lumora/Path", "/opt/lumora");
    native.sync();
    EXPECT_EQ(Environment::getRegValue("Software\\Lumora", "Path", false), "/opt/lumora");
    EXPECT_EQ(Environment::getRegValue("Software\\Lumora", "Missing", false), "");
    // Removing the top group also removes the keys under it.
    native.remove("HKEY_CURRENT_USER");
}

TEST(Links, TheOtherEditionsServersAndFeed) {
    QSettings settings;
    EXPECT_TRUE(Environment::sorvelServer().host.isEmpty());
    settings.setValue("zenthoAnalyticsServer", "metrics.test.example");
    EXPECT_EQ(Environment::zenthoServer().host, "metrics.test.example");
    // The setting names only a host, so the port is the default 443.
    EXPECT_EQ(Environment::zenthoServer().port, 443);
    EXPECT_TRUE(Environment::communityUrl().toString().endsWith("/assets/redirect/community.html"));
    EXPECT_TRUE(Environment::termsUrl().toString().endsWith("/assets/redirect/terms.html"));

    settings.setValue("appCastHost", "feeds.example");
    EXPECT_TRUE(Environment::appCastUrl().isEmpty()) << "no product id, no feed";
    Environment::setProductId("Lumora Kestrum v5");
    struct Case {
        const char* architecture;
        const char* devMode;
        const char* path;
    };
    // The path is built from the product id, lower-cased and without spaces: "Lumora Kestrum v5"
    // becomes "lumorakestrumv5". x86_64 turns into x64 while arm64 stays, and "TRUE" selects the
    // release feed because the comparison minds the case.
    for (const Case& c : {Case{"x86_64", "", "/lumorakestrumv5/release/x64/appcast.xml"},
                          Case{"arm64", "true", "/lumorakestrumv5/dev/arm64/appcast.xml"},
                          Case{"x86_64", "TRUE", "/lumorakestrumv5/release/x64/appcast.xml"}}) {
        qputenv("ZENTHO_DEV_MODE", c.devMode);
        const QUrl url = Environment::appCastUrl(c.architecture);
        EXPECT_EQ(url.host(), "feeds.example");
        EXPECT_EQ(url.path(), c.path);
    }
    qunsetenv("ZENTHO_DEV_MODE");
    settings.remove("appCastHost");
    EXPECT_TRUE(Environment::appCastUrl().isEmpty()) << "no feed host";
    // The id is held for the whole process; null brings back the state without a product.
    Environment::setProductId(nullptr);
    settings.remove("zenthoAnalyticsServer");
    settings.remove("appCastHost");
    // Both calls must return the same object, so the addresses are compared and not the contents.
    EXPECT_EQ(&Environment::sharedSettings(), &Environment::sharedSettings());
}

TEST(Locations, ResourcesFallBackToTheBinDirectoryOnlyWhileNull) {
    Environment::setBinDirectory(QStringLiteral("/opt/k/Frameworks"));
    EXPECT_EQ(Environment::resourcesDirectory(), QLatin1String("/opt/k/Frameworks"));
    // An empty string that is not null counts as set, so there is no fallback to the bin
    // directory.
    Environment::setResourcesDirectory(QString(""));
    EXPECT_EQ(Environment::resourcesDirectory(), QString(""));
    Environment::setResourcesDirectory(QStringLiteral("/opt/k/Resources"));
    EXPECT_EQ(Environment::resourcesDirectory(), QLatin1String("/opt/k/Resources"));
    // Both return to null, the state in which the fallback applies again.
    Environment::setBinDirectory(QString());
    Environment::setResourcesDirectory(QString());
}

TEST(HostEditor, NewestBundleFromPreferencesOrApplications) {
    QTemporaryDir root;
    const QString prefs = root.filePath("Preferences");
    const QString apps = root.filePath("Applications");
    makeDir(prefs);
    makeDir(apps);
    // Two empty folders give an empty path, not an error.
    EXPECT_EQ(Environment::getPhotoshopPath(prefs, apps), QString());
    EXPECT_EQ(Environment::getPhotoshopPath(), QString());  // nothing of the kind here

    const QString bundle2022 = root.filePath("ps22/Adobe Photoshop 2022.app");
    const QString bundle2023 = root.filePath("ps23/Adobe Photoshop 2023.app");
    makeDir(bundle2022);
    makeDir(bundle2023);
    // The text starts at the first "/" and ends at the first NUL.
    ASSERT_TRUE(writeFile(prefs + "/Adobe Photoshop 2022 Paths",
                          "junk" + root.filePath("ps22/").toUtf8() + QByteArray("\0tail", 5)));
    ASSERT_TRUE(writeFile(prefs + "/Adobe Photoshop 2023 Paths", root.filePath("ps23/").toUtf8()));
    // Its number is the highest, but the name ends in "Settings" and not in "Paths", so it must
    // not take part in the choice.
    ASSERT_TRUE(
        writeFile(prefs + "/Adobe Photoshop 2099 Settings", root.filePath("ps23/").toUtf8()));
    // Both preference files lead to a bundle that exists, and 2023 beats 2022.
    EXPECT_EQ(Environment::getPhotoshopPath(prefs, apps), bundle2023);

    // An application folder without its bundle is ignored; one with it wins by version.
    makeDir(apps + "/Adobe Photoshop CC 2019");
    EXPECT_EQ(Environment::getPhotoshopPath(prefs, apps), bundle2023);
    // Bundles from the two sources compete by version: 2024 from the applications folder beats
    // 2023 from the preferences.
    makeDir(apps + "/Adobe Photoshop 2024/Adobe Photoshop 2024.app");
    EXPECT_EQ(Environment::getPhotoshopPath(prefs, apps),
              apps + "/Adobe Photoshop 2024/Adobe Photoshop 2024.app");

    // A name without a version counts as version 0.
    QTemporaryDir other;
    makeDir(other.filePath("Preferences"));
    makeDir(other.filePath("p/Adobe Photoshop.app"));
    ASSERT_TRUE(writeFile(other.filePath("Preferences/Adobe Photoshop Paths"),
                          other.filePath("p/").toUtf8()));
    // Version 0 is still enough when nothing else is found, and an applications folder that does
    // not exist does no harm.
    EXPECT_EQ(Environment::getPhotoshopPath(other.filePath("Preferences"), other.filePath("none")),
              other.filePath("p/Adobe Photoshop.app"));
}

TEST(Reveal, WithoutAFileManagerServiceTheFolderIsOpened) {
    QTemporaryDir root;
    const QString bin = root.filePath("bin");
    const QString record = root.filePath("opened.txt");
    makeDir(bin);
    // Each start adds its line to the record whole (appended under a lock), so the wait never
    // reads a line half-written.
    ASSERT_TRUE(writeFile(bin + "/xdg-open",
                          "#!/bin/sh\nflock \"" + record.toUtf8() +
                              ".lock\" sh -c 'printf \"%s\\n\" \"$1\" >> \"$2\"' sh \"$1\" \"" +
                              record.toUtf8() + "\"\n"));
    // The shell script must be executable, or the search through PATH would pass it over.
    QFile::setPermissions(bin + "/xdg-open",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front, so the recording script is found before any real xdg-open, while the rest of
    // PATH still supplies sh and flock.
    qputenv("PATH", bin.toUtf8() + ":" + path);

    // Quotes, a backslash and spaces show that the path reaches the opener as one unchanged
    // argument.
    const QString folder = root.filePath("we\"ird \\ name");
    const QString file = folder + "/a \"quoted\" file.jpg";
    ASSERT_TRUE(writeFile(file, "x"));
    // A missing file opens nothing; the start for the file after it is the only one recorded.
    Environment::revealFileInNativeFileManager(root.filePath("missing.jpg"));
    Environment::revealFileInNativeFileManager(file);
    // The folder is expected, not the file, and in canonical form, since the temporary path may
    // run through symbolic links.
    const QByteArray opened = QFileInfo(folder).canonicalFilePath().toUtf8() + "\n";
    // The opener runs as a separate process, so its record may appear some time after the call has
    // returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(record).endsWith(opened); }, 10000));
    // Put back before the last check, so later tests do not find the recording script.
    qputenv("PATH", path);
    EXPECT_EQ(readFile(record), opened);
}

TEST(HelpFiles, LargestPositiveNumber) {
    const QString folder = Environment::productHelpLocation(QStringLiteral("manual"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Number 0 means that no help file was found.
    EXPECT_EQ(Environment::findHelpFile(QStringLiteral("manual")).first, 0);
    // Names are compared as numbers: 12 beats 3, though "3" would come last in text order. Zero,
    // negative and non-numeric names do not count, and 40.txt has the wrong suffix.
    for (const char* name : {"3.rcc", "12.rcc", "abc.rcc", "-4.rcc", "0.rcc", "40.txt"})
        ASSERT_TRUE(writeFile(folder + "/" + name, "x"));
    const auto found = Environment::findHelpFile(QStringLiteral("manual"));
    EXPECT_EQ(found.first, 12);
    EXPECT_EQ(found.second.fileName(), QLatin1String("12.rcc"));
    QDir(folder).removeRecursively();
}

TEST(FileUtilsCopies, CopyDirSkipsHiddenAndFollowsItsSwitches) {
    QTemporaryDir root;
    const QString src = root.filePath("src");
    ASSERT_TRUE(writeFile(src + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(src + "/.hidden", "h"));
    ASSERT_TRUE(writeFile(src + "/sub/b.txt", "b"));
    ASSERT_TRUE(writeFile(src + "/.hiddendir/c.txt", "c"));

    // The source folder itself is recreated inside the target, so files land in out/src. The third
    // argument allows existing files to be overwritten.
    EXPECT_TRUE(FileUtils::copyDir(src, root.filePath("out"), false, true));
    EXPECT_EQ(readFile(root.filePath("out/src/a.txt")), "a");
    EXPECT_EQ(readFile(root.filePath("out/src/sub/b.txt")), "b");
    EXPECT_FALSE(QFileInfo::exists(root.filePath("out/src/.hidden")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("out/src/.hiddendir")));

    ASSERT_TRUE(writeFile(src + "/a.txt", "new"));
    // With overwriting off, one existing file is enough to make the whole call report failure.
    EXPECT_FALSE(FileUtils::copyDir(src, root.filePath("out"), false, true));  // a.txt exists
    // a.txt exists: the failure is reported, the rest is copied.
    EXPECT_FALSE(FileUtils::copyDir(src, root.filePath("out"), false, false));
    // The source now says "new"; the old "a" shows that the existing file was left alone.
    EXPECT_EQ(readFile(root.filePath("out/src/a.txt")), "a");
    EXPECT_TRUE(FileUtils::copyDir(src, root.filePath("out"), true, true));
    EXPECT_EQ(readFile(root.filePath("out/src/a.txt")), "new");
    EXPECT_FALSE(FileUtils::copyDir(root.filePath("missing"), root.filePath("out"), true, true));
}

TEST(FileUtilsCopies, CopyDirContentsReplacesFiles) {
    QTemporaryDir root;
    const QString src = root.filePath("src");
    ASSERT_TRUE(writeFile(src + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(src + "/sub/b.txt", "b"));
    ASSERT_TRUE(writeFile(src + "/.hidden", "h"));
    ASSERT_TRUE(writeFile(root.filePath("dst/a.txt"), "old"));
    // Unlike copyDir, this puts the contents straight into the target, without a "src" level, and
    // replaces existing files without being asked.
    EXPECT_TRUE(FileUtils::copyDirContents(src, root.filePath("dst")));
    EXPECT_EQ(readFile(root.filePath("dst/a.txt")), "a");
    EXPECT_EQ(readFile(root.filePath("dst/sub/b.txt")), "b");
    EXPECT_FALSE(QFileInfo::exists(root.filePath("dst/.hidden")));
    EXPECT_FALSE(FileUtils::copyDirContents(root.filePath("missing"), root.filePath("dst")));
    // Missing parents of the target are created, here both "fresh" and "deep"; a missing source,
    // as above, is a failure.
    EXPECT_TRUE(FileUtils::copyDirContents(root.filePath("dst/sub"), root.filePath("fresh/deep")));
    EXPECT_EQ(readFile(root.filePath("fresh/deep/b.txt")), "b");
}

TEST(FileUtilsCopies, ZipPacksTheFolderContents) {
    QTemporaryDir root;
    ASSERT_TRUE(writeFile(root.filePath("in/top/x.txt"), "x"));
    EXPECT_TRUE(FileUtils::zip(root.filePath("in"), root.filePath("a.zip")));
    // Entry names are relative to the packed folder, so "in" does not appear, and each subfolder
    // has an entry of its own.
    EXPECT_EQ(zipEntries(root.filePath("a.zip")), (QStringList{"top/", "top/x.txt"}));
    // A relative archive path is resolved against the packed folder, not the current directory.
    EXPECT_TRUE(FileUtils::zip(root.filePath("in"), QStringLiteral("relative.zip")));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("in/relative.zip")));
    // The folder for the archive is not created; when it is missing, the call fails.
    EXPECT_FALSE(FileUtils::zip(root.filePath("in"), root.filePath("no/such/folder/a.zip")));
}

// Clears before and after each case, because the copies under test depend on what already lies in
// the folders and on a stored marker. Leftovers from another case or an earlier run would decide
// the result.
class StartupCopies : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        QDir(Environment::lumoraSharedLocation(false)).removeRecursively();
        QDir(QFileInfo(Environment::legacyPresetsLocation()).absolutePath()).removeRecursively();
        // The marker that looks were copied once; while it is set, the legacy looks are not copied
        // again.
        QSettings().remove(QStringLiteral("legacyLooksCopied"));
        Environment::setBinDirectory(QString());
    }
};

TEST_F(StartupCopies, LegacyPresetsOnlyIntoAFolderWithoutPlainFiles) {
    const QString legacy = Environment::legacyPresetsLocation();
    ASSERT_TRUE(writeFile(legacy + "/old.preset", "old"));
    ASSERT_TRUE(writeFile(legacy + "/group/in.preset", "in"));
    const QString presets = Environment::presetsLocation();
    // A hidden file and an empty subfolder do not count as presets, so the copy still takes place.
    ASSERT_TRUE(writeFile(presets + "/.DS_Store", "h"));
    makeDir(presets + "/emptygroup");
    Environment::copyLegacyPresetsIfNecessary();
    EXPECT_EQ(readFile(presets + "/old.preset"), "old");
    EXPECT_EQ(readFile(presets + "/group/in.preset"), "in");

    // Added after the first copy. The presets folder now holds a plain file, so nothing more is
    // taken over, not even names it lacks.
    ASSERT_TRUE(writeFile(legacy + "/newer.preset", "n"));
    Environment::copyLegacyPresetsIfNecessary();  // the folder holds a file now
    EXPECT_FALSE(QFileInfo::exists(presets + "/newer.preset"));
}

TEST_F(StartupCopies, LegacyLooksAreCopiedOnceSoDeletedLooksStayDeleted) {
    const QString legacy = Environment::legacyLooksLocation();
    ASSERT_TRUE(writeFile(legacy + "/warm.look", "legacy"));
    ASSERT_TRUE(writeFile(legacy + "/cold.look", "legacy"));
    // The user's own look has the same name as a legacy one and must survive, while the other
    // legacy look is added.
    ASSERT_TRUE(writeFile(Environment::looksLocation() + "/warm.look", "mine"));
    Environment::copyLegacyLooksIfNecessary();
    EXPECT_EQ(readFile(Environment::looksLocation() + "/warm.look"), "mine");
    EXPECT_EQ(readFile(Environment::looksLocation() + "/cold.look"), "legacy");

    // Deleting the copied look and running the copy again shows that the decision rests on the
    // marker and not on which files are missing.
    QFile::remove(Environment::looksLocation() + "/cold.look");
    Environment::copyLegacyLooksIfNecessary();
    EXPECT_FALSE(QFileInfo::exists(Environment::looksLocation() + "/cold.look"));
}

TEST_F(StartupCopies, BundledLooksOnlyIntoAnEmptyLooksFolder) {
    QTemporaryDir bin;
    Environment::setBinDirectory(bin.path());
    Environment::copyBundledLooksIfNecessary();  // no bundled folder: a warning only
    // Without a source, the looks folder is not even created.
    EXPECT_FALSE(QFileInfo::exists(Environment::looksLocation()));

    ASSERT_TRUE(writeFile(bin.filePath("Looks/film.look"), "film"));
    // A hidden file leaves the folder empty in this sense, so the bundled look is copied.
    ASSERT_TRUE(writeFile(Environment::looksLocation() + "/.hidden", "h"));
    Environment::copyBundledLooksIfNecessary();
    EXPECT_EQ(readFile(Environment::looksLocation() + "/film.look"), "film");

    QDir(Environment::looksLocation()).removeRecursively();
    // An empty subfolder does count as content here, unlike in the presets case, so nothing is
    // copied.
    makeDir(Environment::looksLocation() + "/empty");
    Environment::copyBundledLooksIfNecessary();
    EXPECT_FALSE(QFileInfo::exists(Environment::looksLocation() + "/film.look"));
}

class DebuggingData : public ::testing::Test {
protected:
    // Provides one file in the data folder and one in the shared folder for the archive to
    // contain. The information file is removed, so finding it later proves that the case itself
    // wrote it.
    void SetUp() override {
        Environment::ensurePathsExist();
        ASSERT_TRUE(writeFile(Environment::dataLocation() + "/metrics.db", "db"));
        ASSERT_TRUE(
            writeFile(Environment::lumoraSharedLocation(false) + "/LumoraKestrumv5.log", "log"));
        QFile::remove(infoFile());
    }
    static QString infoFile() {
        return Environment::lumoraSharedLocation(false) + QStringLiteral("/km_info.txt");
    }
};

TEST_F(DebuggingData, ArchiveHoldsTheOrganisationFolderAndReplacesTheTarget) {
    // Written before the archive is made, since the entries checked below include this file.
    ASSERT_TRUE(Environment::writeSystemInformationFile());
    const QString info = QString::fromUtf8(readFile(infoFile()));
    EXPECT_TRUE(info.startsWith(QLatin1String("Version: 5.1.0.3237\n\nOS: ")));
    EXPECT_TRUE(info.contains(QLatin1String("\nKernel: linux ")));
    EXPECT_TRUE(info.contains(QLatin1String("\nScreen Resolution: ")));
    // The count of 1 holds for a platform with a single screen, such as Qt's offscreen one.
    EXPECT_TRUE(info.contains(QLatin1String("\nScreen Count: 1\n\nQt Version: ")));

    QTemporaryDir target;
    const QString archive = target.filePath("debugging_data.zip");
    // An existing file with unusable content shows that the target is replaced as a whole and not
    // updated as an archive.
    ASSERT_TRUE(writeFile(archive, "an older file that is not even a zip"));
    ASSERT_EQ(Environment::writeDebuggingArchive(archive),
              Environment::DebuggingArchiveResult::Saved);
    const QStringList entries = zipEntries(archive);
    // Names start with the organisation folder itself, whereas FileUtils::zip on its own leaves
    // out the folder that it packs.
    EXPECT_TRUE(entries.contains("Lumora/Lumora Kestrum v5/metrics.db"))
        << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.contains("Lumora/Lumora Shared/LumoraKestrumv5.log"));
    EXPECT_TRUE(entries.contains("Lumora/Lumora Shared/km_info.txt"));
    // Nothing but the archive is left in the target folder.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"debugging_data.zip"});
}

TEST_F(DebuggingData, AFailureLeavesNoArchive) {
    QTemporaryDir target;
    ASSERT_TRUE(writeFile(target.filePath("file"), "x"));
    // The parent of this path is a plain file, so no folder can be made there; the next check uses
    // a parent that does not exist.
    const QString underAFile = target.filePath("file/debugging_data.zip");
    EXPECT_EQ(Environment::writeDebuggingArchive(underAFile),
              Environment::DebuggingArchiveResult::Failed);
    EXPECT_EQ(Environment::writeDebuggingArchive(target.filePath("missing/debugging_data.zip")),
              Environment::DebuggingArchiveResult::Failed);
    // Only the file made by the test may remain, so neither a partial archive nor a temporary file
    // is left.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"file"});
}

TEST_F(DebuggingData, RefusedWhenTheSourceIsTheSharedDataRoot) {
    QTemporaryDir target;
    // Without an organisation name the data path loses one level, and its parent is the root that
    // holds the data of all programs. Packing that would take in foreign files, so the call must
    // refuse.
    QCoreApplication::setOrganizationName(QString());
    const auto result = Environment::writeDebuggingArchive(target.filePath("d.zip"));
    // Restored before the checks, because later paths and settings depend on the name.
    QCoreApplication::setOrganizationName(QStringLiteral("Lumora"));
    EXPECT_EQ(result, Environment::DebuggingArchiveResult::RefusedDataRoot);
    EXPECT_FALSE(QFileInfo::exists(target.filePath("d.zip")));
}

TEST_F(DebuggingData, CancelWritesNothing) {
    // Armed before the call, which blocks until the file dialog is closed.
    whenModalShown([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    Environment::createDebuggingData();
    // SetUp removed this file, so its absence shows that nothing is written until the user has
    // chosen a target.
    EXPECT_FALSE(QFileInfo::exists(infoFile()));
}

TEST_F(DebuggingData, SavedArchiveIsReportedWithALink) {
    QTemporaryDir target;
    const QString archive = target.filePath("debugging_data.zip");
    QString shownMessage;
    // The references to local variables stay valid, because createDebuggingData returns only after
    // both dialogs are done.
    whenModalShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        testsupport::choosePath(dialog, archive);
        // QFileDialog's accept is protected, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
        // The message box follows the file dialog, so its own watcher is armed here, before
        // control returns to createDebuggingData.
        whenModalShown([&](QWidget* box) {
            auto* message = qobject_cast<MessageBoxDialog*>(box);
            ASSERT_TRUE(message);
            // Copied now, because the box is closed by the time the text is checked.
            shownMessage = message->message();
            // Closes the box and so lets createDebuggingData return.
            message->buttonTypeToButton(MessageBoxDialog::Ok)->click();
        });
    });
    Environment::createDebuggingData();
    EXPECT_TRUE(QFileInfo::exists(infoFile()));
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(shownMessage.startsWith(QLatin1String("<html><body>Debugging data saved to:<br>")));
    // The link target has to be the full path of the chosen archive, so the expected text is built
    // from it.
    EXPECT_TRUE(shownMessage.contains(QStringLiteral("<a href=\"%1\">").arg(archive)));
    EXPECT_TRUE(shownMessage.contains(QLatin1String("Show in Finder</span></a>")));
}
