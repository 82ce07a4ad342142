/*
 * Drives the crop panel: builds its form, holds the crop being edited and runs crop mode, in which
 * a CropOverlay frame lies over the uncropped picture. A document's stored settings fill
 * m_cropSettings, m_cropRect and m_transformModel; edits change those and the frame, and Apply
 * reads the frame back and writes the document. Rectangles are fractions of the photograph in its
 * current flip and rotation, so a change of orientation has to map them. Crop mode is on exactly
 * while m_cropOverlay exists, and many handlers branch on that. The head crop runs alongside:
 * faces and m_manualCrop decide m_ahcActive, and head properties then give the rectangle. Changes
 * inside the mode go as whole-state snapshots to an undo stack of their own.
 */
#include "CropWidgetV2.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QUndoGroup>
#include <QVBoxLayout>
#include <cmath>

#include "AppStateManager.h"
#include "AutoCropInfoWidget.h"
#include "CropImageDocument.h"
#include "CropOverlayStyle.h"
#include "CropPresetManager.h"
#include "CropPresetWidget.h"
#include "CropWidgetUtilsV2.h"
#include "Histogram.h"
#include "ImageModel.h"
#include "LmvImage.h"
#include "RectFrame.h"
#include "SaveCropPresetDialog.h"

// Stands outside any namespace because Q_INIT_RESOURCE declares an external function; declared
// inside one, the name would not match the function that rcc generates.
static void initCropPanelResources() {
    Q_INIT_RESOURCE(crop);
}

namespace {

// The whole photograph in relative coordinates; as a crop it cuts nothing off.
const QRectF kUnit(0, 0, 1, 1);

// The crop panel's view of an image document.
class LmvImageCropDocument : public CropImageDocument {
public:
    explicit LmvImageCropDocument(QSharedPointer<LmvImage> image) : m_image(image) {}
    CropSettings cropSettings() const override { return m_image->cropSettings(); }
    void setCropSettings(const CropSettings& s) override { m_image->setCropSettings(s, PushNew); }
    QSize sizeFullRes() const override { return m_image->sizeFullRes(); }
    // Asks with askFaceState, while the two head-crop operations below read faceState. The switch
    // has no default, so a compiler can warn about a new enum value; such a value would come out
    // as Unknown.
    Faces faces() override {
        switch (m_image->askFaceState()) {
            case LmvImage::FaceFound:
                return Faces::Found;
            case LmvImage::NoFace:
                return Faces::None;
            case LmvImage::FacesUnknown:
                break;
        }
        return Faces::Unknown;
    }
    // Each call adds one more connection and the handler runs once per emission, so it has to bear
    // being called repeatedly.
    void whenFacesKnown(std::function<void()> handler) override {
        // Sent from the thread that found the mesh; gone with this document.
        QObject::connect(m_image.data(), &LmvImage::requestFacemeshChange, &m_context,
                         std::move(handler), Qt::QueuedConnection);
    }
    // The face operations below wait for a face mesh being found: never while it is unknown.
    QRectF getHeadCropRect(const QHeadCropProperties& p) override {
        // The null rectangle tells applyCurrentAHC that there is no head crop to show, and it then
        // leaves the present crop alone.
        if (m_image->faceState() == LmvImage::FacesUnknown) return QRectF();
        return m_image->getHeadCropRect(p, false);
    }
    void updateHeadCropPropertiesForCropRect(QHeadCropProperties* p, QRectF r) override {
        if (m_image->faceState() != LmvImage::FacesUnknown)
            m_image->updateHeadCropPropertiesForCropRect(p, r);
    }
    // Goes to the image model and does not itself call setCropSettings, so the panel can show the
    // whole picture or another orientation before Apply. An image without a model ignores the
    // call.
    void applyCropToModel(const CropSettings& s) override {
        if (ImageModel* model = m_image->imageModel()) model->applyCrop(s);
    }

private:
    // Shared ownership: the image lives at least as long as this view of it.
    QSharedPointer<LmvImage> m_image;
    // Receiver for the connection above, as this class is no QObject itself. Its destruction
    // disconnects the handler.
    QObject m_context;
};

// A null "on" picture makes a plain push button, as for flip and rotate. Otherwise the button is
// checkable and shows the second picture while checked.
QPushButton* toolButton(QWidget* parent, const char* name, const char* off, const char* on) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    b->setFixedSize(24, 24);
    b->setIconSize(QSize(20, 20));
    QIcon icon{QString::fromLatin1(off)};
    if (on) {
        b->setCheckable(true);
        b->setProperty("buttonType", QStringLiteral("toggleButton"));
        icon.addFile(QLatin1String(on), QSize(), QIcon::Normal, QIcon::On);
    } else {
        b->setStyleSheet(QStringLiteral("background-color: transparent;"));
    }
    b->setIcon(icon);
    return b;
}

// Auto-exclusive buttons with the same parent form a group, so checking one of the four overlay
// buttons unchecks the one before; callers need not clear the others.
QPushButton* frameButton(QWidget* parent, const char* name, const QString& offIcon,
                         const QString& onIcon, const QString& selectedIcon) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setFixedWidth(42);
    b->setStyleSheet(QStringLiteral("border: none;"));
    b->setIconSize(QSize(40, 40));
    QIcon icon(offIcon);
    icon.addFile(onIcon, QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(onIcon, QSize(), QIcon::Active, QIcon::On);
    icon.addFile(selectedIcon, QSize(), QIcon::Selected, QIcon::On);
    b->setIcon(icon);
    return b;
}

QPushButton* secondary(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    b->setMinimumWidth(110);
    b->setProperty("buttonType", QStringLiteral("secondary"));
    b->setToolTip(tip);
    return b;
}

// A relative rectangle carried from one flip and rotation of the photograph to another.
QRectF mapRelative(const QRectF& r, const QTransform& previous, const QTransform& current) {
    // QTransform products apply from left to right: the old orientation is undone, then the new
    // one applied. The mapped unit square shows where the photograph landed, and its corner
    // becomes the new origin. If m takes (x, y) to (-y, x), the rectangle at (0.1, 0.2) sized 0.3
    // by 0.4 maps to (-0.6, 0.1) sized 0.4 by 0.3; the unit square's corner is (-1, 0), so the
    // result starts at (0.4, 0.1). The final intersection trims rounding past the edges, and a
    // null rectangle stays null.
    const QTransform m = previous.inverted() * current;
    const QRectF a = m.mapRect(r);
    const QRectF b = m.mapRect(kUnit);
    return QRectF(a.topLeft() - b.topLeft(), a.size()) & kUnit;
}

// A usable crop: not empty, within the photograph, no side below 1 %.
bool usable(const QRectF& r) {
    if (r.width() == 0 && r.height() == 0) return false;
    // right() and bottom() are sums of position and size, so rounding can put a crop that touches
    // the edge slightly above 1. The slack still accepts it.
    const double slack = 1e-9;
    if (r.left() < -slack || r.top() < -slack || r.right() > 1 + slack || r.bottom() > 1 + slack)
        return false;
    // double(0.01f) is about 0.0099999998, a shade under 0.01, so a side of exactly 0.01 passes.
    // Apply uses the same limit.
    return r.width() >= double(0.01f) && r.height() >= double(0.01f);
}

// Slider steps of a tenth; the epsilon keeps 2.3 at 23 despite 2.3 * 10 = 22.999…
int tenths(double v) {
    // The epsilon takes the sign of the value, so -2.3 gives -23 just as 2.3 gives 23. Further
    // decimals are cut toward zero: 2.37 gives 23.
    return static_cast<int>(std::trunc(v * 10 + (v >= 0 ? 1e-9 : -1e-9)));
}

}  // namespace

// One change made in crop mode; pushed once it is shown, so its first redo does nothing.
class CropWidgetV2::ModeCommand : public QUndoCommand {
public:
    // Both states are complete snapshots, so undo and redo need not know which kind of change was
    // made.
    ModeCommand(CropWidgetV2* panel, ModeState before, ModeState after)
        : QUndoCommand(CropWidgetV2::tr("Crop")),
          m_panel(panel),
          m_before(std::move(before)),
          m_after(std::move(after)) {}
    // Restoring sets m_restoringMode, which keeps recordModeChange from pushing a new command in
    // the middle of an undo.
    void undo() override { m_panel->restoreModeState(m_before); }
    void redo() override {
        if (m_shown)
            m_panel->restoreModeState(m_after);
        else
            m_shown = true;
    }

private:
    // Not owned. The stack holding these commands is a child of the panel and is cleared in the
    // panel's destructor, so no command outlasts it.
    CropWidgetV2* m_panel;
    ModeState m_before;
    ModeState m_after;
    bool m_shown = false;
};

// The form comes first because everything after it touches its widgets. Starting values are set
// before the matching signals are connected, so that setting up the panel does not run its
// handlers or start crop mode.
CropWidgetV2::CropWidgetV2(QWidget* parent) : GenericToolWidget(parent) {
    initCropPanelResources();
    // Registration by name lets these two types travel through queued connections.
    qRegisterMetaType<CropSettings>("CropSettings");
    qRegisterMetaType<QHeadCropProperties>("QHeadCropProperties");
    buildForm();
    m_modeStack = new QUndoStack(this);
    // Not attached to the two ratio fields: they accept any text, and applyCustomAspectChange
    // checks both with this validator before it takes a value.
    m_customValueValidator = new QIntValidator(1, 1000, this);
    applyFrame->hide();

    // Style numbers are 0 grid, 1 thirds, 2 golden ratio and 3 golden spiral, the same values that
    // the buttons pass to setFrameStyle. With nothing stored it is the thirds.
    const int stored = QSettings().value(cropOverlayStyleKey(), 1).toInt();
    // A stored value that is no style checks no button; the frame draws the thirds then.
    m_frameStyle = static_cast<CropOverlay::FrameStyle>(stored >= 0 && stored <= 3 ? stored : 1);

    QFile css(QStringLiteral(":/Style/crop-tool-styles.css"));
    if (css.open(QIODevice::ReadOnly)) setStyleSheet(QString::fromUtf8(css.readAll()));
    // A styled delegate makes the entries of the drop-down list follow the style sheet's item
    // rules.
    aspectRatioComboBox->setItemDelegate(new QStyledItemDelegate(aspectRatioComboBox));

    // The button keeps its cell in the grid even while hidden, so its neighbours do not move.
    QSizePolicy keep = resetCropButton->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    resetCropButton->setSizePolicy(keep);
    resetCropButton->show();
    applyCropButton->show();
    cropGroupBox->hide();
    histoGroupBox->hide();
    cropModePushButton->hide();

    m_rotateAction = new QAction(tr("Rotate clockwise"), this);
    m_rotateAction->setShortcut(QKeySequence(Qt::ALT + Qt::Key_R));
    m_flipHAction = new QAction(tr("Flip horizontally"), this);
    m_flipVAction = new QAction(tr("Flip vertically"), this);
    // Adding the actions to the panel makes the Alt+R shortcut work without a menu that holds the
    // action.
    for (QAction* a : {m_rotateAction, m_flipHAction, m_flipVAction}) addAction(a);
    // A null member pointer selects rotation by the given degrees; the flips pass their
    // TransformModel method instead.
    connect(m_rotateAction, &QAction::triggered, this, [this] { transformCrop(nullptr, 90); });
    connect(m_flipHAction, &QAction::triggered, this,
            [this] { transformCrop(&TransformModel::flipH); });
    connect(m_flipVAction, &QAction::triggered, this,
            [this] { transformCrop(&TransformModel::flipV); });
    // The buttons trigger the actions and do not call transformCrop themselves, so shortcut and
    // click take the same path.
    connect(rotateCWButton, &QPushButton::clicked, m_rotateAction, &QAction::trigger);
    connect(horizontalFlipButton, &QPushButton::clicked, m_flipHAction, &QAction::trigger);
    connect(verticalFlipButton, &QPushButton::clicked, m_flipVAction, &QAction::trigger);

    autoCropInfoWidget->hide();
    autoCropAllPushButton->setEnabled(false);
    updateAHCControls();

    connect(enableAHCRadioButton, &QRadioButton::toggled, this, &CropWidgetV2::onHeadCropSwitch);
    connect(cropModePushButton, &QPushButton::toggled, this,
            &CropWidgetV2::on_cropModePushButton_toggled);
    // Must stay connected after the slot above. Qt runs slots in the order of connection, and the
    // first one has by now stored the user's choice in m_cropModeWanted, which this one reads.
    connect(cropModePushButton, &QPushButton::toggled, this, [this] {
        emit requestSettingsChange(getCropSettings(), true);
        toggleCropMode(m_cropModeWanted, false);
    });

    switch (stored) {
        case CropOverlay::GridFrame:
            gridFrameButton->setChecked(true);
            break;
        case CropOverlay::ThirdsFrame:
            thirdsFrameButton->setChecked(true);
            break;
        case CropOverlay::GoldenRatioFrame:
            goldenRatioFrameButton->setChecked(true);
            break;
        case CropOverlay::GoldenSpiralFrame:
            goldenSpiralFrameButton->setChecked(true);
            break;
        default:
            break;
    }
    connect(gridFrameButton, &QPushButton::clicked, this, [this] { setFrameStyle(0); });
    connect(thirdsFrameButton, &QPushButton::clicked, this, [this] { setFrameStyle(1); });
    connect(goldenRatioFrameButton, &QPushButton::clicked, this, [this] { setFrameStyle(2); });
    connect(goldenSpiralFrameButton, &QPushButton::clicked, this, [this] { setFrameStyle(3); });

    // The four callbacks apply, cancel, close and reopen crop mode. The last two pass
    // userTriggered as false, so m_cropModeWanted keeps what the user last asked for. The panel
    // owns this object and deletes it in its destructor.
    m_cropModeOperation = new GlobalOperationsManager::GlobalOperation{
        [this] { applyCropButton->click(); }, [this] { cancelCropMode(); },
        [this] { toggleCropMode(false, false); }, [this] { toggleCropMode(true, false); }};

    connect(checkBoxWhites, &QCheckBox::toggled, this, &CropWidgetV2::clippingChanged);
    connect(checkBoxBlacks, &QCheckBox::toggled, this, &CropWidgetV2::clippingChanged);
    HistoContent->clear();

    // Head-crop controls: each slider and its spin box in step, changes taken while active.
    auto pair = [this](QSlider* slider, QDoubleSpinBox* spin) {
        // The slider counts tenths, so 23 shows as 2.3. Slider and spin box set each other, and
        // the circle ends because setValue with an unchanged value emits nothing.
        connect(slider, &QSlider::valueChanged, spin, [spin](int v) { spin->setValue(v / 10.0); });
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), slider,
                [slider](double v) { slider->setValue(tenths(v)); });
        // The handler hangs on the spin box alone. A moved slider reaches it through the spin box,
        // so one change is not handled twice.
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &CropWidgetV2::applySpinnerChange);
    };
    pair(headSize_slider, headSize_doubleSpinBox);
    pair(headPosX_slider, headPosX_doubleSpinBox);
    pair(headPosY_slider, headPosY_doubleSpinBox);
    connect(typeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CropWidgetV2::applySpinnerChange);
    aspectRatioWidthLineEdit->setValidator(nullptr);
    connect(aspectRatioWidthLineEdit, &QLineEdit::textChanged, this,
            &CropWidgetV2::applyCustomAspectChange);
    connect(aspectRatioHeightLineEdit, &QLineEdit::textChanged, this,
            &CropWidgetV2::applyCustomAspectChange);
    connect(aspectRatioComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CropWidgetV2::on_aspectRatioComboBox_currentIndexChanged);
    autoCropGroupBox->hide();
    customAspectValuesFrame->hide();

    connect(showCropButton, &QPushButton::toggled, this,
            [this](bool checked) { emit cropWidgetShown(checked); });
    connect(showCropButton, &QPushButton::clicked, this, &CropWidgetV2::on_showCropButton_clicked);
    connect(applyCropButton, &QPushButton::clicked, this,
            &CropWidgetV2::on_applyCropButton_clicked);
    connect(resetCropButton, &QPushButton::clicked, this,
            &CropWidgetV2::on_resetCropButton_clicked);
    connect(faceDetectButton, &QPushButton::toggled, this,
            &CropWidgetV2::on_faceDetectButton_toggled);
    // Applying to this photo comes first: it moves the frame into m_cropRect, from which
    // getCropSettings then builds what is sent on. With the head crop on, the properties are sent
    // and not this photo's rectangle.
    connect(autoCropAllPushButton, &QPushButton::clicked, this, [this] {
        on_applyCropButton_clicked();
        if (enableAHCRadioButton->isChecked())
            emit requestHeadCropToAll(m_cropSettings.headCropProperties);
        else
            emit requestApplyCropToAll(getCropSettings());
    });
    connect(resetAllCropButton, &QPushButton::clicked, this, [this] {
        on_resetCropButton_clicked();
        emit requestResetCropToAll();
    });
    updateARCombo();
}

// The order matters: the undo commands that point to the panel go first, then the manager lets go
// of the operation before it is deleted. The overlay sits on the overlay target and not on this
// panel, so it has to be deleted here.
CropWidgetV2::~CropWidgetV2() {
    endModeHistory();
    if (m_globalOpsManager) m_globalOpsManager->removeOperation(m_cropModeOperation);
    delete m_cropModeOperation;
    delete m_cropOverlay.data();
}

// Builds a row of tool buttons, the histogram, the scrolling crop controls and the row with Reset
// and Apply, and stores the widgets in members. Object names are what style sheet rules can refer
// to, so renaming one can change how a widget looks.
void CropWidgetV2::buildForm() {
    setObjectName(QStringLiteral("CropWidgetV2"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content = new QGroupBox(this);
    content->setObjectName(QStringLiteral("content"));
    outer->addWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* row = new QFrame(content);
    row->setObjectName(QStringLiteral("frame"));
    row->setProperty("isGroup", true);
    auto* rowLayout = new QHBoxLayout(row);
    showHistButton = toolButton(row, "showHistButton", ":/Style/Images/histogram.svg",
                                ":/Style/Images/histogram-on.svg");
    showCropButton =
        toolButton(row, "showCropButton", ":/Style/Images/crop.svg", ":/Style/Images/crop-on.svg");
    faceDetectButton = toolButton(row, "faceDetectButton", ":/Style/Images/face_icon.svg",
                                  ":/Style/Images/face_icon-on.svg");
    faceDetectButton->setToolTip(
        tr("<html><head/><body><p>Show detected faces (outlined in green if smiling, red if not "
           "smiling), eyes (outlined in green if open, red if closed).</p></body></html>"));
    verticalFlipButton =
        toolButton(row, "verticalFlipButton", ":/Style/Images/flip-v.svg", nullptr);
    horizontalFlipButton =
        toolButton(row, "horizontalFlipButton", ":/Style/Images/flip-h.svg", nullptr);
    rotateCWButton = toolButton(row, "rotateCWButton", ":/Style/Images/rotate-CW.svg", nullptr);
    for (QWidget* w : {showHistButton, showCropButton, faceDetectButton}) rowLayout->addWidget(w);
    rowLayout->addStretch();
    for (QWidget* w : {verticalFlipButton, horizontalFlipButton, rotateCWButton})
        rowLayout->addWidget(w);
    layout->addWidget(row);

    histoGroupBox = new QGroupBox(content);
    histoGroupBox->setObjectName(QStringLiteral("histoGroupBox"));
    auto* histoLayout = new QVBoxLayout(histoGroupBox);
    HistoContent = new Histogram(histoGroupBox);
    HistoContent->setObjectName(QStringLiteral("HistoContent"));
    HistoContent->setMinimumSize(278, 100);
    HistoContent->setAccessibleName(QStringLiteral("histogramWidget/content"));
    // The layout belongs to the histogram widget itself, so the two clipping boxes lie on top of
    // the drawing, in its upper corners.
    auto* histoGrid = new QGridLayout(HistoContent);
    histoGrid->setContentsMargins(2, 2, 2, 2);
    checkBoxBlacks = new QCheckBox(HistoContent);
    checkBoxBlacks->setObjectName(QStringLiteral("checkBoxBlacks"));
    checkBoxBlacks->setFixedSize(15, 15);
    checkBoxBlacks->setAccessibleName(QStringLiteral("histogramWidget/checkBoxBlacks"));
    checkBoxBlacks->setToolTip(
        tr("<html><head/><body><p>Highlight pure black content in the "
           "preview image</p></body></html>"));
    checkBoxWhites = new QCheckBox(HistoContent);
    checkBoxWhites->setObjectName(QStringLiteral("checkBoxWhites"));
    checkBoxWhites->setFixedSize(15, 15);
    checkBoxWhites->setAccessibleName(QStringLiteral("histogramWidget/checkBoxWhites"));
    checkBoxWhites->setToolTip(
        tr("<html><head/><body><p>Highlight pure white content in the "
           "preview image</p></body></html>"));
    histoGrid->addWidget(checkBoxBlacks, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    histoGrid->addWidget(checkBoxWhites, 0, 1, Qt::AlignRight | Qt::AlignTop);
    // The empty second row takes the spare height and keeps the check boxes at the top.
    histoGrid->setRowStretch(1, 1);
    histoLayout->addWidget(HistoContent);
    layout->addWidget(histoGroupBox);

    cropGroupBox = new QScrollArea(content);
    cropGroupBox->setObjectName(QStringLiteral("cropGroupBox"));
    cropGroupBox->setWidgetResizable(true);
    cropGroupBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cropGroupBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cropGroupBox->setFixedWidth(284);
    cropGroupBox->setMinimumHeight(520);
    auto* inner = new QWidget(cropGroupBox);
    inner->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* group = new QVBoxLayout(inner);
    // The rows' own frames keep their inset; the column adds none at the sides, so that the
    // widest row (the overlay buttons) fits the panel's width.
    group->setContentsMargins(0, 9, 0, 9);

    auto* frame2 = new QFrame(inner);
    frame2->setObjectName(QStringLiteral("frame_2"));
    auto* f2 = new QHBoxLayout(frame2);
    auto* arLabel = new QLabel(tr("Aspect ratio"), frame2);
    arLabel->setObjectName(QStringLiteral("aspectRatioLabel"));
    aspectRatioComboBox = new QComboBox(frame2);
    aspectRatioComboBox->setObjectName(QStringLiteral("aspectRatioComboBox"));
    aspectRatioComboBox->setMaximumWidth(168);
    cropModePushButton = toolButton(frame2, "cropModePushButton", ":/Style/Images/crop-apply.svg",
                                    ":/Style/Images/crop-apply-on.svg");
    cropModePushButton->setFlat(false);
    f2->addWidget(arLabel);
    f2->addWidget(aspectRatioComboBox);
    f2->addWidget(cropModePushButton);
    group->addWidget(frame2);

    customAspectValuesFrame = new QFrame(inner);
    customAspectValuesFrame->setObjectName(QStringLiteral("customAspectValuesFrame"));
    auto* custom = new QHBoxLayout(customAspectValuesFrame);
    auto* l6 = new QLabel(tr("Custom values:"), customAspectValuesFrame);
    l6->setObjectName(QStringLiteral("label_6"));
    aspectRatioWidthLineEdit = new QLineEdit(QStringLiteral("1"), customAspectValuesFrame);
    aspectRatioWidthLineEdit->setObjectName(QStringLiteral("aspectRatioWidthLineEdit"));
    aspectRatioWidthLineEdit->setMaximumSize(100, 30);
    auto* l7 = new QLabel(tr("x"), customAspectValuesFrame);
    l7->setObjectName(QStringLiteral("label_7"));
    aspectRatioHeightLineEdit = new QLineEdit(QStringLiteral("1"), customAspectValuesFrame);
    aspectRatioHeightLineEdit->setObjectName(QStringLiteral("aspectRatioHeightLineEdit"));
    aspectRatioHeightLineEdit->setMaximumSize(100, 30);
    custom->addWidget(l6);
    custom->addWidget(aspectRatioWidthLineEdit);
    custom->addWidget(l7);
    custom->addWidget(aspectRatioHeightLineEdit);
    group->addWidget(customAspectValuesFrame);

    auto* styleFrame = new QFrame(inner);
    styleFrame->setObjectName(QStringLiteral("cropStyleFrame"));
    auto* styles = new QHBoxLayout(styleFrame);
    auto* l5 = new QLabel(tr("Overlay"), styleFrame);
    l5->setObjectName(QStringLiteral("label_5"));
    const QString img = QStringLiteral(":/Style/Images/");
    thirdsFrameButton = frameButton(styleFrame, "thirdsFrameButton", img + "crop_3x3_default.svg",
                                    img + "crop_3x3_active.svg", img + "crop_3x3_hover.svg");
    goldenRatioFrameButton =
        frameButton(styleFrame, "goldenRatioFrameButton", img + "crop_aspect_ratio_default.svg",
                    img + "crop_aspect_ratio_active.svg", img + "crop_aspect_ratio_active.svg");
    gridFrameButton = frameButton(styleFrame, "gridFrameButton", img + "crop_simple_default.svg",
                                  img + "crop_simple_active.svg", img + "crop_simple_active.svg");
    goldenSpiralFrameButton =
        frameButton(styleFrame, "goldenSpiralFrameButton", img + "crop_golden_ratio_default.svg",
                    img + "crop_golden_ratio_active.svg", img + "crop_golden_ratio_active.svg");
    styles->addWidget(l5);
    for (QWidget* w :
         {thirdsFrameButton, goldenRatioFrameButton, gridFrameButton, goldenSpiralFrameButton})
        styles->addWidget(w);
    group->addWidget(styleFrame);

    auto* frame5 = new QFrame(inner);
    frame5->setObjectName(QStringLiteral("frame_5"));
    auto* f5 = new QHBoxLayout(frame5);
    auto* ahcLabel = new QLabel(tr("Auto Head Cropping"), frame5);
    ahcLabel->setObjectName(QStringLiteral("label"));
    enableAHCRadioButton = new QRadioButton(frame5);
    enableAHCRadioButton->setObjectName(QStringLiteral("enableAHCRadioButton"));
    enableAHCRadioButton->setFocusPolicy(Qt::NoFocus);
    // A radio button is auto-exclusive by default and a click could then not switch it off.
    // Without that it works as an on/off switch.
    enableAHCRadioButton->setAutoExclusive(false);
    f5->addWidget(ahcLabel);
    f5->addStretch();
    f5->addWidget(enableAHCRadioButton);
    group->addWidget(frame5);

    autoCropInfoWidget = new AutoCropInfoWidget(inner);
    autoCropInfoWidget->setObjectName(QStringLiteral("autoCropInfoWidget"));
    group->addWidget(autoCropInfoWidget);

    autoCropGroupBox = new QGroupBox(tr("Head crop"), inner);
    autoCropGroupBox->setObjectName(QStringLiteral("autoCropGroupBox"));
    auto* dev = new QGridLayout(autoCropGroupBox);
    auto red = [this](QLabel* l, const char* name) {
        l->setObjectName(QLatin1String(name));
        l->setStyleSheet(QStringLiteral("color: red"));
        return l;
    };
    typeComboBox = new QComboBox(autoCropGroupBox);
    typeComboBox->setObjectName(QStringLiteral("typeComboBox"));
    // The entry's index is stored as the type in QHeadCropProperties and set back from there, so
    // reordering the entries changes what existing properties mean.
    typeComboBox->addItems({tr("Eyes or Top Head"), tr("Eyes"), tr("Top Head"), tr("MSP")});
    dev->addWidget(red(new QLabel(tr("Type"), autoCropGroupBox), "typeLabel"), 0, 0);
    dev->addWidget(typeComboBox, 0, 1, 1, 2);
    // Adds a label, a slider and a spin box in one grid row and hands the two controls back
    // through the pointer references. The slider range must be ten times the spin range, as the
    // two are linked by tenths: 1 to 100 for 0.1 to 10, and -1000 to 1000 for -100 to 100.
    auto sliderRow = [&](int r, const char* label, const QString& text, QSlider*& slider,
                         const char* sliderName, QDoubleSpinBox*& spin, const char* spinName,
                         int low, int high, double spinLow, double spinHigh, double step,
                         const QString& suffix, const QString& tip) {
        slider = new QSlider(Qt::Horizontal, autoCropGroupBox);
        slider->setObjectName(QLatin1String(sliderName));
        slider->setRange(low, high);
        spin = new QDoubleSpinBox(autoCropGroupBox);
        spin->setObjectName(QLatin1String(spinName));
        spin->setRange(spinLow, spinHigh);
        spin->setDecimals(3);
        spin->setSingleStep(step);
        spin->setSuffix(suffix);
        spin->setAlignment(Qt::AlignRight);
        spin->setMaximumWidth(60);
        spin->setToolTip(tip);
        dev->addWidget(red(new QLabel(text, autoCropGroupBox), label), r, 0);
        dev->addWidget(slider, r, 1);
        dev->addWidget(spin, r, 2);
    };
    sliderRow(1, "label_4", tr("Head Size"), headSize_slider, "headSize_slider",
              headSize_doubleSpinBox, "headSize_doubleSpinBox", 1, 100, 0.1, 10, 0.1, QString(),
              tr("Size of the crop rectangle in terms of the detected head"));
    sliderRow(2, "label_2", tr("Horizontal"), headPosX_slider, "headPosX_slider",
              headPosX_doubleSpinBox, "headPosX_doubleSpinBox", -1000, 1000, -100, 100, 1,
              QStringLiteral("%"), tr("Center the crop area to this point in the face rectangle"));
    sliderRow(3, "label_3", tr("Vertical"), headPosY_slider, "headPosY_slider",
              headPosY_doubleSpinBox, "headPosY_doubleSpinBox", -1000, 1000, -100, 100, 1,
              QStringLiteral("%"), tr("Center the crop area to this point in the face rectangle"));
    // Slider and spin box are not linked yet, since the constructor does that after this method,
    // so both get the starting value by hand: 3.0 and 30.
    headSize_doubleSpinBox->setValue(3.0);
    headSize_slider->setValue(30);
    group->addWidget(autoCropGroupBox);

    cropPresetWidget = new CropPresetWidget(inner);
    cropPresetWidget->setObjectName(QStringLiteral("cropPresetWidget"));
    group->addWidget(cropPresetWidget);
    group->addStretch();
    cropGroupBox->setWidget(inner);
    layout->addWidget(cropGroupBox);

    applyFrame = new QFrame(content);
    applyFrame->setObjectName(QStringLiteral("applyFrame"));
    auto* grid = new QGridLayout(applyFrame);
    resetCropButton = secondary(applyFrame, "resetCropButton", tr("Reset"),
                                tr("<html><head/><body><p>Reset crop settings on this photo "
                                   "only</p></body></html>"));
    applyCropButton = secondary(applyFrame, "applyCropButton", tr("Apply"),
                                tr("<html><head/><body><p>Apply crop settings to this "
                                   "photo</p></body></html>"));
    resetAllCropButton = secondary(applyFrame, "resetAllCropButton", tr("Reset All"),
                                   tr("<html><head/><body><p>Reset crop settings on all "
                                      "photos</p></body></html>"));
    autoCropAllPushButton = secondary(applyFrame, "autoCropAllPushButton", tr("Apply All"),
                                      tr("<html><head/><body><p>Apply crop settings to all "
                                         "photos</p></body></html>"));
    grid->addWidget(resetCropButton, 0, 0);
    grid->addWidget(applyCropButton, 0, 1);
    grid->addWidget(resetAllCropButton, 1, 0);
    grid->addWidget(autoCropAllPushButton, 1, 1);
    layout->addWidget(applyFrame);

    // Visibility follows toggled, so it also changes when code checks the button, as
    // toggleCropMode does. Opening crop mode hangs on clicked instead.
    connect(showHistButton, &QPushButton::toggled, histoGroupBox, &QWidget::setVisible);
    connect(showCropButton, &QPushButton::toggled, cropGroupBox, &QWidget::setVisible);
    connect(showCropButton, &QPushButton::toggled, applyFrame, &QWidget::setVisible);
}

// Takes over another image, or none. Settings and size are read first, then the head-crop state is
// worked out, and crop mode is reopened at the end if it is to carry over.
void CropWidgetV2::setImageDocument(std::shared_ptr<CropImageDocument> document) {
    m_document = std::move(document);
    m_headCropPresetAwaitingFaces.reset();
    if (m_document) {
        // Only while the document is the panel's.
        const std::weak_ptr<CropImageDocument> shown = m_document;
        // The document keeps this handler, so capturing it by shared pointer could make it hold
        // itself alive. A queued call can also arrive after the panel has moved on; the comparison
        // drops it.
        m_document->whenFacesKnown([this, shown] {
            if (shown.lock() == m_document) onFacesKnown();
        });
        // Needed before crop mode opens below, because maxCropSize works from this size.
        m_sizeFullRes = m_document->sizeFullRes();
        const CropSettings stored = m_document->cropSettings();
        // This also closes an open crop mode, so the old image's frame is gone before the new
        // image's state is worked out.
        setCropSettings(stored);
        // Keeps the stored wish for a head crop even while the faces are unknown: updateAHCMode
        // then switches m_ahcActive off but leaves m_manualCrop false, and onFacesKnown can switch
        // the head crop on later.
        m_manualCrop = !stored.useAHC;
        m_ahcActive = stored.useAHC;
        updateAHCMode();
        updateAHCControls();
    } else {
        m_faceFound = false;
        m_ahcActive = false;
        m_manualCrop = true;
    }
    // Crop mode carries over only if the tool was opened with its button and the mode is still
    // wanted. Apply clears m_cropToolShown, so the next image then opens without a frame.
    toggleCropMode(m_cropToolShown && m_cropModeWanted, false);
}

void CropWidgetV2::imageChanged(QSharedPointer<LmvImage> image) {
    setImageDocument(image ? std::make_shared<LmvImageCropDocument>(image)
                           : std::shared_ptr<CropImageDocument>());
}

// The size in the current orientation: a quarter turn swaps width and height. It is taken from the
// distance between opposite edges, so a box that the transformation moves to negative coordinates
// gives the same result.
QSizeF CropWidgetV2::maxCropSize() const {
    const QRect box = m_transformModel.getTransformation(true).mapRect(
        QRect(0, 0, m_sizeFullRes.width() - 1, m_sizeFullRes.height() - 1));
    return QSizeF(box.right() - box.left() + 1, box.bottom() - box.top() + 1);
}

// The one place that opens and closes crop mode. A user's request is remembered in
// m_cropModeWanted; calls made by the program leave it alone, so the mode can be closed for a
// while and reopened. Asking for the state that already holds just repeats the signal and sets the
// buttons.
void CropWidgetV2::toggleCropMode(bool enabled, bool userTriggered) {
    if (userTriggered) m_cropModeWanted = enabled;
    emit requestCropModeChange(enabled, userTriggered);
    {
        // Blocked because the button's toggled signal leads back into this method. showCropButton
        // stays unblocked on purpose of its own connections: they show or hide the controls and
        // emit cropWidgetShown.
        const bool blocked = cropModePushButton->blockSignals(true);
        cropModePushButton->setChecked(enabled);
        showCropButton->setChecked(enabled);
        cropModePushButton->blockSignals(blocked);
    }
    // Without a target widget there is nothing to lay the frame on. The wish stays recorded, but
    // the mode does not open.
    if (enabled && !m_cropOverlay && m_overlayTarget) {
        const bool wasActive = m_ahcActive;
        // The head crop is worked out afresh only if it has just become active; one that was
        // active already keeps the rectangle it has.
        if (updateAHCMode() && !wasActive) applyCurrentAHC();
        updateCustomAspectValuesFrame();
        // The crop moves to m_frameRect before m_cropRect becomes the whole photograph; the other
        // order would lose it. The settings sent next make the view show the full picture under
        // the frame. Until the mode ends, m_cropRect need not be the chosen crop: the frame is.
        m_frameRect = m_cropRect;
        m_cropRect = kUnit;
        emit requestSettingsChange(getCropSettings(), false);
        m_cropOverlay = new CropOverlay(m_overlayTarget, false);
        // Connected before recordModeChange, so the head properties have been fitted to the
        // dragged frame when the undo snapshot is taken.
        connect(m_cropOverlay, &CropOverlay::resizeFinished, this,
                &CropWidgetV2::udateHcpOnUserTweak);
        connect(m_cropOverlay, &CropOverlay::resizeFinished, this,
                qOverload<>(&CropWidgetV2::recordModeChange));
        m_cropOverlay->setFrameStyle(m_frameStyle);
        m_cropOverlay->show();
        const QSizeF max = maxCropSize();
        m_cropOverlay->setMaxCropSize(max);
        m_cropOverlay->setCropRect(RectFrame(m_frameRect));
        // A crop counts as unset if it is null or covers the whole photograph. The +1 is there
        // because qFuzzyCompare is useless against zero.
        const bool unset =
            (m_frameRect.width() == 0 && m_frameRect.height() == 0) ||
            (qFuzzyCompare(m_frameRect.x() + 1, 1.0) && qFuzzyCompare(m_frameRect.y() + 1, 1.0) &&
             qFuzzyCompare(m_frameRect.width(), 1.0) && qFuzzyCompare(m_frameRect.height(), 1.0));
        if (unset) {
            // With no crop yet, the ratio chosen in the list shapes the frame, and the panel takes
            // over what the overlay made of it.
            setOverlayAspectRatio(max);
            m_frameRect = m_cropOverlay->getCropRect();
        } else {
            // The ratio has to come from pixels, not fractions: a frame of 0.5 by 0.5 on a photo
            // of 6000 by 4000 is 3000 by 2000, so its ratio is 1.5 and not 1.
            const QRectF px = RectFrame(m_frameRect)
                                  .fromRelativeCoordinates(QRectF(0, 0, max.width(), max.height()));
            if (px.height() > 0) m_cropOverlay->setAspectRatioMode(px.width() / px.height());
        }
        if (m_globalOpsManager) m_globalOpsManager->addOperation(m_cropModeOperation);
        // Last, so that the first snapshot holds the finished frame and undo cannot return to a
        // half-opened mode.
        startModeHistory();
    } else if (!enabled && m_cropOverlay) {
        endModeHistory();
        m_cropOverlay->hide();
        delete m_cropOverlay;
        m_cropOverlay = nullptr;
        if (m_globalOpsManager) m_globalOpsManager->removeOperation(m_cropModeOperation);
    }
}

// --- Crop mode's undo history.

void CropWidgetV2::startModeHistory() {
    // Starts empty, with the present state as the point from which the first change is measured.
    m_modeStack->clear();
    m_modeRecorded = modeState();
    if (!m_undoGroup) return;
    QUndoStack* active = m_undoGroup->activeStack();
    // Without this check a second start could note the mode's own stack as its predecessor, and
    // leaving the mode would not bring the earlier history back.
    if (active != m_modeStack) m_stackBeforeMode = active;
    m_undoGroup->addStack(m_modeStack);
    m_undoGroup->setActiveStack(m_modeStack);
}

// Clearing deletes the commands, so steps made inside the mode cannot be undone once it is left.
// The earlier stack is made active before this one leaves the group, since removing the active
// stack would leave the group with none. A second call does no harm, which the destructor relies
// on.
void CropWidgetV2::endModeHistory() {
    m_modeStack->clear();
    if (!m_undoGroup) return;
    // A new image may have made its own stack the active one meanwhile.
    if (m_undoGroup->activeStack() == m_modeStack) m_undoGroup->setActiveStack(m_stackBeforeMode);
    m_undoGroup->removeStack(m_modeStack);
    m_stackBeforeMode = nullptr;
}

CropWidgetV2::ModeState CropWidgetV2::modeState() const {
    ModeState state;
    state.transform = m_transformModel;
    state.settings = m_cropSettings;
    // The overlay is asked while it exists, because dragging changes its frame without changing
    // m_frameRect.
    state.frame = m_cropOverlay ? QRectF(m_cropOverlay->getCropRect()) : m_frameRect;
    state.aspectIndex = aspectRatioComboBox->currentIndex();
    state.customWidth = m_customAspectWidth;
    state.customHeight = m_customAspectHeight;
    return state;
}

// Measures the change from the last recorded state; transformCrop passes a starting state of its
// own instead.
void CropWidgetV2::recordModeChange() {
    recordModeChange(m_modeRecorded);
}

void CropWidgetV2::recordModeChange(ModeState before) {
    // Outside crop mode nothing is recorded, and during a restore the overlay's signals must not
    // create new steps.
    if (!m_cropOverlay || m_restoringMode) return;
    const ModeState after = modeState();
    // Mapping and pixel conversion leave tiny rounding differences. The tolerance keeps them from
    // becoming undo steps that change nothing visible.
    const auto same = [](const QRectF& a, const QRectF& b) {
        return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 &&
               std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9;
    };
    // Updated even if nothing is pushed, so the next comparison starts from the present state.
    m_modeRecorded = after;
    if (same(before.frame, after.frame) && before.settings == after.settings &&
        before.transform.isFlipH() == after.transform.isFlipH() &&
        before.transform.isFlipV() == after.transform.isFlipV() &&
        before.transform.rotationAngle() == after.transform.rotationAngle() &&
        before.aspectIndex == after.aspectIndex && before.customWidth == after.customWidth &&
        before.customHeight == after.customHeight)
        return;
    // push() calls redo() at once, and the command lets that first call pass because the change is
    // already on screen.
    m_modeStack->push(new ModeCommand(this, std::move(before), after));
}

// Puts a snapshot back in stages: the panel's values, the controls with their signals blocked, the
// picture in the view and last the overlay.
void CropWidgetV2::restoreModeState(const ModeState& state) {
    m_restoringMode = true;
    m_transformModel = state.transform;
    m_cropSettings = state.settings;
    m_customAspectWidth = state.customWidth;
    m_customAspectHeight = state.customHeight;
    {
        // Unblocked, the list and the two fields would run their handlers, which overwrite the
        // properties and the ratio that were just restored.
        const QSignalBlocker ratios(aspectRatioComboBox);
        const QSignalBlocker width(aspectRatioWidthLineEdit);
        const QSignalBlocker height(aspectRatioHeightLineEdit);
        aspectRatioComboBox->setCurrentIndex(state.aspectIndex);
        aspectRatioWidthLineEdit->setText(QString::number(state.customWidth));
        aspectRatioHeightLineEdit->setText(QString::number(state.customHeight));
    }
    updateCustomAspectValuesFrame();
    m_frameRect = state.frame;
    // The view shows the whole image in the restored orientation under the frame.
    CropSettings whole = getCropSettings();
    whole.cropRect = kUnit;
    if (m_document) m_document->applyCropToModel(whole);
    if (m_cropOverlay) {
        const QSizeF max = maxCropSize();
        m_cropOverlay->setMaxCropSize(max);
        // The ratio goes before the rectangle because setting a ratio can reshape the frame; the
        // saved frame then has the last word.
        setOverlayAspectRatio(max);
        m_cropOverlay->setCropRect(RectFrame(state.frame));
    }
    // Read back from the panel and not copied from the snapshot, so the next change is compared
    // with what the overlay actually shows.
    m_modeRecorded = modeState();
    m_restoringMode = false;
}

void CropWidgetV2::cancelCropMode() {
    // Escape leaves crop mode and hands back what the image holds; nothing new is stored.
    toggleCropMode(false, true);
    // Without a document the panel's own settings stand in for the stored ones.
    emit requestSettingsChange(m_document ? m_document->cropSettings() : m_cropSettings, false);
}

void CropWidgetV2::on_cropModePushButton_toggled(bool checked) {
    toggleCropMode(checked, true);
}

// Collects the current state from the rectangle, the transform model and the list. With the head
// crop off, useAHC and the head properties keep their default values. With it on, the list choice
// and the custom ratio go along, so the panel can show them again.
CropSettings CropWidgetV2::getCropSettings() const {
    CropSettings s;
    s.cropRect = m_cropRect;
    s.flipX = m_transformModel.isFlipH();
    s.flipY = m_transformModel.isFlipV();
    s.rotation = m_transformModel.rotationAngle();
    s.angle45 = 0;
    if (m_ahcActive) {
        s.useAHC = true;
        s.headCropProperties = m_cropSettings.headCropProperties;
        s.headCropProperties.cropIsSet = true;
        s.headCropProperties.uiAR = index2ar(aspectRatioComboBox->currentIndex());
        s.headCropProperties.uiCustomArW = m_customAspectWidth;
        s.headCropProperties.uiCustomArH = m_customAspectHeight;
    }
    return s;
}

void CropWidgetV2::setCropSettings(CropSettings settings) {
    // An open mode is closed before the new values are taken. userTriggered is false, so the
    // user's wish survives and setImageDocument can open the mode again.
    if (showCropButton->isChecked() && m_cropOverlay) {
        emit requestCropModeChange(false, false);
        toggleCropMode(false, false);
    }
    // The list marks the preset of the settings now shown.
    if (settings.useAHC)
        cropPresetWidget->setCurrentHeadCropProperties(&settings.headCropProperties);
    else
        cropPresetWidget->setCurrentCropSettings(&settings);
    m_cropSettings = settings;
    m_cropRect = settings.cropRect;
    m_transformModel = TransformModel(settings);
}

bool CropWidgetV2::isCropToolShown() const {
    return showCropButton->isChecked();
}

void CropWidgetV2::closeCropTool() {
    if (!showCropButton->isChecked()) return;
    // setChecked emits toggled but not clicked, so the click handler has to be called by hand.
    showCropButton->setChecked(false);
    on_showCropButton_clicked(false);
}

void CropWidgetV2::on_showCropButton_clicked(bool checked) {
    m_cropToolShown = checked;
    // Reloading the stored settings discards flips, turns and frames that were not applied, both
    // on opening and on closing.
    if (m_document) setCropSettings(m_document->cropSettings());
    // Closing passes userTriggered as false and so leaves m_cropModeWanted as it was;
    // m_cropToolShown, cleared above, is what keeps the next image from opening in crop mode.
    toggleCropMode(checked, checked);
    // Crop mode had the model show the whole picture, so on closing the stored crop is put back.
    if (!checked && m_document) m_document->applyCropToModel(m_document->cropSettings());
}

// Stores the frame as the image's crop and leaves the mode. Without a frame there is nothing to
// store, so it just ends the wish for the mode.
void CropWidgetV2::on_applyCropButton_clicked() {
    if (!m_cropOverlay) {
        toggleCropMode(false, true);
        return;
    }
    m_cropRect = m_cropOverlay->getCropRect();
    // A frame with a side under 1 % is taken as a reset. The mode stays open then, and nothing is
    // stored.
    if ((m_cropRect.width() == 0 && m_cropRect.height() == 0) ||
        m_cropRect.width() < double(0.01f) || m_cropRect.height() < double(0.01f)) {
        on_resetCropButton_clicked();
        return;
    }
    m_frameRect = m_cropRect;
    // Taken after m_cropRect has received the frame, because during the mode it may still stand
    // for the whole photograph.
    const CropSettings settings = getCropSettings();
    if (m_document) m_document->setCropSettings(settings);
    toggleCropMode(false, true);
    emit requestSettingsChange(settings, true);
    // The next image then starts without crop mode.
    m_cropToolShown = false;
}

// Works on the panel and the frame alone: the document keeps its crop until Apply. Inside crop
// mode the reset is one undo step.
void CropWidgetV2::on_resetCropButton_clicked() {
    thirdsFrameButton->setChecked(true);
    // setChecked does not emit clicked, so the style is set by hand. This also stores the thirds
    // as the style for the next start.
    setFrameStyle(1);
    if (m_cropOverlay) {
        m_cropOverlay->resetCrop();
        m_cropRect = m_cropOverlay->getCropRect();
    }
    m_manualCrop = true;
    // With m_manualCrop set, this always ends with the head crop off, and the call after it
    // rebuilds the ratio list to match.
    updateAHCMode();
    updateAHCControls();
    {
        const bool blocked = aspectRatioComboBox->blockSignals(true);
        // In the list just rebuilt, entry 0 is Original; in the head-crop list it would be 4:5.
        // Signals are blocked because outside crop mode the handler would open it.
        aspectRatioComboBox->setCurrentIndex(0);
        aspectRatioComboBox->blockSignals(blocked);
    }
    autoCropInfoWidget->setCurrentPreset({});
    cropPresetWidget->setCurrentHeadCropProperties(nullptr);
    updateCustomAspectValuesFrame();
    recordModeChange();
}

// Flips the photograph with the given method, or turns it by degrees if that is null, and carries
// the crop and the frame along so that they cover the same part of the picture. The old and the
// new transformation are both needed for that mapping.
void CropWidgetV2::transformCrop(void (TransformModel::*change)(), float degrees) {
    const QTransform previous = m_transformModel.getTransformation(true);
    const bool inMode = m_cropOverlay != nullptr;
    // A turn from outside crop mode starts it: undo there gives the orientation before.
    ModeState before = inMode ? m_modeRecorded : modeState();
    // Read before the overlay learns the new picture size, as the frame has to be mapped from its
    // old position.
    const QRectF frameNow = inMode ? m_cropOverlay->getCropRect() : QRectF();
    if (change)
        (m_transformModel.*change)();
    else
        m_transformModel.rotate(degrees);
    const QTransform current = m_transformModel.getTransformation(true);

    // A flip or turn belongs to crop mode: it is shown at once and stored with the crop on
    // Apply (Enter); Escape, closing the tool or another image give back what the image holds.
    CropSettings next = m_cropSettings;
    next.flipX = m_transformModel.isFlipH();
    next.flipY = m_transformModel.isFlipV();
    next.rotation = m_transformModel.rotationAngle();
    next.angle45 = 0;
    next.cropRect = mapRelative(next.cropRect, previous, current);
    m_cropSettings = next;
    m_frameRect = mapRelative(m_frameRect, previous, current);
    // Opening the mode takes its frame from m_cropRect, so the mapped crop has to be there first.
    // Without an overlay target the mode does not open and no undo step is made.
    if (!inMode) {
        m_cropRect = next.cropRect;
        toggleCropMode(true, true);
        if (m_cropOverlay) {
            before.frame = m_cropOverlay->getCropRect();
            // The frame was opened in the new orientation, while this snapshot belongs to the old
            // one. Mapping with the two transformations swapped takes it back, so undo shows the
            // same part of the picture as it lay before.
            before.frame = mapRelative(before.frame, current, previous);
            recordModeChange(before);
        }
        return;
    }
    // In crop mode the view shows the whole image in its new orientation under the frame.
    CropSettings whole = getCropSettings();
    whole.cropRect = kUnit;
    if (m_document) m_document->applyCropToModel(whole);
    if (m_cropOverlay) {
        const QRectF mapped = mapRelative(frameNow, previous, current);
        m_cropOverlay->setMaxCropSize(maxCropSize());
        m_cropOverlay->setCropRect(RectFrame(mapped));
        m_frameRect = mapped;
    }
    // Passes the state from before the turn, so orientation and frame go back together in one
    // step.
    recordModeChange(before);
}

// Call it after m_transformModel has changed, with the transformation that held before; the
// rectangles are carried from that one to the present one.
void CropWidgetV2::applyTransformationsToCrop(QTransform previous) {
    const QTransform current = m_transformModel.getTransformation(true);
    m_cropRect = mapRelative(m_cropRect, previous, current);
    m_frameRect = mapRelative(m_frameRect, previous, current);
    if (m_cropOverlay) {
        // Taken before the new size is set, so that the old frame is what gets mapped.
        const QRectF taken = m_cropOverlay->getCropRect();
        m_cropOverlay->setMaxCropSize(maxCropSize());
        m_cropOverlay->setCropRect(RectFrame(mapRelative(taken, previous, current)));
    }
}

void CropWidgetV2::setOverlayTarget(QWidget* target) {
    if (target) {
        m_overlayTarget = target;
        if (m_cropOverlay && showCropButton->isChecked()) {
            m_cropOverlay->setParent(target);
            m_cropOverlay->setCropRect(RectFrame(m_frameRect));
            // QWidget::setParent hides the widget, so it has to be shown again on its new target.
            m_cropOverlay->show();
        }
    } else {
        // The frame goes with its operation, so Enter and Escape reach the window again.
        if (m_cropOverlay) endModeHistory();
        if (m_cropOverlay && m_globalOpsManager)
            m_globalOpsManager->removeOperation(m_cropModeOperation);
        delete m_cropOverlay;
        m_cropOverlay = nullptr;
        m_overlayTarget = nullptr;
    }
}

// Saved at once under the key that the constructor reads, so the choice holds for the next start
// too.
void CropWidgetV2::setFrameStyle(int style) {
    QSettings().setValue(cropOverlayStyleKey(), style);
    m_frameStyle = static_cast<CropOverlay::FrameStyle>(style);
    if (m_cropOverlay) m_cropOverlay->setFrameStyle(m_frameStyle);
}

void CropWidgetV2::setCropPresetManager(CropPresetManager* manager) {
    m_cropPresetManager = manager;
    cropPresetWidget->setCropPresetManager(manager);
    // A unique connection keeps a second call with another manager from handling each selection
    // twice.
    connect(cropPresetWidget, &CropPresetWidget::presetSelected, this,
            &CropWidgetV2::onPresetSelected, Qt::UniqueConnection);
}

// A plain crop preset sets the frame directly and switches the head crop off. A head-crop preset
// gives properties instead, from which the rectangle is worked out for the face in this photo.
void CropWidgetV2::onPresetSelected(QSharedPointer<CropPreset> preset) {
    qDebug() << "reacting to CropPresetWidget::presetSelected";
    if (!m_document || !preset) return;
    if (preset->kind == CropPreset::CropSettingsKind) {
        m_headCropPresetAwaitingFaces.reset();
        m_ahcActive = false;
        m_manualCrop = true;
        {
            // Unblocked, the switch would run onHeadCropSwitch, which rebuilds the controls before
            // the preset is taken over.
            const bool blocked = enableAHCRadioButton->blockSignals(true);
            enableAHCRadioButton->setChecked(false);
            enableAHCRadioButton->blockSignals(blocked);
        }
        autoCropAllPushButton->setEnabled(false);
        autoCropInfoWidget->hide();
        // Cut to the photograph, as a preset may hold a rectangle that reaches past it.
        const QRectF r = preset->cropSettings.cropRect & kUnit;
        if (m_cropOverlay) m_cropOverlay->setCropRect(RectFrame(r));
        m_cropRect = r;
        autoCropInfoWidget->setCurrentPreset({});
        const QSizeF max = maxCropSize();
        const QRectF px =
            RectFrame(m_cropRect).fromRelativeCoordinates(QRectF(0, 0, max.width(), max.height()));
        // The ratio choice is kept in the head properties even for a plain crop, because
        // updateARCombo reads it there. On a 6000 by 4000 photo a preset of 0.5 by 0.5 is 3000 by
        // 2000; its ratio of 1.5 is the photo's own, so the list shows Original. The list must be
        // rebuilt before setOverlayAspectRatio, which goes by the selected entry.
        m_cropSettings.headCropProperties.uiAR = CropWidgetUtilsV2::realToAspectRatio(
            px.height() > 0 ? px.width() / px.height() : 0, max);
        updateARCombo();
        setOverlayAspectRatio(max);
        recordModeChange();
    } else if (preset->kind == CropPreset::HeadCropKind) {
        // Applied once the faces are known; without a face it does nothing.
        m_headCropPresetAwaitingFaces.reset();
        const CropImageDocument::Faces faces = m_document->faces();
        // Parked until onFacesKnown calls this method again with it. Choosing another preset or
        // changing the image drops it.
        if (faces == CropImageDocument::Faces::Unknown) m_headCropPresetAwaitingFaces = preset;
        if (faces != CropImageDocument::Faces::Found) return;
        m_manualCrop = false;
        updateAHCMode();
        m_cropSettings.headCropProperties = preset->headCropProperties;
        // The controls come before the crop: they select the preset's ratio in the list, and
        // applyCurrentAHC takes the frame's ratio from there.
        updateAHCControls();
        applyCurrentAHC();
        autoCropInfoWidget->setCurrentPreset(preset);
    }
}

void CropWidgetV2::saveCropPreset() {
    SaveCropPresetDialog dialog(m_cropPresetManager, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString name = dialog.presetName();
    // Without a manager no existing preset is found, and a new one is not kept.
    SharedCropPreset existing = m_cropPresetManager ? m_cropPresetManager->preset(name) : nullptr;
    SharedCropPreset preset = existing;
    if (!preset || preset->builtIn) {
        // Built-in presets never change: a new user preset takes a free name beside them.
        preset = CropPreset::create();
        preset->setName(existing ? cropPresetWidget->uniqueName(name) : name,
                        QStringLiteral("user"));
    }
    if (enableAHCRadioButton->isChecked()) {
        preset->kind = CropPreset::HeadCropKind;
        preset->headCropProperties = m_cropSettings.headCropProperties;
    } else {
        preset->kind = CropPreset::CropSettingsKind;
        preset->cropSettings = getCropSettings();
        // While the mode is on, m_cropRect may be the whole photograph, so the rectangle comes
        // from the frame.
        preset->cropSettings.cropRect = m_cropOverlay ? m_cropOverlay->getCropRect() : m_cropRect;
    }
    // A user preset with this name was changed in place and just reports it; a new object still
    // has to join the manager's list.
    if (preset == existing) {
        qDebug() << "emit existingPreset->changed();";
        emit preset->changed();
    } else if (m_cropPresetManager) {
        m_cropPresetManager->appendPreset(preset);
    }
}

void CropWidgetV2::clippingChanged() {
    emit changed(checkBoxWhites->isChecked(), checkBoxBlacks->isChecked());
}

// Each box that changes emits its own signal. Going from both off to both on emits changed(true,
// false) and then changed(true, true).
void CropWidgetV2::setClippingButtonsState(bool whites, bool blacks) {
    checkBoxWhites->setChecked(whites);
    checkBoxBlacks->setChecked(blacks);
}

void CropWidgetV2::on_faceDetectButton_toggled(bool bOn) {
    // Checks the panel's own blocked state: a caller that blocks the panel's signals can set the
    // button without switching the face mesh for the application.
    if (!signalsBlocked()) AppStateManager::instance()->setFaceMeshOn(bOn);
}

void CropWidgetV2::fill(QLMVPlatform* platform, bool flag, LMVCropSettings* crop,
                        std::shared_ptr<void> holder) {
    HistoContent->fill(platform, flag, crop, std::move(holder));
}

void CropWidgetV2::clear() {
    HistoContent->clear();
}

void CropWidgetV2::hideFD() {
    faceDetectButton->hide();
}

void CropWidgetV2::enableDevParams(bool on) {
    autoCropGroupBox->setVisible(on);
}

// --- Aspect ratios and the automatic head crop.

AspectRatio CropWidgetV2::index2ar(int index) const {
    // An index without an entry, such as -1 from an empty list, gives 5:4. setOverlayAspectRatio
    // falls back to the same ratio, 1.25.
    return m_aspectRatioByIndex.value(index, Aspect5by4);
}

// Not a pure lookup. If the ratio has no entry, it sets the custom width and height to a matching
// ratio and returns the index of Custom. That happens with Original while the head crop is on,
// because that list leaves it out. Asking for Custom itself finds its entry and keeps the custom
// values.
int CropWidgetV2::ar2index(AspectRatio ratio) {
    int custom = 0;
    for (int i = 0; i < m_aspectRatioByIndex.size(); ++i) {
        const AspectRatio choice = m_aspectRatioByIndex.value(i);
        if (choice == AspectCustom) custom = i;
        if (choice == ratio) return i;
    }
    const QPair<int, int> r = CropWidgetUtilsV2::customRatioFor(ratio);
    m_customAspectWidth = r.first;
    m_customAspectHeight = r.second;
    return custom;
}

void CropWidgetV2::updateARCombo() {
    static const AspectRatio order[] = {AspectOriginal, Aspect4by5,   Aspect5by7,
                                        Aspect2by3,     Aspect3by4,   Aspect3by2,
                                        Aspect4by3,     AspectCustom, AspectFreeResize};
    m_aspectRatioByIndex.clear();
    for (AspectRatio choice : order) {
        // Leaving two entries out shifts the others: 4:5 is index 0 with the head crop and 1
        // without, and Custom is 6 or 7. Always translate an index with index2ar and ar2index.
        if (m_ahcActive && (choice == AspectOriginal || choice == AspectFreeResize)) continue;
        // The present size serves as the next key, so keys run from 0 without gaps and match the
        // rows of the list.
        m_aspectRatioByIndex.insert(m_aspectRatioByIndex.size(), choice);
    }
    // Clearing and filling the list changes its index. Unblocked, that would run the selection
    // handler, which opens crop mode when there is no frame.
    const bool blocked = aspectRatioComboBox->blockSignals(true);
    aspectRatioComboBox->clear();
    for (int i = 0; i < m_aspectRatioByIndex.size(); ++i) {
        const AspectRatio choice = m_aspectRatioByIndex.value(i);
        aspectRatioComboBox->addItem(CropWidgetUtilsV2::aspectRatioDisplayName(choice),
                                     int(choice));
    }
    // The selection comes from the stored choice and not from the row selected before, which may
    // mean another ratio in the new list.
    aspectRatioComboBox->setCurrentIndex(
        ar2index(static_cast<AspectRatio>(m_cropSettings.headCropProperties.uiAR)));
    aspectRatioComboBox->blockSignals(blocked);
    updateCustomAspectValuesFrame();
}

void CropWidgetV2::updateCustomAspectValuesFrame() {
    customAspectValuesFrame->setVisible(index2ar(aspectRatioComboBox->currentIndex()) ==
                                        AspectCustom);
}

void CropWidgetV2::setOverlayAspectRatio(QSizeF const& size) {
    if (!m_cropOverlay) return;
    const int index = aspectRatioComboBox->currentIndex();
    if (!m_aspectRatioByIndex.contains(index)) {
        m_cropOverlay->setAspectRatioMode(1.25);
        return;
    }
    const AspectRatio choice = m_aspectRatioByIndex.value(index);
    // The cast avoids integer division: 4 by 5 gives 0.8 and not 0. The height is not zero when it
    // comes from the fields, as values below 1 are refused there.
    if (choice == AspectCustom)
        m_cropOverlay->setAspectRatioMode(double(m_customAspectWidth) / m_customAspectHeight);
    else if (choice == AspectFreeResize)
        m_cropOverlay->setFreeResizeMode();
    else
        m_cropOverlay->setAspectRatioMode(CropWidgetUtilsV2::aspectRatioToReal(choice, size));
}

void CropWidgetV2::on_aspectRatioComboBox_currentIndexChanged(int index) {
    // Picking a ratio outside crop mode opens the mode; the rest of this handler needs a frame to
    // work on.
    if (!m_cropOverlay) {
        toggleCropMode(true, true);
        return;
    }
    // With the head crop on, the properties are read from the controls and the offsets start again
    // at zero. The controls are then updated, which also sets the ratio list, before the
    // properties are fitted to the present frame.
    if (m_ahcActive) {
        m_cropSettings.useAHC = true;
        m_cropSettings.headCropProperties = getHeadCropProperties();
        m_cropSettings.headCropProperties.targetHeadTopGap = 0;
        m_cropSettings.headCropProperties.offX = 0;
        m_cropSettings.headCropProperties.offY = 0;
        updateAHCControls();
        udateHcpOnUserTweak();
        return;
    }
    m_cropSettings.headCropProperties.uiAR = index2ar(index);
    setOverlayAspectRatio(maxCropSize());
    updateAHCControls();
    recordModeChange();
}

// Runs on each change of either field, so half-typed text is normal: anything not acceptable is
// ignored and the last good ratio stays in force.
void CropWidgetV2::applyCustomAspectChange() {
    QString wText = aspectRatioWidthLineEdit->text();
    QString hText = aspectRatioHeightLineEdit->text();
    int pos = 0;
    const bool wOk = m_customValueValidator->validate(wText, pos) == QValidator::Acceptable;
    const bool hOk = m_customValueValidator->validate(hText, pos) == QValidator::Acceptable;
    bool wNumber = false;
    bool hNumber = false;
    int w = wText.toInt(&wNumber);
    int h = hText.toInt(&hNumber);
    if (!wNumber || !hNumber) w = h = 0;
    if (w <= 0 || h <= 0 || !wOk || !hOk) return;
    const double ratio = double(w) / double(h);
    // The validator allows 1 to 1000 on each side, which still permits extreme pairs: 5 by 1000 is
    // 0.005 and 1000 by 1 is 1000, and both are refused.
    if (ratio < 0.01 || ratio > 999.9) return;
    m_customAspectWidth = w;
    m_customAspectHeight = h;
    // The list's index has not changed, so it emits nothing; the handler is called directly to
    // take the new ratio.
    on_aspectRatioComboBox_currentIndexChanged(aspectRatioComboBox->currentIndex());
}

// Builds a new object from the controls, so fields without a control, such as targetHeadTopGap,
// have their default values and not those of m_cropSettings.
QHeadCropProperties CropWidgetV2::getHeadCropProperties() const {
    QHeadCropProperties p;
    p.type = typeComboBox->currentIndex();
    p.headSize = headSize_doubleSpinBox->value();
    p.offX = headPosX_doubleSpinBox->value();
    p.offY = headPosY_doubleSpinBox->value();
    const AspectRatio c = index2ar(aspectRatioComboBox->currentIndex());
    if (c == AspectCustom) {
        p.widthRatio = m_customAspectWidth;
        p.heightRatio = m_customAspectHeight;
    } else {
        // The image size matters for Original, which has no fixed ratio. Without a document the
        // ratio is 0 to 0.
        const QSize size = m_document ? m_document->sizeFullRes() : QSize(0, 0);
        const QPair<int, int> r =
            m_document ? CropWidgetUtilsV2::aspectRatioToHeadRatio(c, size.width(), size.height())
                       : qMakePair(0, 0);
        p.widthRatio = r.first;
        p.heightRatio = r.second;
    }
    p.uiAR = c;
    return p;
}

void CropWidgetV2::applySpinnerChange() {
    // Changes to the head controls count only while the head crop is active; otherwise they would
    // overwrite the stored properties.
    if (!m_document || !m_ahcActive) return;
    m_cropSettings.headCropProperties = getHeadCropProperties();
    applyCurrentAHC();
}

// Goes from head properties to rectangle to frame; udateHcpOnUserTweak goes the other way.
void CropWidgetV2::applyCurrentAHC() {
    if (!m_document) return;
    const QRectF r = m_document->getHeadCropRect(m_cropSettings.headCropProperties);
    if (r.width() == 0 && r.height() == 0) return;
    m_cropRect = r;
    // A rectangle that runs past the photograph or has a side under 1 % stops here, and the frame
    // stays where it was.
    if (!usable(r)) return;
    m_frameRect = r;
    if (m_cropOverlay) {
        // The ratio is set first, since it can reshape the frame; the computed rectangle follows.
        setOverlayAspectRatio(QSizeF(r.width(), r.height()));
        m_cropOverlay->setCropRect(RectFrame(r));
    }
}

// After a drag, the head properties are fitted to the new frame, and the crop is then computed
// again from them. The frame therefore ends up where the properties put it, which can differ
// slightly from where it was dropped.
void CropWidgetV2::udateHcpOnUserTweak() {
    if (!m_ahcActive || !m_cropOverlay) return;
    m_cropRect = m_cropOverlay->getCropRect();
    if (!usable(m_cropRect)) return;
    if (m_document)
        m_document->updateHeadCropPropertiesForCropRect(&m_cropSettings.headCropProperties,
                                                        m_cropRect);
    applyCurrentAHC();
    updateAHCControls();
}

CropImageDocument::Faces CropWidgetV2::faces() const {
    // No document counts as no face, so updateAHCMode then settles on the manual crop.
    return m_document ? m_document->faces() : CropImageDocument::Faces::None;
}

// Derives m_ahcActive from two things: a face must be found and the user must not have chosen the
// manual crop. No face makes the crop manual, while unknown faces just keep the head crop off for
// now. A stored head crop thus gives false at first and true once a face is found.
bool CropWidgetV2::updateAHCMode() {
    const CropImageDocument::Faces known = faces();
    m_faceFound = known == CropImageDocument::Faces::Found;
    if (m_faceFound) {
        m_ahcActive = !m_manualCrop;
    } else {
        // While the faces are not known the panel shows no head crop; the choice stays.
        if (known == CropImageDocument::Faces::None) m_manualCrop = true;
        m_ahcActive = false;
    }
    return m_ahcActive;
}

void CropWidgetV2::onFacesKnown() {
    if (!m_document) return;
    const bool wasActive = m_ahcActive;
    // Acts only on the change from off to on, so a repeated signal does not reset the properties
    // of a head crop already in use.
    if (updateAHCMode() && !wasActive) {
        // The stored head crop, whose properties crop mode may have replaced meanwhile.
        const CropSettings stored = m_document->cropSettings();
        if (stored.useAHC) m_cropSettings.headCropProperties = stored.headCropProperties;
        // Without a frame the stored rectangle stays; toggleCropMode works from m_cropRect when it
        // opens the mode.
        if (m_cropOverlay) applyCurrentAHC();
    }
    updateAHCControls();
    if (const QSharedPointer<CropPreset> preset = m_headCropPresetAwaitingFaces) {
        // Cleared before the call, because onPresetSelected may park the preset again if the faces
        // are unknown after all. The local pointer keeps it alive meanwhile.
        m_headCropPresetAwaitingFaces.reset();
        onPresetSelected(preset);
    }
}

// Writes the head-crop state into the controls and rebuilds the ratio list. Call it after
// m_ahcActive, m_faceFound or the head properties change; it reads them and does not work them
// out.
void CropWidgetV2::updateAHCControls() {
    // setChecked would otherwise run onHeadCropSwitch, which calls this method again.
    const bool radioBlocked = enableAHCRadioButton->blockSignals(true);
    autoCropGroupBox->setEnabled(m_ahcActive);
    enableAHCRadioButton->setEnabled(m_faceFound);
    // Must come before setChecked, which has no effect on a button that is not checkable.
    enableAHCRadioButton->setCheckable(m_faceFound);
    enableAHCRadioButton->setChecked(m_ahcActive);
    autoCropInfoWidget->setVisible(m_ahcActive);
    autoCropAllPushButton->setEnabled(m_ahcActive);
    if (m_ahcActive) {
        // If one of these sent its signal, applySpinnerChange or the ratio handlers would read the
        // controls half updated and write that mix back into the properties.
        QList<QObject*> quiet = {typeComboBox,
                                 headSize_doubleSpinBox,
                                 headPosX_doubleSpinBox,
                                 headPosY_doubleSpinBox,
                                 headSize_slider,
                                 headPosX_slider,
                                 headPosY_slider,
                                 aspectRatioComboBox,
                                 aspectRatioWidthLineEdit,
                                 aspectRatioHeightLineEdit};
        QList<bool> was;
        // Keeps each earlier state, so a control that was already blocked by a caller stays
        // blocked afterwards.
        for (QObject* o : quiet) was << o->blockSignals(true);
        QHeadCropProperties p = m_cropSettings.headCropProperties;
        typeComboBox->setCurrentIndex(p.type);
        headSize_doubleSpinBox->setValue(p.headSize);
        headPosX_doubleSpinBox->setValue(p.offX);
        headPosY_doubleSpinBox->setValue(p.offY);
        // The sliders are set by hand because the blocked spin boxes do not move them now.
        headSize_slider->setValue(tenths(p.headSize));
        headPosX_slider->setValue(tenths(p.offX));
        headPosY_slider->setValue(tenths(p.offY));
        autoCropInfoWidget->setCurrentHeadCropProperties(p);
        cropPresetWidget->setCurrentHeadCropProperties(&p);
        aspectRatioWidthLineEdit->setText(QString::number(p.widthRatio));
        aspectRatioHeightLineEdit->setText(QString::number(p.heightRatio));
        for (int i = 0; i < quiet.size(); ++i) quiet[i]->blockSignals(was[i]);
    } else {
        autoCropInfoWidget->setCurrentPreset({});
        cropPresetWidget->setCurrentHeadCropProperties(nullptr);
    }
    enableAHCRadioButton->blockSignals(radioBlocked);
    // Last, since which entries the list has depends on m_ahcActive and which is selected on the
    // head properties.
    updateARCombo();
}

// Follows the user's switch. Switching on starts from fixed values and not from the last head
// crop; switching off keeps the present rectangle.
void CropWidgetV2::onHeadCropSwitch(bool on) {
    m_manualCrop = !on;
    autoCropAllPushButton->setEnabled(on);
    autoCropInfoWidget->setVisible(on);
    const CropImageDocument::Faces known = faces();
    m_faceFound = known == CropImageDocument::Faces::Found;
    if (m_faceFound) {
        m_ahcActive = on;
        if (on) {
            QHeadCropProperties& p = m_cropSettings.headCropProperties;
            // The starting crop is three heads in size, centred without offset, in 4:5, which is
            // the first entry of the head-crop list.
            p.headSize = 3.0;
            p.offX = 0;
            p.offY = 0;
            p.targetHeadTopGap = 0;
            p.type = 0;
            p.cropIsSet = false;
            p.uiAR = Aspect4by5;
            // Before applyCurrentAHC, which takes the frame's ratio from the list: 4:5 has to be
            // selected there first.
            updateAHCControls();
            applyCurrentAHC();
            cropPresetWidget->setDefaultPreset();
        } else {
            updateAHCControls();
        }
    } else {
        // With the faces still unknown, m_manualCrop keeps what the user asked for and
        // onFacesKnown can act on it; if there is no face, the wish is dropped.
        m_ahcActive = false;
        if (known == CropImageDocument::Faces::None) m_manualCrop = true;
        updateAHCControls();
    }
    cropPresetWidget->setAutoHeadCropEnabled(on);
}
