// Page display and preloading: which images follow a page, in which order and at which load
// priorities.
#include "MainWindowForm.h"
#include "OpenFileManager.h"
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
    EXPECT_EQ(window->form()->progressLabel->text(), QString());

    // Paging on shows the next page, which was preloaded.
    window->openFileManager()->selectNextFile();
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 2; }));
    EXPECT_EQ(loadedPages.last(), QList<SharedLmvImage>({images.at(1)}));
    EXPECT_EQ(window->form()->pageGridView->shownImages(), QList<SharedLmvImage>({images.at(1)}));
}

TEST_F(WindowTest, ClosingTheLastImageShowsAnEmptyPageAndTheHomeScreen) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "only.jpg")});
    QList<QList<SharedLmvImage>> loadedPages;
    QObject::connect(window, &MainWindow::pageLoaded, window,
                     [&](QList<SharedLmvImage> page) { loadedPages.append(page); });
    window->show();
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 1; }));
    window->form()->actionClose->trigger();
    ASSERT_TRUE(waitFor([&] { return loadedPages.size() == 2; }));
    EXPECT_TRUE(loadedPages.last().isEmpty());
    EXPECT_TRUE(window->form()->homeScreen->isVisible());
    EXPECT_FALSE(window->form()->actionSave->isEnabled());
    // The closed photo became the most recent file.
    EXPECT_EQ(QSettings().value("recentFiles").toStringList().first(),
              QDir(m_dir.path()).filePath("only.jpg"));
}
