// Face-mesh data handed to a platform: 478 landmarks (x, y, z), 52 blend shapes and a skin
// type per face, held as owned copies. Also written to and read from a dump file.
#ifndef KESTRUM_DETECTIONDATA_H
#define KESTRUM_DETECTIONDATA_H

#include <cstdint>
#include <string>

constexpr int kFacemeshFloats = 478 * 3;  // 1434
constexpr int kBlendShapes = 52;
// Most faces a dump file may announce.
constexpr int kMaxDumpFaces = 4096;

class DetectionData {
public:
    explicit DetectionData(void* platform) : m_platform(platform) {}
    ~DetectionData();
    DetectionData(const DetectionData&) = delete;
    DetectionData& operator=(const DetectionData&) = delete;

    // Replaces the data by copies; null source arrays leave their copies zero-filled.
    void setDetectionFacemesh(int count, const float* landmarks, const float* blendShapes,
                              const int32_t* skinTypes);
    void copyFrom(const DetectionData* other);
    int faceMeshFaceCount() const { return m_faceCount; }
    bool isSet() const { return m_isSet; }
    float* facemeshLandmarks(int face) const;
    float* blendshape(int face) const;
    int32_t* skintype(int face) const;

    // Count and landmarks; a file is written only with faces, and is complete or absent.
    bool toDumpFacemesh(const std::string& path) const;
    // Reads count and landmarks; a count that is not positive, above kMaxDumpFaces or larger
    // than the file holds changes nothing. Blend shapes and skin types become zero for the
    // new count.
    bool fromDumpFacemesh(const std::string& path);

private:
    void release();

    void* m_platform;
    bool m_isSet = false;
    int32_t m_faceCount = 0;
    float* m_landmarks = nullptr;
    float* m_blendShapes = nullptr;
    int32_t* m_skinTypes = nullptr;
};

#endif
