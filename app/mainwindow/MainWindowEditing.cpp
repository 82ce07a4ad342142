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
    const SharedLmvImage image = m_openFileManager->currentImage();
    if (!image) return;
    if (m_currentImage) disconnect(m_visibilityConnection);
    m_currentImage = image;
    // Loaded or not: the skin tone panel keeps the current image for its detected class.
    if (ui->skinToolWidget) ui->skinToolWidget->imageChanged(image);
    if (image->visibilityStatus() == LmvImage::ShownLoaded) {
        ui->pageGridView->setCurrentImage(m_currentImage);
        if (image->loadStatus() == LmvImage::Synced) {
            applyUberToControls(uberShown(image));
            m_undoGroup->setActiveStack(image->undoStack());
            startThumbnailsProcessing();
            if (ui->cropWidgetV2) {
                ui->cropWidgetV2->setOverlayTarget(cropFrameCarrier());
                ui->cropWidgetV2->imageChanged(image);
            }
            // The AI white balance learns the photograph's detected values before the panels
            // read its parameters.
            if (ui->aicolorWidget) ui->aicolorWidget->imageChanged(m_currentImage);
            connectCurrentImage();
            updateRawWidget();
            ui->quickCorrectWidget->setImage(m_currentImage);
        }
        disconnect(m_visibilityConnection);
    } else {
        disconnect(m_visibilityConnection);
        m_visibilityConnection = connect(image.data(), &LmvImage::requestVisibilityStatusChange,
                                         this, [this] { setCurrentImage(); });
    }
    for (ToolPresetWidget* widget : m_toolPresetWidgets) widget->setCurrentImage(m_currentImage);
}

void MainWindow::deactivateCurrentToolPresets() {
    for (ToolPresetWidget* widget : m_toolPresetWidgets) widget->deactivateCurrentPreset();
}

void MainWindow::connectCurrentImage() {
    if (!m_currentImageConnections.isEmpty()) {
        disconnectCurrentImage();
        qDebug() << "MainWindow::connectCurrentImage : Already connected";
    }
    const SharedLmvImage image = m_currentImage;
    if (!image) return;
    connectFaceSelectionToImage(image);
    applyCropSettings();
    m_currentImageConnections.append(connect(image.data(), &LmvImage::requestStateChange, this,
                                             &MainWindow::onImageStateChanged));
    connectPresetsPanelToImage(image);
    broadcastCurrentPresets();
    updateControls();
    m_currentImageConnections.append(
        connect(image.data(), &LmvImage::requestImageChange, this, &MainWindow::onImageChanged));
    doLowResPostApply(image);
    if ((image->loadStatus() == LmvImage::Decoded || image->loadStatus() == LmvImage::Synced) &&
        image->platform())
        m_currentImageConnections.append(connect(image->platform(), &QLMVPlatform::progress, this,
                                                 &MainWindow::updateProgressIndicator));
}

void MainWindow::broadcastCurrentPresets() {
    // The default preset named by the category preset of the image's detected scene class.
    const SharedPreset category =
        m_presetManager->categoryPreset(m_currentImage->detectedClass().classId);
    if (!category) return;
    if (SharedPreset defaultPreset = m_presetManager->defaultPresetForCategoryPreset(category))
        CategoryBroadcaster::instance()->setCurrentImagePresets(m_currentImage->preset(),
                                                                defaultPreset);
}

void MainWindow::disconnectCurrentImage() {
    // The window's teardown disconnects after its form is gone.
    if (ui && ui->faceSelectionWidget) ui->faceSelectionWidget->setSFBFacesModel(nullptr);
    if (ui && ui->jobPostprocessingWidget) ui->jobPostprocessingWidget->readParams(nullptr);
    for (const QMetaObject::Connection& connection : m_currentImageConnections)
        disconnect(connection);
    m_currentImageConnections.clear();
}

void MainWindow::on_settingsChanged() {
    on_settingsChanged(false);
}

void MainWindow::on_settingsChanged(bool moving) {
    storePanelSettings(sender(), moving);
}

void MainWindow::storePanelSettings(QObject* source, bool moving) {
    auto* panel = qobject_cast<ParameterPanel*>(source);
    if (!panel || !m_currentImage || !m_currentImage->preset()) return;
    QLMVParams stack(static_cast<const QLMVParams*>(m_currentImage->preset()->paramsStack()));
    panel->fillParams(&stack);
    const PushOption push = moving ? PushMergeable : PushNew;
    switch (panel->place().layers) {
        case PanelPlace::NoLayers:
            break;
        case PanelPlace::MainLayer:
            m_currentImage->setCorrectionParams(stack.params[0], QStringLiteral("settings"), push);
            break;
        case PanelPlace::WholeStack:
            m_currentImage->setCorrectionParamsGF(stack, QStringLiteral("settings"), push);
            break;
    }
}

void MainWindow::connectPanels() {
    // Every panel that edits layers has its changes stored.
    for (ParameterPanel* panel : ui->parameterPanels) {
        if (panel->place().layers != PanelPlace::NoLayers)
            connect(panel, &ParameterPanel::changed, this,
                    qOverload<bool>(&MainWindow::on_settingsChanged));
    }
    // After the store above, the face panels follow the Retouching 2.0 switch, also without a
    // current image.
    if (ui->retouchingWidget)
        connect(ui->retouchingWidget, &RetouchingWidget::changed, this, [this] {
            const bool enabled = ui->retouchingWidget->isToolEnabled();
            if (ui->eyesWidget) ui->eyesWidget->setRetouchingEnabled(enabled);
            if (ui->faceWidget) ui->faceWidget->setRetouchingEnabled(enabled);
            if (ui->skinWidget) ui->skinWidget->setRetouchingEnabled(enabled);
            if (ui->makeupWidget) ui->makeupWidget->setVisible(!enabled);
        });
    if (ui->skinToolWidget)
        connect(ui->devViewButton, &QPushButton::toggled, ui->skinToolWidget,
                &SkinToolWidget::enableDevParams);
    if (ui->selectiveColorWidget)
        connect(ui->selectiveColorWidget, &SelectiveColorWidget::eyedropperclicked, this,
                [this](bool checked) { selectColor(checked); });
    // A tool panel's shortcuts work anywhere in the window; an opened panel is brought into view.
    for (GenericToolWidget* tool : ui->toolTabWidget->findChildren<GenericToolWidget*>()) {
        for (QAction* action : tool->actions()) {
            if (!action->shortcut().isEmpty()) addAction(action);
        }
        connect(tool, &GenericToolWidget::toolOpenChanged, this, [this, tool](bool open) {
            if (open) showToolPanel(tool);
        });
    }
}

void MainWindow::showToolPanel(QWidget* tool) {
    for (int i = 0; i < ui->toolTabWidget->count(); ++i) {
        if (ui->toolTabWidget->widget(i)->isAncestorOf(tool)) ui->toolTabWidget->setCurrentIndex(i);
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
    if (m_currentImage)
        m_currentImage->setUberValue(value, moving ? PushMergeable : PushNew, false);
}

void MainWindow::applyUberToControls(int value) {
    if (m_floatingWidget) m_floatingWidget->setUber(std::clamp(value, 0, 200));
}

void MainWindow::on_looksStrengthChanged(int value, bool moving) {
    if (!m_currentImage || !m_currentImage->preset()) return;
    LMVParams layer = *m_currentImage->preset()->params(0);
    if (layer.iOutLUTstrength == value) return;
    layer.iOutLUTstrength = value;
    m_currentImage->setCorrectionParams(layer, QStringLiteral("settings"),
                                        moving ? PushMergeable : PushNew);
}

void MainWindow::updateLooksStrengthRow() {
    if (!m_floatingWidget) return;
    const LMVParams* layer =
        m_currentImage && m_currentImage->preset() ? m_currentImage->preset()->params(0) : nullptr;
    const bool hasLook = layer && !(layer->outLUT == zeroGuid());
    m_floatingWidget->setLooksVisible(hasLook);
    if (layer) m_floatingWidget->setLooks(layer->iOutLUTstrength);
    positionFloatingStrengthWidget();
}

void MainWindow::updateControls() {
    updateLooksStrengthRow();
    if (!m_currentImage || !m_currentImage->preset()) return;
    if (ui->RawAdjustmentsWidget)
        ui->RawAdjustmentsWidget->readParamsRaw(m_currentImage->rawParams());
    const QLMVParams* stack = m_currentImage->preset()->paramsStack();
    for (ParameterPanel* panel : ui->parameterPanels) {
        panel->readParams(stack);
        // The makeup panel is not offered with Retouching 2.0.
        if (panel == ui->makeupWidget && stack->count() > 0)
            ui->makeupWidget->setVisible(!stack->params[0].bComplexionAdjustment);
    }
    // The active cell of the page shows the colour balance and exposure as the panels do.
    ui->pageGridView->readParams(stack);
}

void MainWindow::onImageStateChanged(SharedLmvImageState state, LmvImage::StateProperties props) {
    if (!m_currentImage) return;
    Q_UNUSED(state);
    showImagePresetsInPanel();
    broadcastCurrentPresets();
    if (props.testFlag(LmvImage::UBER)) applyUberToControls(uberShown(m_currentImage));
    if (props.testFlag(LmvImage::CROP)) applyCropSettings();
    updateControls();
}

void MainWindow::onImageChanged(LmvImage::ImageTypes changes) {
    if (m_currentImage && m_currentImage->loadStatus() == LmvImage::Synced &&
        changes.testFlag(LmvImage::LowResCorrected)) {
        doLowResPostApply(m_currentImage);
        fillHistogram();
    }
}

void MainWindow::doLowResPostApply(SharedLmvImage image) {
    if (!image) return;
    image->updateParamsFromDetector();
    LMVDetector* detector = image->detector();
    if (!image->preset() || !detector || !detector->bDone) return;
    QLMVParams* stack = image->preset()->paramsStack();
    for (ParameterPanel* panel : ui->parameterPanels) {
        if (panel->place().showsDetected) panel->postApply(stack, detector);
    }
    ui->pageGridView->postApply(stack, detector);
}

void MainWindow::setCurrentParams(QLMVParams* p) {
    if (!m_currentImage || !p) return;
    if (SharedPreset match = m_presetManager->findMatchingToParams(p, PresetType::none))
        m_currentImage->setPreset(match, QStringLiteral("setCurrentParams"), PushNew);
    else
        m_currentImage->setCorrectionParamsGF(*p, QStringLiteral("setCurrentParams"), PushNew);
}

void MainWindow::on_histogramClippingChanged(bool bShowWhitesClipping, bool bShowBlacksClipping) {
    for (ImageArea* area : ui->pageGridView->imageAreas())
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
    ui->zoomIcon->setText(QStringLiteral("%1%").arg(int(zoom * m_devicePixelRatio * 100)));
}

void MainWindow::mainCancelClicked() {
    emit cancelActivated();
}

void MainWindow::mainApplyClicked() {
    emit applyActivated();
}
