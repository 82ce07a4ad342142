// Shows the presets panel with its marks, an open preset menu and the name dialog refusing a
// name on an X screen, and saves pictures of the whole screen (ImageMagick's import) into the
// folder given as the first argument (run under Xvfb, see tools/preset_library_screenshots.sh).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "../../support/screen_shots.h"
#include "Environment.h"
#include "NameDialog.h"
#include "Preset.h"
#include "PresetFileSystemSynchronizer.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PresetMenu.h"
#include "PresetModel.h"
#include "PresetWidget.h"
#include "StyledInputs.h"
#include "presetfiles_support.h"

namespace {

// Set once in main() before the first picture is taken. It needs no trailing slash, as shoot()
// adds one.
QString g_folder;

void shoot(const QString& name) {
    test_support::drawnOnScreen();
    // execute() waits for the command to end, so the caller may change or close windows right
    // after. Taking the root window puts menus and dialogs, which are windows of their own, into
    // the picture.
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 g_folder + "/" + name + ".png"});
}

SharedPreset addPreset(PresetGroup* group, const QString& name, const QString& description) {
    // With deleteLater as the deleter, the preset is destroyed from the event loop and not in the
    // middle of a handler that drops the last reference.
    SharedPreset preset(new Preset, &QObject::deleteLater);
    preset->setName(name, QStringLiteral("user"));
    preset->descriptions.insert(QStringLiteral("user"), description);
    preset->version = 6;
    preset->initializeParams();
    group->appendPreset(preset);
    return preset;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything asks for a standard path, so that settings and data go to the test
    // locations and not to those of the user.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    Environment::setProductId("Lumora Kestrum v5");
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_folder);
    app.setStyleSheet(QStringLiteral("QWidget { background: #2B2C30; color: #DFDFDF; }"));

    SceneEngine engine;
    PresetsFolder presets;
    PresetManager manager;
    // Declared after the manager and the folder, so it is destroyed before both. Its folder,
    // built-in files and manager are all set before watch() starts.
    PresetFileSystemSynchronizer sync;
    sync.setWatchedDirectory(presets.path());
    sync.setBuiltInPresetFiles(PresetFileSystemSynchronizer::defaultBuiltInPresetFiles());
    sync.setSynchronizedPresetManager(&manager);
    sync.watch();
    auto* mine = new PresetGroup(QStringLiteral("My weddings"));
    const SharedPreset warm =
        addPreset(mine, QStringLiteral("Warm church light"), QStringLiteral("Indoor\nceremonies"));
    addPreset(mine, QStringLiteral("Garden party"), QString());
    const SharedPreset dusk =
        addPreset(mine, QStringLiteral("Dusk portraits with a rather long name"), QString());
    manager.sortedAddGroup(mine);
    auto* clients = new PresetGroup(QStringLiteral("Studio clients"));
    addPreset(clients, QStringLiteral("Headshots"), QString());
    manager.sortedAddGroup(clients);

    PresetWidget panel;
    panel.setWindowTitle(QStringLiteral("Presets"));
    panel.resize(338, 740);
    panel.move(10, 10);
    panel.setPresetManager(&manager);
    panel.show();
    panel.setCurrentPreset(warm);
    panel.setBasePreset(warm);
    panel.setDefaultPreset(dusk);
    // The group is looked up by name and may be absent, in which case the panel is simply shown
    // without it unfolded.
    if (PresetGroup* landscapes = manager.group(QStringLiteral("Landscapes")))
        panel.systemTree()->expand(panel.model()->index(panel.model()->getGroupRow(landscapes), 0));
    QTreeView* custom = panel.customTree();
    // Index 1 is Garden party, the second of the three presets added. The hovered row is thus
    // neither of the two that were marked above.
    const QModelIndex garden = panel.model()->indexFor(mine->presets()[1]);
    QTest::mouseMove(custom->viewport(), custom->visualRect(garden).center());
    shoot(QStringLiteral("panel-marks"));

    // The preset menu of the hovered row, open.
    QTimer::singleShot(0, [] {
        shoot(QStringLiteral("panel-preset-menu"));
        if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    });
    PresetMenu menu(&manager, true, false, custom);
    const QRect row = custom->visualRect(garden);
    // The row rectangle is in viewport coordinates, while the menu wants a place on the screen. It
    // opens under the row, 15 pixels in from the right edge.
    menu.display(custom->viewport()->mapToGlobal(QPoint(row.right() - 15, row.bottom())),
                 mine->presets()[1]);

    // The name dialog refusing a name that a group has.
    NameDialog dialog(NameDialog::TypeGroup, NameDialog::ModeCreate, &manager, QString(),
                      QString());
    dialog.move(380, 120);
    dialog.show();
    // Equals "My weddings" with case ignored. Typing alone shows no error, so OK is clicked; the
    // dialog was opened with show() and not exec(), so the code runs straight on to the picture.
    QTest::keyClicks(dialog.findChild<CustomLineEdit*>(), QStringLiteral("my WEDDINGS"));
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    shoot(QStringLiteral("name-dialog-error"));
    dialog.reject();
    return 0;
}
