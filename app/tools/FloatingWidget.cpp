/*
 * Joins two StrengthWidget rows from the form into one panel: values go in through the setters,
 * and each row's valueChanged comes out as the panel's own signal with the same arguments. The
 * looks row starts hidden and appears through setLooksVisible, which also sets the panel's height.
 */
#include "FloatingWidget.h"

#include "Environment.h"
#include "StrengthWidget.h"
#include "ui_FloatingWidget.h"

FloatingWidget::FloatingWidget(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::FloatingWidget>()) {
    m_ui->setupUi(this);
    connect(m_ui->uberStrength, &StrengthWidget::valueChanged, this, &FloatingWidget::uberChanged);
    connect(m_ui->looksStrength, &StrengthWidget::valueChanged, this,
            &FloatingWidget::looksChanged);
    if (Environment::productProfile().colorGrading) {
        m_ui->looksStrength->setLabel(tr("Color Grade"));
        m_ui->uberStrength->setLabel(tr("Develop"));
    } else {
        m_ui->looksStrength->setLabel(tr("LOOKS"));
    }
    m_ui->looksStrength->hide();
}

// Defined here because the unique_ptr can delete Ui::FloatingWidget only where that type is
// complete.
FloatingWidget::~FloatingWidget() = default;

void FloatingWidget::setUber(int value) {
    m_ui->uberStrength->setValue(value);
}
void FloatingWidget::setLooks(int value) {
    m_ui->looksStrength->setValue(value);
}
void FloatingWidget::setLooksDefault(int value) {
    m_ui->looksStrength->setDefault(value);
}
StrengthWidget* FloatingWidget::uberRow() const {
    return m_ui->uberStrength;
}
StrengthWidget* FloatingWidget::looksRow() const {
    return m_ui->looksStrength;
}

void FloatingWidget::setLooksVisible(bool visible) {
    m_ui->looksStrength->setVisible(visible);
    // The layout's new minimum first, so a free-standing panel may shrink at once.
    layout()->activate();
    // The width stays as it is; the height is 44 for one row and 88 for both.
    resize(width(), visible ? 88 : 44);
}
