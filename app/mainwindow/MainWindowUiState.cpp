// The window's own interface state: stored choices, modes, side bars, home screen, menu states.
#include <QDesktopServices>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QResizeEvent>
#include <QSettings>

#include "Environment.h"
#include "FloatingWidget.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "QLMVPlatform.h"
#include "QuickCorrectWidget.h"
#include "SmartEditingWidget.h"
#include "Startup.h"
#include "WaitingSpinnerWidget.h"

void MainWindow::restoreUiState() {
    restoreToolBarToggleStates();
    QSettings settings;
    const bool blacks = settings.value(QStringLiteral("ShowBlacksClipping"), false).toBool();
    const bool whites = settings.value(QStringLiteral("ShowWhitesClipping"), false).toBool();
    on_histogramClippingChanged(whites, blacks);
    ui->toggleQuickCorrectButton->setChecked(
        settings.value(QStringLiteral("ShowAllQuickCorrect"), false).toBool());
    if (settings.value(QStringLiteral("SimpleMode"), true).toBool())
        ui->modeButtonSimple->click();
    else
        ui->modeButtonEdit->click();
    ui->toolTabWidget->setCurrentIndex(settings.value(QStringLiteral("CurrentToolTab"), 0).toInt());
    const QByteArray geometry = settings.value(QStringLiteral("WindowGemetry")).toByteArray();
    const QByteArray state = settings.value(QStringLiteral("WindowState")).toByteArray();
    if (!geometry.isEmpty() && !state.isEmpty()) {
        restoreGeometry(geometry);
        restoreState(state, 0);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
}

void MainWindow::restoreToolBarToggleStates() {
    QSettings settings;
    const bool left = settings.value(QStringLiteral("leftToolBar"), true).toBool();
    const bool right = settings.value(QStringLiteral("rightToolBar"), true).toBool();
    ui->left_toolbar->setVisible(left);
    ui->leftToolBarToggle->setChecked(left);
    ui->right_toolbar->setVisible(right);
    ui->rightToolBarToggle->setChecked(right);
}

void MainWindow::on_leftToolBarToggled(bool visible) {
    qDebug() << "void MainWindow::on_leftToolBarToggled(bool)" << visible;
    ui->left_toolbar->setVisible(visible);
    ui->leftToolBarToggle->setArrowType(visible ? Qt::LeftArrow : Qt::RightArrow);
    QSettings().setValue(QStringLiteral("leftToolBar"), visible);
}

void MainWindow::on_rightToolBarToggled(bool visible) {
    qDebug() << "void MainWindow::on_rightToolBarToggled(bool)" << visible;
    positionFloatingStrengthWidget();
    ui->right_toolbar->setVisible(visible);
    ui->rightToolBarToggle->setArrowType(visible ? Qt::RightArrow : Qt::LeftArrow);
    QSettings().setValue(QStringLiteral("rightToolBar"), visible);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    positionFloatingStrengthWidget();
}

void MainWindow::setupFloatingStrengthWidget() {
    m_floatingWidget = new FloatingWidget(this);
    connect(m_floatingWidget, &FloatingWidget::uberChanged, this, &MainWindow::on_uberChanged);
    connect(m_floatingWidget, &FloatingWidget::looksChanged, this,
            &MainWindow::on_looksStrengthChanged);
    m_floatingWidget->setUber(100);
    m_floatingWidget->setLooksDefault(LMV::DEFAULT_PARAMS.iOutLUTstrength);
    // Shown over the page of open images only.
    m_floatingWidget->setVisible(!m_openFileManager->images().isEmpty());
    connect(m_openFileManager, &OpenFileManager::openImagesChanged, m_floatingWidget,
            [this](QList<SharedLmvImage> images) {
                m_floatingWidget->setVisible(!images.isEmpty());
                positionFloatingStrengthWidget();
            });
    positionFloatingStrengthWidget();
}

void MainWindow::positionFloatingStrengthWidget() {
    if (!m_floatingWidget || !ui->pageGridView) return;
    // Bottom left over the image area, clear of its edges.
    const int margin = 12;
    const QPoint corner = ui->pageGridView->mapTo(
        this, QPoint(margin, ui->pageGridView->height() - m_floatingWidget->height() - margin));
    m_floatingWidget->move(corner);
    m_floatingWidget->raise();
}

void MainWindow::on_modeButtonSimple_clicked() {
    QSettings().setValue(QStringLiteral("SimpleMode"), true);
    ui->left_toolbar->hide();
    ui->toolTabWidget->hide();
    ui->savePresetButton->hide();
    ui->leftToolBarToggle->hide();
    ui->rightToolBarToggle->hide();
    ui->rightBottomGroup->setFixedHeight(60);
    ui->syncAllButton->hide();
    ui->syncButton->hide();
    ui->centerFrame->layout()->setContentsMargins(80, 20, 80, 0);
    if (ui->smartEditingWidget) ui->smartEditingWidget->showSDFrame(true);
}

void MainWindow::on_modeButtonEdit_clicked() {
    QSettings().setValue(QStringLiteral("SimpleMode"), false);
    // The presets column and the tool tabs have no panels yet: they stay hidden so that no
    // empty space stands in for them.
    ui->left_toolbar->setVisible(ui->sceneWidget || ui->presetWidget);
    bool anyTab = false;
    for (int i = 0; i < ui->toolTabWidget->count(); ++i)
        anyTab = anyTab || ui->toolTabWidget->isTabVisible(i);
    ui->toolTabWidget->setVisible(anyTab);
    ui->savePresetButton->setVisible(false);
    ui->leftToolBarToggle->hide();
    ui->rightToolBarToggle->hide();
    ui->rightBottomGroup->setFixedHeight(100);
    ui->syncAllButton->show();
    ui->syncButton->show();
    ui->centerFrame->layout()->setContentsMargins(20, 20, 20, 0);
    if (ui->smartEditingWidget) ui->smartEditingWidget->showSDFrame(false);
}

void MainWindow::on_learnButton_clicked() {
    QDesktopServices::openUrl(Environment::learnMoreUrl());
}

void MainWindow::configureLmvControls() {
    ui->cancelButton->hide();
    ui->saveAllButton->setVisible(m_options->showSaveAllButton);
    ui->applyButton->setText(tr("Save"));
}

void MainWindow::removeIlvexButtons() {
    for (int column = 0; column < 4; ++column) {
        QLayoutItem* item = ui->actionButtonsGridLayout->itemAtPosition(1, column);
        if (!item || !item->widget()) continue;
        for (QAction* a : item->widget()->actions()) a->setEnabled(false);
        item->widget()->hide();
    }
    ui->menuView->removeAction(ui->actionSixUpView);
    ui->menuFile->removeAction(ui->actionSaveAndClose);
}

void MainWindow::updateQuickCorrectButtonVisibility() {
    if (m_options->showQuickCorrect) {
        if (ui->toggleQuickCorrectButton->isChecked()) {
            ui->pageGridView->setVisibleAllQuickCorrectButtons(true, false);
        } else {
            ui->pageGridView->setVisibleAllQuickCorrectButtons(false, true);
            ui->pageGridView->setVisibleActiveItemQuickCorrectButtons(true, false);
        }
        ui->quickCorrectWidget->setEnabled(true);
        ui->quickCorrectWidget->show();
    } else {
        ui->pageGridView->setVisibleAllQuickCorrectButtons(false, false);
        ui->quickCorrectWidget->setEnabled(false);
        ui->quickCorrectWidget->hide();
    }
}

void MainWindow::updateMenuItemsEnabled(bool hasImage) {
    for (QAction* a :
         {ui->actionSave, ui->actionSaveAs, ui->actionSaveAll, ui->actionSaveAndClose,
          ui->actionClose, ui->actionCloseAll, ui->actionPrint, ui->actionCopySettings,
          ui->actionSingleView, ui->actionDualView, ui->actionSixUpView, ui->actionFirstImage,
          ui->actionPreviousPage, ui->actionNextPage, ui->actionLastImage})
        a->setEnabled(hasImage);
    ui->closeAndSaveButton->setEnabled(hasImage);
    ui->saveAllButton->setEnabled(hasImage);
    ui->applyButton->setEnabled(hasImage);
}

void MainWindow::toggleZoomControls(bool enabled) {
    for (QAction* a : m_zoomActions) a->setEnabled(enabled);
}

void MainWindow::applyCurrentZoomMode() {
    ui->pageGridView->setZoomMode(ui->zoomToFillButton->isChecked() ? AbstractImageArea::ZOOM_FILL
                                                                    : activeArea()->zoomMode());
}

void MainWindow::setupHomeScreen() {
    QPixmap picture(
        QStringLiteral(":/Style/Images/drop-image_%1.png").arg(Environment::languageIsoCode()));
    if (!picture.isNull()) {
        const double r = m_devicePixelRatio;
        picture.setDevicePixelRatio(r);
        picture = picture.scaled(int(picture.width() * r * 0.5), int(picture.height() * r * 0.5),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    m_homeScreenItem = new QGraphicsPixmapItem(picture);
    m_homeSpinner = new WaitingSpinnerWidget(ui->homeScreen, true, true);
    m_homeSpinner->setColor(QColor(70, 210, 242, 255));
    m_homeSpinner->setRevolutionsPerSecond(0.75);
    m_homeSpinner->setInnerRadius(20);
    m_homeSpinner->setLineLength(20);
    m_homeSpinner->setLineWidth(4);
    m_homeSpinner->hide();
    auto* scene = new QGraphicsScene(ui->homeScreen);
    scene->addItem(m_homeScreenItem);
    ui->homeScreen->setScene(scene);
    ui->homeScreen->setAcceptDrops(false);
}

void MainWindow::setHomeScreenVisibility(bool visible, bool showImage, bool showSpinner) {
    QGraphicsScene* scene = ui->homeScreen->scene();
    if (scene && m_homeScreenItem) {
        if (m_homeScreenItem->scene()) scene->removeItem(m_homeScreenItem);
        if (showImage) scene->addItem(m_homeScreenItem);
    }
    if (showSpinner) {
        m_homeSpinner->show();
        m_homeSpinner->start();
    } else {
        m_homeSpinner->hide();
        m_homeSpinner->stop();
    }
    const bool wasVisible = ui->homeScreen->isVisibleTo(this);
    ui->homeScreen->setVisible(visible);
    ui->pageGridView->setVisible(!visible);
    if (wasVisible != visible) {
        if (visible)
            ui->homeScreen->setFocus(Qt::OtherFocusReason);
        else
            ui->pageGridView->setFocus(Qt::OtherFocusReason);
    }
}
