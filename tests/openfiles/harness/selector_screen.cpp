// Shows the open-file bar and a selective-colour tool-preset selector with its menu open on
// the screen, for a picture of the running widgets (run under Xvfb; it quits after the number
// of seconds given as the first argument, default 5).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "LMVParamsFill.h"
#include "OpenFileBrowserWidget.h"
#include "QLMVParams.h"
#include "ToolPresetManager.h"
#include "ToolPresetWidget.h"

namespace {

// Stands in for a tool panel: the preset manager made in main is given this object as its
// LMVParamsFill, so the parameters it works on are the ones in controls. Q_OBJECT in a .cpp needs
// the .moc include at the end; without it the meta-object code is not built and the link fails.
class Panel : public QWidget, public LMVParamsFill {
    Q_OBJECT
public:
    Panel() : controls(4) {}
    // The two overrides copy in opposite directions: this one from the panel out to the stack,
    // readParams from the stack into the panel.
    void fillParams(QLMVParams* stack) override { stack->CopyParams(&controls); }
    void readParams(const QLMVParams* stack) override { controls.CopyParams(stack); }
    QLMVParams controls;
signals:
    void changed(bool moving);
};

}  // namespace

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last, after the application and its widgets, and the
    // folder is removed then. HOME points to it before QApplication exists, so paths looked up
    // from HOME do not reach the user's real home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // Text that is not a number gives 0, and the program then quits before the 300 ms menu timer
    // fires.
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;

    Panel panel;
    panel.setWindowTitle(QStringLiteral("Tool presets"));
    auto* layout = new QVBoxLayout(&panel);
    auto* bar = new OpenFileBrowserWidget(&panel);
    bar->setOpenFiles({QStringLiteral("/photos/beach.jpg"), QStringLiteral("/photos/city.jpg"),
                       QStringLiteral("/photos/forest.tif")},
                      false);
    bar->setCurrentFileIndex(1);
    layout->addWidget(bar);
    auto* selector = new ToolPresetWidget(&panel);
    layout->addWidget(selector);
    layout->addStretch();
    auto* store =
        new ToolPresetManager(ToolWidgetType::SelectiveColor, QStringLiteral("SelectiveColor"),
                              QStringLiteral("selectivecolor"), panel, &panel);
    // Set before savePreset so that the changed value is in the controls when the preset is
    // stored.
    panel.controls.params[0].iSplitColorCold = 3;
    store->savePreset(QStringLiteral("My Evening"));
    selector->setManager(store);
    // findText gives -1 when no entry has this name, and the box then shows no selection.
    selector->comboBox()->setCurrentIndex(selector->comboBox()->findText("Teal & Orange"));
    panel.resize(420, 300);
    panel.move(40, 40);
    panel.show();
    // The delay lets the window appear first. showMenu does not return until the menu closes, but
    // it runs its own event loop, so the quit timer below still fires while the menu is open.
    QTimer::singleShot(300, [selector] {
        selector->findChild<QToolButton*>(QStringLiteral("presetMenuButton"))->showMenu();
    });
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}

#include "selector_screen.moc"
