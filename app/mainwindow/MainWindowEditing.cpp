// The current image: when an image becomes current, its wiring, and edits as undoable changes.
#include <QAction>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <algorithm>

#include "AicolorWidget.h"
#include "CategoryBroadcaster.h"
#include "CropWidgetV2.h"
#include "EyesWidget.h"
#include "FaceSelectionWidget.h"
#include "FaceWidget.h"
#include "FloatingWidget.h"
#include "GenericToolWidget.h"
#include "ImageLoader.h"
#include "JobPostprocessingWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "MakeupWidget.h"
#include "OpenFileManager.h"
#include "PageItemWidget.h"
#include "ParamFunctions.h"
#include "PresetManager.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "QuickCorrectWidget.h"
#include "RAWAdjustmentsWidget.h"
#include "RetouchingWidget.h"
#include "SelectiveColorWidget.h"
#include "SkinToolWidget.h"
#include "SkinWidget.h"
#include "ToolPresetWidget.h"
#include "UberSettings.h"

int MainWindow::uberShown(const SharedLmvImage& image) const {
    const QSharedPointer<UberSettings> uber = image ? image->uber() : nullptr;
    return std::clamp(uber ? uber->strength : 100, 0, 200);
}

void MainWindow::setCurrentImage() {
    const SharedLmvImage image = d->openFileManager->currentImage();
    if (!image) return;
    if (d->currentImage) disconnect(d->visibilityConnection);
    d->currentImage = image;
    // Loaded or not: the skin tone panel keeps the current image for its detected class.
    if (d->ui->skinToolWidget) d->ui->skinToolWidget->imageChanged(image);
    if (image->visibilityStatus() == LmvImage::ShownLoaded) {
        d->ui->pageGridView->setCurrentImage(d->currentImage);
        if (image->loadStatus() == LmvImage::Synced) {
            applyUberToControls(uberShown(image));
            d->undoGroup->setActiveStack(image->undoStack());
            startThumbnailsProcessing();
            if (d->ui->cropWidgetV2) {
                d->ui->cropWidgetV2->setOverlayTarget(cropFrameCarrier());
                d->ui->cropWidgetV2->imageChanged(image);
            }
            // The AI white balance learns the photograph's detected values before the panels
            // read its parameters.
            if (d->ui->aicolorWidget) d->ui->aicolorWidget->imageChanged(d->currentImage);
            connectCurrentImage();
            updateRawWidget();
            d->ui->quickCorrectWidget->setImage(d->currentImage);
        }
        disconnect(d->visibilityConnection);
    } else {
        disconnect(d->visibilityConnection);
        d->visibilityConnection = connect(image.data(), &LmvImage::requestVisibilityStatusChange,
                                          this, [this] { setCurrentImage(); });
    }
    for (ToolPresetWidget* widget : d->toolPresetWidgets) widget->setCurrentImage(d->currentImage);
}

void MainWindow::deactivateCurrentToolPresets() {
    for (ToolPresetWidget* widget : d->toolPresetWidgets) widget->deactivateCurrentPreset();
}

void MainWindow::connectCurrentImage() {
    if (!d->currentImageConnections.isEmpty()) {
        disconnectCurrentImage();
        qDebug() << "MainWindow::connectCurrentImage : Already connected";
    }
    const SharedLmvImage image = d->currentImage;
    if (!image) return;
    connectFaceSelectionToImage(image);
    applyCropSettings();
    d->currentImageConnections.append(connect(image.data(), &LmvImage::requestStateChange, this,
                                              &MainWindow::onImageStateChanged));
    connectPresetsPanelToImage(image);
    broadcastCurrentPresets();
    updateControls();
    d->currentImageConnections.append(
        connect(image.data(), &LmvImage::requestImageChange, this, &MainWindow::onImageChanged));
    doLowResPostApply(image);
    if ((image->loadStatus() == LmvImage::Decoded || image->loadStatus() == LmvImage::Synced) &&
        image->platform())
        d->currentImageConnections.append(connect(image->platform(), &QLMVPlatform::progress, this,
                                                  &MainWindow::updateProgressIndicator));
}

void MainWindow::broadcastCurrentPresets() {
    // The default preset named by the category preset of the image's detected scene class.
    const SharedPreset category =
        d->presetManager->categoryPreset(d->currentImage->detectedClass().classId);
    if (!category) return;
    if (SharedPreset defaultPreset = d->presetManager->defaultPresetForCategoryPreset(category))
        CategoryBroadcaster::instance()->setCurrentImagePresets(d->currentImage->preset(),
                                                                defaultPreset);
}

void MainWindow::disconnectCurrentImage() {
    // The window's teardown disconnects after its form is gone.
    if (d->ui && d->ui->faceSelectionWidget) d->ui->faceSelectionWidget->setSFBFacesModel(nullptr);
    if (d->ui && d->ui->jobPostprocessingWidget)
        d->ui->jobPostprocessingWidget->readParams(nullptr);
    for (const QMetaObject::Connection& connection : d->currentImageConnections)
        disconnect(connection);
    d->currentImageConnections.clear();
}

void MainWindow::on_settingsChanged() {
    on_settingsChanged(false);
}

void MainWindow::on_settingsChanged(bool moving) {
    storePanelSettings(sender(), moving);
}

void MainWindow::storePanelSettings(QObject* source, bool moving) {
    auto* panel = qobject_cast<ParameterPanel*>(source);
    if (!panel || !d->currentImage || !d->currentImage->preset()) return;
    QLMVParams stack(static_cast<const QLMVParams*>(d->currentImage->preset()->paramsStack()));
    panel->fillParams(&stack);
    const PushOption push = moving ? PushMergeable : PushNew;
    switch (panel->place().layers) {
        case PanelPlace::NoLayers:
            break;
        case PanelPlace::MainLayer:
            d->currentImage->setCorrectionParams(stack.params[0], QStringLiteral("settings"), push);
            break;
        case PanelPlace::WholeStack:
            d->currentImage->setCorrectionParamsGF(stack, QStringLiteral("settings"), push);
            break;
    }
}

void MainWindow::connectPanels() {
    // Every panel that edits layers has its changes stored.
    for (ParameterPanel* panel : d->ui->parameterPanels) {
        if (panel->place().layers != PanelPlace::NoLayers)
            connect(panel, &ParameterPanel::changed, this,
                    qOverload<bool>(&MainWindow::on_settingsChanged));
    }
    // After the store above, the face panels follow the Retouching 2.0 switch, also without a
    // current image.
    if (d->ui->retouchingWidget)
        connect(d->ui->retouchingWidget, &RetouchingWidget::changed, this, [this] {
            const bool enabled = d->ui->retouchingWidget->isToolEnabled();
            if (d->ui->eyesWidget) d->ui->eyesWidget->setRetouchingEnabled(enabled);
            if (d->ui->faceWidget) d->ui->faceWidget->setRetouchingEnabled(enabled);
            if (d->ui->skinWidget) d->ui->skinWidget->setRetouchingEnabled(enabled);
            if (d->ui->makeupWidget) d->ui->makeupWidget->setVisible(!enabled);
        });
    if (d->ui->skinToolWidget)
        connect(d->ui->devViewButton, &QPushButton::toggled, d->ui->skinToolWidget,
                &SkinToolWidget::enableDevParams);
    if (d->ui->selectiveColorWidget)
        connect(d->ui->selectiveColorWidget, &SelectiveColorWidget::eyedropperclicked, this,
                [this](bool checked) { selectColor(checked); });
    // A tool panel's shortcuts work anywhere in the window; an opened panel is brought into view.
    for (GenericToolWidget* tool : d->ui->toolTabWidget->findChildren<GenericToolWidget*>()) {
        for (QAction* action : tool->actions()) {
            if (!action->shortcut().isEmpty()) addAction(action);
        }
        connect(tool, &GenericToolWidget::toolOpenChanged, this, [this, tool](bool open) {
            if (open) showToolPanel(tool);
        });
    }
}

void MainWindow::showToolPanel(QWidget* tool) {
    for (int i = 0; i < d->ui->toolTabWidget->count(); ++i) {
        if (d->ui->toolTabWidget->widget(i)->isAncestorOf(tool))
            d->ui->toolTabWidget->setCurrentIndex(i);
    }
    // Once the opened content is laid out.
    QTimer::singleShot(0, tool, [tool] {
        for (QWidget* w = tool->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(tool, 50, 50);
                return;
            }
        }
    });
}

void MainWindow::on_uberChanged(int value, bool moving) {
    if (d->currentImage)
        d->currentImage->setUberValue(value, moving ? PushMergeable : PushNew, false);
}

void MainWindow::applyUberToControls(int value) {
    if (d->floatingWidget) d->floatingWidget->setUber(std::clamp(value, 0, 200));
}

void MainWindow::on_looksStrengthChanged(int value, bool moving) {
    if (!d->currentImage || !d->currentImage->preset()) return;
    LMVParams layer = *d->currentImage->preset()->params(0);
    if (layer.iOutLUTstrength == value) return;
    layer.iOutLUTstrength = value;
    d->currentImage->setCorrectionParams(layer, QStringLiteral("settings"),
                                         moving ? PushMergeable : PushNew);
}

void MainWindow::updateLooksStrengthRow() {
    if (!d->floatingWidget) return;
    const LMVParams* layer = d->currentImage && d->currentImage->preset()
                                 ? d->currentImage->preset()->params(0)
                                 : nullptr;
    const bool hasLook = layer && !(layer->outLUT == zeroGuid());
    d->floatingWidget->setLooksVisible(hasLook);
    if (layer) d->floatingWidget->setLooks(layer->iOutLUTstrength);
    positionFloatingStrengthWidget();
}

void MainWindow::updateControls() {
    updateLooksStrengthRow();
    if (!d->currentImage || !d->currentImage->preset()) return;
    if (d->ui->RawAdjustmentsWidget)
        d->ui->RawAdjustmentsWidget->readParamsRaw(d->currentImage->rawParams());
    const QLMVParams* stack = d->currentImage->preset()->paramsStack();
    for (ParameterPanel* panel : d->ui->parameterPanels) {
        panel->readParams(stack);
        // The makeup panel is not offered with Retouching 2.0.
        if (panel == d->ui->makeupWidget && stack->count() > 0)
            d->ui->makeupWidget->setVisible(!stack->params[0].bComplexionAdjustment);
    }
    // The active cell of the page shows the colour balance and exposure as the panels do.
    d->ui->pageGridView->readParams(stack);
}

void MainWindow::onImageStateChanged(SharedLmvImageState state, LmvImage::StateProperties props) {
    if (!d->currentImage) return;
    Q_UNUSED(state);
    showImagePresetsInPanel();
    broadcastCurrentPresets();
    if (props.testFlag(LmvImage::UBER)) applyUberToControls(uberShown(d->currentImage));
    if (props.testFlag(LmvImage::CROP)) applyCropSettings();
    updateControls();
}

void MainWindow::onImageChanged(LmvImage::ImageTypes changes) {
    if (d->currentImage && d->currentImage->loadStatus() == LmvImage::Synced &&
        changes.testFlag(LmvImage::LowResCorrected)) {
        doLowResPostApply(d->currentImage);
        fillHistogram();
    }
}

void MainWindow::doLowResPostApply(SharedLmvImage image) {
    if (!image) return;
    image->updateParamsFromDetector();
    LMVDetector* detector = image->detector();
    if (!image->preset() || !detector || !detector->bDone) return;
    QLMVParams* stack = image->preset()->paramsStack();
    for (ParameterPanel* panel : d->ui->parameterPanels) {
        if (panel->place().showsDetected) panel->postApply(stack, detector);
    }
    d->ui->pageGridView->postApply(stack, detector);
}

void MainWindow::setCurrentParams(QLMVParams* p) {
    if (!d->currentImage || !p) return;
    if (SharedPreset match = d->presetManager->findMatchingToParams(p, PresetType::none))
        d->currentImage->setPreset(match, QStringLiteral("setCurrentParams"), PushNew);
    else
        d->currentImage->setCorrectionParamsGF(*p, QStringLiteral("setCurrentParams"), PushNew);
}

void MainWindow::on_histogramClippingChanged(bool bShowWhitesClipping, bool bShowBlacksClipping) {
    for (ImageArea* area : d->ui->pageGridView->imageAreas())
        area->setWhitesBlacksClipping(bShowWhitesClipping, bShowBlacksClipping);
    QSettings settings;
    settings.setValue(QStringLiteral("ShowBlacksClipping"), bShowBlacksClipping);
    settings.setValue(QStringLiteral("ShowWhitesClipping"), bShowWhitesClipping);
}

void MainWindow::activeImageAreaChanged(int, ImageArea* newArea, ImageArea* oldArea) {
    if (oldArea)
        disconnect(oldArea, &ImageArea::zoomChanged, this,
                   &MainWindow::on_activeImageArea_zoomChanged);
    if (newArea)
        connect(newArea, &ImageArea::zoomChanged, this, &MainWindow::on_activeImageArea_zoomChanged,
                Qt::UniqueConnection);
    on_activeImageArea_zoomChanged(activeArea()->zoom());
    updateQuickCorrectButtonVisibility();
}

void MainWindow::on_activeImageArea_zoomChanged(float zoom) {
    d->ui->zoomIcon->setText(QStringLiteral("%1%").arg(int(zoom * d->devicePixelRatio * 100)));
}

void MainWindow::mainCancelClicked() {
    emit cancelActivated();
}

void MainWindow::mainApplyClicked() {
    emit applyActivated();
}
