// Depth and volume: lights the forehead and nose bridge, the cheeks, the lower lip and the top
// of the head, shades the sides of the nose and the outer oval, in Lab lightness only, with soft
// ramps inside the face-mesh regions.
#include "depth_volume.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "retouch-common.h"
#include "retouch_face.h"
#include "retouch_precalc.h"
#include "retouch_stages.h"

namespace retouch {

namespace {

// Turns one face's skin mask and mesh vertices into a float map of lightness multipliers, where
// 1.0 means no change, and multiplies the face's Lab lightness by it. doDepthAndVolume walks the
// faces; depthVolumeFaceLight brings mask and landmarks to a working size, depthVolumeLightMap
// builds the map there, and the map returns to the region's size before apply_depth_mask uses it.
// The steps depend on their order: closed region masks, a value per region, distance ramps,
// blending, the top-of-head override and last the fade at the skin edge.
struct RegionLight {
    const char* name;
    bool brighten;
    float base;
    float rampScale;
};

const RegionLight kRegionLights[] = {
    {"CHEEK_LEFT", true, 1.012f, 1.84f},     {"CHEEK_RIGHT", true, 1.012f, 1.84f},
    {"FOREHEAD_NOSE", true, 1.0214f, 3.05f}, {"LIP_BOTTOM", true, 1.014f, 2.31f},
    {"NOSE_LEFT", false, 1.11f, 1.1f},       {"NOSE_RIGHT", false, 1.11f, 1.1f},
    {"OVAL", false, 0.9763052f, 1.329f},
};

const RegionLight* regionLight(const std::string& name) {
    for (const RegionLight& r : kRegionLights)
        if (name == r.name) return &r;
    return nullptr;
}

cv::Mat distanceOf(const cv::Mat& mask, double* largest) {
    cv::Mat distance;
    cv::distanceTransform(mask, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    cv::minMaxLoc(distance, nullptr, largest);
    return distance;
}

// Depth at which a ramp over a largest inner distance M reaches its top: round(M / s), at least 1.
double rampDepth(double M, double s) {
    // The floor of 1 keeps 1 / depth finite for an empty mask, where M is 0. A scale below 1 gives
    // a depth beyond M, so the ramp never reaches 1: M = 40 and s = 0.92 give 43 and a peak of 40
    // / 43 = 0.93.
    return std::max(1.0, std::round(M / s));
}

// The light map back to 1 over a soft rim inside the skin mask's edge rather than cut at it:
// the outer oval's shading is strongest at the face's edge, and where the mask ends on skin
// or a smooth background a cut would leave a visible step. Nothing beyond the mask changes.
void fadeOutAtSkinEdge(cv::Mat& light, const cv::Mat& skin) {
    const float sigma = std::max(1.5f, float(std::max(skin.cols, skin.rows)) / 150.0f);
    const int rim = 2 * int(std::ceil(2.0f * sigma)) + 1;
    cv::Mat inner;
    // The erosion reaches about two sigma inward, so the blurred weight has nearly died out at the
    // mask's edge. A 600 pixel side gives sigma 4 and a 17 pixel kernel, which is 8 pixels of
    // erosion.
    cv::erode(skin > 0, inner, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(rim, rim)));
    cv::Mat weight;
    inner.convertTo(weight, CV_32F, 1.0 / 255.0);
    cv::GaussianBlur(weight, weight, cv::Size(), double(sigma));
    // The blur also spills weight outward; clearing it keeps the light at exactly 1 off the skin.
    weight.setTo(0.0f, skin == 0);
    light = (light - 1.0f).mul(weight) + 1.0f;
}

}  // namespace

// Both gains are linear in strength and equal 1 at strength 0. Strength 50 with skin type 8 gives
// P = 50 * 0.18 * 0.4 = 3.6, hence 1.0504 and 0.8927.
DepthVolumeGains depthVolumeGains(int strength, int skinType) {
    const float k = (skinType >= 7 && skinType <= 10) ? 0.18f : 0.1f;
    const float P = (float(strength) * k) * 2.0f * 0.2f;
    return {P * 1.4f / 100.0f + 1.0f, P * -2.98f / 100.0f + 1.0f};
}

RegionMasks assign_avg_values(const RegionMasks& regions, const DepthVolumeGains& gains) {
    RegionMasks values;
    for (const auto& region : regions) {
        const RegionLight* light = regionLight(region.first);
        if (!light) continue;
        const float gain = light->brighten ? gains.bright : gains.dark;
        const float v = gain == 1.0f ? light->base : light->base * gain;
        cv::Mat map(region.second.size(), CV_32FC1, cv::Scalar(1.0f));
        map.setTo(v, region.second);
        values[region.first] = map;
    }
    return values;
}

cv::Mat create_smooth_mask(const cv::Mat& mask, float scale) {
    double M = 0;
    cv::Mat distance = distanceOf(mask, &M);
    const double a = rampDepth(M, double(scale));
    cv::Mat w;
    cv::min(distance * (1.0 / a), 1.0, w);
    return w;
}

cv::Mat create_adaptive_lightmap_scaled(const RegionMasks& regions, const RegionMasks& values,
                                        float factor) {
    cv::Mat light;
    for (const auto& region : regions) {
        const RegionLight* kind = regionLight(region.first);
        auto value = values.find(region.first);
        if (!kind || value == values.end()) continue;
        if (light.empty()) light = cv::Mat(region.second.size(), CV_32FC1, cv::Scalar(1.0f));
        const cv::Mat w = create_smooth_mask(region.second, factor * kind->rampScale);
        cv::Mat inverse;
        cv::subtract(cv::Scalar(1.0f), w, inverse);
        // Overlapping regions mix instead of multiplying, and a later one wins in proportion to
        // its ramp: light 1.02 under value 0.92 with w = 0.25 becomes 0.765 + 0.23 = 0.995.
        light = light.mul(inverse) + value->second.mul(w);
    }
    return light;
}

cv::Mat create_adaptive_lightmap_scaled_for_tophead(const cv::Mat& topOfHead,
                                                    const cv::Mat& forehead, float vmax,
                                                    float scale) {
    double M = 0;
    cv::Mat distance = distanceOf(forehead, &M);
    const double a = rampDepth(M, double(scale));
    cv::Mat w;
    cv::min(distance * (1.0 / a), 1.0, w);
    cv::Mat T = (1.0f - w) + w * vmax;
    // Zero is a marker here, not a light value: combine_lightmaps leaves the light alone where it
    // finds it. Inside the top of the head but off the forehead w is 0, so T is 1 and replaces
    // whatever the regions put there.
    T.setTo(0.0f, topOfHead == 0);
    return T;
}

void combine_lightmaps(cv::Mat& light, const cv::Mat& topLight) {
    cv::Mat inside;
    cv::inRange(topLight, double(FLT_EPSILON), 255.0, inside);
    topLight.copyTo(light, inside);
}

void apply_depth_mask(cv::Mat& face, const cv::Mat& light) {
    cv::Mat lab;
    cv::cvtColor(face, lab, cv::COLOR_RGB2Lab);
    std::vector<cv::Mat> channels;
    cv::split(lab, channels);
    cv::Mat L;
    // The product is taken in float and rounded once; the conversion back saturates, so 250 * 1.04
    // = 260 is stored as 255.
    channels[0].convertTo(L, CV_32F);
    L = L.mul(light);
    L.convertTo(channels[0], CV_8U);
    cv::merge(channels, lab);
    cv::Mat rgb;
    cv::cvtColor(lab, rgb, cv::COLOR_Lab2RGB);
    cv::Mat change;
    // Pixels with almost neutral light keep their original bytes, because a round trip through
    // 8-bit Lab can alter a colour by itself. Light 1.003 gives 0.38, rounds to 0 and is skipped;
    // 1.01 gives 1.27 and is written.
    cv::Mat deviation = cv::abs(light * 127.0f - 127.0f);
    deviation.convertTo(change, CV_8U);
    rgb.copyTo(face, change);
}

cv::Mat depthVolumeLightMap(const cv::Mat& skinMask, const std::vector<Vertice>& vertices,
                            const cv::Rect2d& rect, int strength, int skinType,
                            DepthVolumeMasks* masks, Profiler* profiler) {
    const cv::Size size = skinMask.size();
    cv::Mat skin = skinMask.clone();
    cv::Mat depth(size, CV_32FC1, cv::Scalar(256.0f));
    fillFaceMeshDepth(depth, vertices, nullptr, nullptr);
    if (profiler) profiler->clockTick("DV 2");

    cv::Mat top = cv::Mat::zeros(size, CV_8UC1), brows = cv::Mat::zeros(size, CV_8UC1),
            extended = cv::Mat::zeros(size, CV_8UC1);
    extract_features_from_skinmask(skin, vertices, rect, top, brows, extended);
    if (profiler) profiler->clockTick("DV 3");

    RegionMasks regions = get_binary_mask_per_region(size, vertices, depth);
    add_binary_mask_tophead_to_binary_mask(regions, top);
    remove_brows_from_binary_mask(regions, brows);
    add_faceoval_extended_to_binary_mask(regions, extended);
    if (profiler) profiler->clockTick("DV 4");

    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    // This closing fills gaps up to two pixels wide. A stray zero pixel inside a region would
    // otherwise pull the distance transform down around it and dent the ramp.
    for (auto& region : regions) {
        cv::dilate(region.second, region.second, kernel);
        cv::erode(region.second, region.second, kernel);
    }

    const RegionMasks values = assign_avg_values(regions, depthVolumeGains(strength, skinType));
    cv::Mat light = create_adaptive_lightmap_scaled(regions, values, 0.5f);
    if (light.empty()) light = cv::Mat(size, CV_32FC1, cv::Scalar(1.0f));

    double vmax = 1.0;
    // The maximum recovers the forehead's multiplier, or 1 if its mask is empty. Both at() calls
    // throw std::out_of_range without a FOREHEAD_NOSE region, so that name must stay in the region
    // map and the table.
    cv::minMaxLoc(values.at("FOREHEAD_NOSE"), nullptr, &vmax);
    const cv::Mat topLight = create_adaptive_lightmap_scaled_for_tophead(
        top, regions.at("FOREHEAD_NOSE"), float(vmax), 2.0f);
    if (profiler) profiler->clockTick("DV 5");
    combine_lightmaps(light, topLight);
    if (profiler) profiler->clockTick("DV 6");

    // Fading comes after the override so that the top-of-head light is softened at the skin edge
    // too.
    fadeOutAtSkinEdge(light, skin);
    if (profiler) profiler->clockTick("DV 7");
    if (masks) {
        masks->regions = regions;
        masks->skin = skin;
        masks->topOfHead = top;
    }
    return light;
}

float depthVolumeScale(int columns, int rows, const DEBUGRETOUCHParam* debug) {
    const int Z = debug ? debug->maxSize : 600;
    // Both sides must exceed Z, and the columns set the scale: 1200 x 900 gives 0.5, 1200 x 600
    // stays at 1, and 700 x 1400 becomes about 600 x 1200. A debug size of 0 or less turns the
    // reduction off.
    if (Z > 0 && Z < columns && Z < rows) return float(double(Z) / double(columns));
    return 1.0f;
}

cv::Mat depthVolumeFaceLight(const RetouchPrecalc* profile, int face, const cv::Mat& faceMask,
                             const cv::Rect& roi, int width, int height, int strength,
                             const DEBUGRETOUCHParam* debug, DepthVolumeMasks* masks,
                             Profiler* profiler) {
    const float* lm = profile->getFaceLandmarks(face);
    if (!lm || roi.empty()) return cv::Mat();
    LMVFaceMeshRect record;
    std::memset(&record, 0, sizeof record);
    profile->getFaceRect(face, &record);
    if (faceMask.size() != roi.size()) return cv::Mat();
    cv::Mat skin = faceMask.clone();
    const float s = depthVolumeScale(roi.width, roi.height, debug);
    // Only the light map is worked out at the reduced size.
    if (s != 1.0f) cv::resize(skin, skin, cv::Size(), s, s, cv::INTER_LINEAR);
    std::vector<Vertice> vertices(478);
    // Landmarks are fractions of the whole buffer, so the region's origin is subtracted before
    // scaling: x = 0.5 in 2000 columns with roi.x = 600 and s = 0.5 lands at 200. The z value is
    // not scaled by s.
    for (int k = 0; k < 478; ++k)
        vertices[size_t(k)] = {s * (lm[3 * k] * float(width) - float(roi.x)),
                               s * (lm[3 * k + 1] * float(height) - float(roi.y)),
                               lm[3 * k + 2] * 256.0f};
    const cv::Rect2d rect(0, 0, int(float(roi.width) * s), int(float(roi.height) * s));
    cv::Mat light =
        depthVolumeLightMap(skin, vertices, rect, strength, record.skinType, masks, profiler);
    if (light.size() != roi.size()) cv::resize(light, light, roi.size(), 0, 0, cv::INTER_LINEAR);
    return light;
}

}  // namespace retouch

bool doDepthAndVolume(uint8_t* data, int width, int height, int stride, int is16bit, int /*isBGR*/,
                      int /*hasAlpha*/, RetouchPrecalc* profile, int strength, int /*contourBlur*/,
                      DEBUGRETOUCHParam* debug, RetouchThreadParam* thread) {
    using namespace retouch;
    if (is16bit) return false;
    if (strength <= 0 || !profile) return true;
    Profiler profiler("doDepthAndVolume internal", true);
    profiler.clockTick("DV 1");
    bool result = true;
    for (int i : stageFaces(profile, thread)) {
        StageFace face;
        const FaceStatus status =
            readStageFace(profile, i, data, width, height, stride, CV_8UC3, thread, &face);
        // A face without a mask makes the call report failure, yet the remaining faces are still
        // processed.
        if (status == FaceStatus::NoMask) result = false;
        if (status != FaceStatus::Ready) continue;
        const cv::Mat light =
            depthVolumeFaceLight(profile, i, faceMaskAtImageSize(face), face.roi, width, height,
                                 strength, debug, nullptr, &profiler);
        if (light.empty()) continue;
        apply_depth_mask(face.image, light);
        profiler.clockTick("DV 8");
    }
    return result;
}
