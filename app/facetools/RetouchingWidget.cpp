#include "RetouchingWidget.h"

#include <QAbstractButton>
#include <QAction>

#include "FaceToolRows.h"
#include "QLMVParams.h"
#include "ui_RetouchingWidget.h"

RetouchingWidget::RetouchingWidget(QWidget* parent)
    : ParameterPanel(parent), m_ui(new Ui::RetouchingWidgetForm) {
    m_ui->setupUi(this);
    setFixedWidth(305);
    m_ui->toolHeaderWidget->setTitle(tr("(BETA) Retouching 2.0"));
    setGroupEnabler(m_ui->toolHeaderWidget->getEnablerButton());
    connect(m_ui->toolHeaderWidget->getEnablerButton(), &QAbstractButton::toggled, this,
            [this] { emit changed(false); });
    setupShowButton(QStringLiteral("ShowRetouchingTool"), FaceToolRows::showAction(this, QString()),
                    m_ui->toolHeaderWidget->getShowButton(), true);
    bindings().bind(m_ui->toolHeaderWidget->getEnablerButton(), &LMVParams::bComplexionAdjustment);
}

RetouchingWidget::~RetouchingWidget() = default;

void RetouchingWidget::fillParams(QLMVParams* params) {
    if (params && params->params && params->count() > 0) bindings().fill(params->params[0]);
}

void RetouchingWidget::readParams(const QLMVParams* params) {
    const bool wasBlocked = blockSignals(true);
    if (params && params->params && params->count() > 0) bindings().read(params->params[0]);
    blockSignals(wasBlocked);
}
