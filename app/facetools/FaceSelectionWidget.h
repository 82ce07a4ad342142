// FaceSelectionWidget: the faces of the current photograph as thumbnails. Picking one zooms the
// view to it; a face the detector missed is added by clicking its two eyes on the photograph;
// the control-points box shows the editable faces on the image. The panel drives the image's
// faces model and mirrors it; it edits no correction parameters.
#ifndef KESTRUM_FACESELECTIONWIDGET_H
#define KESTRUM_FACESELECTIONWIDGET_H

#include <QImage>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <memory>

#include "GenericToolWidget.h"
#include "SFBFacesModel.h"

namespace Ui {
class FaceSelectionWidgetForm;
}
class QLMVPlatform;
class QAction;
class QListWidgetItem;

class FaceSelectionWidget : public GenericToolWidget {
    Q_OBJECT
public:
    explicit FaceSelectionWidget(QWidget* parent = nullptr);
    ~FaceSelectionWidget() override;

    // Binds the panel to an image's faces model, or to none with null.
    void setSFBFacesModel(SFBFacesModel* model);
    SFBFacesModel* sfbFacesModel() const { return m_model; }
    // Manual face addition is suspended while the crop tool is active.
    void setSuspendFaceAddition(bool suspend);
    // Enables or disables picking faces, while the list holds faces.
    void toggleFaceSelectionEnabled(bool enabled);
    void pressOnKeyboard();

    bool isHandEdited() const { return m_handEdited; }
    // The list's context-menu entry that removes the selected face.
    QAction* removeFaceAction() const { return m_removeFaceAction; }
    Ui::FaceSelectionWidgetForm* form() const { return m_ui.get(); }

    // The uncorrected full-size picture for thumbnails, with the full-resolution width in its
    // text "fullWidth". False when the platform gives no picture or no width of at least 1.
    static bool getFullImage(QLMVPlatform* platform, QImage& image);
    // The part of `image` that shows a face rectangle given in full-resolution pixels, for a
    // picture `scale` times the full resolution.
    static QRect thumbnailRect(const LMVRECT& face, float scale);
    // Shows the face's thumbnail cut from `image`; no picture when the image has no width.
    static void fillFaceItem(QListWidgetItem* item, const SFBFace& face, QImage image);

signals:
    // The picked face's rectangle in full-resolution pixels.
    void faceSelected(QRect faceRect);

public slots:
    void on_manuallyAddFaceButton_clicked();
    void on_faceListWidget_itemSelectionChanged();
    void on_faceListWidget_itemClicked();
    void on_okManuallyFaceAddButton_clicked();
    void on_cancelManuallyFaceAddButton_clicked();
    void on_resetManuallyFaceAddButton_clicked();
    void on_controlPointsCheckBox_toggled(bool bOn);
    void modelFaceAdd(SFBFace face);
    void modelFaceUpdate(SFBFace face);
    void updateUiControls();
    // Removes the face of the current list item (Delete key, context menu), undoably.
    void removeSelectedFace();
    void modelFaceDelete(int faceId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void updateButtonsAndCursor();
    void addFaceItem(const SFBFace& face, QImage image);
    static bool isUnderCreation(const SFBFace& face) { return face.editing && !face.stored; }

    std::unique_ptr<Ui::FaceSelectionWidgetForm> m_ui;
    QPointer<SFBFacesModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    QMap<int, QListWidgetItem*> m_faceItems;
    bool m_handEdited = false;
    bool m_createdFaceValid = false;
    bool m_suspended = false;
    QAction* m_removeFaceAction = nullptr;
};

#endif
