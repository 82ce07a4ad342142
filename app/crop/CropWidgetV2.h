// CropWidgetV2: the crop tool panel. Shows the current image's crop and lets the user change it
// in crop mode (a frame over the image view), flip and turn it, choose an aspect ratio or the
// automatic head crop, pick crop presets, and apply or reset the crop on one or all photos.
// It stores a crop only on Apply; everything else it reports with signals. In crop mode its own
// undo stack, the active one of the undo group meanwhile, holds the changes made to the frame,
// the turns and flips and the aspect choice.
#ifndef KESTRUM_CROPWIDGETV2_H
#define KESTRUM_CROPWIDGETV2_H

#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QUndoGroup>
#include <QUndoStack>
#include <memory>

#include "AspectRatio.h"
#include "CropImageDocument.h"
#include "CropOverlay.h"
#include "CropPreset.h"
#include "CropSettings.h"
#include "GenericToolWidget.h"
#include "GlobalOperationsManager.h"
#include "TransformModel.h"

class AutoCropInfoWidget;
class CropPresetManager;
class CropPresetWidget;
class Histogram;
class LmvImage;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QLMVPlatform;

class CropWidgetV2 : public GenericToolWidget {
    Q_OBJECT
public:
    explicit CropWidgetV2(QWidget* parent = nullptr);
    ~CropWidgetV2() override;

    // The image the panel works on, through the document interface.
    void setImageDocument(std::shared_ptr<CropImageDocument> document);

    CropSettings getCropSettings() const;
    CropOverlay* cropOverlay() const { return m_cropOverlay.data(); }
    GlobalOperationsManager::GlobalOperation* cropModeOperation() const {
        return m_cropModeOperation;
    }
    void setOverlayTarget(QWidget* target);
    void setGlobalOpsManager(GlobalOperationsManager* manager) { m_globalOpsManager = manager; }
    // The group whose undo and redo act on crop mode's changes while crop mode is on.
    void setUndoGroup(QUndoGroup* group) { m_undoGroup = group; }
    QUndoStack* cropModeUndoStack() const { return m_modeStack; }
    void setCropPresetManager(CropPresetManager* manager);
    void setClippingButtonsState(bool whites, bool blacks);
    void hideFD();
    void enableDevParams(bool on);
    void applyTransformationsToCrop(QTransform previous);
    bool isHeadCropActive() const { return m_ahcActive; }
    bool isManualCrop() const { return m_manualCrop; }
    bool isFaceFound() const { return m_faceFound; }
    QRectF cropRect() const { return m_cropRect; }
    // The crop tool (crop group and buttons) is open.
    bool isCropToolShown() const;
    // Closes the crop tool as a click on its button does: crop mode ends, nothing is stored.
    void closeCropTool();
    QRectF frameRect() const { return m_frameRect; }
    AspectRatio index2ar(int index) const;
    int ar2index(AspectRatio ratio);
    QHeadCropProperties getHeadCropProperties() const;
    QPair<int, int> customAspect() const { return {m_customAspectWidth, m_customAspectHeight}; }

    QAction* rotateAction() const { return m_rotateAction; }
    QAction* flipHAction() const { return m_flipHAction; }
    QAction* flipVAction() const { return m_flipVAction; }

public slots:
    void imageWillChange() {}
    void imageChanged(QSharedPointer<LmvImage> image);
    void setCropSettings(CropSettings settings);
    void saveCropPreset();
    void on_cropModePushButton_toggled(bool checked);
    void on_aspectRatioComboBox_currentIndexChanged(int index);
    void on_applyCropButton_clicked();
    void on_resetCropButton_clicked();
    void on_showCropButton_clicked(bool checked);
    void clippingChanged();
    void on_faceDetectButton_toggled(bool bOn);
    void applyCurrentAHC();
    void applySpinnerChange();
    void applyCustomAspectChange();
    void toggleCropMode(bool enabled, bool userTriggered);
    // The histogram of the platform's picture, taken on a worker (see Histogram::fill).
    void fill(QLMVPlatform* platform, bool flag, LMVCropSettings* crop,
              std::shared_ptr<void> holder = nullptr);
    void clear();

signals:
    void requestSettingsChange(CropSettings newSettings, bool userTriggered = false);
    void requestCropModeChange(bool enabled, bool userTriggered);
    void changed(bool, bool);
    void requestHeadCropToAll(QHeadCropProperties cp);
    void requestResetCropToAll();
    void requestApplyCropToAll(CropSettings cs);
    void cropWidgetShown(bool shown);

private:
    class ModeCommand;
    // What crop mode shows: the frame, the flips and turn, the aspect choice.
    struct ModeState {
        TransformModel transform;
        CropSettings settings;
        QRectF frame;
        int aspectIndex = 0;
        int customWidth = 1;
        int customHeight = 1;
    };
    ModeState modeState() const;
    void restoreModeState(const ModeState& state);
    // Records the change from the last recorded state as one undo step of crop mode.
    void recordModeChange();
    void recordModeChange(ModeState before);
    void startModeHistory();
    void endModeHistory();

    void buildForm();
    void setFrameStyle(int style);
    QSizeF maxCropSize() const;
    void transformCrop(void (TransformModel::*change)(), float degrees = 0);
    void onPresetSelected(QSharedPointer<CropPreset> preset);
    void onHeadCropSwitch(bool on);
    void cancelCropMode();
    void updateARCombo();
    void updateCustomAspectValuesFrame();
    void setOverlayAspectRatio(QSizeF const& size);
    void udateHcpOnUserTweak();
    void updateAHCControls();
    // The document's faces, never waiting; none without a document.
    CropImageDocument::Faces faces() const;
    // The head-crop state of the faces known: active when the face is found and the head crop
    // chosen; while the faces are not known inactive, with the choice kept.
    bool updateAHCMode();
    // The document found its faces: the head-crop state and a head-crop preset chosen
    // meanwhile follow them.
    void onFacesKnown();

    std::shared_ptr<CropImageDocument> m_document;
    QPointer<QWidget> m_overlayTarget;
    TransformModel m_transformModel;
    // Also gone when the widget that carries it goes first.
    QPointer<CropOverlay> m_cropOverlay;
    QSize m_sizeFullRes{-1, -1};
    QRectF m_cropRect{0, 0, 0, 0};
    QRectF m_frameRect{0, 0, 0, 0};
    bool m_cropModeWanted = false;
    CropOverlay::FrameStyle m_frameStyle = CropOverlay::ThirdsFrame;
    QPointer<GlobalOperationsManager> m_globalOpsManager;
    GlobalOperationsManager::GlobalOperation* m_cropModeOperation = nullptr;
    bool m_cropToolShown = false;
    int m_customAspectWidth = 1;
    int m_customAspectHeight = 1;
    bool m_ahcActive = false;
    bool m_manualCrop = true;
    bool m_faceFound = false;
    CropSettings m_cropSettings;
    CropPresetManager* m_cropPresetManager = nullptr;
    // A head-crop preset chosen while the faces were not known.
    QSharedPointer<CropPreset> m_headCropPresetAwaitingFaces;
    QMap<int, AspectRatio> m_aspectRatioByIndex;
    QPointer<QUndoGroup> m_undoGroup;
    QUndoStack* m_modeStack = nullptr;
    // The group's active stack before crop mode made its own the active one.
    QPointer<QUndoStack> m_stackBeforeMode;
    ModeState m_modeRecorded;
    bool m_restoringMode = false;
    QIntValidator* m_customValueValidator = nullptr;

    QAction* m_rotateAction = nullptr;
    QAction* m_flipHAction = nullptr;
    QAction* m_flipVAction = nullptr;

    // The form.
    QGroupBox* content;
    QPushButton* showHistButton;
    QPushButton* showCropButton;
    QPushButton* faceDetectButton;
    QPushButton* verticalFlipButton;
    QPushButton* horizontalFlipButton;
    QPushButton* rotateCWButton;
    QGroupBox* histoGroupBox;
    Histogram* HistoContent;
    QCheckBox* checkBoxBlacks;
    QCheckBox* checkBoxWhites;
    QScrollArea* cropGroupBox;
    QComboBox* aspectRatioComboBox;
    QPushButton* cropModePushButton;
    QFrame* customAspectValuesFrame;
    QLineEdit* aspectRatioWidthLineEdit;
    QLineEdit* aspectRatioHeightLineEdit;
    QPushButton* thirdsFrameButton;
    QPushButton* goldenRatioFrameButton;
    QPushButton* gridFrameButton;
    QPushButton* goldenSpiralFrameButton;
    QRadioButton* enableAHCRadioButton;
    AutoCropInfoWidget* autoCropInfoWidget;
    QGroupBox* autoCropGroupBox;
    QComboBox* typeComboBox;
    QSlider* headSize_slider;
    QDoubleSpinBox* headSize_doubleSpinBox;
    QSlider* headPosX_slider;
    QDoubleSpinBox* headPosX_doubleSpinBox;
    QSlider* headPosY_slider;
    QDoubleSpinBox* headPosY_doubleSpinBox;
    CropPresetWidget* cropPresetWidget;
    QFrame* applyFrame;
    QPushButton* resetCropButton;
    QPushButton* applyCropButton;
    QPushButton* resetAllCropButton;
    QPushButton* autoCropAllPushButton;
};

#endif
