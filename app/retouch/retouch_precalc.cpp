/*
 * Stores the usable faces of a photograph with their skin masks and hands them to the stages. calc
 * does the filling under a lock: it adds the faces first, then runs fillSkinMask, which receives
 * the profile itself, and sets filled_ last. Regions, small masks and scales sit in maps keyed by
 * face index, the same index that addresses the face mesh records.
 */
#include "retouch_precalc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "retouch-common.h"
#include "retouch_pipeline.h"
#include "skinmask.h"

namespace {

// Landmarks the stages can map to pixels without overflow: finite, and within a few image
// sizes of the photograph.
bool landmarksUsable(const NormalizedLandmark* lm) {
    for (int i = 0; i < kFaceMeshLandmarks; ++i) {
        // The finite test cannot be left to the range test below, since a comparison with NaN is
        // false and would let it pass.
        if (!std::isfinite(lm[i].x) || !std::isfinite(lm[i].y) || !std::isfinite(lm[i].z))
            return false;
        if (std::fabs(lm[i].x) > 16.0f || std::fabs(lm[i].y) > 16.0f || std::fabs(lm[i].z) > 16.0f)
            return false;
    }
    return true;
}

// Each axis is scaled to pixels before the distance is taken, because the fractions refer to
// different lengths: 0.1 is 100 pixels across but 80 down in a 1000 x 800 photograph.
float pixelDistance(const NormalizedLandmark* lm, int a, int b, float w, float h) {
    const float dx = lm[a].x * w - lm[b].x * w;
    const float dy = lm[a].y * h - lm[b].y * h;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

bool retouchFacePasses(const NormalizedLandmark* lm, int photoWidth, int photoHeight,
                       float minimumSpan) {
    const float w = float(photoWidth), h = float(photoHeight);
    // One span above the minimum is enough, so a face that is short in one direction still passes;
    // a span equal to the minimum does not count.
    return pixelDistance(lm, 127, 356, w, h) > minimumSpan ||
           pixelDistance(lm, 10, 152, w, h) > minimumSpan;
}

RetouchPrecalc::RetouchPrecalc() = default;

// Takes over faces only and builds no skin mask. Records with another landmark count are passed
// over; a wrong blend shape count costs the face its shapes, not its place.
RetouchPrecalc::RetouchPrecalc(int width, int height, const void* detection, ILMVAIEngine* engine)
    : skinSegEngine_(engine) {
    const LMVFaceMesh* source = static_cast<const LMVFaceMesh*>(detection);
    faceMesh_.reset(new LMVFaceMesh());
    if (!source || width <= 0 || height <= 0) return;
    for (const LMVFaceMeshRect& rec : source->faceRects) {
        if (rec.landmarkCount != kFaceMeshLandmarks) continue;
        addFace(width, height, rec.landmarks,
                rec.blendShapeCount == kFaceMeshBlendShapes ? rec.blendShapes : nullptr,
                rec.skinType);
    }
}

RetouchPrecalc::~RetouchPrecalc() = default;

// Leaves no mesh object behind, so a new one must be set before addFace, which uses it unchecked.
void RetouchPrecalc::clearFaces() {
    faceMesh_.reset();
    faceCounter_ = 0;
    skinMask_.reset();
    skinMaskWidth_ = skinMaskHeight_ = 0;
    faceSkinMasksSmall_.clear();
    faceROIs_.clear();
    faceMaskScales_.clear();
}

bool RetouchPrecalc::addFace(int photoWidth, int photoHeight, const NormalizedLandmark* lm,
                             const float* blendShapes, int skinType) {
    // The landmark test comes first, so the distances are calculated from finite values only.
    if (!landmarksUsable(lm) || !retouchFacePasses(lm, photoWidth, photoHeight, minimumFaceSpan_))
        return false;
    std::vector<NormalizedLandmark> landmarks(lm, lm + kFaceMeshLandmarks);
    std::vector<float> shapes;
    if (blendShapes) shapes.assign(blendShapes, blendShapes + kFaceMeshBlendShapes);
    faceMesh_->fillFaceRectsFromLandmarks(photoWidth, photoHeight, landmarks, shapes);
    // Until the increment below, faceCounter_ is the index of the record just added. Rejected
    // faces take no index: if the second of three fails, the third is stored as face 1.
    if (size_t(faceCounter_) < faceMesh_->faceRects.size())
        faceMesh_->faceRects[size_t(faceCounter_)].skinType = skinType;
    ++faceCounter_;
    return true;
}

void RetouchPrecalc::calc(int photoWidth, int photoHeight, int faceCount, const float* landmarks,
                          const float* blendShapes, const int* skinTypes, ILMVAIEngine* engine,
                          const uint8_t* image, int width, int height, int stride, int is16bit,
                          int isBGR, int hasAlpha) {
    std::lock_guard<std::mutex> guard(lock_);
    // Tested under the lock, so of two callers arriving together the second finds the profile
    // filled and returns without touching it.
    if (filled() || faceCount <= 0 || !landmarks) return;
    if (photoWidth <= 0 || photoHeight <= 0) return;
    if (!retouch::bufferFits(image, width, height, stride, is16bit, hasAlpha)) return;
    try {
        skinSegEngine_ = engine;
        // Drops what an earlier call that ended without a skin mask may have left.
        clearFaces();
        faceMesh_.reset(new LMVFaceMesh());
        for (int i = 0; i < faceCount; ++i) {
            // Three floats are read as one landmark, so face 2 starts at float 2 x 478 x 3 = 2868.
            const NormalizedLandmark* lm = reinterpret_cast<const NormalizedLandmark*>(
                landmarks + size_t(i) * kFaceMeshLandmarks * 3);
            addFace(photoWidth, photoHeight, lm,
                    blendShapes ? blendShapes + size_t(i) * kFaceMeshBlendShapes : nullptr,
                    skinTypes ? skinTypes[i] : 0);
        }
        std::vector<uint8_t> scratch(size_t(width) * size_t(height));
        if (is16bit || isBGR || hasAlpha) {
            // The masks are built from packed 8-bit R, G, B, as the stages will see the
            // picture: the segmentation takes nothing else.
            std::unique_ptr<uint8_t, decltype(&std::free)> rgb(
                allocRGB24(image, width, height, stride, is16bit, isBGR, hasAlpha), &std::free);
            if (!rgb) throw std::bad_alloc();
            fillSkinMask(rgb.get(), width, height, width * 3, 0, 0, 0, this, scratch.data(),
                         nullptr);
        } else {
            fillSkinMask(image, width, height, stride, 0, 0, 0, this, scratch.data(), nullptr);
        }
        // Stored last and with release order, so a thread that reads true with acquire order also
        // sees the faces and masks. Without a skin mask the flag stays unset and a later call may
        // try again.
        if (skinMask_) filled_.store(true, std::memory_order_release);
    } catch (...) {
        // A profile is either filled completely or left empty for a later call.
        clearFaces();
        // The exception goes on to the caller; the guard releases the lock on the way.
        throw;
    }
}

int RetouchPrecalc::getFaceCount() const {
    return faceMesh_ ? int(faceMesh_->faceRects.size()) : faceCounter_;
}

// Prefers the mesh's landmark list and falls back on the face record when that list is missing or
// has another length. The pointer leads into the profile and ends with its faces.
const float* RetouchPrecalc::getFaceLandmarks(int face) const {
    if (!faceMesh_ || face < 0 || size_t(face) >= faceMesh_->faceRects.size()) return nullptr;
    const auto& lists = faceMesh_->faceLandmarks;
    if (size_t(face) < lists.size() && lists[size_t(face)].size() == size_t(kFaceMeshLandmarks))
        return &lists[size_t(face)][0].x;
    return &faceMesh_->faceRects[size_t(face)].landmarks[0].x;
}

// Returns the caller's pointer in any case; for an unknown face the record keeps its old contents,
// so the result does not tell success.
LMVFaceMeshRect* RetouchPrecalc::getFaceRect(int face, LMVFaceMeshRect* record) const {
    if (record && faceMesh_ && face >= 0 && size_t(face) < faceMesh_->faceRects.size())
        std::memcpy(record, &faceMesh_->faceRects[size_t(face)], sizeof *record);
    return record;
}

void RetouchPrecalc::setFaceSkintype(int face, int skinType) {
    // The cast turns a negative index into a huge one, so one comparison covers both ends.
    if (faceMesh_ && unsigned(face) < faceMesh_->faceRects.size())
        faceMesh_->faceRects[unsigned(face)].skinType = skinType;
}

// Keeps a copy of the mask. The old one is freed first, so the argument must not point into it.
void RetouchPrecalc::setSkinMask(int width, int height, const uint8_t* mask) {
    skinMask_.reset();
    skinMaskWidth_ = width;
    skinMaskHeight_ = height;
    const size_t n = size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0);
    // At least one byte is allocated, so the pointer is set even for an empty mask.
    skinMask_.reset(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(skinMask_.get(), mask, n);
}

void RetouchPrecalc::setFaceROI(const cv::Rect& rect, int face) {
    faceROIs_[face] = rect;
}

cv::Rect RetouchPrecalc::faceROI(int face) const {
    auto it = faceROIs_.find(face);
    return it == faceROIs_.end() ? cv::Rect(0, 0, 0, 0) : it->second;
}

// Writes all three maps under one index so that they stay in step. The matrix shares its pixels
// with the caller's, so they must not be changed afterwards.
void RetouchPrecalc::setFaceSkinMaskSmall(const cv::Mat& mask, const cv::Rect& rect, float scale,
                                          int face) {
    faceSkinMasksSmall_[face] = mask;
    faceROIs_[face] = rect;
    faceMaskScales_[face] = scale;
}

cv::Mat RetouchPrecalc::faceSkinMaskSmall(cv::Rect* rect, float* scale, int face) const {
    auto it = faceSkinMasksSmall_.find(face);
    // An empty matrix means that the face has no mask; rect and scale are then left as the caller
    // set them.
    if (it == faceSkinMasksSmall_.end()) return cv::Mat();
    if (rect) *rect = faceROI(face);
    if (scale) {
        auto s = faceMaskScales_.find(face);
        if (s != faceMaskScales_.end()) *scale = s->second;
    }
    return it->second;
}
