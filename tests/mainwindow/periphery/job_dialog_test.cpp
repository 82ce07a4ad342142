// The job dialog driven offscreen: first-use defaults, the group list's blocks, the validity of
// the output and original rules, the couplings, print sizes, folder pickers with the write
// test, and what an accepted or cancelled dialog stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "../../support/file_dialogs.h"
#include "../../support/program_look.h"
#include "Environment.h"
#include "JobDialog.h"
#include "SettingsStore.h"
#include "ToolResources.h"
#include "periphery_support.h"

namespace {

// Fixture for the dialog tests. Each test starts from an empty settings store and a new registry
// of six groups, builds a dialog through open() and reaches its widgets by object name through
// child(). The dialog is handed a raw pointer to the registry, which stays owned here; dialogs are
// locals of a test body, so they are gone before the fixture and its registry are destroyed.
class JobDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog takes its starting choices from QSettings, so anything a previous test stored
        // would replace the first-use defaults.
        QSettings().clear();
        // The first flag marks a category group, the second a system group, and the braces hold
        // the preset names. The kinds are mixed on purpose of order: the group list has to sort
        // them into blocks, which a registry already in block order could not show.
        registry = makeRegistry({{"Plain A", false, false, {"a1", "a2"}},
                                 {"System B", false, true, {"b1"}},
                                 {"Scenes C", true, false, {"c1", "c2"}},
                                 {"Scenes D", true, true, {"d1"}},
                                 {"Universal", false, false, {"Natural", "Vivid"}},
                                 {"Scenes F", true, true, {"f1"}}});
    }

    // Builds a dialog without showing it and gives the caller ownership. Widget state can be set
    // and read straight away, but isVisible() is false for every widget until a test calls show().
    std::unique_ptr<JobDialog> open(JobDialog::OpenType type = JobDialog::OpenFolder,
                                    const QString& folder = QStringLiteral("/photos/in")) {
        return std::make_unique<JobDialog>(folder, registry.get(), type, false, false);
    }

    // Searches the whole widget tree below the dialog. The ASSERT macros work only in functions
    // returning void, so a missing widget is recorded with EXPECT and the null pointer still goes
    // back to the caller.
    template <class T>
    static T* child(JobDialog& dialog, const char* name) {
        T* w = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QStringList items(QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    }
    // The tests read the dialog's verdict on the current choices from the OK button: it is enabled
    // exactly when the rules under test are met.
    static bool okEnabled(JobDialog& d) { return child<QPushButton>(d, "okButton")->isEnabled(); }

    std::unique_ptr<PresetManager> registry;
};

TEST_F(JobDialogTest, FirstUseDefaults) {
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "Session Configuration");
    EXPECT_EQ(d->objectName(), "JobDialog");
    EXPECT_EQ(child<QLineEdit>(*d, "sourceFolderLineEdit")->text(), "/photos/in");
    EXPECT_TRUE(child<QRadioButton>(*d, "outRelativeFolderRadioButton")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*d, "outputFolderLineEdit")->text(), "Corrected");
    EXPECT_TRUE(child<QLineEdit>(*d, "outputFolderLineEdit")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(*d, "lastOutputFoldersComboBox")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(*d, "origRelativeFolderRadioButton")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*d, "backupFolderLineEdit")->text(), "Originals");
    EXPECT_FALSE(child<QCheckBox>(*d, "includeSubfoldersCheckBox")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*d, "includeAllSubfoldersCheckBox")->isChecked());
    // Universal is the last of the six entries in the sorted list, so this also shows that the
    // default group is not simply the first one.
    EXPECT_EQ(child<QComboBox>(*d, "presetGroupComboBox")->currentText(), "Universal");
    EXPECT_EQ(items(child<QComboBox>(*d, "presetComboBox")), QStringList({"Natural", "Vivid"}));
    EXPECT_TRUE(okEnabled(*d));
    // isHidden() asks whether the widget itself was hidden. isVisible() would prove nothing here,
    // since the dialog has not been shown.
    EXPECT_TRUE(child<QGroupBox>(*d, "prepressGroupBox")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(*d, "calcBGCheckBox")->isHidden());
    EXPECT_EQ(child<QPushButton>(*d, "okButton")->accessibleName(), "jobDialog/okButton");
}

// Every text of the dialog shows whole in the program's font, at either device-pixel ratio's
// font metrics: each label, check box, radio button and push button is at least as wide as its
// text needs, and the labels of the top box and the lower boxes' controls still line up.
TEST_F(JobDialogTest, EveryTextShowsWhole) {
    Environment::installFontFallbacks();
    QFont font(QStringLiteral("SF Pro Text"), 12);
    font.setStyleName(QStringLiteral("normal"));
    // The layout is measured both without and with the background option, because a further
    // control in a row can take width from its neighbours.
    for (bool withBackground : {false, true}) {
        JobDialog dialog("/photos/in", registry.get(), JobDialog::OpenFolder, withBackground,
                         false);
        dialog.setFont(font);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Runs the layout and paint events still queued after the window is exposed, so that the
        // widths below are the final ones.
        QApplication::processEvents();
        int checked = 0;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QAbstractButton*>(w);
            // Kept are labels and buttons with text. A label that wraps its words may rightly be
            // narrower than its hint, so it is left out; the cast to QAbstractButton takes in
            // check boxes, radio buttons and push buttons alike.
            if (!(label && !label->wordWrap() && !label->text().isEmpty()) &&
                !(button && !button->text().isEmpty()))
                continue;
            // The size hint follows the font set above, so a widget narrower than its hint would
            // cut its text.
            EXPECT_GE(w->width(), w->sizeHint().width())
                << w->objectName().toStdString() << " \""
                << (label ? label->text() : button->text()).toStdString() << "\"";
            ++checked;
        }
        // Without a minimum count the loop would also pass if it had found no text to measure.
        EXPECT_GE(checked, 15);
        // The top box's labels and the lower boxes' first controls share their left edges.
        auto left = [&dialog](const char* name) {
            // The compared widgets sit in different parents, and x() counts from the parent.
            // Mapping to the dialog gives positions that can be compared.
            auto* w = dialog.findChild<QWidget*>(QString::fromLatin1(name));
            return w ? w->mapTo(&dialog, QPoint()).x() : -1;
        };
        EXPECT_EQ(left("sourceFolderLineEdit"), left("outSpecifyFolderRadioButton"));
        EXPECT_EQ(left("presetComboBox"), left("origSpecifyFolderRadioButton"));
    }
}

// The texts of check boxes, radio buttons and group titles are light on the dark dialog, as its
// labels are: the lightest pixel of each stands far above the dialog's background.
TEST_F(JobDialogTest, EveryTextIsLightOnTheDarkDialog) {
    // An application style sheet, as the program installs one: with it the dialog's own colour
    // reaches only the widgets that a rule of the dialog's style sheet names.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QPushButton { color: #d6d9de; }"));
    JobDialog dialog("/photos/in", registry.get(), JobDialog::OpenFolder, true, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    // Samples the dialog's own surface two pixels in from the left edge at half its height. The
    // grey value runs from 0 to 255, so the limit below demands a dark dialog.
    const int background = qGray(shot.pixel(2, shot.height() / 2));
    EXPECT_LT(background, 80);
    // Finds the highest grey value in an area clipped to the picture. An area wholly outside it
    // gives 0, which then fails the comparison with the background instead of reading pixels out
    // of range.
    auto lightest = [&](const QRect& area) {
        int most = 0;
        const QRect inside = area & shot.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                most = std::max(most, qGray(shot.pixel(x, y)));
        return most;
    };
    int checked = 0;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // Disabled widgets are drawn with dimmed text, so the demand for light text holds for
        // enabled ones alone.
        if (!w->isVisible() || !w->isEnabled()) continue;
        QRect area(w->mapTo(&dialog, QPoint()), w->size());
        QString text;
        if (auto* box = qobject_cast<QGroupBox*>(w)) {
            text = box->title();
            // Only the title strip of a group box is examined. Its full area also holds its child
            // controls, whose light pixels would hide a dark title.
            area.setHeight(w->fontMetrics().height() + 4);
        } else if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
            text = static_cast<QAbstractButton*>(w)->text();
        }
        if (text.isEmpty()) continue;
        // With a background of 40, for example, some pixel of the text must have a grey value of
        // at least 161.
        EXPECT_GT(lightest(area) - background, 120)
            << w->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        ++checked;
    }
    EXPECT_GE(checked, 10);
    // The style sheet belongs to the application, not to this dialog, so later tests would inherit
    // it if it were not put back.
    qApp->setStyleSheet(before);
}

// Under the application's style sheet the output box is framed as the originals box is: the
// sheet's frameless rule for the main window's save-buttons box, also named groupBox, stays in
// the top bar.
TEST_F(JobDialogTest, TheOutputAndOriginalsBoxesAreFramedAlike) {
    const QString sheet = toolStyleSheet(QStringLiteral(":/Style/stylesheet.css"));
    // With an empty sheet the boxes would be drawn in the default style and the comparison would
    // say nothing about the program's sheet.
    ASSERT_FALSE(sheet.isEmpty());
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(sheet);
    JobDialog dialog("/photos/in", registry.get(), JobDialog::OpenFolder, true, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    // The strongest step in grey across the box's left edge, at half its height.
    auto edge = [&](const char* name) {
        auto* box = child<QGroupBox>(dialog, name);
        if (!box) return -1;
        const QPoint at = box->mapTo(&dialog, QPoint(0, box->height() / 2));
        // The reference pixel lies three columns left of the box, or in column 0 if the box is
        // closer to the edge than that. The four columns from the box's edge are compared with it:
        // a reference of 40 and columns of 40, 90, 45 and 45 give 50.
        const int outside = qGray(shot.pixel(std::max(0, at.x() - 3), at.y()));
        int most = 0;
        for (int x = at.x(); x < at.x() + 4; ++x)
            most = std::max(most, std::abs(qGray(shot.pixel(x, at.y())) - outside));
        return most;
    };
    const int originals = edge("originalFilesGroupBox");
    const int output = edge("groupBox");
    // This check has to stand beside the equality below: two boxes without a frame would both give
    // 0, and two missing ones both -1, and would count as alike.
    EXPECT_GT(originals, 8) << "the originals box has a frame";
    EXPECT_EQ(output, originals) << "the output box is framed as the originals box";
    qApp->setStyleSheet(before);
}

// Within a block the registry's order stays: Scenes D comes before Scenes F, and Plain A before
// Universal.
TEST_F(JobDialogTest, GroupListKeepsFourBlocksInRegistryOrder) {
    auto d = open();
    // System category groups, other category groups, system groups, the rest.
    EXPECT_EQ(
        items(child<QComboBox>(*d, "presetGroupComboBox")),
        QStringList({"Scenes D", "Scenes F", "Scenes C", "System B", "Plain A", "Universal"}));
    auto* groups = child<QComboBox>(*d, "presetGroupComboBox");
    // Selecting a group refills the preset list during this call, so no events need processing
    // before the list is read. For a category group the presets are listed but cannot be chosen.
    groups->setCurrentText("Scenes C");
    EXPECT_EQ(items(child<QComboBox>(*d, "presetComboBox")), QStringList({"c1", "c2"}));
    EXPECT_FALSE(child<QComboBox>(*d, "presetComboBox")->isEnabled());
    groups->setCurrentText("Plain A");
    EXPECT_TRUE(child<QComboBox>(*d, "presetComboBox")->isEnabled());
}

// The dialog is already open when the registry gets its new groups, so the list must follow the
// change itself and not just be filled at construction.
TEST_F(JobDialogTest, RegistryChangeRebuildsTheGroupList) {
    auto d = open();
    QList<PresetGroup*> groups{makeGroup({"Only", false, false, {"x"}})};
    registry->setPresetGroups(groups);
    EXPECT_EQ(items(child<QComboBox>(*d, "presetGroupComboBox")), QStringList({"Only"}));
}

// One choice of rule with its input and the expected verdict. A false ok with a null errorLabel is
// the case of a specific folder not chosen yet: OK is disabled, but no error text is shown.
struct RuleCase {
    const char* rule;
    const char* text;  // the relative name, or the chosen folder for the specific rules
    bool ok;
    const char* errorLabel;  // shown error label, or null
};

TEST_F(JobDialogTest, ValidityOfTheRules) {
    // Relative names may be nested but must stay below the source folder. The name a/../../b does
    // not begin with two dots, yet it goes into a, back out, and then one level above the start,
    // so it is refused like ../elsewhere.
    const RuleCase cases[] = {
        {"outSpecifyFolderRadioButton", "", false, nullptr},
        {"outSpecifyFolderRadioButton", "/out", true, nullptr},
        {"outRelativeFolderRadioButton", "", false, "errorOutRelativePathLabel"},
        {"outRelativeFolderRadioButton", "done/ok", true, nullptr},
        {"outRelativeFolderRadioButton", "../elsewhere", false, "errorOutRelativePathLabel"},
        {"outRelativeFolderRadioButton", "a/../../b", false, "errorOutRelativePathLabel"},
        {"outRelativeFolderRadioButton", "/absolute", false, "errorOutRelativePathLabel"},
        {"outOverwriteRadioButton", "", true, nullptr},
        {"origSpecifyFolderRadioButton", "", false, nullptr},
        {"origSpecifyFolderRadioButton", "/keep", true, nullptr},
        {"origRelativeFolderRadioButton", "", false, "errorOrigRelativePathLabel"},
        {"origRelativeFolderRadioButton", "..", false, "errorOrigRelativePathLabel"},
        {"origDeleteRadioButton", "", true, nullptr},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " '" + c.text + "'");
        // A new dialog for each case leaves the other rule at its valid default, Corrected for the
        // output or Originals for the backup. The state of OK then depends on the rule under test
        // alone.
        auto d = open();
        const QString rule = QString::fromLatin1(c.rule);
        // The object names begin with out or orig, which selects the matching line edit or folder
        // list below.
        const bool output = rule.startsWith("out");
        child<QRadioButton>(*d, c.rule)->setChecked(true);
        // A relative rule reads its line edit; a specific rule reads its folder list. The first
        // item added to an empty combo box becomes the current one, so addItem alone chooses the
        // folder, and with an empty text the list is left without a choice.
        if (rule.contains("Relative"))
            child<QLineEdit>(*d, output ? "outputFolderLineEdit" : "backupFolderLineEdit")
                ->setText(c.text);
        else if (rule.contains("Specify") && *c.text)
            child<QComboBox>(*d,
                             output ? "lastOutputFoldersComboBox" : "lastOriginalFoldersComboBox")
                ->addItem(c.text);
        EXPECT_EQ(okEnabled(*d), c.ok);
        for (const char* label : {"errorOutRelativePathLabel", "errorOrigRelativePathLabel"}) {
            // A case with a null errorLabel expects both labels hidden; otherwise just the named
            // one may show, so an output error cannot turn up beside the originals rule.
            const bool shown = c.errorLabel && QString(label) == c.errorLabel;
            EXPECT_EQ(!child<QLabel>(*d, label)->isHidden(), shown) << label;
        }
    }
}

TEST_F(JobDialogTest, OverwritingTheOriginalCannotLeaveIt) {
    auto d = open();
    auto* leave = child<QRadioButton>(*d, "origLeaveRadioButton");
    // Leaving the originals is selected first, so that the switch to overwriting has to move an
    // existing choice to the relative folder as well as disable the button.
    leave->setChecked(true);
    child<QRadioButton>(*d, "outOverwriteRadioButton")->setChecked(true);
    EXPECT_TRUE(child<QRadioButton>(*d, "origRelativeFolderRadioButton")->isChecked());
    EXPECT_FALSE(leave->isEnabled());
    child<QRadioButton>(*d, "outRelativeFolderRadioButton")->setChecked(true);
    EXPECT_TRUE(leave->isEnabled());
}

TEST_F(JobDialogTest, SubfolderBoxesAreCoupled) {
    auto d = open();
    auto* sub = child<QCheckBox>(*d, "includeSubfoldersCheckBox");
    auto* all = child<QCheckBox>(*d, "includeAllSubfoldersCheckBox");
    EXPECT_FALSE(all->isEnabled());
    sub->setChecked(true);
    EXPECT_TRUE(all->isEnabled());
    all->setChecked(true);
    // Both boxes are checked at this point. Clearing the outer one must also clear the inner one,
    // not merely disable it, or a hidden choice would survive.
    sub->setChecked(false);
    EXPECT_FALSE(all->isChecked());
    EXPECT_FALSE(all->isEnabled());
}

TEST_F(JobDialogTest, AListOfPathsFixesTheSourceAndSubfolders) {
    // Both options are stored as true before the dialog is built, so the unchecked boxes below
    // show that a list of paths overrides the stored choices.
    QSettings().setValue("includeSubfolders", true);
    QSettings().setValue("includeAllSubfolders", true);
    auto d = open(JobDialog::OpenFiles, "/drop");
    EXPECT_FALSE(child<QLineEdit>(*d, "sourceFolderLineEdit")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*d, "chooseSourceFolderButton")->isEnabled());
    for (const char* name : {"includeSubfoldersCheckBox", "includeAllSubfoldersCheckBox"}) {
        EXPECT_FALSE(child<QCheckBox>(*d, name)->isChecked()) << name;
        EXPECT_FALSE(child<QCheckBox>(*d, name)->isEnabled()) << name;
    }
    EXPECT_FALSE(d->configuration().includeSubfolders);
}

TEST_F(JobDialogTest, PrintSizesAreInchesTimesDpi) {
    auto d = open();
    auto* sizes = child<QComboBox>(*d, "comboBoxSizes");
    auto* dpi = child<QLineEdit>(*d, "lineEditDPI");
    auto* w = child<QLineEdit>(*d, "lineEditW");
    auto* h = child<QLineEdit>(*d, "lineEditH");
    EXPECT_EQ(w->text(), "1800");  // the stored custom size, by default 1800 x 1200
    EXPECT_EQ(h->text(), "1200");
    // The default resolution follows from the numbers: 4 inches give 1200 pixels and 6 inches give
    // 1800, so it is 300 dpi. At 100 dpi the same size gives 400 by 600.
    sizes->setCurrentText("4x6");
    EXPECT_EQ(w->text(), "1200");
    EXPECT_EQ(h->text(), "1800");
    dpi->setText("100");
    EXPECT_EQ(w->text(), "400");
    EXPECT_EQ(h->text(), "600");
    // Text that is no number counts as 0 dpi, so the width becomes 4 times 0.
    dpi->setText("many");
    EXPECT_EQ(w->text(), "0");
    // The first entry is the custom size. It brings back the stored pixel values and does not
    // depend on the resolution, which is still unreadable here.
    sizes->setCurrentIndex(0);
    EXPECT_EQ(w->text(), "1800");
    EXPECT_EQ(h->text(), "1200");
}

TEST_F(JobDialogTest, AcceptedChoicesComeBackNextTime) {
    {
        // This dialog lives in its own block and is destroyed before the next one opens, so the
        // settings store is the only way for its choices to reach the second dialog.
        auto d = open();
        child<QRadioButton>(*d, "outSpecifyFolderRadioButton")->setChecked(true);
        auto* outputs = child<QComboBox>(*d, "lastOutputFoldersComboBox");
        outputs->addItems({"/out/1", "/out/2"});
        // The first of two folders is made current, so that the second dialog must restore the
        // selection itself and not just pick the newest entry.
        outputs->setCurrentIndex(0);
        child<QRadioButton>(*d, "origDeleteRadioButton")->setChecked(true);
        // The relative name is changed while the specific-folder rule is active. It must be stored
        // all the same, though this job does not use it.
        child<QLineEdit>(*d, "outputFolderLineEdit")->setText("Fixed");
        child<QCheckBox>(*d, "includeSubfoldersCheckBox")->setChecked(true);
        // The group has to be set before the preset, because changing the group refills the preset
        // list.
        child<QComboBox>(*d, "presetGroupComboBox")->setCurrentText("Plain A");
        child<QComboBox>(*d, "presetComboBox")->setCurrentText("a2");
        // configuration() does two things: it returns the job record and writes the choices to the
        // settings. Nothing else in this block stores them, as the dialog is never accepted
        // through its button.
        const JobConfiguration job = d->configuration();
        EXPECT_EQ(job.sourceFolder.path(), "/photos/in");
        EXPECT_EQ(job.outputMode, 0);
        EXPECT_EQ(job.outputFolder, "/out/1");
        EXPECT_EQ(job.backupMode, 2);
        // The originals are to be deleted, so the record carries no backup folder, although the
        // dialog still holds a relative name for one.
        EXPECT_TRUE(job.backupFolder.isEmpty());
        EXPECT_EQ(job.presetGroupName, "Plain A");
        ASSERT_FALSE(job.preset.isNull());
        EXPECT_EQ(job.preset->name(), "a2");
        EXPECT_FALSE(job.categoryGroup);
        EXPECT_TRUE(job.includeSubfolders);
        EXPECT_EQ(job.folderLayout, 0);
        EXPECT_TRUE(job.files.isEmpty());
        EXPECT_TRUE(job.manifestPath.isEmpty());
        EXPECT_TRUE(job.presetName.isEmpty());
        // The prepress group is not shown: the record's prepress is all zero.
        EXPECT_FALSE(job.prepress.bResize);
        EXPECT_EQ(job.prepress.iDefaultDPI, 0);
        EXPECT_EQ(job.prepress.iCustomW, 0);
    }
    auto d = open();
    EXPECT_TRUE(child<QRadioButton>(*d, "outSpecifyFolderRadioButton")->isChecked());
    EXPECT_EQ(items(child<QComboBox>(*d, "lastOutputFoldersComboBox")),
              QStringList({"/out/1", "/out/2"}));
    EXPECT_EQ(child<QComboBox>(*d, "lastOutputFoldersComboBox")->currentText(), "/out/1");
    EXPECT_TRUE(child<QRadioButton>(*d, "origDeleteRadioButton")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*d, "outputFolderLineEdit")->text(), "Fixed");
    EXPECT_TRUE(child<QCheckBox>(*d, "includeSubfoldersCheckBox")->isChecked());
    EXPECT_EQ(child<QComboBox>(*d, "presetGroupComboBox")->currentText(), "Plain A");
    EXPECT_EQ(child<QComboBox>(*d, "presetComboBox")->currentText(), "a2");
    // No prepress key is written while the prepress group is hidden.
    for (const QString& key : QSettings().allKeys())
        EXPECT_FALSE(key.startsWith("Prepress.")) << key.toStdString();
}

TEST_F(JobDialogTest, ACategoryGroupGivesNoPreset) {
    auto d = open();
    child<QComboBox>(*d, "presetGroupComboBox")->setCurrentText("Scenes C");
    const JobConfiguration job = d->configuration();
    EXPECT_TRUE(job.categoryGroup);
    EXPECT_EQ(job.presetGroupName, "Scenes C");
}

TEST_F(JobDialogTest, ACancelledDialogStoresNothing) {
    auto d = open();
    child<QRadioButton>(*d, "outOverwriteRadioButton")->setChecked(true);
    d->reject();
    // Destroying the dialog before the check covers writes from its destructor too. The store was
    // empty at the start, so opening the dialog must not have written any defaults either.
    d.reset();
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

TEST_F(JobDialogTest, OnlyTheLastTenFoldersAreStored) {
    auto d = open();
    auto* outputs = child<QComboBox>(*d, "lastOutputFoldersComboBox");
    for (int i = 1; i <= 12; ++i) outputs->addItem(QString("/out/%1").arg(i));
    // Called for its effect of storing the folder list; the returned record is not needed.
    d->configuration();
    // Asks for 20 entries, more than were added, so that the count of 10 shows what was stored and
    // not the limit of the reading. Of twelve folders the two oldest, /out/1 and /out/2, are
    // dropped.
    const QList<QVariant> stored = SettingsStore::readLast(20, "lastOutputFolders");
    ASSERT_EQ(stored.size(), 10);
    EXPECT_EQ(stored.first().toString(), "/out/3");
    EXPECT_EQ(stored.last().toString(), "/out/12");
}

// Picks `folder` in the folder dialog that opens next.
// Folders to pick live in a private parent: the dialog lists the parent of what it selects, and
// a busy shared /tmp would keep its model refreshing.
struct QuietFolders {
    // Removes the folders and their parent when it is destroyed, so the struct must live as long
    // as the dialog that picks from it.
    QTemporaryDir base;
    QString make(const QString& name) const {
        const QString path = base.path() + "/" + name;
        QDir().mkpath(path);
        return path;
    }
};

// Must be called before the click that opens the dialog: the click does not return until the modal
// dialog is closed, so the answer has to be arranged beforehand.
void pickFolder(const QString& folder) {
    whenModal<QFileDialog>([folder](QFileDialog* dialog) {
        testsupport::choosePath(dialog, folder);
        // accept() is protected in QFileDialog but public in QDialog. The call through the base is
        // virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
}

TEST_F(JobDialogTest, PickedFoldersKeepTheirPlace) {
    QuietFolders folders;
    const QString first = folders.make("first"), second = folders.make("second");
    auto d = open();
    child<QRadioButton>(*d, "outSpecifyFolderRadioButton")->setChecked(true);
    auto* outputs = child<QComboBox>(*d, "lastOutputFoldersComboBox");
    auto* choose = child<QPushButton>(*d, "chooseOutputFolderButton");
    pickFolder(first);
    choose->click();
    pickFolder(second);
    choose->click();
    EXPECT_EQ(items(outputs), QStringList({first, second}));
    EXPECT_EQ(outputs->currentIndex(), 1);
    // Picking a folder that is already listed selects its entry: the list keeps two items in their
    // order, and the index goes back from 1 to 0.
    pickFolder(first);
    choose->click();
    EXPECT_EQ(items(outputs), QStringList({first, second}));
    EXPECT_EQ(outputs->currentIndex(), 0);
    EXPECT_TRUE(okEnabled(*d));
}

TEST_F(JobDialogTest, AnUnwritableFolderIsRefusedAndThePickerReturns) {
    QuietFolders folders;
    const QString good = folders.make("good");
    auto d = open();
    child<QRadioButton>(*d, "origSpecifyFolderRadioButton")->setChecked(true);
    auto* originals = child<QComboBox>(*d, "lastOriginalFoldersComboBox");
    // A kernel file system with a fixed listing: no new files there, not even for the superuser.
    pickFolder("/sys/kernel");
    bool warned = false;
    QString warning;
    // Everything from here to the good folder happens inside the single click() below, in the
    // event loops of its modal dialogs. The locals captured by reference therefore stay alive
    // while the handlers run.
    QTimer::singleShot(50, [&] {
        whenModal<QMessageBox>(
            [&](QMessageBox* box) {
                warning = box->text() + "|" + box->informativeText();
                // The next pick is arranged before the warning is closed, because closing it
                // brings the folder picker back at once.
                pickFolder(good);
                box->accept();
            },
            &warned);
    });
    child<QPushButton>(*d, "chooseOriginalFolderButton")->click();
    EXPECT_TRUE(warned);
    EXPECT_EQ(warning,
              "You don't have write permissions for this folder.|Please select a "
              "different one.");
    // The refused folder must leave no entry in the list; only the second pick is there.
    EXPECT_EQ(items(originals), QStringList({good}));
}

TEST_F(JobDialogTest, FolderWriteTest) {
    QTemporaryDir dir;
    EXPECT_TRUE(JobDialog::folderIsWritable(dir.path()));
    // The test for writing must clean up after itself, so the folder is searched for hidden files
    // as well as ordinary ones.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(JobDialog::folderIsWritable(dir.path() + "/missing"));
    // On Linux not even the superuser can create files in /proc, so the result does not depend on
    // the account that runs the tests.
    EXPECT_FALSE(JobDialog::folderIsWritable("/proc"));
    EXPECT_FALSE(JobDialog::folderIsWritable(QString()));
}

}  // namespace

// In the program's look a checked radio button's indicator stands out from an unchecked one's
// (3 to 1, as for any control's state).
TEST_F(JobDialogTest, ACheckedRadioButtonIsToldFromAnUncheckedOne) {
    // Declared ahead of the dialog, so that it exists when the dialog is built and is destroyed
    // after it.
    test_support::ProgramLook look;
    auto dialog = open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* on = child<QRadioButton>(*dialog, "outSpecifyFolderRadioButton");
    auto* off = child<QRadioButton>(*dialog, "outOverwriteRadioButton");
    ASSERT_TRUE(on && off);
    // Radio buttons of one group exclude each other, so checking this one must leave the other
    // unchecked. The assertion below makes sure that two different states are compared.
    on->setChecked(true);
    ASSERT_FALSE(off->isChecked());
    QApplication::processEvents();
    const QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto centre = [&](QRadioButton* button) {
        QStyleOptionButton option;
        option.initFrom(button);
        // The style decides where the indicator lies and needs the button's rectangle and state
        // from the option for that. The result is in the button's coordinates, so its centre is
        // mapped to the dialog before the pixel is read.
        const QRect indicator =
            button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
        return shot.pixel(button->mapTo(dialog.get(), indicator.center()));
    };
    EXPECT_GE(test_support::contrast(centre(on), centre(off)), 3.0)
        << std::hex << centre(on) << " against " << centre(off);
}
