// Shows the tool-preset naming dialog and the preset migration message on the screen and saves
// pictures of them into the folder given as the first argument (run under Xvfb).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "../../support/screen_shots.h"
#include "MessageBoxDialog.h"
#include "PresetManager.h"
#include "SaveToolPresetDialog.h"

namespace {

// Set once in main before the first picture is taken; shoot() builds its file names from it.
QString g_folder;

// Saves two pictures: the widget rendered by itself, and the whole screen, which also shows the
// window in its surroundings. The second is skipped when there is no primary screen.
void shoot(QWidget* widget, const QString& name) {
    test_support::drawnOnScreen();
    widget->grab().save(g_folder + "/" + name + ".png");
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(g_folder + "/" + name + "-screen.png");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_folder);

    SaveToolPresetDialog dialog({{"Deep Blues", "Teal & Orange"}}, {"My Mono"});
    dialog.show();
    shoot(&dialog, "naming-empty");
    auto* edit = dialog.findChild<QLineEdit*>("presetNameLineEdit");
    QTest::keyClicks(edit, "Teal & Orange");
    shoot(&dialog, "naming-typed");
    // The timer must be set before the click. The click opens a modal box and returns only when
    // that box is closed, so the zero timer fires inside the box's own event loop, takes the
    // picture and presses the button that lets main continue.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        shoot(box, "naming-builtin-clash");
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    dialog.findChild<QPushButton*>("okButton")->click();
    // A name from the second list leads to a replace question instead of the clash message; No
    // declines it.
    edit->setText("My Mono");
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        shoot(box, "naming-replace-question");
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    dialog.findChild<QPushButton*>("okButton")->click();
    dialog.hide();

    PresetManager manager;
    // Same order as above: the message call blocks until this callback presses Ok.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        shoot(box, "migration-message");
        qobject_cast<MessageBoxDialog*>(box)->buttonTypeToButton(MessageBoxDialog::Ok)->click();
    });
    manager.showDarkSkinPresetMigrationMessage(
        {{"Portraits", {"Soft Skin", "Studio Light"}}, {"Scenes - presets", {"Night"}}});
    return 0;
}
