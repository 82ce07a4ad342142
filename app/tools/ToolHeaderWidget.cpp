/*
 * Builds the header row from its form and passes button events on. A click on the title is
 * forwarded as a click on the arrow button, so the signal for opening and closing comes from the
 * arrow alone. Visibility is kept in flags that are applied to the buttons separately, and help
 * addresses are checked before the desktop opens them.
 */
#include "ToolHeaderWidget.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "Environment.h"
#include "ToolResources.h"
#include "ViewFonts.h"
#include "ui_ToolHeaderWidget.h"

ToolHeaderWidget::ToolHeaderWidget(QWidget* parent)
    : QFrame(parent), m_ui(std::make_unique<Ui::ToolHeaderWidget>()) {
    initToolResources();
    installViewFonts();
    m_ui->setupUi(this);
    connect(m_ui->pushButton, &QPushButton::clicked, m_ui->showButton, &QToolButton::click);
    connect(m_ui->showButton, &QToolButton::toggled, this, &ToolHeaderWidget::showButtonToggled);
    // The handler runs on a change of state only, so until the first toggle the reset button keeps
    // the enabled state the form gave it.
    connect(m_ui->enablerButton, &QRadioButton::toggled, this, [this](bool checked) {
        emit enablerButtonToggled(checked);
        m_ui->resetParamsButton->setEnabled(checked);
    });
    connect(m_ui->helpButton, &QPushButton::clicked, this, [this] { openHelp(m_helpUrl); });
    m_ui->resetParamsButton->setVisible(m_resetVisible);
    m_ui->helpButton->setVisible(m_helpVisible);
    m_ui->enablerButton->setVisible(m_enablerVisible);
}

ToolHeaderWidget::~ToolHeaderWidget() = default;

void ToolHeaderWidget::setTitle(const QString& title) {
    m_ui->pushButton->setText(title);
}
QString ToolHeaderWidget::title() const {
    return m_ui->pushButton->text();
}

void ToolHeaderWidget::setResetParamsButtonVisible(bool visible) {
    m_resetVisible = visible;
    m_ui->resetParamsButton->setVisible(visible);
}

// setEnablerButtonVisible only stores its flag; the button itself follows when this runs.
void ToolHeaderWidget::resetButtonsVisibility() {
    m_ui->enablerButton->setVisible(m_enablerVisible);
    m_ui->resetParamsButton->setVisible(m_resetVisible);
}

QToolButton* ToolHeaderWidget::getShowButton() const {
    return m_ui->showButton;
}
QWidget* ToolHeaderWidget::getResetParamsButton() const {
    return m_ui->resetParamsButton;
}
QAbstractButton* ToolHeaderWidget::getEnablerButton() const {
    return m_ui->enablerButton;
}
QPushButton* ToolHeaderWidget::getHelpButton() const {
    return m_ui->helpButton;
}
QPushButton* ToolHeaderWidget::titleButton() const {
    return m_ui->pushButton;
}

void ToolHeaderWidget::toggleShowButton() {
    m_ui->showButton->toggle();
}

bool ToolHeaderWidget::openHelp(const QUrl& url) {
    if (!url.isValid()) return false;
    if (url.scheme() == QLatin1String("https")) return QDesktopServices::openUrl(url);
    if (!url.isLocalFile()) return false;
    const QUrl site(Environment::helpSite());
    if (!site.isLocalFile()) return false;
    // canonicalFilePath resolves links and ".." and is empty for a missing file, so real locations
    // are compared. The added slash keeps out sibling folders: with the root /a/help,
    // /a/help/x.html passes and /a/help2/x.html does not.
    const QString root = QFileInfo(site.toLocalFile()).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/'))) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
