// Small actions: screen colour picking, quick-correct mapping, exposure steps, copy and paste of
// settings, About, and the usage events.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <cmath>

#include "AboutDialog.h"
#include "ImageEditing.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "PresetAnalytics.h"
#include "QLMVParams.h"
#include "SelectiveColorWidget.h"
#include "SingleImageArea.h"
#include "Startup.h"
#include "StoredSetting.h"
#include "apptrack.h"

// Handles colour picking, quick corrections, exposure, settings and usage events for the window.
// Picking starts in selectColor, which puts the active cell's areas into picking mode; a pick
// returns as an area's signal or as a press on the window itself, and both routes end in
// colorSelected. A quick correction maps mouse button and modifiers to one of seven actions that
// setUpShortCuts fills in, so that setup has to run first.
QList<SingleImageArea*> MainWindow::eyedropperAreas() const {
    QWidget* cell = activeArea();
    return cell ? cell->findChildren<SingleImageArea*>() : QList<SingleImageArea*>();
}

void MainWindow::selectColor(bool checked) {
    d->colorPicking = checked;
    if (checked) {
        const QPixmap picture(QStringLiteral(":/Style/Images/eyedropper_cursor.svg"));
        // A cross stands in when the picture cannot be loaded. The hot spot 10, 10 is the middle
        // of a 20 by 20 picture.
        setCursor(picture.isNull()
                      ? QCursor(Qt::CrossCursor)
                      : QCursor(picture.scaled(20, 20, Qt::KeepAspectRatio, Qt::FastTransformation),
                                10, 10));
    } else {
        setCursor(Qt::ArrowCursor);
    }
    // Every half of the active cell picks (the double view has two).
    for (SingleImageArea* area : eyedropperAreas()) {
        // The areas stay connected when picking ends, so without the unique connection each
        // further toggle would add one more call of colorSelected per pick.
        connect(area, &SingleImageArea::colorSelected, this, &MainWindow::colorSelected,
                Qt::UniqueConnection);
        // Hand dragging would use the press to pan the picture, so it is off while picking.
        area->setDragMode(checked ? QGraphicsView::NoDrag : QGraphicsView::ScrollHandDrag);
        area->setSelectiveColorMode(checked);
    }
}

void MainWindow::colorSelected(int hue, int saturation, int lightness) {
    for (SingleImageArea* area : eyedropperAreas()) {
        area->setSelectiveColorMode(false);
        area->setDragMode(QGraphicsView::ScrollHandDrag);
    }
    setCursor(Qt::ArrowCursor);
    if (d->ui->selectiveColorWidget)
        d->ui->selectiveColorWidget->setColorHue(hue, saturation, lightness);
}

QColor MainWindow::meanColor(const QImage& pixels) {
    const int n = pixels.width() * pixels.height();
    // No pixels give red, and the divisions by n below never see zero.
    if (n == 0) return QColor(Qt::red);
    double saturation = 0;
    double lightness = 0;
    double cosines = 0;
    double sines = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            int h = 0;
            int s = 0;
            int l = 0;
            pixels.pixelColor(x, y).getHsl(&h, &s, &l);
            saturation += s;
            lightness += l;
            // Hue is an angle, so its mean is taken from summed unit vectors. Hues 350 and 10 give
            // sines that cancel and cosines of about 1.97, hence hue 0, where a plain average
            // would give 180.
            const double angle = h / 180.0 * M_PI;
            cosines += std::cos(angle);
            sines += std::sin(angle);
        }
    }
    int hue = int(std::atan2(sines / n, cosines / n) * 180.0 / M_PI);
    // atan2 yields -180 to 180, while fromHsl wants 0 to 359: -90 becomes 270.
    hue = (hue + 360) % 360;
    return QColor::fromHsl(hue, int(saturation / n), int(lightness / n), 255);
}

QColor MainWindow::grabScreenColor(const QPoint& center, int width, int height) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QColor(QStringLiteral("red"));
    // The halves are integer divisions: a 9 by 9 grab starts 4 to the left of and 4 above the
    // centre, which puts the centre in its middle.
    const QImage grabbed =
        screen->grabWindow(0, center.x() - width / 2, center.y() - height / 2, width, height)
            .toImage();
    if (grabbed.isNull()) return QColor(QStringLiteral("red"));
    return meanColor(grabbed);
}

QColor MainWindow::pickScreenColor() {
    return grabScreenColor(QCursor::pos(), 9, 9);
}

void MainWindow::mousePressEvent(QMouseEvent*) {
    // One press picks one colour: the flag is cleared before the grab, and presses outside picking
    // are dropped.
    if (!d->colorPicking) return;
    d->colorPicking = false;
    int h = 0;
    int s = 0;
    int l = 0;
    grabScreenColor(QCursor::pos(), 9, 9).getHsl(&h, &s, &l);
    setCursor(Qt::ArrowCursor);
    colorSelected(h, s, l);
}

void MainWindow::performQuickCorrect(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                     QAction* a1, QAction* a2, QAction* a3, QAction* a4,
                                     QAction* a5, QAction* a6, QAction* a7) {
    QAction* chosen = nullptr;
    const bool left = button == Qt::LeftButton;
    if (!left && button != Qt::RightButton) return;
    // The first modifier that matches wins, so Shift+Alt with the left button gives a1. Control
    // ignores which button it was, and a modifier not tested here, such as Meta alone, chooses
    // nothing.
    if (modifiers & Qt::ShiftModifier)
        chosen = left ? a1 : a2;
    else if (modifiers & Qt::AltModifier)
        chosen = left ? a5 : a6;
    else if (modifiers & Qt::ControlModifier)
        chosen = a7;
    else if (modifiers == Qt::NoModifier)
        chosen = left ? a3 : a4;
    if (chosen) chosen->activate(QAction::Trigger);
}

void MainWindow::quickCorrect(QuickCorrectAction action, Qt::MouseButton button,
                              Qt::KeyboardModifiers modifiers) {
    // The range is tested before the list is indexed, and a list with fewer than seven actions is
    // refused because all seven are read below.
    if (action < 0 || action >= 5 || d->quickCorrectActions[action].size() < 7) return;
    const QList<QAction*>& a = d->quickCorrectActions[action];
    performQuickCorrect(button, modifiers, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

void MainWindow::on_toggleQuickCorrectButton_toggled(bool checked) {
    storeSetting(QStringLiteral("ShowAllQuickCorrect"), checked);
    updateQuickCorrectButtonVisibility();
}

void MainWindow::changeExposure(SharedLmvImage image, int value, bool absolute) {
    if (!image || !image->preset()) return;
    // This is a copy: the image changes only through setCorrectionParams at the end.
    LMVParams layer = *image->preset()->params(0);
    const int v = std::clamp(absolute ? value : image->exposureStrength() + value, -100, 150);
    // Positive and other values live in different fields, and each branch resets the other's
    // amount. From 3, a step of -5 gives -2: strength returns to 0 and iFinishExposure takes -2.
    if (v > 0) {
        layer.strength = v;
        layer.exposureOn = true;
        layer.ASSOn = false;
        layer.bGroupTone = true;
        layer.bGroupFinishing = false;
        layer.iFinishExposure = 0;
    } else {
        layer.strength = 0;
        layer.exposureOn = false;
        layer.ASSOn = false;
        layer.bGroupFinishing = true;
        layer.iFinishExposure = v;
        layer.bFinishExposure = true;
    }
    image->setCorrectionParams(layer, QStringLiteral("exposure"), PushNew);
}

void MainWindow::on_actionCopySettings_triggered() {
    // Paste becomes available only after a copy that succeeded; a failed one leaves it as it was.
    if (d->editing->copySettings()) d->ui->actionPasteSettings->setEnabled(true);
}

void MainWindow::on_actionPasteSettings_triggered() {
    d->editing->pasteSettings();
}

void MainWindow::on_aboutButton_clicked() {
    qDebug() << "clicking about";
    AboutDialog dialog(QCoreApplication::applicationName(), QStringLiteral("5.1.0.3237"),
                       d->options, this);
    dialog.setModal(true);
    dialog.exec();
}

void MainWindow::reportManualClipartSpecimen(SharedLmvImage) {}

void MainWindow::appEventTriggered(std::string category, std::string name) {
    // The lambda holds its own copies of the strings, so it does not depend on this call's
    // arguments staying alive.
    d->trackAnalytics([category, name](TLApp* app) { app->EventTrack(category, name); });
}

void MainWindow::appNumEventTriggered(std::string category, std::string name, double value) {
    d->trackAnalytics(
        [category, name, value](TLApp* app) { app->EventTrackNum(category, name, value); });
}

void MainWindow::appTxtEventTriggered(std::string category, std::string name, std::string text) {
    d->trackAnalytics(
        [category, name, text](TLApp* app) { app->EventTrackTxt(category, name, text); });
}

void MainWindow::appTxtEventTriggeredImageSaved(QSharedPointer<Preset> preset, bool cropOn) {
    appTxtEventTriggered("export", "image_saved", getEventStringForParams(preset, cropOn));
}
