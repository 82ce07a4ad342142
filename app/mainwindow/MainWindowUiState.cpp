// The window's own interface state: stored choices, modes, side bars, home screen, menu states.
#include <QDesktopServices>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "CropWidgetV2.h"
#include "Environment.h"
#include "FloatingWidget.h"
#include "ImageEditing.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "QLMVPlatform.h"
#include "QuickCorrectWidget.h"
#include "SmartEditingWidget.h"
#include "Startup.h"
#include "StoredSetting.h"
#include "StrengthWidget.h"
#include "WaitingSpinnerWidget.h"

void MainWindow::restoreUiState() {
    restoreToolBarToggleStates();
    QSettings settings;
    const bool blacks = settings.value(QStringLiteral("ShowBlacksClipping"), false).toBool();
    const bool whites = settings.value(QStringLiteral("ShowWhitesClipping"), false).toBool();
    on_histogramClippingChanged(whites, blacks);
    d->ui->toggleQuickCorrectButton->setChecked(
        settings.value(QStringLiteral("ShowAllQuickCorrect"), false).toBool());
    const bool simple = settings.value(QStringLiteral("SimpleMode"), true).toBool();
    if (simple)
        d->ui->modeButtonSimple->click();
    else
        d->ui->modeButtonEdit->click();
    d->ui->toolTabWidget->setCurrentIndex(
        settings.value(QStringLiteral("CurrentToolTab"), 0).toInt());
    const QByteArray geometry = settings.value(QStringLiteral("WindowGemetry")).toByteArray();
    const QByteArray state = settings.value(QStringLiteral("WindowState")).toByteArray();
    if (!geometry.isEmpty() && !state.isEmpty()) {
        restoreGeometry(geometry);
        restoreState(state, 0);
    }
    // Edit mode on a screen too narrow for it starts in simple mode where that fits; the stored
    // choice stays for a larger screen.
    if (!simple && !fitsScreen()) {
        const int editWidth = minimumSizeHint().width();
        d->ui->modeButtonSimple->click();
        // Before the window shows, hiding edit mode's tools leaves their layouts with edit mode's
        // sizes; they are told again, and edit mode's least size, which the layout gave the
        // window, would hold the geometry below. The layout sets simple mode's at the show.
        for (QWidget* widget : findChildren<QWidget*>()) widget->updateGeometry();
        for (QLayout* each : findChildren<QLayout*>()) each->invalidate();
        setMinimumSize(0, 0);
        if (fitsScreen()) {
            qInfo() << "Edit mode needs" << editWidth
                    << "pixels, wider than the screen: starting in simple mode";
            settings.setValue(QStringLiteral("SimpleMode"), false);
        } else {
            d->ui->modeButtonEdit->click();
        }
    }
    if (!geometry.isEmpty() && !state.isEmpty()) {
        fitIntoScreen();
    } else {
        // Maximized, and of the screen's size where nothing maximizes it (no window manager) or
        // once it is restored.
        if (const QScreen* shown = screen()) setGeometry(shown->availableGeometry());
        setWindowState(Qt::WindowMaximized);
    }
}

QScreen* MainWindow::screenShowingWindow() const {
    QScreen* shown = QGuiApplication::screenAt(frameGeometry().center());
    return shown ? shown : screen();
}

bool MainWindow::fitsScreen() const {
    // The window's least size in its present mode within the available area of its screen,
    // less its frame.
    const QScreen* shown = screenShowingWindow();
    if (!shown) return true;
    const QSize border = frameGeometry().size() - geometry().size();
    const QSize room = shown->availableGeometry().size() - border;
    const QSize least = minimumSizeHint();
    return least.width() <= room.width() && least.height() <= room.height();
}

void MainWindow::fitIntoScreen() {
    // A geometry stored on a larger screen is made to fit this one's available area.
    if (isMaximized() || isFullScreen()) return;
    QScreen* shown = screenShowingWindow();
    if (!shown) return;
    const QRect available = shown->availableGeometry();
    const QRect frame = frameGeometry();
    const QSize border = frame.size() - geometry().size();
    const QSize size = geometry().size().boundedTo(available.size() - border);
    if (size != geometry().size()) resize(size);
    QRect placed = frameGeometry();
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    if (placed.topLeft() != frame.topLeft()) move(placed.topLeft());
}

void MainWindow::restoreToolBarToggleStates() {
    QSettings settings;
    const bool left = settings.value(QStringLiteral("leftToolBar"), true).toBool();
    const bool right = settings.value(QStringLiteral("rightToolBar"), true).toBool();
    d->ui->left_toolbar->setVisible(left);
    d->ui->leftToolBarToggle->setChecked(left);
    d->ui->right_toolbar->setVisible(right);
    d->ui->rightToolBarToggle->setChecked(right);
    updateFloatingStrengthVisibility();
}

void MainWindow::on_leftToolBarToggled(bool visible) {
    qDebug() << "void MainWindow::on_leftToolBarToggled(bool)" << visible;
    d->ui->left_toolbar->setVisible(visible);
    d->ui->leftToolBarToggle->setArrowType(visible ? Qt::LeftArrow : Qt::RightArrow);
    QSettings().setValue(QStringLiteral("leftToolBar"), visible);
}

void MainWindow::on_rightToolBarToggled(bool visible) {
    qDebug() << "void MainWindow::on_rightToolBarToggled(bool)" << visible;
    positionFloatingStrengthWidget();
    d->ui->right_toolbar->setVisible(visible);
    updateFloatingStrengthVisibility();
    d->ui->rightToolBarToggle->setArrowType(visible ? Qt::RightArrow : Qt::LeftArrow);
    QSettings().setValue(QStringLiteral("rightToolBar"), visible);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    positionFloatingStrengthWidget();
    // A window that fitted its screen and grew past it (tools that take more room, as in crop
    // mode) is brought back within the screen once the layout has settled.
    if (!isVisible() || isMaximized() || isFullScreen() || !event->oldSize().isValid()) return;
    const QScreen* shown = screen();
    if (!shown) return;
    const QSize available = shown->availableGeometry().size();
    const QSize border = frameGeometry().size() - geometry().size();
    const QSize room = available - border;
    const auto within = [&room](QSize s) {
        return s.width() <= room.width() && s.height() <= room.height();
    };
    if (within(event->oldSize()) && !within(event->size()))
        QTimer::singleShot(0, this, &MainWindow::fitIntoScreen);
}

void MainWindow::setupFloatingStrengthWidget() {
    d->floatingWidget = new FloatingWidget(this);
    connect(d->floatingWidget, &FloatingWidget::uberChanged, this, &MainWindow::on_uberChanged);
    connect(d->floatingWidget, &FloatingWidget::looksChanged, this,
            &MainWindow::on_looksStrengthChanged);
    d->floatingWidget->setUber(100);
    d->floatingWidget->setLooksDefault(LMV::DEFAULT_PARAMS.iOutLUTstrength);
    // The right bar's strength row: the same global strength; its reset goes back to 100.
    if (StrengthWidget* row = d->ui->strengthWidget) {
        row->setValue(100);
        connect(row, &StrengthWidget::valueChanged, this, &MainWindow::on_uberChanged);
        connect(row, &StrengthWidget::strengthReset, this, [this] {
            if (const SharedLmvImage image = d->editing->image())
                image->setUberValue(100, PushNew, true);
        });
    }
    connect(d->openFileManager, &OpenFileManager::openImagesChanged, d->floatingWidget,
            [this] { updateFloatingStrengthVisibility(); });
    updateFloatingStrengthVisibility();
}

void MainWindow::updateFloatingStrengthVisibility() {
    if (!d->floatingWidget) return;
    // Over the page of open images, only while the right bar (and its strength row) is hidden.
    const bool open = !d->openFileManager->images().isEmpty();
    d->floatingWidget->setVisible(open && d->ui->right_toolbar->isHidden());
    positionFloatingStrengthWidget();
}

void MainWindow::positionFloatingStrengthWidget() {
    if (!d->floatingWidget || !d->ui->pageGridView) return;
    // Top right: its right edge on the window's, just below the top bar (under the menu bar).
    d->floatingWidget->adjustSize();
    const QWidget* bar = d->ui->top_toolbar;
    d->floatingWidget->move(width() - d->floatingWidget->width(),
                            bar->mapTo(this, QPoint(0, bar->height())).y());
    d->floatingWidget->raise();
}

void MainWindow::on_modeButtonSimple_clicked() {
    storeSetting(QStringLiteral("SimpleMode"), true);
    // The crop panel goes with simple mode; crop mode ends as when the user closes the tool.
    if (d->ui->cropWidgetV2) {
        d->ui->cropWidgetV2->closeCropTool();
        d->ui->cropWidgetV2->hide();
    }
    d->ui->left_toolbar->hide();
    d->ui->toolTabWidget->hide();
    d->ui->savePresetButton->hide();
    d->ui->SaveCropPresetButton->hide();
    d->ui->leftToolBarToggle->hide();
    d->ui->rightToolBarToggle->hide();
    d->ui->rightBottomGroup->setFixedHeight(60);
    d->ui->syncAllButton->hide();
    d->ui->syncButton->hide();
    setCentreClearance(160);
    if (d->ui->smartEditingWidget) d->ui->smartEditingWidget->showSDFrame(true);
}

void MainWindow::on_modeButtonEdit_clicked() {
    QSettings().setValue(QStringLiteral("SimpleMode"), false);
    // Edit mode's narrower clearance first: with simple mode's around the picture the columns
    // shown below would widen a window that has room for them.
    setCentreClearance(100);
    // The presets column and the tool tabs have no panels yet: they stay hidden so that no
    // empty space stands in for them.
    d->ui->left_toolbar->setVisible(d->ui->sceneWidget || d->ui->presetWidget);
    if (d->ui->cropWidgetV2 && d->options->showCropPanel) d->ui->cropWidgetV2->show();
    showEditModeTools(!d->ui->cropWidgetV2 || !d->ui->cropWidgetV2->isCropToolShown());
    d->ui->leftToolBarToggle->hide();
    d->ui->rightToolBarToggle->hide();
    d->ui->rightBottomGroup->setFixedHeight(100);
    d->ui->syncAllButton->show();
    d->ui->syncButton->show();
    if (d->ui->smartEditingWidget) d->ui->smartEditingWidget->showSDFrame(false);
}

void MainWindow::setCentreClearance(int width) {
    // Room kept clear at either side of the picture while the window has it; it gives way first
    // when the window is narrow, so it never widens the window.
    for (QSpacerItem* side : {d->ui->centreClearanceLeft, d->ui->centreClearanceRight})
        side->changeSize(width, 0, QSizePolicy::Maximum, QSizePolicy::Minimum);
    d->ui->centerFrame->layout()->invalidate();
}

void MainWindow::showEditModeTools(bool shown) {
    // The tool tabs and "Save as new preset" belong to edit mode; while the crop tool is open it
    // takes their place and "Save Crop Preset" is offered instead.
    const bool edit = d->ui->modeButtonEdit->isChecked();
    bool anyTab = false;
    for (int i = 0; i < d->ui->toolTabWidget->count(); ++i)
        anyTab = anyTab || d->ui->toolTabWidget->isTabVisible(i);
    d->ui->toolTabWidget->setVisible(edit && shown && anyTab);
    d->ui->savePresetButton->setVisible(edit && shown);
    d->ui->SaveCropPresetButton->setVisible(edit && !shown);
}

void MainWindow::on_learnButton_clicked() {
    QDesktopServices::openUrl(Environment::learnMoreUrl());
}

void MainWindow::configureLmvControls() {
    d->ui->cancelButton->hide();
    d->ui->saveAllButton->setVisible(d->options->showSaveAllButton);
    d->ui->applyButton->setText(tr("Save"));
}

void MainWindow::removeIlvexButtons() {
    for (int column = 0; column < 4; ++column) {
        QLayoutItem* item = d->ui->actionButtonsGridLayout->itemAtPosition(1, column);
        if (!item || !item->widget()) continue;
        for (QAction* a : item->widget()->actions()) a->setEnabled(false);
        item->widget()->hide();
    }
    d->ui->menuView->removeAction(d->ui->actionSixUpView);
    d->ui->menuFile->removeAction(d->ui->actionSaveAndClose);
}

void MainWindow::updateQuickCorrectButtonVisibility() {
    if (d->options->showQuickCorrect) {
        if (d->ui->toggleQuickCorrectButton->isChecked()) {
            d->ui->pageGridView->setVisibleAllQuickCorrectButtons(true, false);
        } else {
            d->ui->pageGridView->setVisibleAllQuickCorrectButtons(false, true);
            d->ui->pageGridView->setVisibleActiveItemQuickCorrectButtons(true, false);
        }
        d->ui->quickCorrectWidget->setEnabled(true);
        d->ui->quickCorrectWidget->show();
    } else {
        d->ui->pageGridView->setVisibleAllQuickCorrectButtons(false, false);
        d->ui->quickCorrectWidget->setEnabled(false);
        d->ui->quickCorrectWidget->hide();
    }
}

void MainWindow::updateMenuItemsEnabled(bool hasImage) {
    for (QAction* a : {d->ui->actionSave, d->ui->actionSaveAs, d->ui->actionSaveAll,
                       d->ui->actionSaveAndClose, d->ui->actionClose, d->ui->actionCloseAll,
                       d->ui->actionPrint, d->ui->actionCopySettings, d->ui->actionSingleView,
                       d->ui->actionDualView, d->ui->actionSixUpView, d->ui->actionFirstImage,
                       d->ui->actionPreviousPage, d->ui->actionNextPage, d->ui->actionLastImage})
        a->setEnabled(hasImage);
    d->ui->closeAndSaveButton->setEnabled(hasImage);
    d->ui->saveAllButton->setEnabled(hasImage);
    d->ui->applyButton->setEnabled(hasImage);
}

void MainWindow::toggleZoomControls(bool enabled) {
    for (QAction* a : d->zoomActions) a->setEnabled(enabled);
}

void MainWindow::applyCurrentZoomMode() {
    d->ui->pageGridView->setZoomMode(d->ui->zoomToFillButton->isChecked()
                                         ? AbstractImageArea::ZOOM_FILL
                                         : activeArea()->zoomMode());
}

void MainWindow::setupHomeScreen() {
    QPixmap picture(
        QStringLiteral(":/Style/Images/drop-image_%1.png").arg(Environment::languageIsoCode()));
    if (!picture.isNull()) {
        const double r = d->devicePixelRatio;
        picture.setDevicePixelRatio(r);
        picture = picture.scaled(int(picture.width() * r * 0.5), int(picture.height() * r * 0.5),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    d->homeScreenItem = new QGraphicsPixmapItem(picture);
    d->homeSpinner = new WaitingSpinnerWidget(d->ui->homeScreen, true, true);
    d->homeSpinner->setColor(QColor(70, 210, 242, 255));
    d->homeSpinner->setRevolutionsPerSecond(0.75);
    d->homeSpinner->setInnerRadius(20);
    d->homeSpinner->setLineLength(20);
    d->homeSpinner->setLineWidth(4);
    d->homeSpinner->hide();
    auto* scene = new QGraphicsScene(d->ui->homeScreen);
    scene->addItem(d->homeScreenItem);
    d->ui->homeScreen->setScene(scene);
    d->ui->homeScreen->setAcceptDrops(false);
}

void MainWindow::setHomeScreenVisibility(bool visible, bool showImage, bool showSpinner) {
    QGraphicsScene* scene = d->ui->homeScreen->scene();
    if (scene && d->homeScreenItem) {
        if (d->homeScreenItem->scene()) scene->removeItem(d->homeScreenItem);
        if (showImage) scene->addItem(d->homeScreenItem);
    }
    if (showSpinner) {
        d->homeSpinner->show();
        d->homeSpinner->start();
    } else {
        d->homeSpinner->hide();
        d->homeSpinner->stop();
    }
    const bool wasVisible = d->ui->homeScreen->isVisibleTo(this);
    d->ui->homeScreen->setVisible(visible);
    d->ui->pageGridView->setVisible(!visible);
    if (wasVisible != visible) {
        if (visible)
            d->ui->homeScreen->setFocus(Qt::OtherFocusReason);
        else
            d->ui->pageGridView->setFocus(Qt::OtherFocusReason);
    }
}
