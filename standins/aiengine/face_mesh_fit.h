// The 478-point face mesh fitted to the 68 landmarks of a face: the template's points carried by
// a piecewise affine warp (the triangles between the template's landmarks), the irises placed
// on the eyes.
#ifndef LMV_FACE_MESH_FIT_H
#define LMV_FACE_MESH_FIT_H

#include <opencv2/core.hpp>
#include <vector>

#pragma GCC visibility push(default)
namespace lmvfaces {

enum { kMeshPoints = 478 };

// The template, written by tools/gen_face_template.py: mesh points (x, y, z) and the 68
// landmarks in face units, the eye centres at (0.3, 0.4) and (0.7, 0.4).
extern const float kTemplateMesh[478][3];
extern const float kTemplateLandmarks[68][2];

// The mesh of a face with the given 68 landmarks, in the landmarks' pixels; z in pixels too,
// smaller towards the camera.
std::vector<cv::Point3f> fitMesh(const std::vector<cv::Point2f>& landmarks);

// The template moved onto two eye centres (the eye on the picture's left first) by rotation,
// scale and shift alone: for faces without landmarks.
std::vector<cv::Point3f> meshFromEyes(cv::Point2f left, cv::Point2f right);

}  // namespace lmvfaces
#pragma GCC visibility pop

#endif
