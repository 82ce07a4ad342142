// What a careful user expects of the window: one zoom step per button click, a zoomed region that
// stops at the largest zoom, the wheel over the side bar scrolling the bar and not the control
// under the pointer, the mode switch showing and hiding the right tools, and the global strength
// in the right bar or floating at the top right while the bar is hidden.
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QUndoStack>
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "CropWidgetV2.h"
#include "FloatingWidget.h"
#include "GenericToolWidget.h"
#include "ImageArea.h"
#include "OpenFileManager.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "RawPanelParts.h"
#include "SingleImageArea.h"
#include "SpinBoxWrapper.h"
#include "StrengthWidget.h"
#include "ToolHeaderWidget.h"
#include "face_window_support.h"
#include "program_look.h"
#include "window_support.h"

namespace {

// A wheel turn as the window system delivers it: offered to the parents when not accepted.
void turnWheel(QWidget* widget, int dy) {
    const QPoint centre = widget->rect().center();
    QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to notify() as QTest does: sendEvent() would make it a non-spontaneous event again.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel);
}

QScrollArea* scrollAreaOf(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

}  // namespace

TEST_F(WindowTest, AZoomButtonStepsOnceAndAZoomedRegionStopsAtTheLargestZoom) {
    LMVMainWindow* window =
        makeWindow({writePhoto(QDir(m_dir.path()), "zoom.jpg", QSize(2000, 1600))});
    window->resize(1400, 1000);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts ui(window);
    SingleImageArea* area = ui->pageGridView->pageItems().first()->singleArea();
    ASSERT_TRUE(area);
    const double dpr = area->devicePixelRatioF();

    // Steps are device pixels per image pixel: 1 → 2 → 3 and back, one per click.
    area->setZoom(float(1 / dpr));
    ui->zoomInButton->click();
    EXPECT_FLOAT_EQ(float(area->zoom() * dpr), 2.0f) << "one click, one step up";
    ui->zoomInButton->click();
    EXPECT_FLOAT_EQ(float(area->zoom() * dpr), 3.0f);
    area->setZoom(float(4 / dpr));
    ui->zoomOutButton->click();
    EXPECT_FLOAT_EQ(float(area->zoom() * dpr), 3.0f) << "one click, one step down";

    // The label reads the scale drawn: 1:1 after Ctrl+1, and each step to the percent.
    QAction* actualSize = nullptr;
    for (QAction* action : window->findChildren<QAction*>())
        if (action->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+1"))))
            actualSize = action;
    ASSERT_TRUE(actualSize);
    actualSize->trigger();
    EXPECT_DOUBLE_EQ(area->transform().m11() * dpr, 1.0);
    EXPECT_EQ(ui->zoomIcon->text(), QStringLiteral("100%"));
    ui->zoomOutButton->click();
    EXPECT_EQ(ui->zoomIcon->text(), QStringLiteral("90%"));
    for (const char* text : {"100%", "200%", "300%", "400%"}) {
        ui->zoomInButton->click();
        EXPECT_EQ(ui->zoomIcon->text(), QLatin1String(text));
        EXPECT_EQ(ui->zoomIcon->text(),
                  QStringLiteral("%1%").arg(qRound(area->transform().m11() * dpr * 100)));
    }

    // A small region (a face, say) is grown so that showing it stays within the largest zoom,
    // at the fit zoom a user has after opening, and at another.
    for (const bool fitted : {true, false}) {
        if (fitted)
            area->setZoomMode(AbstractImageArea::ZOOM_FIT);
        else
            area->setZoom(float(2 / dpr));
        QApplication::processEvents();
        const QRect limited = area->regionLimitedToMaxZoom(QRect(500, 500, 10, 10));
        ASSERT_FALSE(limited.isEmpty());
        area->setShownRegion(limited);
        const double device = area->zoom() * dpr;
        EXPECT_LE(device, area->maximumZoom() + 1e-4) << "fitted " << fitted;
        // Whole pixels of a small view and the fitting margin keep it a little below.
        EXPECT_GE(device, area->maximumZoom() * 0.95) << "fitted " << fitted;
    }
}

TEST_F(WindowTest, TheWheelOverTheSideBarScrollsItAndMovesOnlyAFocusedControl) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "wheel.jpg")});
    window->resize(1366, 768);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    WindowParts ui(window);
    ui->modeButtonEdit->click();
    // Every panel of the first tab open, so that the column is taller than the window.
    QWidget* page = ui->toolTabWidget->currentWidget();
    ASSERT_TRUE(page);
    for (GenericToolWidget* tool : page->findChildren<GenericToolWidget*>())
        tool->setToolOpen(true);
    QApplication::processEvents();

    // A drop-down and a slider of the column, in view and usable.
    QComboBox* combo = nullptr;
    QAbstractSlider* slider = nullptr;
    for (QComboBox* c : page->findChildren<QComboBox*>())
        if (!combo && c->isVisible() && c->isEnabled() && c->count() > 2) combo = c;
    for (QAbstractSlider* s : page->findChildren<QAbstractSlider*>())
        if (!slider && !qobject_cast<QScrollBar*>(s) && s->isVisible() && s->isEnabled() &&
            s->value() > s->minimum() && s->value() < s->maximum())
            slider = s;
    ASSERT_TRUE(combo) << "no usable drop-down in the first tab";
    ASSERT_TRUE(slider) << "no usable slider in the first tab";
    QScrollArea* column = scrollAreaOf(combo);
    ASSERT_TRUE(column);
    QScrollBar* bar = column->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the open panels fit the column: nothing to scroll";

    ui->zoomInButton->setFocus();
    for (QWidget* control : {static_cast<QWidget*>(combo), static_cast<QWidget*>(slider)}) {
        const int index = combo->currentIndex();
        const int value = slider->value();
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        turnWheel(control, -120);
        EXPECT_EQ(combo->currentIndex(), index) << control->objectName().toStdString();
        EXPECT_EQ(slider->value(), value) << control->objectName().toStdString();
        EXPECT_NE(bar->value(), scrolled)
            << "the column did not scroll over " << control->objectName().toStdString();
        EXPECT_FALSE(control->hasFocus())
            << "the wheel gave focus to " << control->objectName().toStdString();
    }

    // A control the user clicked into (it has the focus) takes the wheel.
    window->activateWindow();
    combo->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(combo->hasFocus());
    const int index = combo->currentIndex();
    turnWheel(combo, index + 1 < combo->count() ? -120 : 120);
    EXPECT_NE(combo->currentIndex(), index);
}

TEST_F(WindowTest, TheModesShowTheToolsOfTheirTableAndCropModeSwapsTheSaveButtons) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "modes.jpg")});
    window->resize(1366, 768);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts ui(window);
    CropWidgetV2* crop = ui->cropWidgetV2;
    ASSERT_TRUE(crop);
    auto* showCrop = crop->findChild<QPushButton*>(QStringLiteral("showCropButton"));
    ASSERT_TRUE(showCrop);

    struct Shown {
        bool tools, savePreset, saveCropPreset, cropPanel, leftBar;
    };
    auto expect = [&](const Shown& s, const char* where) {
        EXPECT_EQ(ui->toolTabWidget->isVisible(), s.tools) << where;
        EXPECT_EQ(ui->savePresetButton->isVisible(), s.savePreset) << where;
        EXPECT_EQ(ui->SaveCropPresetButton->isVisible(), s.saveCropPreset) << where;
        EXPECT_EQ(crop->isVisible(), s.cropPanel) << where;
        EXPECT_EQ(ui->left_toolbar->isVisible(), s.leftBar) << where;
    };

    ui->modeButtonEdit->click();
    expect({true, true, false, true, true}, "edit mode");
    EXPECT_EQ(ui->savePresetButton->text(), QStringLiteral("Save as new preset"));
    showCrop->click();
    ASSERT_TRUE(crop->cropOverlay());
    expect({false, false, true, true, true}, "crop mode");
    window->globalOperationsManager()->cancel();
    EXPECT_FALSE(crop->cropOverlay());
    EXPECT_FALSE(crop->isCropToolShown()) << "Escape closes the crop tool";
    expect({true, true, false, true, true}, "edit mode after crop mode");

    ui->modeButtonSimple->click();
    expect({false, false, false, false, false}, "simple mode");
    ui->modeButtonEdit->click();
    showCrop->click();
    ASSERT_TRUE(crop->cropOverlay());
    ui->modeButtonSimple->click();
    EXPECT_FALSE(crop->cropOverlay()) << "simple mode ends crop mode";
    expect({false, false, false, false, false}, "simple mode from crop mode");
    ui->modeButtonEdit->click();
    expect({true, true, false, true, true}, "edit mode again");
}

TEST_F(WindowTest, TheGlobalStrengthIsInTheRightBarOrFloatsAtTheTopRightWhileTheBarIsHidden) {
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "strength.jpg")});
    window->resize(1366, 768);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts ui(window);
    auto* floating = window->findChild<FloatingWidget*>();
    ASSERT_TRUE(floating);
    ASSERT_TRUE(ui->strengthWidget);

    EXPECT_TRUE(ui->right_toolbar->isVisible());
    EXPECT_TRUE(ui->strengthWidget->isVisible());
    EXPECT_FALSE(floating->isVisible()) << "the right bar offers the strength";
    QUndoStack* undo = image->undoStack();
    const int steps = undo->count();
    // As a typed value arrives: through the spin box's own signal, not the wrapper's silent set.
    static_cast<QSpinBox*>(ui->strengthWidget->spinBox())->setValue(60);
    ASSERT_TRUE(waitFor([&] { return undo->count() == steps + 1; }));
    EXPECT_EQ(floating->uberRow()->value(), 60) << "both rows show the strength";

    window->on_rightToolBarToggled(false);
    QApplication::processEvents();
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(floating->geometry().right(), window->width() - 1);
    EXPECT_EQ(floating->y(),
              ui->top_toolbar->mapTo(window, QPoint(0, ui->top_toolbar->height())).y())
        << "just below the top bar";
    window->on_rightToolBarToggled(true);
    EXPECT_FALSE(floating->isVisible());
}

TEST_F(WindowTest, OpenPanelsScrollInTheirTabNotTheWholeRightBar) {
    // Open panels with word-wrapped labels make the edit tab taller than the window; the tab
    // scrolls, and the bar as a whole keeps to the window.
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "tall.jpg")});
    window->resize(1366, 768 - 60);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts ui(window);
    ui->modeButtonEdit->click();
    ui->toolTabWidget->setCurrentIndex(0);
    for (ToolHeaderWidget* header :
         ui->scrollAreaWidgetContentsEdit->findChildren<ToolHeaderWidget*>())
        if (!header->getShowButton()->isChecked()) header->getShowButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return ui->scrollAreaEdit->verticalScrollBar()->maximum() > 0; }))
        << "the open panels are taller than the tab";
    QApplication::processEvents();
    ASSERT_LE(ui->right_toolbar->minimumSizeHint().height(),
              ui->rightBarScrollArea->viewport()->height());
    EXPECT_EQ(ui->rightBarScrollArea->verticalScrollBar()->maximum(), 0)
        << "the bar is " << ui->right_toolbar->height() << " high in a "
        << ui->rightBarScrollArea->viewport()->height() << " high column";
}

namespace {

// A screen of that size in the window's pixels: the program scales its window by the screen's
// dots per inch over 96, as on the test's screen.
QSize inWindowPixels(QSize screen, const QWidget* window) {
    const double scale = window->logicalDpiX() / 96.0;
    return QSize(int(screen.width() / scale), int(screen.height() / scale));
}

}  // namespace

TEST_F(WindowTest, EveryModeFits1280x720AndSimpleModeFits1024x768) {
    // In the program's look, with its texts whole: the least size of every mode (each tool tab
    // of edit mode, crop mode) within a 1280 x 720 screen, and of simple mode within 1024 x 768.
    test_support::ProgramLook look;
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "fits.jpg")});
    const QSize wide = inWindowPixels(QSize(1280, 720), window);
    const QSize small = inWindowPixels(QSize(1024, 768), window);
    window->resize(wide);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts ui(window);
    auto* showCrop = ui->cropWidgetV2->findChild<QPushButton*>(QStringLiteral("showCropButton"));
    ASSERT_TRUE(showCrop);
    const auto fits = [&](QSize room, const std::string& where) {
        QApplication::processEvents();
        // The right bar's scroll bar, once the bar is higher than the window, counts as well.
        QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        if (!ui->rightBarScrollArea->verticalScrollBar()->isVisible())
            least.rwidth() += ui->rightBarScrollArea->verticalScrollBar()->sizeHint().width();
        EXPECT_LE(least.width(), room.width()) << where;
        EXPECT_LE(least.height(), room.height()) << where;
    };
    fits(small, "simple mode, 1024 x 768");
    fits(wide, "simple mode");
    ui->modeButtonEdit->click();
    for (int tab = 0; tab < ui->toolTabWidget->count(); ++tab) {
        ui->toolTabWidget->setCurrentIndex(tab);
        fits(wide, "edit mode, tool tab " + std::to_string(tab));
    }
    showCrop->click();
    ASSERT_TRUE(ui->cropWidgetV2->cropOverlay());
    fits(wide, "crop mode");
    // At its least width the window shows each text of its top and status bars whole.
    window->resize(window->minimumSizeHint());
    QApplication::processEvents();
    for (QPushButton* button : ui->centralwidget->findChildren<QPushButton*>()) {
        if (!button->isVisible() || button->text().isEmpty()) continue;
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
            << button->objectName().toStdString();
    }
}

TEST_F(WindowTest, DualViewRefitsAfterAModeSwitchAndAWindowResize) {
    LMVMainWindow* window =
        makeWindow({writePhoto(QDir(m_dir.path()), "dual.jpg", QSize(1600, 900))});
    window->resize(1400, 800);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts ui(window);
    ui->doubleViewButton->click();
    QApplication::processEvents();
    const auto halves = [&] {
        ImageArea* area = ui->pageGridView->pageItems().first()->imageArea();
        return area->findChildren<SingleImageArea*>();
    };
    const auto fitted = [&](const char* where) {
        const QList<SingleImageArea*> both = halves();
        ASSERT_EQ(both.size(), 2) << where;
        for (SingleImageArea* half : both) {
            // Once the layout has settled.
            waitFor([&] { return half->zoom() == half->fitZoom(); }, 2000);
            EXPECT_FLOAT_EQ(half->zoom(), half->fitZoom()) << where;
            EXPECT_EQ(half->zoomMode(), AbstractImageArea::ZOOM_FIT) << where;
        }
    };
    fitted("dual view");
    ui->modeButtonEdit->click();
    fitted("edit mode");
    ui->modeButtonSimple->click();
    fitted("simple mode again");
    window->resize(1800, 900);
    fitted("a wider window");
}

TEST_F(WindowTest, TheWindowFitsASmallScreenInEveryModeAndItsSideBarsScroll) {
    // A 1366 x 768 screen less a title bar and a panel: the window's smallest size in each mode
    // fits it (the program under Xvfb checks that the window is kept within such a screen).
    const QSize small(1366, 768 - 60);
    LMVMainWindow* window = makeWindow({writePhoto(QDir(m_dir.path()), "fits.jpg")});
    window->resize(small);
    window->show();
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    WindowParts ui(window);
    auto* showCrop = ui->cropWidgetV2->findChild<QPushButton*>(QStringLiteral("showCropButton"));
    ASSERT_TRUE(showCrop);
    auto fits = [&](const char* where) {
        // Once the layout has settled (a mode switch passes through larger sizes on its way).
        const auto least = [&] {
            return window->minimumSizeHint().expandedTo(window->minimumSize());
        };
        waitFor(
            [&] { return least().width() <= small.width() && least().height() <= small.height(); },
            2000);
        EXPECT_LE(least().width(), small.width()) << where;
        EXPECT_LE(least().height(), small.height()) << where;
    };
    fits("simple mode");
    ui->modeButtonEdit->click();
    for (int tab = 0; tab < ui->toolTabWidget->count(); ++tab) {
        ui->toolTabWidget->setCurrentIndex(tab);
        fits("edit mode, a tool tab");
    }
    showCrop->click();
    ASSERT_TRUE(ui->cropWidgetV2->cropOverlay());
    fits("crop mode");
    EXPECT_TRUE(ui->rightBarScrollArea->isVisible());
    EXPECT_LE(ui->cropWidgetV2->minimumSizeHint().width(),
              ui->rightBarScrollArea->viewport()->width())
        << "the crop panel fits the bar's width";
    // Its own scrolled column fits too, with the head-crop values shown below the switch.
    auto* column = ui->cropWidgetV2->findChild<QScrollArea*>(QStringLiteral("cropGroupBox"));
    ASSERT_TRUE(column && column->widget());
    if (auto* info = ui->cropWidgetV2->findChild<QWidget*>(QStringLiteral("autoCropInfoWidget")))
        info->show();
    QApplication::processEvents();
    EXPECT_LE(column->widget()->minimumSizeHint().width(), column->viewport()->width());
    window->on_rightToolBarToggled(false);
    EXPECT_FALSE(ui->rightBarScrollArea->isVisible()) << "the bar's column folds with it";
    window->on_rightToolBarToggled(true);
    EXPECT_TRUE(ui->rightBarScrollArea->isVisible());
}

namespace {

// A text the panels show: its widget and how to take its text away and give it back.
struct ShownText {
    QWidget* widget;
    QString text;
    std::function<void(const QString&)> set;
};

QList<ShownText> shownTexts(QWidget* root) {
    QList<ShownText> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Greyed labels count as well: they are notes and names to read. Disabled buttons
            // and switches are inactive controls and may be dimmer.
            if (label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText ||
                Qt::mightBeRichText(label->text()))
                continue;
            out.push_back({label, label->text(), [label](const QString& t) { label->setText(t); }});
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            auto* tool = qobject_cast<QToolButton*>(w);
            if (button->text().trimmed().isEmpty() || !button->isEnabled() ||
                (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                continue;
            out.push_back(
                {button, button->text(), [button](const QString& t) { button->setText(t); }});
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->title().trimmed().isEmpty()) continue;
            out.push_back(
                {group, group->title(), [group](const QString& t) { group->setTitle(t); }});
        }
    }
    return out;
}

// Scrolls each scroll area round the widget so that it shows in the window.
void scrollTo(QWidget* widget) {
    for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p))
            if (area->widget() && area->widget()->isAncestorOf(widget))
                area->ensureWidgetVisible(widget, 0, 0);
    QApplication::processEvents();
}

// The contrast of a text against its own background in the window's picture: the pixels its text
// changes, their most common colour without the text as background, and the colour among them
// farthest from it in contrast as the text's. 0 when the text changes no pixel (it is not shown).
double shownContrast(QWidget* window, const ShownText& t) {
    const QRect area =
        QRect(t.widget->mapTo(window, QPoint(0, 0)), t.widget->size()).intersected(window->rect());
    const QImage with = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    t.set(QString());
    const QImage without = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    t.set(t.text);
    QHash<QRgb, int> ground;
    QList<QPoint> changed;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                ++ground[without.pixel(x, y)];
                changed << QPoint(x, y);
            }
    if (changed.isEmpty()) return 0;
    QRgb background = 0;
    int most = -1;
    for (auto it = ground.cbegin(); it != ground.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (const QPoint& p : changed)
        best = std::max(best, test_support::contrast(background, with.pixel(p)));
    return best;
}

// Why the text is not drawn whole at the widget's size, or empty when it is.
std::string cutText(const ShownText& t) {
    const QFontMetrics fm = t.widget->fontMetrics();
    if (auto* elided = dynamic_cast<ElidedLabel*>(t.widget))
        return elided->isElided() ? "shortened to \"" + elided->shownText().toStdString() + "\""
                                  : std::string();
    if (auto* label = qobject_cast<QLabel*>(t.widget)) {
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (label->height() < needed)
                return "wrapped " + std::to_string(needed) + " high in " +
                       std::to_string(label->height());
            return std::string();
        }
        // The ink of the line, not the font's line height: a row may leave out its leading.
        const QMargins m = label->contentsMargins();
        const QSize needed(fm.horizontalAdvance(t.text) + m.left() + m.right(),
                           fm.tightBoundingRect(t.text).height() + m.top() + m.bottom());
        if (label->width() < needed.width() || label->height() < needed.height())
            return "needs " + std::to_string(needed.width()) + " x " +
                   std::to_string(needed.height()) + ", has " + std::to_string(label->width()) +
                   " x " + std::to_string(label->height());
        return std::string();
    }
    if (auto* box = qobject_cast<QCheckBox*>(t.widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        return text.width() < fm.horizontalAdvance(t.text)
                   ? "text needs more than " + std::to_string(text.width())
                   : std::string();
    }
    if (auto* radio = qobject_cast<QRadioButton*>(t.widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        const QRect text =
            radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
        return text.width() < fm.horizontalAdvance(t.text)
                   ? "text needs more than " + std::to_string(text.width())
                   : std::string();
    }
    if (qobject_cast<QAbstractButton*>(t.widget))
        return t.widget->width() < fm.horizontalAdvance(t.text) ? "the button is too narrow"
                                                                : std::string();
    return std::string();
}

}  // namespace

TEST_F(FaceWindowTest, EveryTextOfThePanelsIsWholeAndReadableOnSmallScreens) {
    // A portrait, so that the face panels show, on the screens of small laptops in the
    // program's look: each text of each panel page, every panel open, is drawn whole and with a
    // contrast of at least 4.5 to 1 against its background.
    test_support::ProgramLook look;
    const SharedLmvImage image = openFacePhoto();
    ASSERT_TRUE(image);
    LMVMainWindow* window = m_window.get();
    WindowParts ui(window);
    const auto check = [&](const std::string& where) {
        QApplication::processEvents();
        QList<ShownText> texts = shownTexts(ui->left_toolbar) + shownTexts(ui->right_toolbar);
        EXPECT_FALSE(texts.isEmpty()) << where;
        for (const ShownText& t : texts) {
            if (!t.widget->isVisible()) continue;
            scrollTo(t.widget);
            const std::string what = where + ", " + t.widget->metaObject()->className() + " " +
                                     t.widget->objectName().toStdString() + " \"" +
                                     t.text.toStdString() + "\"";
            EXPECT_EQ(cutText(t), std::string()) << what;
            EXPECT_GE(shownContrast(window, t), 4.5) << what;
        }
    };
    struct Screen {
        QSize size;
        bool edit;
    };
    for (const Screen& screen : {Screen{QSize(1366, 768), true}, Screen{QSize(1280, 800), true},
                                 Screen{QSize(1024, 768), false}}) {
        const std::string name =
            std::to_string(screen.size.width()) + " x " + std::to_string(screen.size.height());
        ui->modeButtonSimple->click();
        window->resize(inWindowPixels(screen.size - QSize(0, 60), window));
        check(name + ", simple mode");
        if (!screen.edit) continue;
        ui->modeButtonEdit->click();
        for (int tab = 0; tab < ui->toolTabWidget->count(); ++tab) {
            if (!ui->toolTabWidget->isTabVisible(tab)) continue;
            ui->toolTabWidget->setCurrentIndex(tab);
            for (ToolHeaderWidget* header :
                 ui->toolTabWidget->widget(tab)->findChildren<ToolHeaderWidget*>())
                if (header->isVisible() && !header->getShowButton()->isChecked())
                    header->getShowButton()->click();
            check(name + ", edit mode, tool tab " + std::to_string(tab));
        }
    }
}
