// RetouchingWidget: the Retouching 2.0 switch, a header whose enabler chooses the face retouch
// engine (on) or the face-beautification kit (off) for layer 0; it sets the retouch road of its
// context, which the other face panels follow.
#ifndef KESTRUM_RETOUCHINGWIDGET_H
#define KESTRUM_RETOUCHINGWIDGET_H

#include <QList>
#include <memory>

#include "LMVPlatformTypes.h"
#include "ParameterPanel.h"

class QLabel;

namespace Ui {
class RetouchingWidgetForm;
}

// The faces of a photograph as the retouch engine sees them.
struct RetouchFaceCounts {
    int retouched = 0;  // mesh faces that pass the engine's face test
    int tooSmall = 0;   // mesh faces it leaves out for their size
    int byHand = 0;     // listed faces without a mesh face: added by hand, never retouched here
    bool operator==(const RetouchFaceCounts& o) const {
        return retouched == o.retouched && tooSmall == o.tooSmall && byHand == o.byHand;
    }
};

class RetouchingWidget : public ParameterPanel {
    Q_OBJECT
public:
    // Counts the mesh faces (478 x 3 normalised floats each) of a photograph of width x height
    // against the engine's face test, and the listed faces (full-resolution rectangles) that no
    // mesh face lies in.
    static RetouchFaceCounts countFaces(int meshFaces, const float* landmarks, int photoWidth,
                                        int photoHeight, const QList<LMV_FACE>& listed);
    // Shows under the header which faces Retouching 2.0 leaves alone, if any, and the road that
    // retouches them, in the words of the switch's state (kept up with its toggles).
    void setFaceCounts(const RetouchFaceCounts& counts);
    // The notice shown, empty when every face is retouched.
    QString notice() const;
    QLabel* noticeLabel() const { return m_notice; }

    explicit RetouchingWidget(QWidget* parent = nullptr);
    ~RetouchingWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;

    Ui::RetouchingWidgetForm* form() const { return m_ui.get(); }

private:
    void showNotice();
    // Tells the context the road the switch stands for.
    void publishRoad();

    std::unique_ptr<Ui::RetouchingWidgetForm> m_ui;
    QLabel* m_notice = nullptr;
    RetouchFaceCounts m_counts;
};

#endif
