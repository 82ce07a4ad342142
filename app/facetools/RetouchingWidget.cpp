/*
 * Runs the switch between the two face engines and the notice below it. A user's toggle refreshes
 * the notice, emits changed and then publishes the road; a read sets the switch with signals
 * blocked and publishes the road afterwards. The notice is worded from the kept face counts and
 * the switch, so showNotice runs again when either changes.
 */
#include "RetouchingWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QRectF>

#include "FaceToolRows.h"
#include "QLMVParams.h"
#include "retouch_precalc.h"
#include "ui_RetouchingWidget.h"

RetouchingWidget::RetouchingWidget(QWidget* parent)
    : ParameterPanel(parent), m_ui(new Ui::RetouchingWidgetForm) {
    m_ui->setupUi(this);
    setFixedWidth(305);
    m_ui->toolHeaderWidget->setTitle(tr("(BETA) Retouching 2.0"));
    setGroupEnabler(m_ui->toolHeaderWidget->getEnablerButton());
    connect(m_ui->toolHeaderWidget->getEnablerButton(), &QAbstractButton::toggled, this, [this] {
        showNotice();
        // A user's toggle: stored first, then the panels that follow the road adapt, also
        // without a photograph. A read tells them itself.
        if (signalsBlocked()) return;
        emit changed(false);
        publishRoad();
    });
    setupShowButton(QStringLiteral("ShowRetouchingTool"), FaceToolRows::showAction(this, QString()),
                    m_ui->toolHeaderWidget->getShowButton(), true);
    bindings().bind(m_ui->toolHeaderWidget->getEnablerButton(), &LMVParams::bComplexionAdjustment);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("faceNoticeLabel"));
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(0, 8, 12, 0);
    m_notice->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->insertWidget(1, m_notice);
}

// Tests each mesh face for size and collects its centre, then looks for listed faces that hold no
// centre. Without landmarks or with a zero photo size there are no centres, so each listed face
// with a non-negative id counts as added by hand.
RetouchFaceCounts RetouchingWidget::countFaces(int meshFaces, const float* landmarks,
                                               int photoWidth, int photoHeight,
                                               const QList<LMV_FACE>& listed) {
    RetouchFaceCounts counts;
    QList<QPointF> centres;
    if (landmarks && photoWidth > 0 && photoHeight > 0) {
        constexpr int kPoints = 478;
        for (int i = 0; i < meshFaces; ++i) {
            // Faces lie back to back, 478 landmarks of three floats each: the face at index 2
            // starts at landmark 956, which is float 2868. The cast needs NormalizedLandmark to be
            // exactly those three floats.
            const auto* lm = reinterpret_cast<const NormalizedLandmark*>(landmarks) + i * kPoints;
            // Both outcomes still add a centre below, so a face that is too small is not counted
            // again as added by hand.
            if (retouchFacePasses(lm, photoWidth, photoHeight))
                ++counts.retouched;
            else
                ++counts.tooSmall;
            // Between the forehead and the chin.
            centres << QPointF((lm[10].x + lm[152].x) / 2 * photoWidth,
                               (lm[10].y + lm[152].y) / 2 * photoHeight);
        }
    }
    for (const LMV_FACE& face : listed) {
        if (int32_t(face.id) < 0) continue;  // still being added
        const QRectF rect(face.rect.x, face.rect.y, face.rect.width, face.rect.height);
        bool meshed = false;
        // Centres and rectangles must share one pixel scale: y values 0.2 and 0.4 in a photo 3000
        // high give a centre at 900.
        for (const QPointF& c : centres) meshed = meshed || rect.contains(c);
        if (!meshed) ++counts.byHand;
    }
    return counts;
}

void RetouchingWidget::setFaceCounts(const RetouchFaceCounts& counts) {
    m_counts = counts;
    showNotice();
}

void RetouchingWidget::showNotice() {
    // The header's toggle is connected before the label is created, so a toggle in between finds
    // none.
    if (!m_notice) return;
    // Which road acts on the faces left out depends on the switch as it stands.
    const bool on = isToolEnabled();
    const RetouchFaceCounts& counts = m_counts;
    QStringList lines;
    // The two texts on size exclude each other, while the one on faces added by hand can join
    // either: 0 retouched, 2 too small and 1 by hand give two lines.
    if (counts.tooSmall > 0 && counts.retouched == 0)
        lines
            << (on ? tr("The faces in this photograph are too small for Retouching 2.0 (it needs a "
                        "face over 200 pixels high or wide), so its controls change nothing "
                        "here. Switch Retouching 2.0 off to retouch them.")
                   : tr("The faces in this photograph are too small for Retouching 2.0 (it needs a "
                        "face over 200 pixels high or wide). With Retouching 2.0 off, as now, "
                        "the face tools retouch them."));
    else if (counts.tooSmall > 0)
        lines << (on ? tr("%n face(s) in this photograph are too small for Retouching 2.0 and are "
                          "left as they are. Switch Retouching 2.0 off to retouch every face.",
                          nullptr, counts.tooSmall)
                     : tr("%n face(s) in this photograph are too small for Retouching 2.0. With "
                          "Retouching 2.0 off, as now, the face tools retouch every face.",
                          nullptr, counts.tooSmall));
    if (counts.byHand > 0)
        lines << (on ? tr("Retouching 2.0 does not retouch faces added by hand (%n here). Switch "
                          "Retouching 2.0 off to retouch them.",
                          nullptr, counts.byHand)
                     : tr("Retouching 2.0 does not retouch faces added by hand (%n here). With "
                          "Retouching 2.0 off, as now, the face tools retouch them.",
                          nullptr, counts.byHand));
    m_notice->setText(lines.join(QLatin1Char('\n')));
    m_notice->setVisible(!lines.isEmpty());
}

QString RetouchingWidget::notice() const {
    return m_notice->text();
}

RetouchingWidget::~RetouchingWidget() = default;

void RetouchingWidget::fillParams(QLMVParams* params) {
    if (params && params->params && params->count() > 0) bindings().fill(params->params[0]);
}

// Null or empty params leave the switch and the road as they are and just refresh the notice. With
// a layer the road is published here, since the toggle handler returns early while signals are
// blocked.
void RetouchingWidget::readParams(const QLMVParams* params) {
    const bool wasBlocked = blockSignals(true);
    const bool layer = params && params->params && params->count() > 0;
    if (layer) bindings().read(params->params[0]);
    blockSignals(wasBlocked);
    showNotice();
    if (layer) publishRoad();
}

// Does nothing while the panel has no context.
void RetouchingWidget::publishRoad() {
    if (PanelContext* road = context()) road->setRetouchRoad(isToolEnabled());
}
