/*
 * Runs one face-mesh detection on a temporary record of the face finder, seeded with this object's
 * earlier results, then takes the results back and builds one face entry per landmark list, with
 * its blend shapes.
 */
#include "HeadCropFaceMesh.h"

#include "LumoraProFaceFinder.h"

bool HeadCropFaceMesh::detectFaceMesh(const unsigned char* pixels, int width, int height,
                                      int stride, int reserved, int bgrOrder, int hasAlpha,
                                      void* fdFront, void* fdBack, void* faceMesh, void* faceShape,
                                      bool expanded) {
    LMVFaceMesh mesh;
    mesh.faceLandmarks = faceLandmarks;
    mesh.singleFaceLandmarks = expandedLandmarks;
    mesh.faceRegion = {detectorBox.x_center, detectorBox.y_center, detectorBox.height,
                       detectorBox.width, detectorBox.rotation};
    auto* shape = static_cast<ILMVAIEngine*>(faceShape);
    const bool found =
        mesh.detectFaceMesh(pixels, width, height, stride, reserved, bgrOrder, hasAlpha,
                            static_cast<ILMVAIEngine*>(fdFront), static_cast<ILMVAIEngine*>(fdBack),
                            static_cast<ILMVAIEngine*>(faceMesh), shape, expanded);

    faceLandmarks = std::move(mesh.faceLandmarks);
    expandedLandmarks = std::move(mesh.singleFaceLandmarks);
    detectorBox = {mesh.faceRegion.centerX, mesh.faceRegion.centerY, mesh.faceRegion.height,
                   mesh.faceRegion.width, mesh.faceRegion.rotation};
    // Rebuilt even when found is false, so that faces matches faceLandmarks entry for entry after
    // the call.
    faces.clear();
    for (const LandmarkList& list : faceLandmarks) {
        HeadCropFace face;
        face.landmarks = list;
        if (shape && list.size() == size_t(kLandmarks))
            detectBlendShape(shape, list, face.blendShapes);
        // Without a shape engine, or with a list of other than 478 points, the vector is still
        // empty here and becomes 52 zeros.
        face.blendShapes.resize(size_t(kBlendShapes), 0.0f);
        faces.push_back(std::move(face));
    }
    return found;
}
