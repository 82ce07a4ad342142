// Window tests on the platform's face-test photograph. The face models outlive the window (the
// fixture's TearDown destroys it first), since its corrections run the face finder on worker
// threads.
#ifndef KESTRUM_FACE_WINDOW_SUPPORT_H
#define KESTRUM_FACE_WINDOW_SUPPORT_H

#include <QFileInfo>

#include "../../support/registered_face_models.h"
#include "OpenFileManager.h"
#include "SFBFacesModel.h"
#include "window_support.h"

class FaceWindowTest : public WindowTest {
protected:
    // A shown window on the photograph; its document once it is shown, current and its faces
    // are found, else null with the reason recorded as a failure.
    SharedLmvImage openFacePhoto() {
        using test_support::kFaceTestPhoto;
        EXPECT_TRUE(m_models.ready()) << "the AI engine library or its face models did not load";
        EXPECT_TRUE(QFileInfo::exists(kFaceTestPhoto))
            << "no photograph at " << kFaceTestPhoto << " (tools/setup.sh)";
        if (!m_models.ready() || !QFileInfo::exists(kFaceTestPhoto)) return nullptr;
        LMVMainWindow* window = makeWindow({QString::fromLatin1(kFaceTestPhoto)});
        window->show();
        const SharedLmvImage image = window->openFileManager()->images().value(0);
        const bool ready =
            waitForShown(image) && waitFor([&] { return window->currentImage() == image; }) &&
            waitFor([&] {
                return image->sfbFacesModel() && !image->sfbFacesModel()->faces().isEmpty();
            });
        EXPECT_TRUE(ready) << "the photograph did not open or no face was found on it";
        return ready ? image : nullptr;
    }

    test_support::RegisteredFaceModels m_models{LMV_AIENGINE_LIBRARY, LMV_RESOURCES_DIR};
};

#endif
