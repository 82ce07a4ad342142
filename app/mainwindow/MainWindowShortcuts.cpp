// Keyboard shortcuts that are not menu commands, and the quick corrections they reach.
#include <QAction>
#include <QKeySequence>
#include <algorithm>

#include "FilmStripWidget.h"
#include "ImageEditing.h"
#include "MainWindow.h"
#include "MainWindowForm.h"
#include "MainWindow_p.h"
#include "OpenFileManager.h"
#include "Preset.h"
#include "QuickCorrectWidget.h"

namespace {

// The window owns the action, but the widget it is added to decides when the keys work: Qt matches
// the shortcut context against that widget, and a hidden one gets no shortcuts.
QAction* shortcut(MainWindow* window, QWidget* owner, const QList<QKeySequence>& keys,
                  Qt::ShortcutContext context = Qt::WindowShortcut) {
    auto* a = new QAction(window);
    a->setShortcuts(keys);
    a->setShortcutContext(context);
    owner->addAction(a);
    return a;
}

QKeySequence keys(const char* text) {
    // Portable text reads names such as "Ctrl" and "Shift" the same way in every interface
    // language.
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

}  // namespace

// Run this once, after the form, the file manager and the global operations manager exist, since
// their objects are connected at once. A second run would register each key twice, which Qt treats
// as ambiguous, and append seven more actions to each quick-correct list.
void MainWindow::setUpShortCuts() {
    QAction* zoomToggle = shortcut(this, this, {keys("Z")});
    connect(zoomToggle, &QAction::triggered, this, [this] {
        ImageArea* area = activeArea();
        // Anything but fit goes back to fit. From fit the zoom is divided by the device pixel
        // ratio: at ratio 2 it is 0.5, which offsets the two device pixels per logical pixel.
        if (area->zoomMode() == AbstractImageArea::ZOOM_FIT)
            area->setZoom(float(1.0 / d->devicePixelRatio), QPoint(0, 0));
        else
            area->setZoomMode(AbstractImageArea::ZOOM_FIT);
    });
    QAction* fill = shortcut(this, d->ui->zoomToFillButton, {keys("@")});
    fill->setCheckable(true);
    connect(fill, &QAction::triggered, this, [this, fill](bool checked) {
        if (checked) {
            // The lock is lifted for the change and then set back to what its button shows.
            d->ui->pageGridView->toggleZoomLock(false);
            d->ui->pageGridView->setZoomMode(AbstractImageArea::ZOOM_FILL);
            d->ui->pageGridView->toggleZoomLock(d->ui->zoomLockButton->isChecked());
        } else {
            d->ui->pageGridView->setZoomMode(AbstractImageArea::ZOOM_FIT);
        }
        // Button and action are both set because either may have started this. setChecked emits
        // neither clicked nor triggered, so the two do not call each other in a loop.
        d->ui->zoomToFillButton->setChecked(checked);
        fill->setChecked(checked);
    });
    QAction* clipping = shortcut(this, d->ui->clippingWarningButton, {keys("#")});
    clipping->setCheckable(true);
    connect(clipping, &QAction::triggered, this, [this, clipping](bool state) {
        // One state drives both the highlight and the shadow warning.
        on_histogramClippingChanged(state, state);
        clipping->setChecked(state);
    });
    QAction* fit = shortcut(this, this, {keys("Ctrl+0")});
    connect(fit, &QAction::triggered, this,
            [this] { activeArea()->setZoomMode(AbstractImageArea::ZOOM_FIT); });
    QAction* actual = shortcut(this, this, {keys("Ctrl+1")});
    connect(actual, &QAction::triggered, this,
            [this] { activeArea()->setZoom(float(1.0 / d->devicePixelRatio), QPoint(0, 0)); });
    QAction* zoomIn = shortcut(this, this, {keys("Ctrl++"), keys("Ctrl+=")});
    connect(zoomIn, &QAction::triggered, this, [this] { activeArea()->zoomIn(QPoint(0, 0)); });
    QAction* zoomOut = shortcut(this, this, {keys("Ctrl+-")});
    connect(zoomOut, &QAction::triggered, this, [this] { activeArea()->zoomOut(QPoint(0, 0)); });
    QAction* lock = shortcut(this, d->ui->zoomLockButton, {keys("!")});
    lock->setCheckable(true);
    connect(lock, &QAction::triggered, this, [this, lock](bool state) {
        d->ui->pageGridView->toggleZoomLock(state);
        d->ui->zoomLockButton->setChecked(state);
        lock->setChecked(state);
    });
    QAction* fullScreen = shortcut(this, this, {keys("`")});
    connect(fullScreen, &QAction::triggered, this, [this] {
        if (windowState() & Qt::WindowFullScreen)
            showNormal();
        else
            showFullScreen();
        // Window shortcuts need an active window, so it is activated and given the focus again
        // after the change of state.
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    });
    QAction* quickCorrect = shortcut(this, d->ui->toggleQuickCorrectButton, {keys("$")});
    // Clicking the button takes the same route as the mouse, so the choice is stored and the grid
    // updated by the button's own handler.
    connect(quickCorrect, &QAction::triggered, d->ui->toggleQuickCorrectButton,
            &QAbstractButton::click);
    // toggleZoomControls enables and disables these together; fill and lock are not among them.
    d->zoomActions = {actual, zoomIn, zoomOut, fit, zoomToggle};

    // Quick corrections: seven actions per value, in the order small up, small down, large up,
    // large down, minimum, maximum, default. Without the quick-correct panel only the strength
    // keys, which the window owns, have an owner that is shown.
    struct Step {
        const char* key;
        int value;
        bool absolute;
    };
    const Step strength[7] = {{"Alt+]", 1, false}, {"Alt+[", -1, false}, {"]", 5, false},
                              {"[", -5, false},    {nullptr, 0, true},   {nullptr, 100, true},
                              {nullptr, 100, true}};
    for (const Step& step : strength) {
        QAction* a = step.key ? shortcut(this, this, {keys(step.key)}) : new QAction(this);
        // The step is captured by value because the table is gone when the action fires.
        connect(a, &QAction::triggered, this,
                [this, step] { changeDynamicStrength(step.value, step.absolute); });
        // The position in the list is the contract with performQuickCorrect: entry 0 answers Shift
        // with the left button, entry 2 the left button alone, entry 6 Control.
        d->quickCorrectActions[0].append(a);
    }
    // Exposure and the colour balance have keys owned by the quick-corrections panel: they work
    // while it is shown. The actions without keys serve the button mapping only.
    const Step exposure[7] = {{"Alt+'", 1, false}, {"Alt+;", -1, false},  {"'", 5, false},
                              {";", -5, false},    {nullptr, -100, true}, {nullptr, 150, true},
                              {nullptr, 0, false}};
    for (int i = 0; i < 7; ++i) {
        auto* a = new QAction(this);
        if (exposure[i].key) {
            a->setShortcut(keys(exposure[i].key));
            d->ui->quickCorrectWidget->addAction(a);
        }
        const Step step = exposure[i];
        // The seventh action gets no handler, but it still fills its place, as quickCorrect
        // refuses a list shorter than seven.
        if (i < 6)
            connect(a, &QAction::triggered, this, [this, step] {
                // The image is asked for when the action fires, so the step goes to the one being
                // edited then.
                changeExposure(d->editing->image(), step.value, step.absolute);
            });
        d->quickCorrectActions[1].append(a);
    }
    // One row per channel, in the order red, green, blue that changeColorBalance expects; the
    // columns are small up, small down, large up, large down.
    const char* colourKeys[3][4] = {{"Alt+,", "Alt+Shift+,", ",", "Shift+,"},
                                    {"Alt+.", "Alt+Shift+.", ".", "Shift+."},
                                    {"Alt+/", "Alt+Shift+/", "/", "Shift+/"}};
    for (int channel = 0; channel < 3; ++channel) {
        const Step steps[7] = {{colourKeys[channel][0], 1, false},
                               {colourKeys[channel][1], -1, false},
                               {colourKeys[channel][2], 5, false},
                               {colourKeys[channel][3], -5, false},
                               {nullptr, -255, true},
                               {nullptr, 255, true},
                               {nullptr, 0, true}};
        for (const Step& step : steps) {
            auto* a = new QAction(this);
            if (step.key) {
                a->setShortcut(keys(step.key));
                d->ui->quickCorrectWidget->addAction(a);
            }
            connect(a, &QAction::triggered, this, [this, channel, step] {
                changeColorBalance(channel, step.value, step.absolute);
            });
            // Strength holds list 0 and exposure list 1, so the channels take 2 to 4, the last
            // index quickCorrect accepts.
            d->quickCorrectActions[2 + channel].append(a);
        }
    }
    QAction* skip = shortcut(this, d->ui->quickCorrectWidget, {keys("\\")});
    connect(skip, &QAction::triggered, this, [this] {
        if (d->editing->image()) d->editing->image()->togleSkipped();
    });
    d->skipAction = skip;
    d->ui->quickCorrectWidget->setupActions(d->ui->actionSync, d->ui->actionCopySettings,
                                            d->ui->actionPasteSettings, skip);

    // As window shortcuts, Tab and Shift+Tab work the panels instead of moving the keyboard focus.
    QAction* panels = shortcut(this, this, {keys("Tab")});
    connect(panels, &QAction::triggered, this, &MainWindow::toggleAllPanels);
    QAction* bars = shortcut(this, this, {keys("Shift+Tab")});
    connect(bars, &QAction::triggered, this, &MainWindow::cycleSideBars);
    // Qt has separate codes for Return on the main keyboard and Enter on the keypad, so both are
    // listed, with and without Ctrl.
    QAction* accept =
        shortcut(this, this,
                 {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return),
                  QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    connect(accept, &QAction::triggered, d->globalOpsManager, &GlobalOperationsManager::accept);
    QAction* cancel = shortcut(this, this, {QKeySequence(Qt::Key_Escape)});
    connect(cancel, &QAction::triggered, d->globalOpsManager, &GlobalOperationsManager::cancel);
    // The plain arrows work only while the grid or a child of it has the focus, which leaves them
    // to sliders and text fields elsewhere. The Shift combinations below serve the whole window.
    QAction* next = shortcut(this, d->ui->pageGridView, {QKeySequence(Qt::Key_Right)},
                             Qt::WidgetWithChildrenShortcut);
    connect(next, &QAction::triggered, d->openFileManager, &OpenFileManager::selectNextFile);
    QAction* previous = shortcut(this, d->ui->pageGridView, {QKeySequence(Qt::Key_Left)},
                                 Qt::WidgetWithChildrenShortcut);
    connect(previous, &QAction::triggered, d->openFileManager,
            &OpenFileManager::selectPreviousFile);
    QAction* nextPage = shortcut(this, this, {keys("Shift+Right")});
    connect(nextPage, &QAction::triggered, d->openFileManager, &OpenFileManager::selectNextPage);
    QAction* previousPage = shortcut(this, this, {keys("Shift+Left")});
    connect(previousPage, &QAction::triggered, d->openFileManager,
            &OpenFileManager::selectPreviousPage);
    QAction* firstPage = shortcut(this, this, {keys("Shift+Up")});
    connect(firstPage, &QAction::triggered, d->openFileManager, &OpenFileManager::selectFirstPage);
    QAction* lastPage = shortcut(this, this, {keys("Shift+Down")});
    connect(lastPage, &QAction::triggered, d->openFileManager, &OpenFileManager::selectLastPage);
    // Ctrl+S belongs to save and close, not to the plain save command.
    d->ui->actionSaveAndClose->setShortcut(keys("Ctrl+S"));
    d->ui->actionSaveAndClose->setShortcutContext(Qt::WindowShortcut);

    // The click is passed on as the action's own signal with the button's new state. The action
    // itself is not toggled by that, which is why the handlers above set its checked state.
    connect(d->ui->zoomLockButton, &QPushButton::clicked, lock, &QAction::triggered);
    connect(d->ui->clippingWarningButton, &QPushButton::clicked, clipping, &QAction::triggered);
    // Here the action is activated, so it toggles itself and its state, not the button's, decides
    // between fill and fit.
    connect(d->ui->zoomToFillButton, &QPushButton::clicked, this, [fill] {
        if (fill->isEnabled()) fill->activate(QAction::Trigger);
    });
    // The test makes the button do nothing while toggleZoomControls has its action disabled.
    connect(d->ui->zoomInButton, &QPushButton::clicked, this, [zoomIn] {
        if (zoomIn->isEnabled()) zoomIn->activate(QAction::Trigger);
    });
    connect(d->ui->zoomOutButton, &QPushButton::clicked, this, [zoomOut] {
        if (zoomOut->isEnabled()) zoomOut->activate(QAction::Trigger);
    });
    connect(d->ui->zoomIcon, &QPushButton::clicked, this, [zoomToggle] {
        if (zoomToggle->isEnabled()) zoomToggle->activate(QAction::Trigger);
    });
}

void MainWindow::changeDynamicStrength(int value, bool absolute) {
    if (!d->editing->image() || !d->editing->image()->preset()) return;
    LMVParams layer = *d->editing->image()->preset()->params(0);
    layer.bDynamic = true;
    // A step starts from the stored amount even if bDynamic was off before, and any result is held
    // to 0 to 100: 98 plus 5 gives 100.
    layer.iDynamic = std::clamp(absolute ? value : layer.iDynamic + value, 0, 100);
    d->editing->image()->setCorrectionParams(layer, QStringLiteral("dynamicStrength"), PushNew);
}

void MainWindow::changeColorBalance(int channel, int value, bool absolute) {
    if (!d->editing->image() || !d->editing->image()->preset()) return;
    LMVParams layer = *d->editing->image()->preset()->params(0);
    layer.bGroupQuickCorrect = true;
    // The pointer leads into the local copy, so the image is untouched until setCorrectionParams.
    // Any channel other than 0 and 1 means blue. Steps stop at the limits, 253 plus 5 giving 255,
    // while an absolute value is stored as passed, so the caller keeps it within -255 to 255.
    int* field = channel == 0 ? &layer.iDeltaR : channel == 1 ? &layer.iDeltaG : &layer.iDeltaB;
    *field = absolute ? value : std::clamp(*field + value, -255, 255);
    d->editing->image()->setCorrectionParams(layer, QStringLiteral("color"), PushNew);
}

void MainWindow::toggleAllPanels() {
    if (!d->ui->modeButtonEdit->isChecked()) return;
    FilmStripWidget* strip = d->ui->filmStripWidget;
    // Panels are shown only when all are hidden. If just the right bar is open, the first press
    // hides it and the next one shows everything; a missing film strip counts as hidden.
    const bool show = !d->ui->left_toolbar->isVisible() && !d->ui->right_toolbar->isVisible() &&
                      !(strip && strip->toggled());
    // The bar handlers also store the new state, so it is restored at the next start.
    on_leftToolBarToggled(show);
    on_rightToolBarToggled(show);
    if (strip) strip->toggle(show);
}

// The cycle runs from both bars to the right one, then the left one, then both again; with neither
// shown it also goes to both.
void MainWindow::cycleSideBars() {
    const bool left = d->ui->left_toolbar->isVisible();
    const bool right = d->ui->right_toolbar->isVisible();
    if (left && right) {
        on_leftToolBarToggled(false);
    } else if (right) {
        on_rightToolBarToggled(false);
        on_leftToolBarToggled(true);
    } else {
        on_leftToolBarToggled(true);
        on_rightToolBarToggled(true);
    }
}
