// With nothing open the window shows what a fresh start shows: closing the last photograph brings
// the panels, the strength, the detected scene, the preset marks and the zoom label back.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <map>

#include "Environment.h"
#include "FloatingWidget.h"
#include "OpenFileManager.h"
#include "PresetGroup.h"
#include "PresetModel.h"
#include "PresetWidget.h"
#include "SDEngineHolder.h"
#include "SceneDetectionWidget.h"
#include "SliderWrapper.h"
#include "StrengthWidget.h"
#include "ToneWidget.h"
#include "window_support.h"

namespace {

const char* const kSamplePhoto = "/usr/share/doc/opencv-doc/examples/data/fruits.jpg";

// What a user sees of each named control below the roots: its value, text, check, selection and
// whether it takes input, keyed by the names of the control and its named parents.
using Shown = std::map<QString, QString>;

QString keyOf(const QWidget* widget, const QWidget* root) {
    QStringList names;
    for (const QWidget* w = widget; w && w != root->parentWidget(); w = w->parentWidget())
        if (!w->objectName().isEmpty()) names.prepend(w->objectName());
    return names.join(QLatin1Char('/'));
}

QString shownOf(QWidget* widget) {
    QStringList parts;
    parts << (widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
        parts << QStringLiteral("value %1").arg(slider->value());
    // A spin box's text follows its value once it is shown.
    if (auto* box = qobject_cast<QSpinBox*>(widget))
        parts << QStringLiteral("value %1").arg(box->value());
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
        parts << QStringLiteral("value %1").arg(box->value());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        parts << button->text();
        if (button->isCheckable()) parts << (button->isChecked() ? "checked" : "unchecked");
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        parts << QStringLiteral("row %1 %2").arg(combo->currentIndex()).arg(combo->currentText());
    if (auto* scenes = qobject_cast<SceneComboBox*>(widget))
        parts << QStringLiteral("detected %1")
                     .arg(scenes->detectedPreset() ? scenes->detectedPreset()->name() : "none");
    if (auto* label = qobject_cast<QLabel*>(widget)) parts << label->text();
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        const QModelIndex current = view->currentIndex();
        parts << QStringLiteral("current %1")
                     .arg(current.isValid() ? current.data().toString() : QStringLiteral("none"));
        if (view->selectionModel())
            parts << QStringLiteral("%1 selected")
                         .arg(view->selectionModel()->selectedIndexes().size());
    }
    return parts.join(QStringLiteral(" | "));
}

Shown shownIn(const QList<QWidget*>& roots) {
    Shown shown;
    for (QWidget* root : roots) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets) {
            if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_")) continue;
            QString key = keyOf(widget, root);
            for (int n = 2; shown.count(key); ++n)
                key = keyOf(widget, root) + QString("#%1").arg(n);
            shown[key] = shownOf(widget);
        }
    }
    return shown;
}

// Answers the unsaved-changes question with Discard as soon as it shows.
class DiscardWhenAsked : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box && box->objectName() == "unsavedChangesBox") {
            asked = true;
            QMetaObject::invokeMethod(
                box, [box] { box->findChild<QAbstractButton*>("discardButton")->click(); },
                Qt::QueuedConnection);
        }
        return false;
    }
    bool asked = false;
};

}  // namespace

TEST_F(WindowTest, ClosingEveryPhotographShowsThePanelsAsAFreshStartDoes) {
    // The scene models, as start-up registers them, so that the scene list has a detected scene.
    SDEngineHolder holder(true, QString());
    Environment::setSDEngineHolder(&holder);
    struct Unregister {
        ~Unregister() { Environment::setSDEngineHolder(nullptr); }
    } unregister;
    LMVMainWindow* window = makeWindow();
    window->show();
    WindowParts ui(window);
    auto* floating = window->findChild<FloatingWidget*>();
    ASSERT_TRUE(floating);
    PresetWidget* presets = ui->presetWidget;
    ASSERT_TRUE(presets);
    const QList<QWidget*> roots = {ui->left_toolbar, ui->right_toolbar, ui->top_toolbar, floating};
    // The fresh window as it stands once its queued set-up has run.
    ASSERT_TRUE(waitUntilSteady<Shown>([&] { return shownIn(roots); }, 200));
    const Shown fresh = shownIn(roots);
    EXPECT_FALSE(presets->currentPreset());
    EXPECT_FALSE(presets->model()->basePreset());
    EXPECT_FALSE(presets->model()->defaultPreset());

    window->addFiles({QString::fromLatin1(kSamplePhoto)}, true);
    ASSERT_TRUE(waitFor([&] { return !window->openFileManager()->images().isEmpty(); }));
    const SharedLmvImage image = window->openFileManager()->images().first();
    ASSERT_TRUE(waitForShown(image));
    ASSERT_TRUE(waitFor([&] { return window->currentImage() == image; }));
    // A preset picked in the panel, then the strength and the exposure moved.
    PresetGroup* group = nullptr;
    for (PresetGroup* candidate : presets->model()->presetGroups())
        if (candidate->system && !candidate->isCategoryGroup() && candidate->presets().size() > 1) {
            group = candidate;
            break;
        }
    ASSERT_TRUE(group);
    presets->systemTree()->selectionModel()->setCurrentIndex(
        presets->model()->indexFor(group->presets()[1]), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(image->preset(), group->presets()[1]);
    ui->strengthWidget->slider()->QAbstractSlider::setValue(150);
    auto* exposure = ui->toneWidget->findChild<QSpinBox*>("exposureSpinBox");
    ASSERT_TRUE(exposure);
    ASSERT_TRUE(waitFor([&] { return image->uber() && image->uber()->strength == 150; }));
    const int exposureBefore = image->preset()->params(0)->strength;
    exposure->setValue(40);
    emit exposure->editingFinished();
    ASSERT_TRUE(waitFor([&] { return image->preset()->params(0)->strength != exposureBefore; }));
    // Its correction has come before the photograph closes.
    ASSERT_TRUE(waitUntilSteady<qint64>(
        [&] { return image->image(LmvImage::LowResCorrected).cacheKey(); }, 300));

    DiscardWhenAsked discard;
    qApp->installEventFilter(&discard);
    ui->actionCloseAll->trigger();
    qApp->removeEventFilter(&discard);
    EXPECT_TRUE(discard.asked);
    ASSERT_TRUE(window->openFileManager()->images().isEmpty());
    // The bars come back to the fresh window's state; the comparison below names what does not.
    waitFor([&] { return shownIn(roots) == fresh; }, 3000);
    const Shown closed = shownIn(roots);
    for (const auto& entry : fresh) {
        const auto found = closed.find(entry.first);
        EXPECT_TRUE(found != closed.end() && found->second == entry.second)
            << entry.first.toStdString() << ": fresh " << entry.second.toStdString()
            << ", after Close All "
            << (found == closed.end() ? std::string("gone") : found->second.toStdString());
    }
    EXPECT_FALSE(presets->currentPreset());
    EXPECT_FALSE(presets->model()->basePreset());
    EXPECT_FALSE(presets->model()->defaultPreset());
    EXPECT_FALSE(presets->model()->currentPreset());
    EXPECT_FALSE(ui->sceneWidget->sceneComboBox()->detectedPreset());
}
