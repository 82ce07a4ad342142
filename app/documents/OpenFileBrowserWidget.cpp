/*
 * Builds the bar's controls in code and keeps them in step with a list of open paths held in
 * m_openFiles. The drop-down and m_openFiles run in parallel: row i of one is path i of the other,
 * so both are replaced or extended together. List and index changes come in through the two public
 * slots. User actions leave as signals, mostly by connecting a child's signal straight to one of
 * this widget's own. The menu button is usable only while a valid index is set.
 */
#include "OpenFileBrowserWidget.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>

#include "Environment.h"

// Q_INIT_RESOURCE must not be expanded inside a namespace, which is why this function stands at
// file scope.
static void initStyleResources() {
    Q_INIT_RESOURCE(styles);
}

namespace {

// The paragraph tag makes Qt treat the tooltip as rich text, which it breaks over several lines; a
// long path as plain text would stay on one.
QString pathTooltip(const QString& path) {
    return QStringLiteral("<p>%1</p>").arg(path);
}

QPushButton* navigationButton(QWidget* parent, const char* objectName, const QString& icon,
                              const QString& tooltip) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(QStringLiteral("openFileBrowserWidget/") + QLatin1String(objectName));
    button->setFixedSize(24, 24);
    button->setFlat(true);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(12, 12));
    // Reached with the Tab key only, so a mouse click on the button does not take the keyboard
    // focus from another widget.
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(tooltip);
    return button;
}

}  // namespace

OpenFileBrowserWidget::OpenFileBrowserWidget(QWidget* parent) : QWidget(parent) {
    // The order matters: setupForm() creates the controls, initMenu() attaches its menu to one of
    // them, and the connections below need the finished pointers.
    initStyleResources();
    setupForm();
    initMenu();
    // activated comes only from a choice by the user, while currentIndexChanged also follows a
    // change made in code. setCurrentFileIndex() can therefore send requestSetCurrentFileIndex
    // back out, and its receiver must accept an index that is already current.
    connect(m_filenameComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &OpenFileBrowserWidget::filenameComboBoxChanged);
    connect(m_filenameComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OpenFileBrowserWidget::requestSetCurrentFileIndex);
    connect(m_nextButton, &QPushButton::clicked, this, &OpenFileBrowserWidget::requestNextPage);
    connect(m_previousButton, &QPushButton::clicked, this,
            &OpenFileBrowserWidget::requestPreviousPage);
    if (!Environment::productProfile().openFilesMenu) m_menuButton->hide();
    m_previousButton->setEnabled(false);
    m_nextButton->setEnabled(false);
}

void OpenFileBrowserWidget::setupForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("OpenFileBrowserWidget"));
    setWindowTitle(QStringLiteral("Form"));
    setAccessibleName(QStringLiteral("openFileBrowserWidget"));
    resize(355, 26);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(26);
    setMaximumHeight(26);

    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(4);
    layout->setContentsMargins(0, 2, 0, 2);

    m_filenameComboBox = new QComboBox(this);
    m_filenameComboBox->setObjectName(QStringLiteral("filenameComboBox"));
    m_filenameComboBox->setAccessibleName(QStringLiteral("openFileBrowserWidget/filenameComboBox"));
    m_filenameComboBox->setFixedSize(160, 24);
    layout->addWidget(m_filenameComboBox);

    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("openFileBrowserMenuButton"));
    m_menuButton->setAccessibleName(
        QStringLiteral("openFileBrowserWidget/openFileBrowserMenuButton"));
    m_menuButton->setFixedSize(24, 24);
    m_menuButton->setText(QString());
    // With InstantPopup a press opens the menu at once; the button has no action of its own.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(m_menuButton);

    // A gap that gives way when the bar is narrow.
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Maximum, QSizePolicy::Minimum));

    m_previousButton =
        navigationButton(this, "previousButton", QStringLiteral(":/Style/Images/nav-prev.svg"),
                         tr("Load the previous photo"));
    layout->addWidget(m_previousButton);
    m_nextButton =
        navigationButton(this, "nextButton", QStringLiteral(":/Style/Images/nav-next.svg"),
                         tr("Load the next photo"));
    layout->addWidget(m_nextButton);

    m_filesLabel = new QLabel(this);
    m_filesLabel->setObjectName(QStringLiteral("fileslabel"));
    m_filesLabel->setAccessibleName(QStringLiteral("openFileBrowserWidget/fileslabel"));
    m_filesLabel->setMinimumWidth(80);
    m_filesLabel->setMaximumWidth(100);
    m_filesLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_filesLabel->setFrameShape(QFrame::NoFrame);
    m_filesLabel->setText(QString());
    m_filesLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_filesLabel);
}

void OpenFileBrowserWidget::initMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("openFileBrowserMenu"));
    QAction* save = m_menu->addAction(tr("Save per image settings"));
    QAction* clear = m_menu->addAction(tr("Clear per image settings"));
    connect(save, &QAction::triggered, this, &OpenFileBrowserWidget::saveSidecar);
    connect(clear, &QAction::triggered, this, &OpenFileBrowserWidget::deleteSidecar);
    m_menuButton->setMenu(m_menu);
    m_menuButton->setToolTip(tr("More per image settings controls"));
    setMenuButtonActive(false);
    m_menu->setFixedWidth(2 * m_menu->width());
}

// setGraphicsEffect() takes ownership and deletes the effect set before, so a new one for each
// call does not pile up.
void OpenFileBrowserWidget::setMenuButtonActive(bool active) {
    auto* effect = new QGraphicsOpacityEffect(m_menuButton);
    effect->setOpacity(active ? 1.0 : 0.5);
    m_menuButton->setEnabled(active);
    m_menuButton->setGraphicsEffect(effect);
}

void OpenFileBrowserWidget::hideActions() {
    m_menuButton->hide();
}

// The row shows just the file name; the full path in its tooltip tells apart files of the same
// name from different folders.
void OpenFileBrowserWidget::addItem(const QString& path) {
    m_filenameComboBox->addItem(QFileInfo(path).fileName());
    m_filenameComboBox->setItemData(m_filenameComboBox->count() - 1, pathTooltip(path),
                                    Qt::ToolTipRole);
}

void OpenFileBrowserWidget::setOpenFiles(QStringList openFiles, bool append) {
    // Clearing the combo box and adding its first row both change its current index. Blocked here,
    // those changes do not leave as requests to switch files.
    const bool wasBlocked = blockSignals(true);
    if (append) {
        m_openFiles << openFiles;
    } else {
        m_openFiles = openFiles;
        m_filenameComboBox->clear();
    }
    for (const QString& path : openFiles) addItem(path);
    // Appending leaves the selected row alone: with row 1 of 3 selected, two more files give "2 of
    // 5".
    m_filesLabel->setText(
        m_openFiles.isEmpty()
            ? QString()
            : tr("%1 of %2").arg(m_filenameComboBox->currentIndex() + 1).arg(m_openFiles.size()));
    const bool several = m_openFiles.size() > 1;
    m_previousButton->setEnabled(several);
    m_nextButton->setEnabled(several);
    // Puts back the earlier state instead of plain false, so a block set by the caller stays in
    // force.
    blockSignals(wasBlocked);
}

void OpenFileBrowserWidget::setCurrentFileIndex(int index) {
    // An index outside the list, such as -1 for no current file, only turns the menu off; the
    // selected row and the position text stay as they were.
    if (index < 0 || index >= m_openFiles.size()) {
        setMenuButtonActive(false);
        return;
    }
    m_filenameComboBox->setCurrentIndex(index);
    m_filenameComboBox->setToolTip(pathTooltip(m_openFiles[index]));
    // One product shows the short form: index 2 of 12 files reads "3/12" there and "3 of 12"
    // elsewhere.
    if (Environment::getLMVProductID() == QLatin1String("LumoraQuorvixPlugin"))
        m_filesLabel->setText(QStringLiteral("%1/%2").arg(index + 1).arg(m_openFiles.size()));
    else
        m_filesLabel->setText(tr("%1 of %2").arg(index + 1).arg(m_openFiles.size()));
    setMenuButtonActive(true);
}
