// The RAW editor from the window, on a generated DNG with the linked RAW library: Reprocess
// opens it with the window disabled, Open hands the developed record back as one undo step
// without the editor's mark, Escape hands nothing back, and opening RAW files follows the
// open-action setting. The window's RAW panel edits the photograph: one undo step a change, a new
// development, and undo gives the earlier picture back; a cancelled editor leaves the film strip
// showing the document; an edit made as soon as the editor's copy is ready is developed; an edit
// of each of the editor's controls reaches the film strips on screen and the document.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

#include "Environment.h"
#include "FilmStripWidget.h"
#include "ImageLoader.h"
#include "LMVRawEngine.h"
#include "OpenFileManager.h"
#include "ParamFunctions.h"
#include "RawEditorWindow.h"
#include "dng_writer.h"
#include "imageread_fixtures.h"
#include "window_support.h"

namespace {

class RawEditorFromWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Environment::setRawLibHandle(LmvPlatformRawLinkedHandle());
        ASSERT_NE(Environment::rawLibHandle(), nullptr);
        dng = m_dir.filePath(QStringLiteral("shot.dng"));
        dng_writer::Options o = knownLensShot();
        o.scene = dng_writer::grid(o.width, o.height, 10);
        ASSERT_TRUE(dng_writer::write(dng.toStdString(), o));
    }
    // A 360 x 240 shot taken with a lens the lens database knows, so lens correction moves
    // pixels.
    static dng_writer::Options knownLensShot() {
        dng_writer::Options o;
        o.width = 360;
        o.height = 240;
        o.make = "Canon";
        o.model = "Canon EOS 40D";
        o.lens = "Canon EF-S 10-22mm f/3.5-4.5 USM";
        o.focalLength = 10;
        o.aperture = 8;
        return o;
    }
    void TearDown() override {
        delete editor().data();
        WindowTest::TearDown();
        Environment::setRawLibHandle(nullptr);
    }
    static QPointer<RawEditorWindow> editor() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<RawEditorWindow*>(w)) return found;
        return nullptr;
    }
    // The DNG opened as a user opens it, into a window started without files.
    SharedLmvImage openShown() {
        makeWindow();
        m_window->show();
        m_window->addFiles({dng}, true);
        SharedLmvImage image;
        EXPECT_TRUE(waitFor([&] {
            image = m_window->currentImage();
            return bool(image);
        }));
        EXPECT_TRUE(waitForShown(image));
        return image;
    }
    // The window's Reprocess button once the shown DNG offers it, or nullptr.
    QPushButton* shownReprocessButton() const {
        auto* button = m_window->findChild<QPushButton*>(QStringLiteral("reprocessButton"));
        if (!button || !waitFor([button] { return !button->isHidden(); })) return nullptr;
        return button;
    }
    // Waits for the editor's copy to be developed and connected, edits its exposure and waits
    // for the copy to be developed with it.
    static bool editExposure(RawEditorWindow* e, double ev) {
        if (!waitFor([e] {
                return e->currentImage() && e->currentImage()->loadStatus() == LmvImage::Synced;
            }))
            return false;
        e->findChild<QDoubleSpinBox*>(QStringLiteral("RawExposureDoubleSpinBox"))->setValue(ev);
        const SharedLmvImage copy = e->currentImage();
        return waitFor([copy, ev] { return copy->rawParams()->fExposure == float(ev); });
    }

    // Mean absolute difference of two pictures of the same size (255 when the sizes differ).
    static double difference(const QImage& a, const QImage& b) {
        if (a.isNull() || a.size() != b.size()) return 255;
        const QImage x = a.convertToFormat(QImage::Format_RGB32);
        const QImage y = b.convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int row = 0; row < x.height(); ++row)
            for (int col = 0; col < x.width(); ++col) {
                const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
            }
        return sum / (3.0 * x.width() * x.height());
    }
    static double lightness(const QImage& image) {
        const QImage x = image.convertToFormat(QImage::Format_Grayscale8);
        double sum = 0;
        for (int row = 0; row < x.height(); ++row)
            for (int col = 0; col < x.width(); ++col) sum += qGray(x.pixel(col, row));
        return x.isNull() ? 0 : sum / (x.width() * x.height());
    }
    // A tile of the strip (the first by default) as the window last painted it.
    static QImage shownTile(FilmStripWidget* strip, int row = 0) {
        QListView* list = strip->listView();
        const QModelIndex tileIndex = list->model() ? list->model()->index(row, 0) : QModelIndex();
        const QRect tile = list->visualRect(tileIndex);
        QWidget* window = strip->window();
        if (!tileIndex.isValid() || tile.isEmpty() || !window->windowHandle()) return QImage();
        const QPoint at = list->viewport()->mapTo(window, tile.topLeft());
        return window->windowHandle()
            ->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), tile.width(), tile.height())
            .toImage();
    }
    // Waits until the tile on screen has stopped changing for a second and returns it.
    static QImage settledTile(FilmStripWidget* strip, int row = 0) {
        QImage last;
        waitUntilSteady<QImage>([&] { return last = shownTile(strip, row); }, 1000,
                                [](const QImage& a, const QImage& b) {
                                    return !a.isNull() && !b.isNull() && difference(a, b) < 0.2;
                                });
        return last;
    }
    QImage filmStripThumbnail() const {
        QPixmap pixmap;
        if (!QPixmapCache::find(QDir::toNativeSeparators(dng), &pixmap)) return QImage();
        return pixmap.toImage();
    }

    QString dng;
};

TEST_F(RawEditorFromWindow, ReprocessOpensTheEditorAndOpenHandsTheRecordBack) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    EXPECT_TRUE(editor().isNull()) << "opening RAW files directly offers no editor";
    auto* reprocess = m_window->findChild<QPushButton*>(QStringLiteral("reprocessButton"));
    ASSERT_NE(reprocess, nullptr);
    ASSERT_TRUE(waitFor([&] { return !reprocess->isHidden(); }))
        << "a DNG with the editor in the program offers Reprocess";
    const int undoBefore = image->undoStack()->count();

    reprocess->click();
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull());
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(m_window->isEnabled());
    EXPECT_EQ(e->copies().keys(), QList<SharedLmvImage>({image}));
    ASSERT_TRUE(editExposure(e, 0.75));
    e->findChild<QPushButton*>(QStringLiteral("openButton"))->click();

    EXPECT_TRUE(m_window->isEnabled());
    EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.75f);
    EXPECT_FALSE(image->rawParams()->bPreviewQuality) << "the editor's mark stays in the editor";
    EXPECT_EQ(image->undoStack()->count(), undoBefore + 1);
    EXPECT_TRUE(waitFor([&] { return e.isNull(); }));
    image->undoStack()->undo();
    EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.f);
}

TEST_F(RawEditorFromWindow, OpeningRawFilesFollowsTheOpenActionAndEscapeHandsNothingBack) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 0);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull()) << "\"Open in Raw Editor\" opens the editor on the opened DNG";
    EXPECT_FALSE(m_window->isEnabled());
    const int undoBefore = image->undoStack()->count();
    ASSERT_TRUE(editExposure(e, -1.0));
    QTest::keyClick(e, Qt::Key_Escape);

    EXPECT_TRUE(m_window->isEnabled());
    EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.f);
    EXPECT_EQ(image->undoStack()->count(), undoBefore);
    EXPECT_TRUE(waitFor([&] { return e.isNull(); }));
}

TEST_F(RawEditorFromWindow, ThePanelsLensCorrectionIsOneUndoStepThatDevelopsAgain) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    auto* lens = m_window->findChild<QCheckBox*>(QStringLiteral("RawLensCheckBox"));
    ASSERT_NE(lens, nullptr);
    ASSERT_TRUE(waitFor([&] { return !lens->isHidden(); }));
    ASSERT_TRUE(lens->isChecked()) << "lens correction is on by default";
    const QImage before = image->image(LmvImage::LowResCorrected);
    ASSERT_FALSE(before.isNull());
    const int undoBefore = image->undoStack()->count();

    lens->click();
    EXPECT_EQ(image->undoStack()->count(), undoBefore + 1);
    EXPECT_FALSE(image->rawParams()->bLensCorrection);
    ASSERT_TRUE(waitFor([&] {
        return difference(image->image(LmvImage::LowResCorrected), before) > 2;
    })) << "the photograph develops again without lens correction";
    const QImage without = image->image(LmvImage::LowResCorrected);

    // The editor reads the same record.
    m_window->findChild<QPushButton*>(QStringLiteral("reprocessButton"))->click();
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull());
    auto* editorLens = e->findChild<QCheckBox*>(QStringLiteral("RawLensCheckBox"));
    ASSERT_NE(editorLens, nullptr);
    ASSERT_TRUE(waitFor(
        [&] { return e->currentImage() && e->currentImage()->loadStatus() == LmvImage::Synced; }));
    EXPECT_FALSE(editorLens->isChecked());
    QTest::keyClick(e, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return e.isNull(); }));
    EXPECT_EQ(image->undoStack()->count(), undoBefore + 1);

    image->undoStack()->undo();
    EXPECT_TRUE(image->rawParams()->bLensCorrection);
    EXPECT_TRUE(waitFor([&] { return lens->isChecked(); })) << "the panel follows the undo";
    ASSERT_TRUE(waitFor([&] {
        return difference(image->image(LmvImage::LowResCorrected), before) < 0.5;
    })) << "undo gives the earlier picture back, "
        << difference(image->image(LmvImage::LowResCorrected), before);
    EXPECT_GT(difference(without, before), 2);
}

// The editor's controls take the copy as soon as it is ready, before its display has settled:
// an edit made at that moment develops the RAW file with it.
TEST_F(RawEditorFromWindow, AnEditMadeAsSoonAsTheCopyIsReadyDevelopsIt) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    QPushButton* reprocess = shownReprocessButton();
    ASSERT_NE(reprocess, nullptr);
    reprocess->click();
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull());
    const SharedLmvImage copy = e->copies().value(image);
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->loadStatus(), LmvImage::Synced) << "the copy is still loading";
    auto* exposure = e->findChild<QDoubleSpinBox*>(QStringLiteral("RawExposureDoubleSpinBox"));
    ASSERT_NE(exposure, nullptr);
    double undeveloped = -1;
    bool edited = false;
    // Connected after the editor's own handler, so it runs right after the copy is taken.
    QObject::connect(copy.data(), &LmvImage::requestLoadStatusChange, e,
                     [&](LmvImage::LoadStatus status) {
                         if (status != LmvImage::Synced || edited) return;
                         edited = true;
                         ASSERT_EQ(e->currentImage(), copy);
                         undeveloped = lightness(copy->image(LmvImage::LowResOriginal));
                         exposure->setValue(-2.0);
                     });
    ASSERT_TRUE(waitFor([&] { return edited; }));
    ASSERT_TRUE(waitFor([&] { return copy->rawParams()->fExposure == -2.f; }));
    EXPECT_TRUE(copy->rawParams()->bEnabled) << "the record develops the RAW file";
    EXPECT_TRUE(copy->rawParams()->bExposure);
    EXPECT_TRUE(waitFor([&] {
        return copy->loadStatus() == LmvImage::Synced &&
               lightness(copy->image(LmvImage::LowResOriginal)) < undeveloped - 10;
    })) << undeveloped
        << " vs " << lightness(copy->image(LmvImage::LowResOriginal));
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return e.isNull(); }));
}

TEST_F(RawEditorFromWindow, ACancelledEditorLeavesTheFilmStripShowingTheDocument) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    ASSERT_TRUE(waitFor([&] { return !filmStripThumbnail().isNull(); }));
    // The tile settles once the corrected picture has replaced the uncorrected one.
    double documentLight = 0;
    waitUntilSteady<double>([&] { return documentLight = lightness(filmStripThumbnail()); }, 750,
                            [](double a, double b) { return std::fabs(a - b) < 0.5; });
    QPushButton* reprocess = shownReprocessButton();
    ASSERT_NE(reprocess, nullptr);
    reprocess->click();
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull());
    // Darker, as a brighter copy of a light scene could clip near white.
    ASSERT_TRUE(editExposure(e, -2.0));
    // The editor's film strip shows its darkened copy under the same file.
    ASSERT_TRUE(waitFor([&] { return lightness(filmStripThumbnail()) < documentLight - 10; }))
        << documentLight << " vs " << lightness(filmStripThumbnail());

    QTest::keyClick(e, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return e.isNull(); }));
    EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.f);
    EXPECT_TRUE(waitFor([&] {
        const QImage now = filmStripThumbnail();
        return !now.isNull() && std::fabs(lightness(now) - documentLight) < 2;
    })) << documentLight
        << " vs " << lightness(filmStripThumbnail());
}

// The editor goes while its copy develops an edit again: once that development has unloaded the
// copy and once it has decoded it anew. Either way the editor's loader and copy are freed, the
// document keeps its record and the film strip shows the document's thumbnail, not the copy's.
TEST_F(RawEditorFromWindow, AnEditorCancelledWhileItsCopyDevelopsLeavesNothingBehind) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    QPushButton* reprocess = shownReprocessButton();
    ASSERT_NE(reprocess, nullptr);
    struct Moment {
        const char* name;
        LmvImage::LoadStatus status;
    };
    for (const Moment moment :
         {Moment{"unloaded", LmvImage::Unloaded}, Moment{"decoded again", LmvImage::Decoded}}) {
        SCOPED_TRACE(moment.name);
        reprocess->click();
        QPointer<RawEditorWindow> e = editor();
        ASSERT_FALSE(e.isNull());
        ASSERT_TRUE(waitFor([&] {
            return e->currentImage() && e->currentImage()->loadStatus() == LmvImage::Synced;
        }));
        const QWeakPointer<LmvImage> copy = e->currentImage();
        const QPointer<ImageLoader> loader = e->imageLoader();
        bool unloaded = false, cancelled = false;
        QObject scope;
        QObject::connect(copy.toStrongRef().data(), &LmvImage::requestLoadStatusChange, &scope,
                         [&, e](LmvImage::LoadStatus status) {
                             unloaded = unloaded || status == LmvImage::Unloaded;
                             if (cancelled || !unloaded || status != moment.status || !e) return;
                             cancelled = true;
                             QTest::keyClick(e, Qt::Key_Escape);
                             // The closed editor's deferred deletion comes at this point.
                             delete e.data();
                         });
        e->findChild<QDoubleSpinBox*>(QStringLiteral("RawExposureDoubleSpinBox"))->setValue(-2.0);
        ASSERT_TRUE(waitFor([&] { return cancelled; })) << "the copy develops the edit";
        EXPECT_TRUE(m_window->isEnabled());
        EXPECT_TRUE(waitFor([&] { return copy.isNull() && loader.isNull(); }))
            << "the editor's copy and loader are freed";
        EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.f);
        const LmvImage::ThumbnailImages own = image->thumbnailRenderer()();
        waitFor([&] { return difference(filmStripThumbnail(), own.thumbnail) < 1; });
        EXPECT_LT(difference(filmStripThumbnail(), own.thumbnail), 1)
            << "the film strip shows the document's own thumbnail";
    }
}

// Synchronize gives the shown copy's record to the copies after it. One that is not loaded is
// not developed in full; its tile in the editor's film strip is drawn from a small development.
TEST_F(RawEditorFromWindow, SynchronizeRedrawsTheTilesOfCopiesThatAreNotShown) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const QString second = m_dir.filePath(QStringLiteral("second.dng"));
    dng_writer::Options o = knownLensShot();
    o.scene = dng_writer::grid(o.width, o.height, 6);
    ASSERT_TRUE(dng_writer::write(second.toStdString(), o));
    makeWindow();
    m_window->show();
    m_window->addFiles({dng, second}, true);
    ASSERT_TRUE(waitFor([&] { return m_window->openFileManager()->rawImages().size() == 2; }));
    const QList<SharedLmvImage> documents = m_window->openFileManager()->rawImages();
    ASSERT_TRUE(waitForShown(m_window->currentImage()));
    m_window->openRawEditor(documents, documents.first());
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull());
    auto* strip = e->findChild<FilmStripWidget*>(QStringLiteral("filmStripWidget"));
    ASSERT_NE(strip, nullptr);
    const SharedLmvImage unshown = e->copies().value(documents.at(1));
    ASSERT_TRUE(unshown);
    ASSERT_TRUE(editExposure(e, -2.0));
    const QImage before = settledTile(strip, 1);
    ASSERT_FALSE(before.isNull());

    e->findChild<QPushButton*>(QStringLiteral("syncTopButton"))->click();
    EXPECT_FLOAT_EQ(unshown->rawParams()->fExposure, -2.f);
    EXPECT_TRUE(waitFor([&] { return lightness(shownTile(strip, 1)) < lightness(before) - 10; }))
        << "the second copy's tile shows the record, " << lightness(before) << " vs "
        << lightness(shownTile(strip, 1));
    EXPECT_EQ(unshown->platform(), nullptr) << "the copy is not developed in full";
    EXPECT_NE(unshown->loadStatus(), LmvImage::Synced);

    QTest::keyClick(e, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return e.isNull(); }));
    EXPECT_FLOAT_EQ(documents.at(1)->rawParams()->fExposure, 0.f);
}

// The window going while the editor is open takes the editor with it; its copy and loader follow.
TEST_F(RawEditorFromWindow, AnEditorOpenWhenTheWindowGoesGoesWithIt) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    QPushButton* reprocess = shownReprocessButton();
    ASSERT_NE(reprocess, nullptr);
    reprocess->click();
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull());
    ASSERT_TRUE(editExposure(e, -1.0));
    const QWeakPointer<LmvImage> copy = e->currentImage();
    const QPointer<ImageLoader> loader = e->imageLoader();

    destroyWindow();
    EXPECT_TRUE(e.isNull());
    // As the program ends: what the destruction posted is delivered, deferred deletions too.
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return copy.isNull() && loader.isNull();
    })) << "the editor's copy and loader are freed";
    EXPECT_FLOAT_EQ(image->rawParams()->fExposure, 0.f) << "nothing is handed back";
}

// One edit of one of the editor's controls that changes the developed pixels.
struct RawControlEdit {
    const char* name;
    std::function<void(RawEditorWindow*)> apply;
};

void PrintTo(const RawControlEdit& edit, std::ostream* out) {
    *out << edit.name;
}

template <class Box>
Box* control(RawEditorWindow* e, const char* name) {
    Box* box = e->findChild<Box*>(QLatin1String(name));
    EXPECT_NE(box, nullptr) << name;
    return box;
}

const RawControlEdit kRawControlEdits[] = {
    {"Temperature",
     [](RawEditorWindow* e) {
         control<QCheckBox>(e, "RawWBCheckBox")->setChecked(true);
         control<QSpinBox>(e, "RawTempSpinBox")->setValue(3000);
     }},
    {"Tint",
     [](RawEditorWindow* e) {
         control<QCheckBox>(e, "RawWBCheckBox")->setChecked(true);
         control<QSpinBox>(e, "RawTintSpinBox")->setValue(120);
     }},
    {"WhiteBalancePreset",
     [](RawEditorWindow* e) {
         control<QCheckBox>(e, "RawWBCheckBox")->setChecked(true);
         control<QComboBox>(e, "RawWBComboBox")->setCurrentIndex(1);  // Incandescent
     }},
    {"Exposure",
     [](RawEditorWindow* e) {
         control<QDoubleSpinBox>(e, "RawExposureDoubleSpinBox")->setValue(-2.0);
     }},
    {"HighlightRecovery",
     [](RawEditorWindow* e) { control<QSpinBox>(e, "RawHighlightSpinBox")->setValue(100); }},
    {"FillLight",
     [](RawEditorWindow* e) { control<QDoubleSpinBox>(e, "RawFillDoubleSpinBox")->setValue(2.5); }},
    {"LensCorrectionOff",
     [](RawEditorWindow* e) { control<QCheckBox>(e, "RawLensCheckBox")->setChecked(false); }},
};

class RawEditorControls : public RawEditorFromWindow,
                          public ::testing::WithParamInterface<RawControlEdit> {
protected:
    void SetUp() override {
        RawEditorFromWindow::SetUp();
        // The grid on a ramp whose right end clips green before red and blue, as a camera's
        // as-shot neutral makes it: highlight recovery and fill light have pixels to act on.
        dng_writer::Options o = knownLensShot();
        o.asShotNeutral = {0.5f, 1.f, 0.65f};
        o.scene = [](int x, int y) -> dng_writer::Rgb {
            if (x % 36 < 2 || y % 24 < 2) return {0.03f, 0.03f, 0.03f};
            const float v = 0.02f + 1.6f * float(x) / 359.f;
            return {v, v, v};
        };
        ASSERT_TRUE(dng_writer::write(dng.toStdString(), o));
    }
};

// The edit develops the editor's copy again; the copy's new thumbnail is painted in the editor's
// film strip, and after Open in the document, its thumbnail and the window's film strip.
TEST_P(RawEditorControls, AnEditReachesTheFilmStripsAndTheDocument) {
    QSettings().setValue(QStringLiteral("AlwaysOpenRawEditor"), 1);
    const SharedLmvImage image = openShown();
    ASSERT_TRUE(image);
    auto* windowStrip = m_window->findChild<FilmStripWidget*>(QStringLiteral("filmStripWidget"));
    ASSERT_NE(windowStrip, nullptr);
    QPushButton* reprocess = shownReprocessButton();
    ASSERT_NE(reprocess, nullptr);
    ASSERT_TRUE(waitFor([&] { return !filmStripThumbnail().isNull(); }));
    const QImage windowTileBefore = settledTile(windowStrip);
    ASSERT_FALSE(windowTileBefore.isNull());
    const QImage documentBefore = image->image(LmvImage::LowResCorrected);

    reprocess->click();
    QPointer<RawEditorWindow> e = editor();
    ASSERT_FALSE(e.isNull());
    auto* strip = e->findChild<FilmStripWidget*>(QStringLiteral("filmStripWidget"));
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(waitFor(
        [&] { return e->currentImage() && e->currentImage()->loadStatus() == LmvImage::Synced; }));
    const SharedLmvImage copy = e->currentImage();
    const QImage tileBefore = settledTile(strip);
    ASSERT_FALSE(tileBefore.isNull());
    const QImage thumbnailBefore = filmStripThumbnail();
    const LMVRAWParams recordBefore = *copy->rawParams();
    const QImage developedBefore = copy->image(LmvImage::LowResOriginal);

    GetParam().apply(e);
    ASSERT_TRUE(waitFor([&] { return *copy->rawParams() != recordBefore; }))
        << "the edit changes the copy's record";
    const LMVRAWParams edited = *copy->rawParams();
    // The editor's view shows the development itself.
    ASSERT_TRUE(waitFor([&] {
        return copy->loadStatus() == LmvImage::Synced &&
               difference(copy->image(LmvImage::LowResOriginal), developedBefore) > 1;
    })) << "the copy is developed with the edit, "
        << difference(copy->image(LmvImage::LowResOriginal), developedBefore);
    ASSERT_TRUE(waitFor([&] { return difference(filmStripThumbnail(), thumbnailBefore) > 1; }))
        << "the copy's thumbnail is drawn again, "
        << difference(filmStripThumbnail(), thumbnailBefore);
    EXPECT_TRUE(waitFor([&] { return difference(shownTile(strip), tileBefore) > 1; }))
        << "the editor's film strip paints it, " << difference(shownTile(strip), tileBefore);

    e->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
    ASSERT_TRUE(waitFor([&] { return e.isNull(); }));
    LMVRAWParams handedBack = edited;
    handedBack.bPreviewQuality = false;
    EXPECT_TRUE(*image->rawParams() == handedBack) << "the document takes the edited record";
    EXPECT_TRUE(waitFor([&] {
        return image->loadStatus() == LmvImage::Synced &&
               difference(image->image(LmvImage::LowResCorrected), documentBefore) > 1;
    })) << "the document develops with it, "
        << difference(image->image(LmvImage::LowResCorrected), documentBefore);
    EXPECT_TRUE(waitFor([&] { return difference(shownTile(windowStrip), windowTileBefore) > 1; }))
        << "the window's film strip paints the document's new thumbnail, "
        << difference(shownTile(windowStrip), windowTileBefore);
}

INSTANTIATE_TEST_SUITE_P(EachControl, RawEditorControls, ::testing::ValuesIn(kRawControlEdits),
                         [](const ::testing::TestParamInfo<RawControlEdit>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
