// Face beautification through the face kit: planar YUV conversions, the kit engine and face
// set inside a pre-calculation, faces from eye centres, and the per-image processing.
//
// Locks: the pre-calculation's m_sfbMutex before the process-wide kit mutex.
#ifndef KESTRUM_FACEKIT_H
#define KESTRUM_FACEKIT_H

#include <cstddef>
#include <cstdint>

#include "LMVPlatformTypes.h"
#include "sfb_kit.h"

class ParametersLM;
class PrecalcParams;

// Bytes of a planar YUV 4:2:0 buffer: w x h luma and two ((w + 1) / 2) x ((h + 1) / 2) planes.
size_t SFB_YUVBufferSize(int width, int height);
int SFB_GetChromaSize420(int width, int height);
// Describes a YUV buffer as the kit's image record.
void SFB_DescribeYUV(GT_IMAGE* image, uint8_t* buffer, int width, int height);

void SFB_RGB888toUYVY_420_P3(const LMVImageTransfer* image, uint8_t* yuv, bool isBGR);
// Writes back, from row 6 on, the pixels whose Y, U or V differ from `before`: each pixel's own
// colour plus the change of its luma and of its 2 x 2 block's chroma.
void SFB_UYVY_420_P3toRGB888(const LMVImageTransfer* image, const uint8_t* yuv, bool isBGR,
                             const uint8_t* before);

// In place: every two pixels of a row (3 or 4 bytes each, 8-bit) become U, Y0, V, Y1; the
// chroma is the first pixel's; the last pixel of an odd row is paired with itself.
void SFB_RGB888toUYVY_422(LMVImageTransfer* image, bool isBGR);
void SFB_RGB888toUYVY_422_DEBUG(LMVImageTransfer* image, bool isBGR);
// The reverse, through a temporary buffer; alpha becomes 255 when present. False when the
// buffer cannot be allocated.
bool SFB_UYVY_422toRGB888(LMVImageTransfer* image, bool isBGR);
// Debug dump of height x stride bytes to "<prefix>_<name>_<w>x<h>_stride_<s>.raw" and, with
// settings, of the 136 settings bytes to the same name with ".config".
void SFB_dump_data(const char* prefix, const uint8_t* data, const char* name, int width, int height,
                   int stride, const _SFB_ENGINE_CFG* settings);

void SFB_AllocFullYUV(PrecalcParams* precalc, const LMVImageTransfer* image, bool isBGR);
void SFB_FreeFullYUV(PrecalcParams* precalc);

// With faces given the kit takes them; null detects them; faces given with a count of 0 leave
// the set empty (the user removed every face).
bool SFB_InitAnalyze(const LMVImageTransfer* analysis, const LMVImageTransfer* third,
                     bool wantResults, bool isBGR, bool fd, PrecalcParams* precalc,
                     const SFB_FACE* faces, int count);
// The caller holds m_sfbMutex.
bool SFB_InitAnalyze_YUV(GT_IMAGE* image, bool wantResults, PrecalcParams* precalc,
                         const SFB_FACE* faces, int count);
bool SFB_DetectFaces(PrecalcParams* precalc, const LMVImageTransfer* image, bool isBGR);
bool SFB_AnalyzeFaces(PrecalcParams* precalc, bool wantResults, const LMVImageTransfer* image,
                      bool isBGR);

bool SFB_AddFaces(PrecalcParams* precalc, const SFB_FACE* faces, int count);
bool SFB_ReplaceFace(PrecalcParams* precalc, const SFB_FACE* face);
// Drops the face of that id from the set; false when the set has no such face.
bool SFB_RemoveFace(PrecalcParams* precalc, uint32_t id);
// The kit's own set (not a copy), after filling its missing eye centres.
bool SFB_GetFaceList(PrecalcParams* precalc, SFB_FACE** faces, int* count);
void SFB_DestroyFaceSet(PrecalcParams* precalc);
void SFB_Free(PrecalcParams* precalc);

void SFB_FillEmptyEyeCenters(PrecalcParams* precalc, SFB_FACE* faces, int count);
// Square of 2.2 eye distances half an eye distance below the eyes; roll angle in degrees,
// positive when the right eye is lower.
void SFB_updateFaceRectAndAngle(SFB_FACE* face);
// A zeroed record with the source's id and eyes and the rectangle and angle derived from them.
void SFB_InitFaceWithIdAndEyeCenters(SFB_FACE* out, const SFB_FACE* source);

// The kit's settings record for a run with every listed field filled from it.
void SFB_DefaultSettings(const ParametersLM& run, _SFB_ENGINE_CFG* settings);
// Blend of a slider level v (0..255) with an analysis value.
int32_t SFB_BlendLevel(int32_t v, int32_t analysis);
bool SFB_Process(const ParametersLM* run, const LMVImageTransfer* image, bool isBGR,
                 bool useResults, bool blendWithAnalysis, PrecalcParams* precalc);

extern "C" __attribute__((visibility("default"))) void LmvPlatformUpdateFaceRectAndAngle(
    LMV_FACE* face);

#endif
