// The program itself with one change: a few seconds after start it switches on the face display
// modes named in KESTRUM_FACE_MODES ("faces", "detection", "mesh"; all when unset) the way the
// face panels switch them, so that the faces drawn over the current photograph can be
// photographed (tools/face_screenshots.sh).
#include <QString>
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
        const QString modes = qEnvironmentVariableIsSet("KESTRUM_FACE_MODES")
                                  ? qEnvironmentVariable("KESTRUM_FACE_MODES")
                                  : QStringLiteral("faces,detection,mesh");
        QTimer::singleShot(delay, this, [modes] {
            AppStateManager* state = AppStateManager::instance();
            const bool faces = modes.contains(QLatin1String("faces"));
            state->setFaceState(faces, faces, modes.contains(QLatin1String("detection")));
            state->setFaceMeshOn(modes.contains(QLatin1String("mesh")));
        });
    }
};

}  // namespace

int main(int argc, char** argv) { return KestrumStartup::main<FacesShotWindow>(argc, argv); }
