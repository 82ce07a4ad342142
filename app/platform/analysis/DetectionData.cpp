/*
 * Owns three parallel arrays, one block per face, and replaces them as a unit: either all three
 * exist and the count is positive, or all are null and the count is zero. Setting, copying and
 * loading a dump all end in that state, and the accessors rely on it by checking only the face
 * index.
 */
#include "DetectionData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileChecks.h"

DetectionData::~DetectionData() {
    release();
}

void DetectionData::release() {
    std::free(m_landmarks);
    std::free(m_blendShapes);
    std::free(m_skinTypes);
    m_landmarks = nullptr;
    m_blendShapes = nullptr;
    m_skinTypes = nullptr;
    m_faceCount = 0;
}

void DetectionData::setDetectionFacemesh(int count, const float* landmarks,
                                         const float* blendShapes, const int32_t* skinTypes) {
    // Set before anything can fail, so isSet tells that data was handed over, even when it held no
    // face or the allocation failed.
    m_isSet = true;
    // The old arrays go first, so the sources must not point into this object; copyFrom turns away
    // self-copies for that reason.
    release();
    if (count <= 0) return;
    const size_t n = static_cast<size_t>(count);
    m_landmarks = static_cast<float*>(std::calloc(n * kFacemeshFloats, sizeof(float)));
    m_blendShapes = static_cast<float*>(std::calloc(n * kBlendShapes, sizeof(float)));
    m_skinTypes = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    if (!m_landmarks || !m_blendShapes || !m_skinTypes) {
        release();
        return;
    }
    // The count is raised only once all three arrays exist.
    m_faceCount = count;
    if (landmarks) std::memcpy(m_landmarks, landmarks, n * kFacemeshFloats * sizeof(float));
    if (blendShapes) std::memcpy(m_blendShapes, blendShapes, n * kBlendShapes * sizeof(float));
    if (skinTypes) std::memcpy(m_skinTypes, skinTypes, n * sizeof(int32_t));
}

void DetectionData::copyFrom(const DetectionData* other) {
    if (!other || other == this) return;
    setDetectionFacemesh(other->m_faceCount, other->m_landmarks, other->m_blendShapes,
                         other->m_skinTypes);
}

float* DetectionData::facemeshLandmarks(int face) const {
    if (face < 0 || face >= m_faceCount) return nullptr;
    // Face 2 starts at float 2868. The pointer is borrowed and dangles after the next replacement.
    return m_landmarks + static_cast<size_t>(face) * kFacemeshFloats;
}

float* DetectionData::blendshape(int face) const {
    if (face < 0 || face >= m_faceCount) return nullptr;
    return m_blendShapes + static_cast<size_t>(face) * kBlendShapes;
}

int32_t* DetectionData::skintype(int face) const {
    if (face < 0 || face >= m_faceCount) return nullptr;
    return m_skinTypes + face;
}

bool DetectionData::toDumpFacemesh(const std::string& path) const {
    if (m_faceCount == 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const size_t floats = static_cast<size_t>(m_faceCount) * kFacemeshFloats;
    // Two faces make a file of 4 + 2868 * 4 = 11476 bytes, in the machine's own byte order.
    bool ok = std::fwrite(&m_faceCount, sizeof(m_faceCount), 1, f) == 1 &&
              std::fwrite(m_landmarks, sizeof(float), floats, f) == floats;
    // fclose comes first in the expression so that it runs after a failed write too; it can also
    // report a late flush error.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

bool DetectionData::fromDumpFacemesh(const std::string& path) {
    FILE* f = filecheck::fopenRegular(path);
    if (!f) return false;
    int32_t count = 0;
    bool ok = std::fread(&count, sizeof(count), 1, f) == 1 && count > 0 && count <= kMaxDumpFaces;
    long size = -1;
    if (ok && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    const size_t floats = ok ? static_cast<size_t>(count) * kFacemeshFloats : 0;
    // The size is checked before allocating, so a short file cannot cause a large allocation.
    // Extra bytes at the end are accepted.
    ok = ok && size >= 0 &&
         static_cast<unsigned long>(size) >= sizeof(count) + floats * sizeof(float) &&
         std::fseek(f, sizeof(count), SEEK_SET) == 0;
    float* landmarks = nullptr;
    float* blendShapes = nullptr;
    int32_t* skinTypes = nullptr;
    if (ok) {
        landmarks = static_cast<float*>(std::calloc(floats, sizeof(float)));
        blendShapes = static_cast<float*>(
            std::calloc(static_cast<size_t>(count) * kBlendShapes, sizeof(float)));
        skinTypes = static_cast<int32_t*>(std::calloc(static_cast<size_t>(count), sizeof(int32_t)));
        ok = landmarks && blendShapes && skinTypes &&
             std::fread(landmarks, sizeof(float), floats, f) == floats;
    }
    std::fclose(f);
    if (!ok) {
        std::free(landmarks);
        std::free(blendShapes);
        std::free(skinTypes);
        return false;
    }
    // The old data is given up only after the whole read succeeded.
    release();
    m_faceCount = count;
    m_landmarks = landmarks;
    m_blendShapes = blendShapes;
    m_skinTypes = skinTypes;
    return true;
}
