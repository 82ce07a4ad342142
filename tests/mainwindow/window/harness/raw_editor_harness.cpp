// The program itself with one change: a few seconds after start it presses "Reprocess All Raw
// Files" in the RAW panel, so that the RAW editor over the opened RAW photographs can be
// photographed (tools/raw_editor_screenshots.sh).
#include <QPushButton>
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
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    return KestrumStartup::main<RawEditorShotWindow>(argc, argv);
}
