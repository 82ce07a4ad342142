// The program itself with one change: a few seconds after start it presses "Reprocess All Raw
// Files" in the RAW panel, so that the RAW editor over the opened RAW photographs can be
// photographed (tools/raw_screenshots.sh). With KESTRUM_EDITOR_TEMPERATURE set, the editor's
// white balance is switched on and its temperature spin box set to that many kelvin a few
// seconds later (KESTRUM_EDITOR_EDIT_DELAY_MS), as a user's typing would.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "LMVMainWindow.h"
#include "Startup.h"

namespace {

class RawEditorShotWindow : public LMVMainWindow {
public:
    RawEditorShotWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options,
                        QWidget* parent)
        : LMVMainWindow(platform, params, options, parent) {
        const int delay = qEnvironmentVariableIsSet("KESTRUM_EDITOR_DELAY_MS")
                              ? qEnvironmentVariableIntValue("KESTRUM_EDITOR_DELAY_MS")
                              : 8000;
        QTimer::singleShot(delay, this, [this] {
            if (auto* button = findChild<QPushButton*>(QStringLiteral("reprocessAllButton")))
                button->click();
            if (!qEnvironmentVariableIsSet("KESTRUM_EDITOR_TEMPERATURE")) return;
            const int kelvin = qEnvironmentVariableIntValue("KESTRUM_EDITOR_TEMPERATURE");
            const int later = qEnvironmentVariableIsSet("KESTRUM_EDITOR_EDIT_DELAY_MS")
                                  ? qEnvironmentVariableIntValue("KESTRUM_EDITOR_EDIT_DELAY_MS")
                                  : 10000;
            QTimer::singleShot(later, qApp, [kelvin] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->objectName() != QLatin1String("RawEditorWindow")) continue;
                    if (auto* wb = top->findChild<QCheckBox*>(QStringLiteral("RawWBCheckBox")))
                        wb->setChecked(true);
                    if (auto* t = top->findChild<QSpinBox*>(QStringLiteral("RawTempSpinBox")))
                        t->setValue(kelvin);
                }
            });
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    return KestrumStartup::main<RawEditorShotWindow>(argc, argv);
}
