/*
 * Drives the preset selector widget against a real preset store, a test panel and an image, with
 * the dialogs answered from fields. A chosen preset goes from the selector through the store into
 * the panel; the panel's change signal then carries the values into the image, a step the fixture
 * performs in place of the main window. An edit in the panel travels the other way and drops the
 * selector's current item. The selector also notes the preset's name on the image, and the tests
 * follow how that record and the shown item can part. User presets are files below the Home
 * folder, so several tests write or remove them directly.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>

#include "LmvImage.h"
#include "ToolPresetManager.h"
#include "ToolPresetWidget.h"
#include "documents_support.h"
#include "toolpreset_support.h"

using toolpreset_test::Home;
using toolpreset_test::Panel;

namespace {

// Answers the selector's dialogs from fields and keeps the messages it shows.
class Selector : public ToolPresetWidget {
public:
    // Empty until a test sets them, and an empty name stands for a cancelled dialog.
    QString nameAnswer, exportAnswer, importAnswer;
    // Arguments of the latest path dialog, overwritten by the next one. Export and import share
    // the filter field, so it has to be checked before another dialog is asked for.
    QString suggested, startedAt, filter;
    QStringList messages;

protected:
    // The lists passed in are ignored and the answer is returned as it is, so a name already in
    // use or one with a slash reaches the widget unchanged.
    QString askPresetName(const QList<QStringList>&, const QStringList&) override {
        return nameAnswer;
    }
    QString askExportPath(const QString& suggestedPath, const QString& f) override {
        suggested = suggestedPath;
        filter = f;
        return exportAnswer;
    }
    QString askImportPath(const QString& start, const QString& f) override {
        startedAt = start;
        filter = f;
        return importAnswer;
    }
    // Title and text are joined into one string, which lets the import test recognise the kind of
    // message by its "Info: " prefix.
    void showMessage(const QString& title, const QString& text, bool) override {
        messages << title + ": " + text;
    }
};

// Members are destroyed in reverse order, so the selector goes before the panel whose signals it
// receives, and home outlives both. The store is made in SetUp but not handed to the selector; a
// test can thus write user files first and then call setManager.
class ToolPresetSelector : public ::testing::Test {
protected:
    void SetUp() override {
        // Export remembers its last target under this key. The export test expects the desktop as
        // the first suggestion, which a leftover value would change.
        QSettings().remove("SelectiveColorPresetSavePath");
        store = new ToolPresetManager(ToolWidgetType::SelectiveColor, "SelectiveColor",
                                      "selectivecolor", panel, &panel);
        QObject::connect(&panel, &Panel::deactivateCurrentPreset, &selector,
                         &ToolPresetWidget::deactivateCurrentPreset);
        // The main window's part: a change of the panel goes into the current image.
        QObject::connect(&panel, &Panel::changed, [this] {
            // The connection is made before the image is created further down, so the handler has
            // to cope with a null image.
            if (!image) return;
            // The image's own layer is the starting point and the panel writes its values over it.
            // Layer 0 alone is passed back, and PushNew makes the change an undo step, which the
            // test of choosing a preset counts.
            LMVParams layer = *image->preset()->params(0);
            QLMVParams stack(4);
            stack.params[0] = layer;
            panel.fillParams(&stack);
            image->setCorrectionParams(stack.params[0], "settings", PushNew);
        });
        image = SharedLmvImage::create("/photos/one.jpg");
    }
    // The name serves both as the file's base name and as the name inside the XML. SetUp has
    // already built the store, so files written here are new to it.
    void writeUser(const QString& name, int cold) {
        QDir().mkpath(home.presets() + "SelectiveColor");
        QFile file(home.presets() + "SelectiveColor/" + name + ".selectivecolor");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<SelectiveColorPreset><names><name lang=\"user\">%1</name>"
                                  "</names><params><iSplitColorCold>%2</iSplitColorCold></params>"
                                  "</SelectiveColorPreset>")
                       .arg(name)
                       .arg(cold)
                       .toUtf8());
    }
    // Rows without data under kNameRole are separators and come out as "--", so a single list
    // comparison covers both order and grouping.
    QStringList items() {
        QStringList out;
        QComboBox* box = selector.comboBox();
        for (int i = 0; i < box->count(); ++i)
            out << (box->itemData(i, ToolPresetWidget::kNameRole).isValid() ? box->itemText(i)
                                                                            : "--");
        return out;
    }
    // Gives the first row with that text, or -1 if there is none. Where a built-in and a user
    // preset share a name, this is the built-in one, since those are listed first.
    int indexOf(const QString& text) { return selector.comboBox()->findText(text); }
    QStringList menuState() {
        // popup returns at once, unlike exec, which would block the test until the menu is closed.
        selector.menu()->popup(QPoint(0, 0));  // aboutToShow fills it
        QStringList out;
        // An entry reads "+Export preset..." when enabled and "-Delete preset" when disabled.
        for (QAction* action : selector.menu()->actions())
            out << QString("%1%2").arg(action->isEnabled() ? "+" : "-", action->text());
        selector.menu()->hide();
        return out;
    }

    Home home;
    Panel panel;
    ToolPresetManager* store = nullptr;
    Selector selector;
    SharedLmvImage image;
};

TEST_F(ToolPresetSelector, ListsBuiltInThenUserPresets) {
    writeUser("Mine", 3);
    selector.setManager(store);
    EXPECT_EQ(items(), QStringList({"Clear White Background", "Deep Blues", "Desaturated Greens",
                                    "Desaturated Reds", "Teal & Orange", "--", "Mine"}));
    EXPECT_EQ(selector.comboBox()->currentIndex(), -1);
    EXPECT_EQ(selector.getToolPresetType(1), int(ToolPresetType::BuiltIn));
    // Rows 0 to 4 are the five built-in presets and row 5 is the separator, so the first user
    // preset sits at 6.
    EXPECT_EQ(selector.getToolPresetType(6), int(ToolPresetType::UserDefined));
    selector.addComboBoxItem("More", "More", ToolPresetType::UserDefined);
    EXPECT_EQ(items().count("--"), 1) << "one separator between built-in and user items";
    auto* view = qobject_cast<QListView*>(selector.comboBox()->view());
    ASSERT_TRUE(view);
    const QFontMetrics metrics(view->font());
    // The expected width is that of the longest entry plus 40 pixels, measured in the view's own
    // font so that the check does not depend on the platform's default.
    EXPECT_EQ(view->minimumWidth(), metrics.horizontalAdvance("Clear White Background") + 40);
}

TEST_F(ToolPresetSelector, ChoosingAppliesRecordsAndEditingDrops) {
    selector.setManager(store);
    selector.setCurrentImage(image);
    const int teal = indexOf("Teal & Orange");
    selector.comboBox()->setCurrentIndex(teal);
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user. The test emits it by hand to play that part.
    emit selector.comboBox()->activated(teal);
    EXPECT_EQ(image->preset()->params(0)->iSplitColorCold, -17);
    EXPECT_EQ(image->undoStack()->count(), 1);
    EXPECT_EQ(image->getToolPresetName("SelectiveColor"), "Teal & Orange");
    emit selector.comboBox()->activated(teal);
    EXPECT_EQ(panel.reads, 2) << "the current item applies again";
    EXPECT_EQ(selector.comboBox()->currentIndex(), teal);

    // An edit in the panel emits deactivateCurrentPreset, which clears both the shown item and the
    // name recorded on the image.
    panel.edit();
    EXPECT_EQ(selector.comboBox()->currentIndex(), -1);
    EXPECT_TRUE(image->getToolPresetName("SelectiveColor").isEmpty());
}

TEST_F(ToolPresetSelector, FollowsTheImageWhileItsValuesMatch) {
    selector.setManager(store);
    selector.setCurrentImage(image);
    const int blues = indexOf("Deep Blues");
    emit selector.comboBox()->activated(blues);
    SharedLmvImage other = SharedLmvImage::create("/photos/two.jpg");
    selector.setCurrentImage(other);
    EXPECT_EQ(selector.comboBox()->currentIndex(), -1);
    // Coming back to the first image selects its item again, because the recorded name is there
    // and the image's values still equal the preset's.
    selector.setCurrentImage(image);
    EXPECT_EQ(selector.comboBox()->currentIndex(), blues);

    LMVParams changed = *image->preset()->params(0);
    changed.selectiveColor[5].S += 5;
    // This change goes straight to the image and not through the panel, so nothing clears the
    // record. The selector notices the difference when the image is set again: it shows no item
    // but leaves the name in place.
    image->setCorrectionParams(changed, "settings", PushNew);
    selector.setCurrentImage(image);
    EXPECT_EQ(selector.comboBox()->currentIndex(), -1);
    EXPECT_EQ(image->getToolPresetName("SelectiveColor"), "Deep Blues") << "the record stays";
    selector.setCurrentImage(SharedLmvImage());
    EXPECT_EQ(selector.comboBox()->currentIndex(), -1);
}

TEST_F(ToolPresetSelector, MenuEntriesFollowTheCurrentItem) {
    writeUser("Mine", 3);
    selector.setManager(store);
    struct Row {
        QString current;
        QStringList menu;
    };
    // Saving is offered while no preset is current, deleting while a user preset is. Export and
    // import are available in all three cases.
    const std::vector<Row> rows = {
        {"", {"+Save preset...", "-Delete preset", "+Export preset...", "+Import preset..."}},
        {"Deep Blues",
         {"-Save preset...", "-Delete preset", "+Export preset...", "+Import preset..."}},
        {"Mine", {"-Save preset...", "+Delete preset", "+Export preset...", "+Import preset..."}},
    };
    for (const Row& row : rows) {
        selector.comboBox()->setCurrentIndex(row.current.isEmpty() ? -1 : indexOf(row.current));
        EXPECT_EQ(menuState(), row.menu) << row.current.toStdString();
    }
    EXPECT_EQ(selector.menu()->minimumWidth(), selector.menu()->maximumWidth());
}

TEST_F(ToolPresetSelector, SaveAndDelete) {
    selector.setManager(store);
    selector.setCurrentImage(image);
    // Assigned directly to the controls, without the signals an edit would send.
    panel.controls.params[0].iSplitColorCold = 44;
    selector.nameAnswer = "Evening/Light";
    // The slash is taken out of the name, so "Evening/Light" is listed, recorded and stored as
    // "EveningLight".
    selector.savePreset();
    EXPECT_EQ(items().last(), "EveningLight");
    EXPECT_EQ(selector.comboBox()->currentText(), "EveningLight");
    EXPECT_EQ(image->getToolPresetName("SelectiveColor"), "EveningLight");
    const QString file = home.presets() + "SelectiveColor/EveningLight.selectivecolor";
    EXPECT_TRUE(QFile::exists(file));
    selector.savePreset();  // the same name again replaces the file, no second item
    EXPECT_EQ(items().count("EveningLight"), 1);

    selector.nameAnswer.clear();
    // With no item selected beforehand, a cancelled save that still selected something would be
    // visible in the check below.
    selector.comboBox()->setCurrentIndex(-1);
    selector.savePreset();  // cancelled
    EXPECT_EQ(selector.comboBox()->currentIndex(), -1);

    // deletePreset takes no argument and works on the current item, so the preset has to be
    // selected first.
    selector.comboBox()->setCurrentIndex(indexOf("EveningLight"));
    selector.deletePreset();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(indexOf("EveningLight"), -1);
    EXPECT_EQ(image->getToolPresetName("SelectiveColor"), "EveningLight") << "the record stays";
}

TEST_F(ToolPresetSelector, ExportNamesTheFileAndRemembersTheFolder) {
    selector.setManager(store);
    QTemporaryDir out;
    // Given without an extension, which export appends: "first" becomes "first.selectivecolor".
    selector.exportAnswer = out.filePath("first");
    selector.exportPreset();
    EXPECT_EQ(selector.suggested,
              QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/Preset");
    EXPECT_EQ(selector.filter, "*.selectivecolor");
    EXPECT_TRUE(QFile::exists(out.filePath("first.selectivecolor")));
    // The setting keeps the path of the written file, not of its folder; the next suggestion takes
    // the folder from it and adds the current preset's name, or "Preset" if none is current.
    EXPECT_EQ(QSettings().value("SelectiveColorPresetSavePath").toString(),
              QFileInfo(out.filePath("first.selectivecolor")).canonicalFilePath());

    selector.comboBox()->setCurrentIndex(indexOf("Teal & Orange"));
    // The extension is compared with regard to case, so the capital form does not count and the
    // proper one is added after it.
    selector.exportAnswer = out.filePath("second.SELECTIVECOLOR");
    selector.exportPreset();
    EXPECT_EQ(selector.suggested, QDir(out.path()).canonicalPath() + "/Teal & Orange");
    EXPECT_TRUE(QFile::exists(out.filePath("second.SELECTIVECOLOR.selectivecolor")));
    selector.exportAnswer = out.filePath("no/folder/x.selectivecolor");
    selector.exportPreset();
    EXPECT_EQ(selector.messages.size(), 1) << "a failed write is told";
}

TEST_F(ToolPresetSelector, ImportSavesUnderAFreeName) {
    // Sunset and Sunset_2 are both taken, so the import has to go on to Sunset_3. The imported
    // file has an empty names element, and its base name "Sunset" is what the numbering starts
    // from.
    writeUser("Sunset", 1);
    writeUser("Sunset_2", 2);
    selector.setManager(store);
    selector.setCurrentImage(image);
    QTemporaryDir in;
    const QString path = in.filePath("Sunset.selectivecolor");
    {
        // The scope closes the file, so its content is on disk before importPreset reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "<SelectiveColorPreset><names/><params><iSplitColorCold>-9</iSplitColorCold>"
            "</params></SelectiveColorPreset>");
    }
    selector.importAnswer = path;
    selector.importPreset();
    EXPECT_EQ(selector.filter, "*.selectivecolor *.xml");
    // The value arrives by way of the panel: the import fills the controls, and the fixture's
    // handler of Panel::changed copies them into the image.
    EXPECT_EQ(image->preset()->params(0)->iSplitColorCold, -9);
    EXPECT_EQ(selector.comboBox()->currentText(), "Sunset_3");
    EXPECT_EQ(image->getToolPresetName("SelectiveColor"), "Sunset_3");
    ASSERT_EQ(selector.messages.size(), 1);
    EXPECT_TRUE(selector.messages[0].startsWith("Info: ")) << selector.messages[0].toStdString();
    EXPECT_TRUE(QFile::exists(home.presets() + "SelectiveColor/Sunset_3.selectivecolor"));

    const QString broken = in.filePath("Broken.selectivecolor");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Cut off inside a tag. The import is refused as a whole, so no copy appears in the user
        // folder, and a second message joins the one from the successful import.
        file.write("<SelectiveColorPreset><params><iSplit");
    }
    selector.importAnswer = broken;
    selector.importPreset();
    ASSERT_EQ(selector.messages.size(), 2);
    EXPECT_TRUE(selector.messages[1].contains(broken)) << "the message names the file";
    EXPECT_FALSE(QFile::exists(home.presets() + "SelectiveColor/Broken.selectivecolor"));
}

TEST_F(ToolPresetSelector, OutsideRemovalDropsTheCurrentUserItem) {
    writeUser("Gone", 5);
    selector.setManager(store);
    QSignalSpy added(store, &ToolPresetManager::presetAdded);
    // The store has to have taken notice of the file before it is removed, as the removal is
    // reported for files it knows. Its signal arrives through the event loop, hence the wait.
    ASSERT_TRUE(docs_test::waitUntil([&] { return added.size() == 1; }, 5000))
        << "the store watches the file that came after it";
    // Made current so that the test sees the selection fall back to -1 and not move on to a
    // neighbouring row.
    selector.comboBox()->setCurrentIndex(indexOf("Gone"));
    QFile::remove(home.presets() + "SelectiveColor/Gone.selectivecolor");
    ASSERT_TRUE(docs_test::waitUntil([&] { return indexOf("Gone") == -1; }, 5000));
    EXPECT_EQ(selector.comboBox()->currentIndex(), -1);
}

TEST_F(ToolPresetSelector, OutsideRemovalOfAUserFileKeepsTheBuiltInNamesake) {
    writeUser("Deep Blues", 5);
    delete store;  // a store made after the file watches it from the start
    store = new ToolPresetManager(ToolWidgetType::SelectiveColor, "SelectiveColor",
                                  "selectivecolor", panel, &panel);
    selector.setManager(store);
    // Both presets are listed under the same text, one in each group. The removal must be matched
    // by type as well as by name, or the built-in row would go instead.
    EXPECT_EQ(items().count("Deep Blues"), 2);
    QFile::remove(home.presets() + "SelectiveColor/Deep Blues.selectivecolor");
    ASSERT_TRUE(docs_test::waitUntil([&] { return items().count("Deep Blues") == 1; }, 5000));
    EXPECT_EQ(selector.getToolPresetType(indexOf("Deep Blues")), int(ToolPresetType::BuiltIn));
}

}  // namespace
