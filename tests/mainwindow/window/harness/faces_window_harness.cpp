// The program itself with one change: a few seconds after start it switches on the face display
// modes (editable faces, face detection, face mesh) the way the face panels switch them, so that
// the faces drawn over the current photograph can be photographed (tools/face_screenshots.sh).
#include <QTimer>

#include "AppStateManager.h"
#include "LMVMainWindow.h"
#include "Startup.h"

namespace {

class FacesShotWindow : public LMVMainWindow {
public:
    FacesShotWindow(QLMVPlatform* platform, QLMVParams* params, MainWindowOptions* options,
                    QWidget* parent)
        : LMVMainWindow(platform, params, options, parent) {
        const int delay = qEnvironmentVariableIsSet("KESTRUM_FACES_DELAY_MS")
                              ? qEnvironmentVariableIntValue("KESTRUM_FACES_DELAY_MS")
                              : 8000;
        QTimer::singleShot(delay, this, [] {
            AppStateManager* state = AppStateManager::instance();
            state->setFaceState(true, true, true);
            state->setFaceMeshOn(true);
        });
    }
};

}  // namespace

int main(int argc, char** argv) { return KestrumStartup::main<FacesShotWindow>(argc, argv); }
