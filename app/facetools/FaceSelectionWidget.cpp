/*
 * Shows the faces of an SFBFacesModel as a thumbnail list and turns clicks and keys into calls on
 * that model. Edits travel in a circle: a button or key asks the model for a change, the model's
 * request signals come back to the modelFace slots, and those update the list, the buttons and the
 * cursor. m_faceItems maps face ids to list items and holds real faces only, so an empty map means
 * that the list shows the placeholder or nothing. setSFBFacesModel() must supply a model before
 * faces can be listed, added or removed.
 */
#include "FaceSelectionWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <cmath>

#include "AppStateManager.h"
#include "FaceToolRows.h"
#include "QLMVPlatform.h"
#include "ToolHeaderWidget.h"
#include "ui_FaceSelectionWidget.h"

namespace {

// Image text key under which getFullImage() leaves the width that fillFaceItem() reads back; both
// must use the same key.
const char kFullWidth[] = "fullWidth";

// Rounds halves upwards for either sign: 50.5 gives 51 and -2.5 gives -2.
int roundHalfUp(double v) {
    return int(std::floor(v + 0.5));
}

// Tells whether the top override cursor is a cross. It looks at the shape only, not at who set it.
bool crossOnTop() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::CrossCursor;
}

}  // namespace

FaceSelectionWidget::FaceSelectionWidget(QWidget* parent)
    : GenericToolWidget(parent), m_ui(new Ui::FaceSelectionWidgetForm) {
    Ui::FaceSelectionWidgetForm& ui = *m_ui;
    // setupUi() also connects the on_<object>_<signal> slots by name, which is why they have no
    // connect() here. Renaming a form widget or such a slot breaks the link without a compile
    // error.
    ui.setupUi(this);
    ToolHeaderWidget* header = ui.toolHeaderWidget;
    FaceToolRows::setupPanel(this, header, ui.groupBox, tr("Face Selection"),
                             QStringLiteral("faceselectiongroup"));
    // The panel is always enabled: its switch is on and out of sight.
    header->setEnablerButtonVisible(false);
    header->resetButtonsVisibility();
    header->getEnablerButton()->setChecked(true);
    setGroupEnabler(header->getEnablerButton());
    addEnablerGroup({ui.faceListWidget});
    addEnablerGroup({ui.controlPointsCheckBox});
    addEnablerGroup({ui.manuallyAddFaceButton});
    ui.faceListWidget->setContentsMargins(0, 0, 0, 0);
    ui.faceListWidget->setSpacing(4);
    // A face the detector found by mistake is taken off the list, and out of the corrections.
    m_removeFaceAction = new QAction(tr("Remove Face"), this);
    m_removeFaceAction->setShortcut(QKeySequence(Qt::Key_Delete));
    // Limits Delete to the moments when the list itself has the focus, so the key keeps its
    // meaning elsewhere in the window.
    m_removeFaceAction->setShortcutContext(Qt::WidgetShortcut);
    connect(m_removeFaceAction, &QAction::triggered, this,
            &FaceSelectionWidget::removeSelectedFace);
    // The action has to belong to the list: ActionsContextMenu builds the menu from the list's own
    // actions, and the widget shortcut follows the list's focus.
    ui.faceListWidget->addAction(m_removeFaceAction);
    ui.faceListWidget->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui.faceListWidget->installEventFilter(this);
    updateButtonsAndCursor();
    setupShowButton(QStringLiteral("ShowFaceSelectionTool"),
                    FaceToolRows::showAction(this, QStringLiteral("A")), header->getShowButton(),
                    true);
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this,
            &FaceSelectionWidget::updateUiControls);
}

// m_model is a QPointer, so a model destroyed before the panel reads as null here.
FaceSelectionWidget::~FaceSelectionWidget() {
    // A face creation left open must not leave the cross cursor behind.
    if (m_model && m_model->isAddingFaces() && crossOnTop())
        QGuiApplication::restoreOverrideCursor();
}

void FaceSelectionWidget::setSFBFacesModel(SFBFacesModel* model) {
    // Only the connections made for the previous model are dropped; otherwise its signals would go
    // on changing a list that now shows another image.
    for (const QMetaObject::Connection& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    updateButtonsAndCursor();
    m_ui->faceListWidget->clearSelection();
    fill();
    // The null check comes after the refresh, so unbinding also empties the list and disables the
    // buttons.
    if (!model) return;
    m_modelConnections << connect(model, &SFBFacesModel::requestFacelistChange, this,
                                  &FaceSelectionWidget::fill)
                       << connect(model, &SFBFacesModel::requestFaceAdd, this,
                                  &FaceSelectionWidget::modelFaceAdd)
                       << connect(model, &SFBFacesModel::requestFaceChange, this,
                                  &FaceSelectionWidget::modelFaceUpdate)
                       << connect(model, &SFBFacesModel::requestFaceCreationChange, this,
                                  &FaceSelectionWidget::updateButtonsAndCursor)
                       << connect(model, &SFBFacesModel::requestFaceDelete, this,
                                  &FaceSelectionWidget::modelFaceDelete);
}

void FaceSelectionWidget::setSuspendFaceAddition(bool suspend) {
    m_suspended = suspend;
    updateButtonsAndCursor();
}

void FaceSelectionWidget::toggleFaceSelectionEnabled(bool enabled) {
    if (!m_faceItems.isEmpty()) m_ui->faceListWidget->setEnabled(enabled);
}

void FaceSelectionWidget::pressOnKeyboard() {
    m_ui->toolHeaderWidget->toggleShowButton();
}

// Rebuilds the whole list from the model. Without a model or a usable picture the list stays
// empty, without even the placeholder. A new face still being created is skipped until it is
// stored.
void FaceSelectionWidget::fill() {
    QListWidget* list = m_ui->faceListWidget;
    list->clear();
    m_faceItems.clear();
    QImage image;
    if (!m_model || !getFullImage(m_model->platform(), image)) return;
    // clear() has deleted the old items, so the map was emptied with it to leave no dangling
    // pointers.
    const QList<SFBFace> faces = m_model->faces();
    // The face thumbnails sit on an 80 x 80 grid; the note that there are none takes a cell
    // as wide as itself, so that it is not cut to the thumbnails' width.
    if (faces.isEmpty()) {
        list->setGridSize(QSize(280, 92));
        // Carries no Qt::UserRole id, which is how the selection and removal code tells it from a
        // face.
        auto* item = new QListWidgetItem(tr("No faces detected"), list);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(280, 92));
        return;
    }
    list->setGridSize(QSize(80, 80));
    for (const SFBFace& face : faces)
        if (!isUnderCreation(face)) addFaceItem(face, image);
}

bool FaceSelectionWidget::getFullImage(QLMVPlatform* platform, QImage& image) {
    // The platform calls count as successful only when they return 0. On a later failure `image`
    // may already have been filled, so callers must go by the result.
    if (!platform || platform->getImage(image, true, true) != 0) return false;
    int fullWidth = 0;
    if (platform->getImageProperties(nullptr, nullptr, nullptr, &fullWidth, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr) != 0 ||
        fullWidth < 1)
        return false;
    // The width travels inside the image, so fillFaceItem() can work out the scale without asking
    // the platform again.
    image.setText(QLatin1String(kFullWidth), QString::number(fullWidth));
    return true;
}

void FaceSelectionWidget::addFaceItem(const SFBFace& face, QImage image) {
    auto* item = new QListWidgetItem();
    fillFaceItem(item, face, image);
    m_ui->faceListWidget->addItem(item);
    m_faceItems.insert(face.id, item);
}

// Rounds the two edges rather than the size, so rectangles that share an edge still meet after
// scaling. With scale 0.5, x 101 and width 101 give edges 50.5 and 101, rounded to 51 and 101:
// columns 51 to 100, 50 pixels wide.
QRect FaceSelectionWidget::thumbnailRect(const LMVRECT& face, float scale) {
    const float x = face.x * scale, y = face.y * scale;
    const float w = face.width * scale, h = face.height * scale;
    const QPoint topLeft(roundHalfUp(x), roundHalfUp(y));
    // QRect's two-point constructor includes the far corner, hence the - 1.
    const QPoint farCorner(roundHalfUp(double(x) + double(w)) - 1,
                           roundHalfUp(double(y) + double(h)) - 1);
    return QRect(topLeft, farCorner);
}

void FaceSelectionWidget::fillFaceItem(QListWidgetItem* item, const SFBFace& face, QImage image) {
    item->setSizeHint(QSize(92, 88));
    item->setData(Qt::UserRole, face.id);
    const float fullWidth = image.text(QLatin1String(kFullWidth)).toFloat();
    // A missing text converts to 0, and the negated test also rejects NaN, so the division below
    // always has a width of at least 1.
    if (image.isNull() || !(fullWidth >= 1)) {
        item->setIcon(QIcon());
        return;
    }
    // A picture 1500 wide of a 6000 wide original gives 0.25, so a face at x 400 is cut from x
    // 100.
    const float scale = float(image.width()) / fullWidth;
    // While a face is being edited its thumbnail keeps to the committed rectangle, not the one in
    // progress.
    const LMV_FACE& record = face.editing ? face.committedFace : face.currentFace;
    const QImage cut = image.copy(thumbnailRect(record.rect, scale));
    const qreal ratio = QGuiApplication::primaryScreen()
                            ? QGuiApplication::primaryScreen()->devicePixelRatio()
                            : 1.0;
    // The ratio is rounded to a whole number first: 1.5 gives 160 pixels, 1.25 gives 80.
    const int side = 80 * qRound(ratio);
    const QPixmap picture =
        QPixmap::fromImage(cut.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QIcon icon;
    icon.addPixmap(picture, QIcon::Normal);
    // The same picture is set for the selected state, because Qt would otherwise derive a tinted
    // one.
    icon.addPixmap(picture, QIcon::Selected);
    item->setIcon(icon);
}

void FaceSelectionWidget::on_faceListWidget_itemSelectionChanged() {
    QListWidgetItem* item = m_ui->faceListWidget->currentItem();
    if (!m_model || !item) return;
    // The "No faces detected" item names no face.
    const QVariant id = item->data(Qt::UserRole);
    if (!id.isValid()) return;
    const SFBFace face = m_model->face(id.toInt());
    if (face.isEmpty()) return;
    const LMVRECT& r = face.currentFace.rect;
    emit faceSelected(QRect(r.x, r.y, r.width, r.height));
}

// Clicking the face that is already selected changes no selection, so the click is handled too and
// the view can return to that face.
void FaceSelectionWidget::on_faceListWidget_itemClicked() {
    on_faceListWidget_itemSelectionChanged();
}

void FaceSelectionWidget::on_manuallyAddFaceButton_clicked() {
    // Checked before the creation starts, so the control points are already switched on when the
    // user begins to click.
    m_ui->controlPointsCheckBox->setChecked(true);
    if (m_model) m_model->startFaceCreation();
}

void FaceSelectionWidget::on_okManuallyFaceAddButton_clicked() {
    // The flag tells the two ways out apart: true here to accept the face, false in the cancel
    // slot.
    if (m_model) m_model->endFaceCreation(m_model->currentlyAddedFaceId(), true);
    m_ui->controlPointsCheckBox->setChecked(true);
}

void FaceSelectionWidget::on_cancelManuallyFaceAddButton_clicked() {
    if (m_model) m_model->endFaceCreation(m_model->currentlyAddedFaceId(), false);
}

void FaceSelectionWidget::on_resetManuallyFaceAddButton_clicked() {
    if (m_model) m_model->reset();
    // Cleared after reset(), because the modelFace slots set this flag and may run while the model
    // resets.
    m_handEdited = false;
    updateButtonsAndCursor();
}

void FaceSelectionWidget::on_controlPointsCheckBox_toggled(bool bOn) {
    // updateUiControls() blocks this panel's signals, not those of the check box, so this slot
    // still runs then. Returning here keeps a state just read from the manager from being written
    // back to it.
    if (signalsBlocked()) return;
    AppStateManager::instance()->setFaceState(true, bOn, false);
}

void FaceSelectionWidget::modelFaceAdd(SFBFace face) {
    // A face under creation or being edited is not listed yet.
    if (face.editing) {
        // The OK button is enabled only while this is true.
        m_createdFaceValid = face.isValid();
    } else {
        if (m_faceItems.isEmpty()) {
            // The placeholder goes, and with it its wide cell.
            m_ui->faceListWidget->clear();
            m_ui->faceListWidget->setGridSize(QSize(80, 80));
        }
        QImage image;
        if (m_model && getFullImage(m_model->platform(), image)) {
            addFaceItem(face, image);
            m_handEdited = true;
        }
    }
    updateButtonsAndCursor();
}

// Takes two cases: a finished change to a listed face renews its thumbnail, while a change to the
// face being added only updates whether it can be accepted. Updates for other ids are ignored.
void FaceSelectionWidget::modelFaceUpdate(SFBFace face) {
    QListWidgetItem* item = m_faceItems.value(face.id);
    if (!face.editing && item) {
        QImage image;
        if (m_model && getFullImage(m_model->platform(), image)) {
            fillFaceItem(item, face, image);
            m_handEdited = true;
        }
        updateButtonsAndCursor();
    } else if (m_model && face.id == m_model->currentlyAddedFaceId()) {
        m_createdFaceValid = face.isValid();
        updateButtonsAndCursor();
    }
}

bool FaceSelectionWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->faceListWidget && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Backspace works like Delete. Returning true stops the list from handling the key as
        // well.
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            removeSelectedFace();
            return true;
        }
    }
    return GenericToolWidget::eventFilter(watched, event);
}

void FaceSelectionWidget::removeSelectedFace() {
    QListWidgetItem* item = m_ui->faceListWidget->currentItem();
    // The current item can outlast its selection, so isSelected() is checked as well; a face is
    // never removed while another is being added.
    if (!m_model || !item || !item->isSelected() || m_model->isAddingFaces()) return;
    const QVariant id = item->data(Qt::UserRole);
    if (!id.isValid()) return;
    // The list is not touched here; the item goes when the model's requestFaceDelete reaches
    // modelFaceDelete().
    m_model->deleteFace(id.toInt());
}

void FaceSelectionWidget::modelFaceDelete(int faceId) {
    // take() removes the map entry before the item is deleted, so no pointer to it remains. An
    // unknown id ends the call with nothing changed.
    QListWidgetItem* item = m_faceItems.take(faceId);
    if (!item) return;
    m_handEdited = true;
    // Taking the current item away must not zoom to the next face.
    const bool wasBlocked = m_ui->faceListWidget->blockSignals(true);
    delete item;
    m_ui->faceListWidget->blockSignals(wasBlocked);
    // With the last face gone, the list is rebuilt so that the placeholder can return.
    if (m_faceItems.isEmpty()) fill();
    updateButtonsAndCursor();
}

void FaceSelectionWidget::updateUiControls() {
    const bool wasBlocked = blockSignals(true);
    Ui::FaceSelectionWidgetForm& ui = *m_ui;
    ui.instructionLabel->setText(
        tr("<html><head/><body><p>Click on the first eye and then the second (from screen left "
           "to right) to manually add a face</p></body></html>"));
    const bool on = AppStateManager::instance()->controlPointsOn();
    ui.controlPointsCheckBox->setChecked(on);
    ui.instructionLabel->setVisible(on);
    blockSignals(wasBlocked);
}

// Derives the buttons and the cursor afresh from the model, m_suspended, m_createdFaceValid and
// m_handEdited, so it must be called after any of these changes. Suspending during a creation
// leaves OK and Cancel visible but disabled and takes the cross away.
void FaceSelectionWidget::updateButtonsAndCursor() {
    Ui::FaceSelectionWidgetForm& ui = *m_ui;
    const bool bound = m_model;
    const bool adding = bound && m_model->isAddingFaces();
    ui.cancelManuallyFaceAddButton->setVisible(adding);
    ui.cancelManuallyFaceAddButton->setEnabled(bound && !m_suspended);
    ui.okManuallyFaceAddButton->setVisible(adding);
    ui.okManuallyFaceAddButton->setEnabled(bound && !m_suspended && m_createdFaceValid);
    ui.resetManuallyFaceAddButton->setVisible(!adding && m_handEdited);
    ui.resetManuallyFaceAddButton->setEnabled(bound);
    ui.manuallyAddFaceButton->setVisible(!adding);
    ui.manuallyAddFaceButton->setEnabled(bound && !m_suspended);
    ui.instructionLabel->setVisible(adding);
    if (adding && !m_suspended) {
        // Override cursors form a stack. Pushing only when no cross is on top keeps repeated calls
        // to one entry, which a single restore removes.
        if (!crossOnTop()) QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    } else if (crossOnTop()) {
        QGuiApplication::restoreOverrideCursor();
    }
}
