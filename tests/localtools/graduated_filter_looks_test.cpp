// The graduated-filter panel's look drop-downs over the program's own look folders: pictures by
// row, look guids read and written per layer, and a built-in tool preset applied through the
// panel's preset manager.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <memory>

#include "GraduatedFilterWidget.h"
#include "ImagePointSelectionWidget.h"
#include "LookDirectoryLoader.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "ToolHeaderWidget.h"
#include "ToolPresetManager.h"
#include "VisualComboBox.h"

namespace {

// The groups of one of the program's look folders, freed with the fixture.
struct Folder {
    // Loads at construction, so the groups are there before SetUp hands them to the panel.
    Folder(const QString& relative, const QString& prefix)
        : loader(QStringLiteral(LMV_LIB_DIR "/lut/") + relative) {
        loader.load(prefix);
    }
    // The loader's groups and files are freed here, so pointers from groups() are good only while
    // this Folder lives.
    ~Folder() {
        qDeleteAll(loader.groups());
        qDeleteAll(loader.files());
    }
    // Returns borrowed pointers; callers must not delete them.
    QList<LookGroup*> groups() const { return loader.groups(); }
    LookDirectoryLoader loader;
};

// googletest builds a new fixture for each TEST_F, so each test starts with freshly loaded folders
// and a new panel.
class GraduatedFilterLooks : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so a missing look folder shows up
    // as its own message and not as a string of wrong rows later.
    void SetUp() override {
        ASSERT_FALSE(sky.groups().isEmpty()) << "no sky looks under " LMV_LIB_DIR "/lut/sky";
        ASSERT_FALSE(green.groups().isEmpty()) << "no green foliage looks";
        ASSERT_FALSE(brown.groups().isEmpty()) << "no brown foliage looks";
        panel.setBuiltinLooksSky(sky.groups());
        panel.setBuiltinLooksFoliage(green.groups(), brown.groups());
    }

    // The row of `box` whose look comes from `file` (e.g. "Sunset.cube").
    static int rowOf(const QList<LookGroup*>& groups, const QComboBox* box, const QString& file) {
        // Goes from file name to guid to row, because the box stores guids under Qt::UserRole + 1
        // and the order of its rows is not something a test should assume. The result is -1 when
        // no group has the file, and findData also gives -1 when the box lacks the guid.
        for (const LookGroup* group : groups)
            for (const Look* look : group->looks())
                if (look->fileName() == file)
                    return box->findData(look->guid(), Qt::UserRole + 1, Qt::MatchExactly);
        return -1;
    }

    Folder sky{QStringLiteral("sky"), QString()};
    Folder green{QStringLiteral("foliage/green"), QStringLiteral("foliage/")};
    Folder brown{QStringLiteral("foliage/brown"), QStringLiteral("foliage/")};
    // Declared after the folders, so it is destroyed before them and the looks it was given
    // outlive it.
    GraduatedFilterWidget panel;
};

// Pictures sit under Qt::UserRole, one role below the guids. An invalid row yields an empty
// variant and so a null icon.
QIcon pictureOf(const QComboBox* box, int row) {
    return box->model()->index(row, 0).data(Qt::UserRole).value<QIcon>();
}

// Whether `icon` shows the named picture in the given mode.
bool shows(const QIcon& icon, const char* group, const char* item, QIcon::Mode mode) {
    // The active mode has a picture file of its own, chosen by the last argument.
    const QImage file =
        QImage(VisualComboBox::pictureFile(QLatin1String(group), QLatin1String(item),
                                           mode == QIcon::Active))
            .convertToFormat(QImage::Format_ARGB32);
    // Two null images compare equal, so without this check a missing picture file could pass as a
    // match.
    if (file.isNull()) return false;
    // The pixmap is asked for at the file's own size and both sides are converted to one format,
    // so the comparison is of pixels and not of scaling or storage.
    const QImage shown =
        icon.pixmap(file.size(), mode, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
    return shown == file;
}

// Makes a group of `count` looks named like "sky/Look0.cube", for list lengths the real folders do
// not have. The panel gets the raw pointer, so the caller has to keep the returned group alive
// while the panel uses it.
std::unique_ptr<LookGroup> madeUpGroup(const QString& folder, int count) {
    auto group =
        std::make_unique<LookGroup>(folder, QMap<QString, QString>{{QStringLiteral("en"), folder}});
    for (int i = 0; i < count; ++i)
        group->appendLook(std::make_unique<Look>(
            folder + QStringLiteral("/Look%1.cube").arg(i),
            QMap<QString, QString>{{QStringLiteral("en"), QStringLiteral("Look %1").arg(i)}}));
    return group;
}

}  // namespace

// Checks three list lengths in turn on the same panel: the program's own looks, which are fewer
// than the pictures, then made-up groups longer than the pictures, then none at all. Each
// setBuiltinLooks call replaces the earlier rows, as the counts after it show.
TEST_F(GraduatedFilterLooks, RowsGetPicturesByNumberAndRowsBeyondTheLastEntryGetNone) {
    VisualComboBox* skyBox = panel.skyEnhancementComboBox;
    VisualComboBox* greenBox = panel.foliageEnhancement1ComboBox;
    VisualComboBox* brownBox = panel.foliageEnhancement2ComboBox;
    // Fewer looks than picture rows: five sky looks and no "None", four foliage looks each
    // after "None".
    ASSERT_EQ(skyBox->count(), 5);
    ASSERT_EQ(greenBox->count(), 5);
    ASSERT_EQ(brownBox->count(), 5);
    EXPECT_EQ(greenBox->itemText(0), QStringLiteral("None"));
    // "None" is a real row with data: it carries the zero guid as a string, which is what gets
    // written when it is chosen.
    EXPECT_EQ(greenBox->itemData(0, Qt::UserRole + 1).toString(),
              QString::fromStdString(stringFromGuid(zeroGuid())));
    EXPECT_NE(skyBox->itemText(0), QStringLiteral("None"));
    EXPECT_TRUE(panel.skyEnhancementCheckbox->isCheckable());
    EXPECT_TRUE(panel.foliageEnhancementCheckBox->isCheckable());

    struct Row {
        VisualComboBox* box;
        int row;
        const char* group;
        const char* item;
    };
    // Sky pictures start at row 0, foliage pictures at row 1, since "None" takes row 0 there.
    const Row rows[] = {
        {skyBox, 0, "SKYENHANCE", "Royal"},
        {skyBox, 1, "SKYENHANCE", "Cerulean"},
        {skyBox, 2, "SKYENHANCE", "Aquamarine"},
        {skyBox, 3, "SKYENHANCE", "NightEnhance"},
        {skyBox, 4, "SKYENHANCE", "NightSky"},
        {greenBox, 1, "GREENFOLIAGE", "MaxGreen"},
        {greenBox, 2, "GREENFOLIAGE", "Goldenrod"},
        {greenBox, 3, "GREENFOLIAGE", "Evergreen"},
        {greenBox, 4, "GREENFOLIAGE", "TropicalJungle"},
        {brownBox, 1, "BROWNFOLIAGE", "Mahogany"},
        {brownBox, 2, "BROWNFOLIAGE", "BurntSienna"},
        {brownBox, 3, "BROWNFOLIAGE", "Sepia"},
        {brownBox, 4, "BROWNFOLIAGE", "Clay"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.group) + " " + r.item);
        const QIcon icon = pictureOf(r.box, r.row);
        // Stops here on a missing picture, before the pixel comparisons.
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(shows(icon, r.group, r.item, QIcon::Normal));
        EXPECT_TRUE(shows(icon, r.group, r.item, QIcon::Active));
    }
    // The picture goes by row, not by the look in it: row 0 shows "Royal" whichever look sorts
    // first.
    EXPECT_NE(rowOf(sky.groups(), skyBox, QStringLiteral("Royal.cube")), 0);
    EXPECT_TRUE(pictureOf(greenBox, 0).isNull()) << "no picture for None";
    EXPECT_TRUE(pictureOf(brownBox, 0).isNull());
    EXPECT_FALSE(skyBox->model()->index(5, 0).isValid()) << "row 5 (Sunset) is not added";

    // More looks than picture rows: the entries beyond row 5 have none.
    auto many = madeUpGroup(QStringLiteral("sky"), 8);
    // Seven looks plus "None" make the eight rows expected below. Row 5 is the last with a picture
    // in both boxes, so the sky box has two bare rows (6 and 7).
    auto manyGreen = madeUpGroup(QStringLiteral("foliage/green"), 7);
    panel.setBuiltinLooksSky({many.get()});
    panel.setBuiltinLooksFoliage({manyGreen.get()}, {});
    ASSERT_EQ(skyBox->count(), 8);
    EXPECT_TRUE(shows(pictureOf(skyBox, 5), "SKYENHANCE", "Sunset", QIcon::Normal));
    EXPECT_TRUE(pictureOf(skyBox, 6).isNull());
    EXPECT_TRUE(pictureOf(skyBox, 7).isNull());
    ASSERT_EQ(greenBox->count(), 8);
    EXPECT_TRUE(shows(pictureOf(greenBox, 5), "GREENFOLIAGE", "ForestGreen", QIcon::Normal));
    EXPECT_TRUE(pictureOf(greenBox, 6).isNull());
    // An empty group list still leaves the "None" row, unlike the sky box, which has no such row.
    EXPECT_EQ(brownBox->count(), 1) << "only None";
    EXPECT_TRUE(panel.foliageEnhancementCheckBox->isCheckable()) << "green looks alone suffice";

    // No looks at all: the switches cannot be checked, so nothing is written on.
    panel.setBuiltinLooksSky({});
    // The made-up groups are locals and die before the fixture's panel; by then the panel has been
    // given empty lists in their place.
    panel.setBuiltinLooksFoliage({}, {});
    EXPECT_FALSE(panel.skyEnhancementCheckbox->isCheckable());
    EXPECT_FALSE(panel.foliageEnhancementCheckBox->isCheckable());
    // The enabler is on so that the flags read below are off because of the missing looks and not
    // because the whole tool is off.
    panel.toolHeaderWidget->getEnablerButton()->setChecked(true);
    // Clicking a button that is not checkable leaves it unchecked, so these clicks try to switch
    // the rows on and must fail.
    panel.skyEnhancementCheckbox->click();
    panel.foliageEnhancementCheckBox->click();
    QLMVParams out(4);
    panel.fillParams(&out);
    EXPECT_FALSE(out.params[2].bBuiltinInLutSky);
    EXPECT_FALSE(out.params[2].bBuiltinInLutFoliage);
    // The colour group flag follows the look switches: with both off it stays off too.
    EXPECT_FALSE(out.params[2].bGroupColor);
}

// Follows guids in both directions: from a stack into the drop-downs, through a layer switch, and
// back out through fillParams. It ends with guids that must not move a selection.
TEST_F(GraduatedFilterLooks, EachLayerKeepsItsOwnLooksByGuid) {
    VisualComboBox* skyBox = panel.skyEnhancementComboBox;
    VisualComboBox* greenBox = panel.foliageEnhancement1ComboBox;
    VisualComboBox* brownBox = panel.foliageEnhancement2ComboBox;
    const int sunset = rowOf(sky.groups(), skyBox, QStringLiteral("Sunset.cube"));
    const int royal = rowOf(sky.groups(), skyBox, QStringLiteral("Royal.cube"));
    const int evergreen = rowOf(green.groups(), greenBox, QStringLiteral("Evergreen.cube"));
    const int sepia = rowOf(brown.groups(), brownBox, QStringLiteral("Sepia.cube"));
    // rowOf gives -1 for a missing look, and foliage row 0 is "None", hence >= 0 for the sky rows
    // and > 0 for the foliage rows.
    ASSERT_TRUE(sunset >= 0 && royal >= 0 && evergreen > 0 && sepia > 0);
    // Turns a row's stored string back into a guid, the form the layer parameters hold.
    const auto guidAt = [](const QComboBox* box, int row) {
        return guidFromString(box->itemData(row, Qt::UserRole + 1).toString().toStdString());
    };

    QLMVParams stack(4);
    stack.setGradFiltersEnabled(true);
    LMVParams& top = stack.params[1];
    // Layer 1 gets just a sky look and layer 2 just a foliage look switched on, so a value landing
    // on the wrong layer shows at once.
    top.bBuiltinInLutSky = true;
    top.iBuiltinInLutSky = 80;
    top.guidBuiltinInlutSky = guidAt(skyBox, sunset);
    LMVParams& bottom = stack.params[2];
    bottom.bBuiltinInLutFoliage = true;
    bottom.guidBuiltinInlutFoliageGreen = guidAt(greenBox, evergreen);
    bottom.iBuiltinInLutFoliageGreen = 30;
    bottom.guidBuiltinInlutFoliageBrown = guidAt(brownBox, sepia);
    bottom.iBuiltinInLutFoliageBrown = 45;
    bottom.guidBuiltinInlutSky = guidAt(skyBox, royal);  // kept while the sky row is off
    // Parks the box on a row other than `royal`. Otherwise the later check that reading selects
    // `royal` could pass without the read doing anything.
    skyBox->setCurrentIndex(royal == 0 ? 1 : 0);

    panel.readParams(&stack);
    ASSERT_EQ(panel.currentLayer(), 2);
    EXPECT_TRUE(panel.foliageEnhancementCheckBox->isChecked());
    EXPECT_FALSE(panel.skyEnhancementCheckbox->isChecked());
    EXPECT_EQ(greenBox->currentIndex(), evergreen);
    EXPECT_EQ(brownBox->currentIndex(), sepia);
    EXPECT_EQ(panel.foliageEnhancement2StrengthSlider->value(), 45);
    EXPECT_EQ(skyBox->currentIndex(), royal) << "a switched-off row still selects its look";

    // insideButton shows layer 1 and outsideButton layer 2; switching loads the controls from the
    // panel's own copy, with no new readParams.
    panel.insideButton->click();
    EXPECT_EQ(panel.currentLayer(), 1);
    EXPECT_TRUE(panel.skyEnhancementCheckbox->isChecked());
    EXPECT_EQ(skyBox->currentIndex(), sunset);
    EXPECT_EQ(panel.skyEnhancementStrengthSpinBox->value(), 80);
    EXPECT_FALSE(panel.foliageEnhancementCheckBox->isChecked());

    // Choosing another sky look on layer 1 writes its guid there and leaves layer 2.
    skyBox->setCurrentIndex(royal);
    // Edits are reported through queued signals, so pending events are run before the result is
    // read.
    QCoreApplication::processEvents();
    QLMVParams out(4);
    panel.fillParams(&out);
    EXPECT_TRUE(out.params[1].bBuiltinInLutSky);
    EXPECT_TRUE(out.params[1].guidBuiltinInlutSky == guidAt(skyBox, royal));
    // Each layer has its own colour group flag, on here because one of its looks is on.
    EXPECT_TRUE(out.params[1].bGroupColor);
    EXPECT_FALSE(out.params[1].bBuiltinInLutFoliage);
    // Layer 2 was read but not on view during the edit, so its values must come out of fillParams
    // as they went in.
    EXPECT_TRUE(out.params[2].bBuiltinInLutFoliage);
    EXPECT_TRUE(out.params[2].bGroupColor);
    EXPECT_TRUE(out.params[2].guidBuiltinInlutFoliageGreen == guidAt(greenBox, evergreen));
    EXPECT_TRUE(out.params[2].guidBuiltinInlutFoliageBrown == guidAt(brownBox, sepia));
    EXPECT_EQ(out.params[2].iBuiltinInLutFoliageBrown, 45);
    // The sky guid stored on layer 2 must not switch its sky row on.
    EXPECT_FALSE(out.params[2].bBuiltinInLutSky);

    // "None" in a foliage drop-down writes the zero guid; an unknown or zero guid read later
    // leaves the selection where it is.
    greenBox->setCurrentIndex(0);
    panel.outsideButton->click();
    EXPECT_EQ(greenBox->currentIndex(), evergreen) << "layer 2 shows its own look again";
    // The same choice again, this time on layer 2, where it has to reach the guid.
    greenBox->setCurrentIndex(0);
    QCoreApplication::processEvents();
    panel.fillParams(&out);
    EXPECT_TRUE(out.params[2].guidBuiltinInlutFoliageGreen == zeroGuid());
    // Changing the green look must leave the brown one of the same layer alone.
    EXPECT_TRUE(out.params[2].guidBuiltinInlutFoliageBrown == guidAt(brownBox, sepia));

    stack.params[2].guidBuiltinInlutFoliageGreen =
        guidFromString("0123456789abcdef0123456789abcdef");
    stack.params[2].guidBuiltinInlutFoliageBrown = zeroGuid();
    // Both boxes are first put on known rows, since "left where it is" can be seen only from a
    // known start. The zero guid is also the data of the "None" row, yet reading it must not
    // select that row.
    greenBox->setCurrentIndex(evergreen);
    brownBox->setCurrentIndex(sepia);
    panel.readParams(&stack);
    EXPECT_EQ(greenBox->currentIndex(), evergreen);
    EXPECT_EQ(brownBox->currentIndex(), sepia);
}

// Runs the whole path twice on one panel, enabler on and then off: load a contrasting state,
// activate the preset, then compare storage and controls on both layers with the file's values.
TEST_F(GraduatedFilterLooks, ABuiltInPresetAppliedThroughTheManagerKeepsTheEnablerAndGivesTheFile) {
    ToolPresetManager* manager = panel.presetManager();
    ASSERT_NE(manager, nullptr);
    const QString name = QStringLiteral("Blue Sky Field Gradient");
    // Looks the preset up first, so a missing resource is reported as such and not as a failed
    // activation.
    ASSERT_FALSE(manager->getPresetPath(name, ToolPresetType::BuiltIn).isEmpty())
        << "the compiled-in presets are missing";
    // The layer buttons are disabled with the enabler off, so they are switched directly.
    const auto showLayer = [this](int layer) {
        QPushButton* button = layer == 1 ? panel.insideButton : panel.outsideButton;
        // setChecked does not emit clicked(), so the slot that loads the layer is called by hand
        // after it.
        button->setChecked(true);
        layer == 1 ? panel.on_insideButton_clicked() : panel.on_outsideButton_clicked();
    };
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabler on" : "enabler off");
        // The panel before: a radial filter with values of its own on both layers.
        QLMVParams before(4);
        before.setGradFiltersEnabled(enabled);
        // Chosen to differ from the preset: a radial mask with invert on layer 2, where the file
        // gives linear masks without it.
        before.masks[1].type = 2;
        before.masks[1].width = before.masks[1].height = 0.8f;
        before.masks[2] = before.masks[1];
        before.masks[2].invert = true;
        // Temperature on layer 2 and saturation on layer 1 are not in the preset. They must be off
        // and 0 afterwards, which shows that the preset replaces the layers and is not laid over
        // them.
        before.params[2].bFinishTemp = true;
        before.params[2].iFinishTemp = 40;
        before.params[1].bFinishSaturation = true;
        before.params[1].iFinishSaturation = -70;
        panel.readParams(&before);
        showLayer(2);
        ASSERT_EQ(panel.toolHeaderWidget->getEnablerButton()->isChecked(), enabled);
        ASSERT_TRUE(panel.radialGradientButton->isChecked());

        // Created after readParams and the layer switch, so it counts signals from the activation
        // alone.
        QSignalSpy changed(&panel, &GraduatedFilterWidget::changed);
        ASSERT_TRUE(manager->activatePreset(name, ToolPresetType::BuiltIn));
        ASSERT_GE(changed.count(), 1);
        EXPECT_FALSE(changed.last().at(0).toBool());

        // What the file does not hold is the panel's own: the enabler and the finishing group.
        EXPECT_EQ(panel.toolHeaderWidget->getEnablerButton()->isChecked(), enabled);
        // Reads the panel's own stack directly, without the writing step of fillParams.
        const QLMVParams& stored = *panel.storage();
        EXPECT_EQ(stored.gradFiltersEnabled(), enabled);
        EXPECT_EQ(stored.params[1].bGroupFinishing, enabled);
        EXPECT_EQ(stored.params[2].bGroupFinishing, enabled);

        // The file's values, over everything the panel had.
        EXPECT_EQ(stored.masks[1].type, 3);
        EXPECT_EQ(stored.masks[2].type, 4);
        // With the centre at 0.5, a height of 0.25 is size 100: 0.5 * 100 / 200.
        EXPECT_FLOAT_EQ(stored.masks[1].height, 0.25f);
        EXPECT_FLOAT_EQ(stored.masks[2].feather, 0.75f);
        EXPECT_FALSE(stored.masks[2].invert);
        EXPECT_TRUE(panel.linearGradientButton->isChecked());
        EXPECT_EQ(panel.insideButton->text(), QStringLiteral("TOP"));
        // The slider shows the stored feather times 100, so 0.75 reads 75.
        EXPECT_EQ(panel.featherSlider->value(), 75);
        EXPECT_EQ(panel.rotationSlider->value(), 0);
        EXPECT_EQ(panel.strengthSlider->value(), 100);
        EXPECT_EQ(panel.centerButton->selectedPoint(), QPointF(0.5, 0.5));

        // Layer 2 (BOTTOM) is shown: Exposure -5, Highlights -10, Vibrancy 20, green foliage.
        ASSERT_EQ(panel.currentLayer(), 2);
        // `index` selects the same adjustment in the check and slider arrays of the finishing
        // group.
        struct Row {
            int index;
            bool on;
            int value;
        };
        // Row 0 is the temperature that was on at 40 before; row 7, saturation, was set on the
        // other layer.
        for (const Row& r : {Row{0, false, 0}, Row{2, true, -5}, Row{5, true, -10},
                             Row{8, true, 20}, Row{7, false, 0}}) {
            EXPECT_EQ(panel.finishing.check[r.index]->isChecked(), r.on) << r.index;
            EXPECT_EQ(panel.finishing.slider[r.index]->value(), r.value) << r.index;
        }
        EXPECT_TRUE(panel.foliageEnhancementCheckBox->isChecked());
        EXPECT_EQ(panel.foliageEnhancement1StrengthSlider->value(), 100);
        // The box is compared with the row found through the file name, so the test does not
        // depend on how the looks are sorted.
        EXPECT_EQ(
            panel.foliageEnhancement1ComboBox->currentIndex(),
            rowOf(green.groups(), panel.foliageEnhancement1ComboBox, QStringLiteral("Green.cube")))
            << "the preset names the program's own green look";
        EXPECT_FALSE(panel.skyEnhancementCheckbox->isChecked());

        // Layer 1 (TOP): Exposure -15, Highlights -20, Whites 20, Vibrancy -25, Contrast 20,
        // the sky look at 51.
        showLayer(1);
        // Row 7 had saturation on at -70 on this layer before the preset.
        for (const Row& r : {Row{2, true, -15}, Row{5, true, -20}, Row{6, true, 20},
                             Row{8, true, -25}, Row{9, true, 20}, Row{7, false, 0}}) {
            EXPECT_EQ(panel.finishing.check[r.index]->isChecked(), r.on) << r.index;
            EXPECT_EQ(panel.finishing.slider[r.index]->value(), r.value) << r.index;
        }
        EXPECT_TRUE(panel.skyEnhancementCheckbox->isChecked());
        EXPECT_EQ(panel.skyEnhancementStrengthSlider->value(), 51);
        EXPECT_EQ(panel.skyEnhancementComboBox->currentIndex(),
                  rowOf(sky.groups(), panel.skyEnhancementComboBox, QStringLiteral("Sky.cube")));
        EXPECT_FALSE(panel.foliageEnhancementCheckBox->isChecked());

        // Applied and unchanged, the panel matches the file.
        QLMVParams now(4);
        panel.fillParams(&now);
        EXPECT_TRUE(manager->paramsEqual(name, &now));
    }
}
