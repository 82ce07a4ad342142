// Depth and volume: the light map of one face from its skin mask and face-mesh vertices, and
// its application to the face's lightness.
#ifndef KESTRUM_DEPTH_VOLUME_H
#define KESTRUM_DEPTH_VOLUME_H

#include <opencv2/core.hpp>
#include <vector>

#include "face_regions.h"
#include "retouch_types.h"

class RetouchPrecalc;

namespace retouch {

class Profiler;

// Multipliers of the brightening and the darkening regions' base values.
struct DepthVolumeGains {
    float bright;
    float dark;
};
DepthVolumeGains depthVolumeGains(int strength, int skinType);

// Per region: 1.0 outside its mask, its base value times its group's gain inside.
RegionMasks assign_avg_values(const RegionMasks& regions, const DepthVolumeGains& gains);
// Ramp of a mask: its distance transform over round(largest distance / scale), capped at 1.
cv::Mat create_smooth_mask(const cv::Mat& mask, float scale);
// The regions' values blended over 1.0 in map order, each through its ramp.
cv::Mat create_adaptive_lightmap_scaled(const RegionMasks& regions, const RegionMasks& values,
                                        float factor);
// Light of the top of the head: the forehead ramp towards vmax, 0 outside topOfHead.
cv::Mat create_adaptive_lightmap_scaled_for_tophead(const cv::Mat& topOfHead,
                                                    const cv::Mat& forehead, float vmax,
                                                    float scale);
// light takes topLight wherever that lies in [FLT_EPSILON, 255].
void combine_lightmaps(cv::Mat& light, const cv::Mat& topLight);
// Multiplies the Lab lightness of an RGB face image by `light`; writes only pixels whose light
// differs from 1 by more than half a step of 1/127.
void apply_depth_mask(cv::Mat& face, const cv::Mat& light);

// The masks a light map was made from, for callers that look at them.
struct DepthVolumeMasks {
    RegionMasks regions;  // after the auxiliary masks were folded in and the closing
    cv::Mat skin;         // the working skin mask, its values 5 set to 0
    cv::Mat topOfHead;
};

// Light map (CV_32F, skinMask's size) of one face at working size; skinMask is not changed.
cv::Mat depthVolumeLightMap(const cv::Mat& skinMask, const std::vector<Vertice>& vertices,
                            const cv::Rect2d& rect, int strength, int skinType,
                            DepthVolumeMasks* masks, Profiler* profiler);

// Working scale of a face region of columns x rows: 600 (or the debug record's size) / columns
// when both sides exceed it, else 1.
float depthVolumeScale(int columns, int rows, const DEBUGRETOUCHParam* debug);

// Light map of face `face` at the size of its region `roi` in a width x height buffer, from its
// skin mask at that size; empty when the face has no landmarks.
cv::Mat depthVolumeFaceLight(const RetouchPrecalc* profile, int face, const cv::Mat& faceMask,
                             const cv::Rect& roi, int width, int height, int strength,
                             const DEBUGRETOUCHParam* debug, DepthVolumeMasks* masks,
                             Profiler* profiler);

}  // namespace retouch

#endif
