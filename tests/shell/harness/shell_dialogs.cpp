// Shows the shell's dialogs and the AI-model panel on the screen and saves pictures of them
// into the folder given as the first argument (run under Xvfb).
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "../../support/screen_shots.h"
#include "AboutDialog.h"
#include "Environment.h"
#include "MessageBoxDialog.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SceneDetectionWidget.h"
#include "StyledInputs.h"
#include "WhatsNewDialog.h"

namespace {

// Builds each dialog or panel with fixed sample data and passes it to shoot(), which shows it,
// waits until it is drawn and writes one PNG. main() works through them one after another, and the
// picture names are fixed, so a second run into the same folder writes to the same files. The
// folder below is shared between main() and shoot() and must be filled in before the first picture
// is taken.
QString g_folder;

void shoot(QWidget* widget, const QString& name) {
    widget->show();
    // Grabbing directly after show() could catch the widget before its first paint on the screen,
    // so the wait belongs between the two.
    test_support::drawnOnScreen();
    widget->grab().save(g_folder + "/" + name + ".png");
    widget->hide();
}

// Makes a sample group with three presets. The caller receives a plain pointer to a new object;
// builtIn decides whether the group counts as a system group or as the user's own.
PresetGroup* model(const QString& name, const QString& uuid, bool builtIn) {
    auto* group = new PresetGroup(name);
    group->setUuid(uuid);
    group->system = builtIn;
    // Numbering restarts for each group, so both sample groups hold uids 1, 2 and 3 and a uid
    // alone does not tell their presets apart.
    int uid = 1;
    for (const char* scene : {"Portrait", "Landscape", "Night"}) {
        SharedPreset preset(new Preset);
        preset->setName(scene, "user");
        preset->uid = uid++;
        group->appendPreset(preset);
    }
    return group;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt requires the application object before any widget is constructed.
    QApplication app(argc, argv);
    Environment::initApp("Lumora", "Lumora Kestrum v5", "5.1.0.3237");
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_folder);

    MessageBoxDialog box(
        QObject::tr("Close photos"), QObject::tr("Do you want to close the 3 photos you saved?"),
        {{MessageBoxDialog::Cancel, "Keep open"}, {MessageBoxDialog::Ok, "Close photos"}});
    shoot(&box, "message-box");

    WhatsNewDialog whatsNew(nullptr, false);
    shoot(&whatsNew, "whats-new");

    // The cast gives the null its pointer type; the dialog is built without a platform object.
    AboutDialog about("Lumora Kestrum v5", "5.1.0.3237", static_cast<QLMVPlatform*>(nullptr));
    shoot(&about, "about");

    QWidget inputs;
    // The layout and the three inputs are children of the local widget, which deletes them when
    // main() ends.
    auto* layout = new QVBoxLayout(&inputs);
    auto* line = new CustomLineEdit(&inputs);
    line->setPlaceholderText("Preset name");
    auto* text = new CustomPlainTextEdit(&inputs);
    text->setPlainText("A description of the preset.");
    auto* combo = new CustomComboBox(&inputs);
    combo->addItems({"Universal", "Studio"});
    layout->addWidget(line);
    layout->addWidget(text);
    layout->addWidget(combo);
    inputs.resize(320, 200);
    shoot(&inputs, "styled-inputs");

    // Declared before the panel that gets its address, so it is destroyed after it.
    PresetManager presets;
    PresetGroup* builtIn = model("Universal", "20211221", true);
    // Shares its uuid with the built-in group; the name and the system flag are what differ.
    PresetGroup* mine = model("My studio", "20211221", false);
    presets.setPresetGroups({builtIn, mine});
    // Without scene models the registry marks no group as a model; these two are.
    for (PresetGroup* group : {builtIn, mine}) group->setCategoryGroup(true);
    presets.setCategoryPresetGroup(builtIn);
    SceneDetectionWidget panel;
    panel.setPresetManager(&presets);
    // Index 1 is "Landscape", used as both the current and the detected scene; index 0, passed to
    // the button below, is "Portrait".
    panel.setCurrentCategoryPreset(builtIn->presets().at(1));
    panel.setDetectedCategoryPreset(builtIn->presets().at(1));
    panel.updateSdButton(builtIn->presets().at(1), builtIn->presets().at(0));
    // The height is asked for only after the presets are set, so that the hint can reflect the
    // filled panel.
    panel.resize(280, panel.sizeHint().height());
    shoot(&panel, "ai-model-panel");
    return 0;
}
