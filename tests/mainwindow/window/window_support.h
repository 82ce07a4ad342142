// Helpers of the main-window tests: photographs written on the fly, the start-up options, a
// window made and torn down as start-up does, waiting on the event loop and answering the next
// modal dialog.
#ifndef KESTRUM_WINDOW_SUPPORT_H
#define KESTRUM_WINDOW_SUPPORT_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

#include "../../support/event_waits.h"
#include "../../support/window_parts.h"
#include "JobConfiguration.h"
#include "LMVMainWindow.h"
#include "LmvImage.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "Startup.h"

using test_support::holdsFor;
using test_support::waitForTimers;
using test_support::waitUntilSteady;
using test_support::WindowParts;

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

inline bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    return test_support::waitUntil(done, ms);
}

// Calls the handler with the next widget of that class that becomes the active modal widget;
// true once it ran.
inline std::shared_ptr<bool> answerNextModal(std::function<void(QWidget*)> handler,
                                             const char* className = "QDialog") {
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handler, done, className] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->inherits(className)) {
            timer->stop();
            timer->deleteLater();
            *done = true;
            handler(modal);
        }
    });
    timer->start(20);
    return done;
}

// A photograph with a strong blue cast and a gradient, so that its correction differs from it.
inline QString writePhoto(const QDir& dir, const QString& name, QSize size = QSize(320, 240)) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(10, 20, 70));
    gradient.setColorAt(1, QColor(90, 110, 200));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(160, 90, 60));
    painter.drawEllipse(
        QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2));
    painter.end();
    const QString path = dir.filePath(name);
    image.save(path, nullptr, 92);
    return path;
}

inline MainWindowOptions* startupOptions(const QStringList& files) {
    auto* options = new MainWindowOptions;
    options->preload = true;
    options->showMenuBar = true;
    options->useChosenPreset = true;
    options->showFaceDetection = true;
    options->preloadSizeRatio = 3;
    options->files = files;
    options->autoCrop = true;
    options->showExportToApi = true;
    options->chosenPresetName = QStringLiteral("Vivra '21");
    options->showQuickCorrect = false;
    options->showCropPanel = true;
    options->hideAiColorPanel = false;
    options->hideRawPanel = true;
    return options;
}

// Names in `job` the first preset of the window's first group that is not a category group;
// false when there is none.
inline bool chooseFirstPlainPreset(LMVMainWindow* window, JobConfiguration& job) {
    for (PresetGroup* group : window->presetManager()->groups()) {
        if (!group->isCategoryGroup() && !group->presets().isEmpty()) {
            job.presetGroupName = group->name();
            job.presetName = group->presets().first()->name();
            return true;
        }
    }
    return false;
}

// A job with the window's first plain preset over `photos` of `dir`'s "in" folder, saved flat to
// its "out" folder, the originals left where they are; false when the window has no such preset.
inline bool chooseFolderJob(LMVMainWindow* window, const QDir& dir, const QStringList& photos,
                            JobConfiguration& job) {
    if (!chooseFirstPlainPreset(window, job)) return false;
    job.sourceFolder = QDir(dir.filePath("in"));
    job.outputMode = JobConfiguration::OutputToFolder;
    job.outputFolder = dir.filePath("out");
    job.backupMode = JobConfiguration::BackupLeave;
    job.folderLayout = JobConfiguration::FlatFolderLayout;
    job.files = photos;
    return true;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("WhatsNewDialog/LastShownVersion"),
                          QStringLiteral("5.1.0.3237"));
        ASSERT_TRUE(m_dir.isValid());
        m_guiThreadFaceWaits = LmvImage::guiThreadFaceWaits();
    }
    void TearDown() override {
        destroyWindow();
        EXPECT_EQ(LmvImage::guiThreadFaceWaits(), m_guiThreadFaceWaits)
            << "the GUI thread searched for a face mesh or waited on one";
    }

    LMVMainWindow* makeWindow(const QStringList& files = {}) {
        m_window =
            std::make_unique<LMVMainWindow>(nullptr, nullptr, startupOptions(files), nullptr);
        return m_window.get();
    }
    // As start-up does after the event loop: unload, wait for the pool, destroy; then wait for
    // what the last events started, so that nothing runs on past the test.
    void destroyWindow() {
        if (!m_window) return;
        m_window->cancelPreloading();
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        m_window.reset();
        QApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
    }
    bool waitForShown(const SharedLmvImage& image) {
        return waitFor([&] {
            return image && image->loadStatus() == LmvImage::Synced &&
                   image->visibilityStatus() == LmvImage::ShownLoaded;
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LMVMainWindow> m_window;
    int m_guiThreadFaceWaits = 0;
};

#endif
