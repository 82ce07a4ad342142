// Answers of the face finder kept for pictures it searched before: a search of the same pixels
// with the same face models takes the kept answer instead of running the models again (a job's
// save searches the very copy its load searched). Only models that an engine record holds are
// trusted to answer alike; a model is known by its address and by the span during which records
// hold it, so a later model at the same address is never taken for it. Answers, not pictures,
// are kept, at most kFaceSearchEntries of them and kFaceSearchBytes in all.
#ifndef LMV_FACE_SEARCH_MEMO_H
#define LMV_FACE_SEARCH_MEMO_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <memory>
#include <vector>

#include "facefinder.h"

enum : size_t { kFaceSearchEntries = 512, kFaceSearchBytes = size_t(8) << 20 };

// What one search wrote into the finder's fields.
struct FaceSearchOutcome {
    bool found = false;
    bool meshReplaced = false;  // faceLandmarks and faceRects were replaced
    std::vector<LandmarkList> faceLandmarks;
    std::vector<LMVFaceRect> faceRects;
    bool singleReplaced = false;  // singleFaceLandmarks was replaced
    LandmarkList singleFaceLandmarks;
    FaceRegion faceRegion = {0, 0, 0, 0, 0};
};

// One search's input: the picture's samples (row padding left out) by two 64-bit hashes and its
// size, the canvas flag, and the four models with the spans they are held in.
struct FaceSearchKey {
    std::array<uint64_t, 2> pixels{};
    int32_t width = 0, height = 0, bytesPerPixel = 0;
    bool paddedCanvas = false;
    std::array<const ILMVAIEngine*, 4> models{};
    std::array<uint64_t, 4> spans{};
    bool operator==(const FaceSearchKey& o) const {
        return pixels == o.pixels && width == o.width && height == o.height &&
               bytesPerPixel == o.bytesPerPixel && paddedCanvas == o.paddedCanvas &&
               models == o.models && spans == o.spans;
    }
};

// The face models (front and back detector, mesh, shape; any may be null) that an engine record
// holds from now on, in place of those it held before. A model no record holds any more takes
// its kept answers with it.
LMV_EXPORT void holdFaceModels(const void* record, ILMVAIEngine* const models[4]);
// The four face models the engine record names now.
void holdFaceModelsOf(const LMVENGINEDATA* record);

// The key of a search of `picture` (8-bit, 3 or 4 bytes a pixel) with these models; false when a
// model is not held by any record (a face shape model may be absent).
bool faceSearchKeyOf(const LMVIMAGE& picture, ILMVAIEngine* const models[4], bool paddedCanvas,
                     FaceSearchKey* key);
// The kept answer of an earlier search with this key, or null.
std::shared_ptr<const FaceSearchOutcome> knownFaceSearch(const FaceSearchKey& key);
// Keeps the answer of a search that ran; the oldest answers go beyond the bounds.
void keepFaceSearch(const FaceSearchKey& key, std::shared_ptr<const FaceSearchOutcome> outcome);

// Searches run with held models and searches answered from the kept answers since the start.
struct FaceSearchCounts {
    uint64_t searched = 0, reused = 0;
    size_t kept = 0, keptBytes = 0;
};
LMV_EXPORT FaceSearchCounts faceSearchCounts();

#endif
