// Draws the image views and the tool-panel controls on a real X screen and saves what the
// screen shows into the folder given: the spinner, a split view with the clipping warnings over
// a transparent picture, the checkerboard, the double view, a panel header, an open picture
// drop-down, the strength panel and the hue dialog.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "../../support/event_waits.h"
#include "../../support/screen_shots.h"
#include "Environment.h"
#include "FloatingWidget.h"
#include "GenericToolWidget.h"
#include "HueDialog.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "LmvImage.h"
#include "PresetManager.h"
#include "SingleImageArea.h"
#include "ToolHeaderWidget.h"
#include "ToolResources.h"
#include "VisualComboBox.h"

namespace {

using test_support::drawnOnScreen;
using test_support::shoot;

// A photograph with a soft gradient, a white band, a black band and a transparent hole.
QImage picture() {
    // A new QImage of this size holds uninitialised pixels; the gradient fill over the whole
    // rectangle below gives each one a value.
    QImage image(640, 420, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 420);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(220, 160, 60));
    p.fillRect(image.rect(), g);
    p.fillRect(40, 40, 120, 340, Qt::white);
    p.fillRect(480, 40, 120, 340, Qt::black);
    // Clear mode sets the alpha to zero whatever the brush. In the default mode, painting a
    // transparent colour would leave the gradient as it was and there would be no hole.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(250, 150, 140, 120, Qt::transparent);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Environment::initApp(QStringLiteral("Lumora"), QStringLiteral("Lumora Kestrum v5 harness"),
                         QStringLiteral("5.1.0.3237"));
    Environment::setBinDirectory(QStringLiteral(LMV_LIB_DIR));
    // Without an argument the pictures go into "screenshots" under the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // The folder and the picture in it are deleted when main returns, so the file is there for the
    // whole time the loader may read it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("harness.png"));
    picture().save(path);

    // Declared before the loader and the document, which are both given its address, so it is
    // destroyed after them.
    PresetManager presets;
    ImageLoader loader(true);
    loader.setPresetManager(&presets);
    SharedLmvImage image(new LmvImage(path));
    image->setPresetManager(&presets);

    // Each step is joined with &=, which does not short-circuit: after a failed shot the remaining
    // ones are still taken, and the exit code reports the failure.
    bool ok = true;
    {
        ImageArea area;
        area.resize(760, 520);
        area.show();
        area.setLmvImage(image);  // not loaded yet: the spinner runs
        // This shot has to come before the load starts, as a finished load would stop the spinner.
        ok &= shoot(&area, out + QStringLiteral("/image_area_spinner.png"));
        const QFuture<void> shown = loader.loadForDisplay(image);
        // The wait checks the future repeatedly instead of blocking on it; a load that does not
        // finish in time clears the flag and the run goes on.
        ok &= test_support::waitUntil([&] { return shown.isFinished(); });
        area.setOverlayTarget(AbstractImageArea::OVERLAY_ORIGINAL);
        area.setWhitesBlacksClipping(true, true);
        area.centerPreviewSlider();
        ok &= shoot(&area, out + QStringLiteral("/image_area_split_clipping.png"));
        area.setZoom(3);
        // (320, 210) is the middle of the 640 x 420 picture and also of the hole, which spans 250
        // to 390 across and 150 to 270 down. Enlarged three times, the hole takes up much of the
        // area and the checkerboard shows through it.
        area.setCenterOn(QPointF(320, 210));
        ok &= shoot(&area, out + QStringLiteral("/image_area_zoomed_checkers.png"));
        area.setViewMode(ImageArea::VIEW_DOUBLE);
        ok &= shoot(&area, out + QStringLiteral("/image_area_double.png"));
    }
    // Set after the image area is gone, so the view shots are taken without the tool style and all
    // later windows with it.
    app.setStyleSheet(toolStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
    {
        QWidget column;
        column.setStyleSheet(QStringLiteral("background: #2B2930; color: #DCDCDC;"));
        auto* layout = new QVBoxLayout(&column);
        for (int i = 0; i < 2; ++i) {
            auto* panel = new GenericToolWidget(&column);
            auto* panelLayout = new QVBoxLayout(panel);
            auto* header = new ToolHeaderWidget(panel);
            header->setTitle(i == 0 ? QStringLiteral("Tone") : QStringLiteral("Details"));
            header->setResetParamsButtonVisible(true);
            panelLayout->addWidget(header);
            auto* combo = new VisualComboBox(panel);
            for (const char* item : {"Default", "Face", "NightSky", "CameraPhone", "Strongest"})
                combo->addVisualItem(QString::fromLatin1(item),
                                     VisualComboBox::pictureFile("NOISE", item, true),
                                     VisualComboBox::pictureFile("NOISE", item, false));
            panelLayout->addWidget(combo);
            layout->addWidget(panel);
            // Just the second panel has its enabler checked, so one shot shows the header in both
            // states.
            if (i == 1) header->getEnablerButton()->setChecked(true);
        }
        auto* floating = new FloatingWidget(&column);
        floating->setLooksVisible(true);
        layout->addWidget(floating);
        column.resize(340, 420);
        column.show();
        ok &= shoot(&column, out + QStringLiteral("/tool_headers.png"));
        auto* combo = column.findChild<VisualComboBox*>();
        combo->showPopup();
        ok &= drawnOnScreen();
        // The open list is a window of its own and can reach below the column. The screen is
        // therefore grabbed by rectangle, 300 pixels taller than the column's frame, so a 420
        // pixel column gives at least 720.
        const QRect r = column.frameGeometry().adjusted(0, 0, 0, 300);
        ok &= QGuiApplication::primaryScreen()
                  ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                  .save(out + QStringLiteral("/picture_dropdown_open.png"));
        combo->hidePopup();
    }
    {
        HueDialog dialog(200, nullptr);
        // show() returns at once, which lets the shot follow; exec() would block until someone
        // closed the dialog.
        dialog.show();
        ok &= shoot(&dialog, out + QStringLiteral("/hue_dialog.png"));
    }
    // Tasks still running in the pool must end before the loader, the document, the presets and
    // the temporary folder are destroyed on return.
    QThreadPool::globalInstance()->waitForDone();
    return ok ? 0 : 1;
}
