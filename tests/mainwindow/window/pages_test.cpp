// Page display and preloading: which images follow a page, in which order and at which load
// priorities; a batch job's photographs prepared for their save beside the page.
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "ImageLoader.h"
#include "JobConfiguration.h"
#include "OpenFileManager.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "window_support.h"

namespace {

struct PreloadCase {
    int open;
    int shown;
    QList<int> expected;
};

}  // namespace

TEST_F(WindowTest, ImagesToPreloadFollowThePageAndWrapWithoutRepeating) {
    const QList<PreloadCase> cases = {
        {10, 8, {9, 0, 1}},                  // wraps to the start of the list
        {10, 0, {1, 2, 3}}, {3, 0, {1, 2}},  // stops before coming back to the page
        {1, 0, {}},         {2, 1, {0}},
    };
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths.append(writePhoto(QDir(m_dir.path()), QStringLiteral("p%1.jpg").arg(i), QSize(8, 8)));
    LMVMainWindow* window = makeWindow();
    for (const PreloadCase& c : cases) {
        window->openFileManager()->removeAllImages();
        window->openFileManager()->addFiles(paths.mid(0, c.open), true, false);
        const QList<SharedLmvImage> open = window->openFileManager()->images();
        QList<int> got;
        for (const SharedLmvImage& image : window->getImagesToPreload({open.at(c.shown)}))
            got.append(open.indexOf(image));
        EXPECT_EQ(got, c.expected) << c.open << " open, showing " << c.shown;
    }
    EXPECT_TRUE(window->getImagesToPreload({}).isEmpty());
}

TEST_F(WindowTest, ThePageLoadsFirstAndTheFollowingImagesArePreloaded) {
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths.append(writePhoto(QDir(m_dir.path()), QStringLiteral("q%1.jpg").arg(i)));
    LMVMainWindow* window = makeWindow(paths);
    QList<QList<SharedLmvImage>> loadedPages;
    QObject::connect(window, &MainWindow::pageLoaded, window,
                     [&](QList<SharedLmvImage> page) { loadedPages.append(page); });
    window->show();
    const QList<SharedLmvImage> images = window->openFileManager()->images();
    ASSERT_TRUE(waitFor([&] { return !loadedPages.isEmpty(); }));
    EXPECT_EQ(loadedPages.first(), QList<SharedLmvImage>({images.at(0)}));
    EXPECT_EQ(images.at(0)->loadPriority(), 1001);
    EXPECT_EQ(images.at(0)->visibilityStatus(), LmvImage::ShownLoaded);
    // The images after the page are preloaded at falling priorities below every page image
    // (the film strip's visible images may follow at 500 and below as well).
    ASSERT_TRUE(waitFor([&] { return images.at(3)->loadStatus() == LmvImage::Synced; }));
    EXPECT_LE(images.at(1)->loadPriority(), 500);
    EXPECT_GT(images.at(1)->loadPriority(), images.at(2)->loadPriority());
    EXPECT_GT(images.at(2)->loadPriority(), images.at(3)->loadPriority());
    EXPECT_EQ(WindowParts(window)->progressLabel->text(), QString());

    // Paging on shows the next page, which was preloaded.
    window->openFileManager()->selectNextFile();
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 2; }));
    EXPECT_EQ(loadedPages.last(), QList<SharedLmvImage>({images.at(1)}));
    EXPECT_EQ(WindowParts(window)->pageGridView->shownImages(),
              QList<SharedLmvImage>({images.at(1)}));
}

// A switch to a photograph that is not loaded goes first: preloads asked for just before it (the
// film strip's, as it scrolls) wait until its page has loaded, and then run a few at a time,
// hidden, so that their corrections stay below any page.
TEST_F(WindowTest, ASwitchLoadsItsPageBeforeAnyPreloadAndPreloadsRunAFewAtATime) {
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths.append(writePhoto(QDir(m_dir.path()),
                                QStringLiteral("s%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                                QSize(96, 64)));
    LMVMainWindow* window = makeWindow(paths);
    QList<QList<SharedLmvImage>> loadedPages;
    QObject::connect(window, &MainWindow::pageLoaded, window,
                     [&](QList<SharedLmvImage> page) { loadedPages.append(page); });
    window->show();
    ImageLoader* loader = window->imageLoader();
    OpenFileManager* files = window->openFileManager();
    const QList<SharedLmvImage> open = files->images();
    auto loadingOffPage = [&](const SharedLmvImage& page) {
        int n = 0;
        for (const SharedLmvImage& image : open)
            if (image != page && loader->hasPendingDisplayLoad(image)) ++n;
        return n;
    };
    // Settled: the page and its preloads loaded, and nothing loading for a while (the film
    // strip reports what it shows a second after it moved).
    ASSERT_TRUE(waitFor([&] { return !loadedPages.isEmpty(); }, 60000));
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(waitFor(
        [&] {
            if (loader->numPendingLoads() > 0 || loadingOffPage(nullptr) > 0) quiet.restart();
            return quiet.elapsed() > 1500;
        },
        60000));
    const SharedLmvImage target = open.at(25);
    ASSERT_EQ(target->loadStatus(), LmvImage::NotLoaded);

    const int atOnce = std::max(1, QThread::idealThreadCount() / 8);
    int decodedBeforePage = 0, mostAtOnce = 0;
    QList<QMetaObject::Connection> watches;
    for (const SharedLmvImage& image : open)
        watches << QObject::connect(image.data(), &LmvImage::requestLoadStatusChange, window,
                                    [&, image](LmvImage::LoadStatus status) {
                                        if (status != LmvImage::Decoded || image == target) return;
                                        if (loadedPages.size() < 2) ++decodedBeforePage;
                                        mostAtOnce = std::max(mostAtOnce, loadingOffPage(target));
                                    });
    files->setFilmstripVisibleRange(20, 29);
    files->setCurrentFileIndex(25);
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 2; }, 60000));
    EXPECT_EQ(loadedPages.last(), QList<SharedLmvImage>({target}));
    EXPECT_EQ(decodedBeforePage, 0) << "preloads were loaded beside the page";

    // Then the photographs after it and the film strip's are preloaded, a few at a time.
    ASSERT_TRUE(waitFor(
        [&] {
            for (int i : {20, 26, 27, 28})
                if (open.at(i)->loadStatus() != LmvImage::Synced) return false;
            return true;
        },
        60000));
    for (const QMetaObject::Connection& watch : watches) QObject::disconnect(watch);
    EXPECT_LE(mostAtOnce, atOnce);
    for (int i : {20, 26, 27, 28}) EXPECT_EQ(open.at(i)->visibilityStatus(), LmvImage::Hidden) << i;
    EXPECT_EQ(target->visibilityStatus(), LmvImage::ShownLoaded);
}

// Paging on before a page has loaded starts the next page at once: the page left goes on loading
// below it, hidden, and is loaded when the user comes back, but never settles as a page.
TEST_F(WindowTest, PagingOnBeforeAPageLoadedStartsTheNextAtOnce) {
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths.append(
            writePhoto(QDir(m_dir.path()), QStringLiteral("r%1.jpg").arg(i), QSize(96, 64)));
    LMVMainWindow* window = makeWindow(paths);
    QList<QList<SharedLmvImage>> loadedPages;
    QObject::connect(window, &MainWindow::pageLoaded, window,
                     [&](QList<SharedLmvImage> page) { loadedPages.append(page); });
    window->show();
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 1; }, 60000));
    OpenFileManager* files = window->openFileManager();
    const QList<SharedLmvImage> open = files->images();
    const SharedLmvImage left = open.at(25), next = open.at(20);
    ASSERT_EQ(left->loadStatus(), LmvImage::NotLoaded);
    ASSERT_EQ(next->loadStatus(), LmvImage::NotLoaded);

    // When the next page starts, the page left has not loaded yet.
    bool leftLoadedFirst = false;
    const QMetaObject::Connection watch =
        QObject::connect(next.data(), &LmvImage::requestVisibilityStatusChange, window,
                         [&](LmvImage::VisibilityStatus status) {
                             if (status == LmvImage::ShownLoading)
                                 leftLoadedFirst = left->loadStatus() == LmvImage::Synced;
                         });
    files->setCurrentFileIndex(25);
    QCoreApplication::processEvents();
    files->setCurrentFileIndex(20);
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() >= 2; }, 60000));
    QObject::disconnect(watch);
    EXPECT_FALSE(leftLoadedFirst) << "the next page waited for the one left";
    EXPECT_EQ(loadedPages.last(), QList<SharedLmvImage>({next}));
    EXPECT_EQ(WindowParts(window)->pageGridView->shownImages(), QList<SharedLmvImage>({next}));
    ASSERT_TRUE(waitFor([&] { return left->loadStatus() == LmvImage::Synced; }, 60000));
    EXPECT_EQ(left->visibilityStatus(), LmvImage::Hidden);
    // The page left, loaded after all, is not reported as a page shown, then or a moment later.
    EXPECT_TRUE(holdsFor([&] { return loadedPages.size() == 2; }, 200))
        << "the page left settled as a page";

    // Coming back shows it loaded, as any preloaded photograph.
    files->setCurrentFileIndex(25);
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 3; }, 60000));
    EXPECT_EQ(loadedPages.last(), QList<SharedLmvImage>({left}));
    EXPECT_TRUE(left->availableImages().testFlag(LmvImage::LowResCorrected));
}

TEST_F(WindowTest, ClosingTheLastImageShowsAnEmptyPageAndTheHomeScreen) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "only.jpg")});
    QList<QList<SharedLmvImage>> loadedPages;
    QObject::connect(window, &MainWindow::pageLoaded, window,
                     [&](QList<SharedLmvImage> page) { loadedPages.append(page); });
    window->show();
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 1; }));
    WindowParts(window)->actionClose->trigger();
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 2; }));
    EXPECT_TRUE(loadedPages.last().isEmpty());
    EXPECT_TRUE(WindowParts(window)->homeScreen->isVisible());
    EXPECT_FALSE(WindowParts(window)->actionSave->isEnabled());
    // The closed photo became the most recent file.
    EXPECT_EQ(QSettings().value("recentFiles").toStringList().first(),
              QDir(m_dir.path()).filePath("only.jpg"));
}

// A batch job prepares the photographs off its page for their save, several at once and each
// once, and loads none of them for display: one that cannot be read fails once and is left out
// of Save All, which writes all the others. A prepared photograph loads when it is shown, and
// finds the scene class its preparation found.
TEST_F(WindowTest, AJobPreparesItsPhotographsAtOnceAndSavesAllButTheUnreadableOne) {
    const QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkpath("in") && dir.mkpath("out"));
    QStringList photos;
    for (int i = 0; i < 5; ++i)
        photos << writePhoto(QDir(dir.filePath("in")), QStringLiteral("j%1.jpg").arg(i));
    const QString broken = dir.filePath("in/broken.jpg");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no photograph\n");
    }
    photos.insert(2, broken);
    // The report of the unreadable file is answered as it comes.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->defaultButton() ? box->defaultButton()->click() : box->accept();
    });
    answer.start();

    MainWindowOptions* options = startupOptions({});
    options->jobMode = true;
    m_window = std::make_unique<LMVMainWindow>(nullptr, nullptr, options, nullptr);
    LMVMainWindow* window = m_window.get();
    window->show();
    JobConfiguration job;
    ASSERT_TRUE(chooseFolderJob(window, dir, photos, job));
    int mostPending = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        mostPending = std::max(mostPending, window->imageLoader()->numPendingLoads());
    });
    watch.start(1);
    window->configureJob(job);

    const QList<SharedLmvImage> images = window->openFileManager()->images();
    ASSERT_EQ(images.size(), photos.size());
    ImageLoader* loader = window->imageLoader();
    ASSERT_TRUE(waitFor(
        [&] {
            if (images.at(0)->loadStatus() != LmvImage::Synced || loader->numPendingLoads() > 0)
                return false;
            for (int i = 1; i < images.size(); ++i)
                if (!loader->isPreparedForSave(images.at(i))) return false;
            return true;
        },
        60000));
    EXPECT_GE(mostPending, 3) << "the job's photographs were prepared one after another";
    EXPECT_TRUE(images.at(2)->isUnreadable());
    // Once all are read, the photograph after the shown one is preloaded, and nothing else off
    // the page; nothing reads the unreadable file again.
    ASSERT_TRUE(waitFor(
        [&] {
            return loader->numPendingLoads() == 0 && images.at(1)->loadStatus() == LmvImage::Synced;
        },
        60000));
    // Nothing is read after that: no load starts again, the unreadable file's neither.
    EXPECT_TRUE(holdsFor([&] { return loader->numPendingLoads() == 0; }, 300));
    EXPECT_EQ(loader->numPendingLoads(), 0);
    EXPECT_EQ(images.at(2)->loadStatus(), LmvImage::LoadFailed);
    QList<SharedLmvImage> cached = loader->imagesInCache();
    EXPECT_EQ(cached.size(), 2);
    EXPECT_TRUE(cached.contains(images.at(0)) && cached.contains(images.at(1)));
    for (int i : {3, 4, 5}) EXPECT_EQ(images.at(i)->loadStatus(), LmvImage::NotLoaded) << i;

    // Shown, a prepared photograph is loaded to its corrected preview.
    const QLMVAIDetection prepared = images.at(3)->detectedClass();
    window->openFileManager()->selectFileByIndex(3);
    ASSERT_TRUE(waitFor(
        [&] {
            return images.at(3)->loadStatus() == LmvImage::Synced &&
                   images.at(3)->availableImages().testFlag(LmvImage::LowResCorrected);
        },
        60000));
    EXPECT_EQ(images.at(3)->detectedClass().classId, prepared.classId);
    EXPECT_EQ(images.at(3)->detectedClass().skintoneType, prepared.skintoneType);
    EXPECT_EQ(images.at(3)->detectedClass().darkSkin, prepared.darkSkin);

    WindowParts(window)->actionSaveAll->trigger();
    ASSERT_TRUE(waitFor(
        [&] {
            for (const QString& photo : photos)
                if (photo != broken &&
                    !QFile::exists(dir.filePath("out/" + QFileInfo(photo).fileName())))
                    return false;
            return true;
        },
        60000));
    // No other file follows the five, the unreadable photograph's neither.
    EXPECT_TRUE(holdsFor(
        [&] { return QDir(dir.filePath("out")).entryList(QDir::Files).size() <= 5; }, 300));
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files).size(), 5)
        << QDir(dir.filePath("out")).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("out/broken.jpg")));
}

// Save All in a job stops the preload of the photograph after the page at once and saves every
// photograph, complete.
TEST_F(WindowTest, SaveAllInAJobStopsARunningPreload) {
    const QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkpath("in") && dir.mkpath("out"));
    QStringList photos;
    for (int i = 0; i < 4; ++i)
        photos << writePhoto(QDir(dir.filePath("in")), QStringLiteral("s%1.jpg").arg(i),
                             QSize(1600, 1200));
    MainWindowOptions* options = startupOptions({});
    options->jobMode = true;
    m_window = std::make_unique<LMVMainWindow>(nullptr, nullptr, options, nullptr);
    LMVMainWindow* window = m_window.get();
    window->show();
    JobConfiguration job;
    ASSERT_TRUE(chooseFolderJob(window, dir, photos, job));
    window->configureJob(job);

    const QList<SharedLmvImage> images = window->openFileManager()->images();
    ASSERT_EQ(images.size(), photos.size());
    ImageLoader* loader = window->imageLoader();
    ASSERT_TRUE(waitFor([&] { return loader->hasPendingDisplayLoad(images.at(1)); }, 60000))
        << "the photograph after the page was not preloaded";
    WindowParts(window)->actionSaveAll->trigger();
    EXPECT_FALSE(loader->hasPendingDisplayLoad(images.at(1)));
    EXPECT_TRUE(loader->hasPendingDisplayUnload(images.at(1)) ||
                !loader->isDisplayed(images.at(1)));
    ASSERT_TRUE(waitFor(
        [&] {
            for (const QString& photo : photos)
                if (!QFile::exists(dir.filePath("out/" + QFileInfo(photo).fileName())))
                    return false;
            return window->openFileManager()->images().isEmpty();
        },
        60000));
    const QStringList written = QDir(dir.filePath("out")).entryList(QDir::Files);
    EXPECT_EQ(written.size(), photos.size()) << written.join(' ').toStdString();
    for (const QString& name : written)
        EXPECT_FALSE(QImage(dir.filePath("out/" + name)).isNull()) << name.toStdString();
}
