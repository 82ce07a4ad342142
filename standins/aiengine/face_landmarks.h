// Faces and their 68 landmarks, shared by our AI engine library and our face kit: dlib's HOG
// frontal-face detector and its 68-point shape predictor (Debian's libdlib-data), with OpenCV's
// frontal-face cascade as the fallback when the predictor's file is missing.
#ifndef LMV_FACE_LANDMARKS_H
#define LMV_FACE_LANDMARKS_H

#include <stdint.h>

#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <utility>
#include <vector>

// Exported: the face library is shared by the AI engine and the face kit, so a process holds
// one copy of the models.
#pragma GCC visibility push(default)
namespace lmvfaces {

// The 68 landmarks in the predictor's order: jaw 0-16, brows 17-26, nose 27-35, the eye on the
// picture's left 36-41, the other eye 42-47, outer lips 48-59, inner lips 60-67.
enum { kLandmarks = 68 };

struct Face {
    cv::Rect box;                     // the detector's box in the picture's pixels
    double confidence = 0;            // dlib's detection value (0 at its threshold); cascade: 0
    std::vector<cv::Point2f> points;  // 68 landmarks, or empty without the predictor
};

// True when faces can be searched at all: the predictor's file or OpenCV's cascade is there.
bool canDetect();
// True when the shape predictor's file is there (cheap: nothing is read).
bool landmarkModelPresent();
// True when the shape predictor's file was found and read (the first call loads it and, when
// it is missing, logs once that faces come from the cascade without landmarks).
bool haveLandmarkModel();
// Reads the detector and the landmark model now when they are not held, so that a later
// search does not wait for them.
void readModels();
// Lets the models, the kept cascades and the kept search results go: searches running keep the
// models to their end, the next search reads them again. For a program with no photograph open.
void releaseModels();
// The cascades kept for the next search: they go with their buffers once no search has handed
// one back for a second.
size_t keptCascades();
// A cascade file parsed, shared by every cascade of the process read from it (OpenCV's cascade
// reads the parsed file in a few ms; parsing it takes 10-40 ms). Each path is parsed once,
// the first time it is asked for, until releaseModels(); null when it is missing or does not
// parse.
std::shared_ptr<const cv::FileStorage> parsedCascadeFile(const std::string& path);
// How many times a cascade file of this name (in any folder) was parsed in this process.
int cascadeFileParses(const std::string& name);

// The predictor's file: $LMV_FACE_LANDMARK_MODEL when set, else the first of Debian's folders
// that holds shape_predictor_68_face_landmarks.dat.
std::string landmarkModelPath();

// Faces of an 8-bit R, G, B or grey picture, highest confidence first. The picture is enlarged
// for the search so that faces of `minFace` pixels and more are found (0: a sixteenth of the
// shorter side, at least 20). Faces whose landmarks do not fit a face are dropped.
std::vector<Face> detectFaces(const cv::Mat& picture, int minFace = 0);

// Threads one search of the HOG detector runs on: -1 is dlib's own search on the calling
// thread, 0 (the default) one a core up to eight, shared among the searches running at once
// (one when as many run as there are cores). The faces found are the same either way.
void setSearchThreads(int threads);

// Whether the HOG detector runs its AVX2 build where the processor has AVX2 (the default) or
// its plain one: the faces found are the same either way. True when the AVX2 build runs.
bool setWideSearch(bool wide);

// The HOG detector's own detections in an 8-bit grey picture searched as it is (no enlarging,
// no landmarks), above its threshold moved by `adjust`: boxes and values, the strongest first.
std::vector<std::pair<cv::Rect, double>> hogDetections(const cv::Mat& grey, double adjust = 0);

// OpenCV's frontal-face cascade's faces in an 8-bit grey picture, equalised, as
// detectMultiScale finds them with scale factor 1.1, 3 neighbours and faces of `minFace` pixels
// and more: boxes and neighbour counts, in no particular order.
std::vector<std::pair<cv::Rect, int>> cascadeDetections(const cv::Mat& grey, int minFace);
// The cascade's windows before grouping, cut to the picture, in no particular order: those of
// detectMultiScale(grey, boxes, scaleFactor, 0 neighbours, 0, minSize, maxSize), by the AVX2
// module's evaluation or by OpenCV (setOwnCascade).
std::vector<cv::Rect> cascadeCandidates(const cv::Mat& grey, double scaleFactor, cv::Size minSize,
                                        cv::Size maxSize);
// Whether the AVX2 module evaluates the cascade where it can (the default) or OpenCV does: the
// faces found are the same either way. True when the module evaluates it.
bool setOwnCascade(bool own);
// Face boxes of an 8-bit R, G, B picture, the most confident first.
std::vector<cv::Rect> findFaces(const cv::Mat& rgb);

// The 68 landmarks of the face in `box` of an 8-bit R, G, B or grey picture; false without the
// predictor or when they do not fit a face.
bool landmarksInBox(const cv::Mat& picture, const cv::Rect& box, std::vector<cv::Point2f>* points);

// Whether 68 landmarks have the layout of a face inside (about) `box`: eyes above the nose tip
// above the mouth above the chin, eyes apart by a fair share of the box, everything near it.
bool landmarksFitFace(const std::vector<cv::Point2f>& points, const cv::Rect& box);

// The box the detector would give for a face whose eye centres are `left` and `right` (the
// eye on the picture's left first): for landmarks of faces placed by hand.
cv::Rect boxFromEyes(cv::Point2f left, cv::Point2f right);

// Skin labels of an 8-bit R, G, B picture, one byte a pixel: 3 skin (a YCrCb box), 1 dark and
// unsaturated (hair), 0 other.
bool isSkinPixel(const uint8_t* rgb);
// Light skin whose chroma the box misses: bright, faintly warm pixels (pale skin and the shine
// on it), which stay out of the box as their red falls towards grey. Neutral and bluish greys,
// the whites of the eyes among them, are not.
bool isPaleSkinPixel(const uint8_t* rgb);
// Labels 3 where either rule holds outside wide, densely textured areas, and on small spots
// enclosed by skin.
void skinLabels(const cv::Mat& rgb, uint8_t* labels);

// Eye centres of 68 landmarks: the means of 36-41 and of 42-47.
cv::Point2f leftEyeCentre(const std::vector<cv::Point2f>& points);
cv::Point2f rightEyeCentre(const std::vector<cv::Point2f>& points);

}  // namespace lmvfaces
#pragma GCC visibility pop

#endif
