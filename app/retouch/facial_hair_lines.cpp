// Line-segment facial-hair exclusion: segments that radiate from the nose tip into the
// moustache and beard zones decide per face whether hair is there; only then are
// hair-coloured and line-covered areas cut out of the small skin mask.
#include "facial_hair_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "facial_hair_internal.h"
#include "retouch-common.h"
#include "retouch_precalc.h"
#include "retouch_types.h"

namespace facialhair {

namespace {

const float kTwoPi = 6.2831855f;

// Angle of p seen from the centre, with y pointing up.
float angleFrom(const cv::Point& centre, const cv::Point& p) {
    // Image rows grow downward, so the y difference is flipped: a point straight above the centre
    // gives +pi/2. Results lie in -pi to pi and jump at the left-hand side, which is why they are
    // compared through cwRadians and not subtracted directly.
    return std::atan2(float(centre.y - p.y), float(p.x - centre.x));
}

// Left squared to save the root; whatever is compared with it has to be squared as well.
int squaredDistance(const cv::Point& a, const cv::Point& b) {
    const int dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

cv::Mat rect(int w, int h) {
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, h));
}

// A normalised 15 x 15 mean that keeps the 8-bit depth, so the hard edge of a 0/255 mask becomes a
// ramp about 15 pixels wide.
cv::Mat boxed15(const cv::Mat& m) {
    cv::Mat out;
    cv::boxFilter(m, out, -1, cv::Size(15, 15), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    return out;
}

}  // namespace

float cwRadians(float a, float b) {
    // The inner fmod keeps the sign of a - b, so a full turn is added before folding again. With a
    // = 0.5 and b = 1.0 the difference -0.5 becomes 5.78; with a = -3 and b = 3 it becomes 0.28.
    return std::fmod(std::fmod(a - b, kTwoPi) + kTwoPi, kTwoPi);
}

bool lineIsRadial(const cv::Vec4i& segment, const cv::Point& centre, float start, float sweep,
                  float upperLipSq, float lowerLipSq, float chinSq, float tolerance, int* moustache,
                  int* beard) {
    const cv::Point p1(segment[0], segment[1]), p2(segment[2], segment[3]);
    const float d1 = float(squaredDistance(p1, centre)), d2 = float(squaredDistance(p2, centre));
    // A detected segment has no reliable direction, so its ends are ordered by distance; from here
    // on it runs outward from the centre.
    const cv::Point nearer = d1 <= d2 ? p1 : p2, farther = d1 <= d2 ? p2 : p1;
    const float a = cwRadians(angleFrom(centre, nearer), start);
    // The sector's end is exclusive, and a sweep of 0 rejects every segment.
    if (!(a < sweep)) return false;
    // Position and direction are both measured from start, so their difference compares the
    // segment's heading with the ray from the centre through its nearer end. The tolerance applies
    // to the square: 0.5 allows about 0.71 radians, or 40 degrees.
    const float dir = cwRadians(angleFrom(nearer, farther), start);
    const bool radial = (dir - a) * (dir - a) < tolerance;
    // Segments in the outer quarters are still reported as radial but not counted. With a sweep of
    // 2.0, counting needs an angle between 0.5 and 1.5.
    if (radial && a > 0.25f * sweep && a < 0.75f * sweep) {
        const float dmin = std::min(d1, d2);
        // The nearer end decides the zone. A segment starting between the two lip distances, or
        // beyond the chin, counts for neither.
        if (dmin < upperLipSq)
            ++*moustache;
        else if (lowerLipSq < dmin && dmin < chinSq)
            ++*beard;
    }
    return radial;
}

std::vector<cv::Vec4i> filterBeardLines(std::vector<cv::Vec4i> segments, const cv::Point& centre,
                                        const cv::Point& sectorStart, const cv::Point& sectorEnd,
                                        const cv::Point& chin, const cv::Point& upperLip,
                                        const cv::Point& lowerLip, float tolerance, int* moustache,
                                        int* beard) {
    *moustache = 0;
    *beard = 0;
    const float start = angleFrom(centre, sectorStart);
    // The sector runs counter-clockwise as seen on screen. From a start at the left (pi) to an end
    // at the right (0) the sweep is pi and passes straight down, which lies at half the sweep.
    const float sweep = cwRadians(angleFrom(centre, sectorEnd), start);
    const float upperSq = float(squaredDistance(upperLip, centre));
    const float lowerSq = float(squaredDistance(lowerLip, centre));
    const float chinSq = float(squaredDistance(chin, centre));
    std::vector<cv::Vec4i> radial;
    for (const cv::Vec4i& s : segments)
        if (lineIsRadial(s, centre, start, sweep, upperSq, lowerSq, chinSq, tolerance, moustache,
                         beard))
            radial.push_back(s);
    return radial;
}

// All comparisons are strict: with a total of 100, low is the level holding the third darkest
// pixel. A total of 0 sets no output, so callers must initialise theirs.
void statsFromHist(const float* histogram, float total, int* median, int* low, int* high) {
    float sum = 0;
    bool lowSet = false;
    for (int i = 0; i < 256; ++i) {
        sum += histogram[i];
        if (!lowSet && sum > 0.02f * total) {
            *low = i;
            lowSet = true;
        }
        if (sum > 0.5f * total) {
            *median = i;
            // Stopping here cannot skip low, because the 2 % level is passed no later than the 50
            // % level.
            break;
        }
    }
    // The second pass counts from the bright end. With 1000 pixels, 15 at level 255 and 10 at 240,
    // the sum passes 20 at 240, so high is 240 and the few brightest pixels are ignored.
    sum = 0;
    for (int i = 255; i >= 0; --i) {
        sum += histogram[i];
        if (sum > 0.02f * total) {
            *high = i;
            break;
        }
    }
}

void channelStatsRect(const uint8_t* plane, int pitch, const cv::Rect& r, int* median, int* low,
                      int* high) {
    float histogram[256] = {0};
    // The rectangle is not clipped, so it must lie inside the plane.
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) histogram[plane[size_t(y) * pitch + x]] += 1;
    statsFromHist(histogram, float(r.area()), median, low, high);
}

// Landmarks are stored as triplets whose first two values are fractions of the whole image. For a
// width of 2000, x = 0.5, crop.left = 800 and scale 0.25 the result is 0.25 x (1000 - 800) = 50.
// Points outside the crop are not clamped here.
void coordsInScaledCrop(const float* landmarks, int index, int width, int height,
                        const retouch::CropScaleData& crop, int* x, int* y) {
    *x = int(crop.scale * (float(width) * landmarks[3 * index] - float(crop.left)));
    *y = int(crop.scale * (float(height) * landmarks[3 * index + 1] - float(crop.top)));
}

void channelStatsLandmarks(const uint8_t* plane, int pitch, int width, int height,
                           retouch::CropScaleData crop, const float* landmarks, const int* indices,
                           int count, int* median, int* low, int* high) {
    const int w = int(crop.scale * float(crop.rightMargin - crop.left));
    const int h = int(crop.scale * float(crop.bottomMargin - crop.top));
    float histogram[256] = {0};
    float total = 0;
    for (int i = 0; i < count; ++i) {
        int cx, cy;
        coordsInScaledCrop(landmarks, indices[i], width, height, crop, &cx, &cy);
        // Keeps the patch's first row and column at 0 or above, also for landmarks left of or
        // above the crop.
        if (cx < 4) cx = 3;
        if (cy < 4) cy = 3;
        // The ends are exclusive and stop short of the last row and column. A landmark far past
        // the right or bottom edge yields an empty loop and adds nothing, so total is counted
        // rather than taken as 36 per landmark.
        const int yEnd = cy + 3 < h ? cy + 3 : h - 1, xEnd = cx + 3 < w ? cx + 3 : w - 1;
        for (int y = cy - 3; y < yEnd; ++y)
            for (int x = cx - 3; x < xEnd; ++x) {
                histogram[plane[size_t(y) * pitch + x]] += 1;
                total += 1;
            }
    }
    statsFromHist(histogram, total, median, low, high);
}

float shareOfFeatureInsideTemplate(const uint8_t* data, const uint8_t* templ, int width,
                                   int height) {
    int zeros = 0, hits = 0;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        if (templ[i] == 0) {
            ++zeros;
            if (data[i]) ++hits;
        }
    // The added 1 avoids a division by zero: a feature that lies wholly outside the mask gives a
    // share of 0.
    return float(hits) / float(1 + zeros);
}

}  // namespace facialhair

// Edits the mask in place, and leaves it untouched when the arguments do not fit or neither a
// moustache nor a beard is found. The mask must be tightly packed, maskWidth bytes per row.
void excludeFacialHair(uint8_t* mask, const uint8_t* image, int width, int height, int stride,
                       int is16bit, int isBGR, int hasAlpha, RetouchPrecalc* profile, int face,
                       int* maskWidth, int* maskHeight, int x0, int x1, int y0, int y1,
                       float faceLength, int skinType, DEBUGRETOUCHParam* debug) {
    using namespace facialhair;
    if (!mask || !image || !profile || !maskWidth || !maskHeight) return;
    const int mw = *maskWidth, mh = *maskHeight;
    const float* lm = profile->getFaceLandmarks(face);
    const int columns = x1 - x0, rows = y1 - y0;
    if (!lm || mw <= 0 || mh <= 0 || columns <= 0 || rows <= 0 || x0 < 0 || y0 < 0 || x1 > width ||
        y1 > height)
        return;

    bool fromBGR = false;
    const cv::Mat crop =
        cropRGB8(image, stride, is16bit, isBGR, hasAlpha, x0, y0, columns, rows, &fromBGR);
    cv::Mat colour = crop;
    if (crop.channels() == 4)
        cv::cvtColor(crop, colour, fromBGR ? cv::COLOR_BGRA2BGR : cv::COLOR_RGBA2RGB);
    cv::Mat small, lab;
    // The colours are brought to mask size so that each Lab pixel lines up with one mask pixel.
    cv::resize(colour, small, cv::Size(mw, mh), 0, 0, cv::INTER_NEAREST);
    cv::cvtColor(small, lab, fromBGR ? cv::COLOR_BGR2Lab : cv::COLOR_RGB2Lab);
    std::vector<cv::Mat> planes;
    cv::split(lab, planes);

    // Skin colour range from the reference patches of the median-filtered planes.
    retouch::CropScaleData edges;
    edges.left = x0;
    edges.top = y0;
    edges.rightMargin = x1;
    edges.bottomMargin = y1;
    edges.scale = float(double(mw) / columns);
    cv::Mat lower(1, 3, CV_32S), upper(1, 3, CV_32S);
    // Starts fully set; each channel can only clear pixels, so a pixel must pass in all three.
    cv::Mat skinLike(mh, mw, CV_8UC1, cv::Scalar(255));
    for (int c = 0; c < 3; ++c) {
        cv::Mat filtered;
        // The range is measured on the median-filtered plane, where thin hairs and specks are
        // suppressed, but tested against the unfiltered plane below, where hairs still stand out.
        retouch::medianBlur8(planes[size_t(c)], filtered, 17);
        int median = 0, low = 0, high = 0;
        channelStatsLandmarks(filtered.data, int(filtered.step[0]), width, height, edges, lm,
                              REFERENCE_SKIN_LANDMARKS, 54, &median, &low, &high);
        cv::Mat in;
        // Widens the measured range by a fifth: low 100 and high 180 accept 80 to 216.
        cv::inRange(planes[size_t(c)], cv::Scalar(std::ceil(0.8 * low)),
                    cv::Scalar(std::floor(1.2 * high)), in);
        skinLike &= in;
    }

    // Segments of the grey crop at 1000 columns.
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_RGB2GRAY);
    // A fixed width makes segment lengths and the later dilation the same share of the region
    // whatever the photo's size; 1200 x 1500 becomes 1000 x 1250. The product is 64-bit so that
    // large heights do not overflow.
    cv::resize(grey, grey, cv::Size(1000, int(int64_t(rows) * 1000 / columns)), 0, 0,
               cv::INTER_LINEAR);
    const cv::Ptr<cv::LineSegmentDetector> lsd =
        cv::createLineSegmentDetector(cv::LSD_REFINE_STD, 0.8, 0.6, 2.0, 22.5, 0, 0.7, 1024);
    std::vector<cv::Vec4f> found;
    lsd->detect(grey, found);
    std::vector<cv::Vec4i> segments;
    segments.reserve(found.size());
    for (const cv::Vec4f& s : found)
        segments.emplace_back(int(s[0]), int(s[1]), int(s[2]), int(s[3]));
    const float scale2 = float(1000.0 / columns);
    // Landmarks must be moved into the same 1000-column picture as the segments before angles and
    // distances are compared.
    auto point = [&](int index) {
        return cv::Point(int((float(width) * lm[3 * index] - float(x0)) * scale2),
                         int((float(height) * lm[3 * index + 1] - float(y0)) * scale2));
    };
    int inMoustache = 0, inBeard = 0;
    const std::vector<cv::Vec4i> radial =
        filterBeardLines(segments, point(4), point(177), point(361), point(152), point(0),
                         point(17), 0.5f, &inMoustache, &inBeard);
    cv::Mat linesImage = cv::Mat::zeros(grey.size(), CV_8UC3);
    if (!radial.empty()) {
        std::vector<cv::Vec4f> drawn(radial.begin(), radial.end());
        lsd->drawSegments(linesImage, drawn);
    }

    const retouch::CropScaleData zones = cropMapping(x0, x1, y0, y1, width, height, mw);
    const cv::Mat upperLipZone =
        zoneMask(mw, mh, faceLength, lm, retouch::FEATURE_UPPER_LIP, zones);
    const cv::Mat beardZone = zoneMask(mw, mh, faceLength, lm, retouch::FEATURE_BEARD, zones);
    // A header over the caller's mask, not a copy: writing to skin is how the result is returned.
    cv::Mat skin(mh, mw, CV_8UC1, mask, size_t(mw));

    if (debug && debug->hairView > 50) {
        // Diagnostic views instead of the exclusion.
        cv::Mat view;
        switch (debug->hairView) {
            case 53:
                cv::extractChannel(linesImage, view, 2);
                break;
            case 54:
                view = skinLike;
                break;
            case 55:
                // Zone masks are 0 inside their feature, so the AND shows both features together
                // as black.
                view = upperLipZone & beardZone;
                break;
            case 56:
                view = zoneMask(mw, mh, faceLength, lm, retouch::FEATURE_LOWER_FACE, zones);
                break;
            default: {
                cv::Mat m;
                cv::medianBlur(grey, m, 5);
                cv::Canny(m, view, 50, 150);
                break;
            }
        }
        // skin already has the target size and type, so resize writes into the caller's mask
        // instead of allocating a new buffer.
        cv::resize(view, skin, skin.size(), 0, 0, cv::INTER_LINEAR);
        return;
    }

    // Thickens the thin drawn lines so that neighbouring hairs merge into areas and survive the
    // reduction to mask size.
    cv::dilate(linesImage, linesImage, rect(11, 11));
    cv::resize(linesImage, linesImage, cv::Size(mw, mh), 0, 0, cv::INTER_LINEAR);
    cv::Mat linesMask;
    // drawSegments paints in red in BGR order, so channel 2 holds the lines.
    cv::extractChannel(linesImage, linesMask, 2);
    cv::threshold(linesMask, linesMask, 126, 255, cv::THRESH_BINARY);
    // The share is computed from raw data pointers without a row pitch, which needs masks stored
    // without row padding.
    const float shareMoustache =
        shareOfFeatureInsideTemplate(linesMask.data, upperLipZone.data, mw, mh);
    const float shareBeard = shareOfFeatureInsideTemplate(linesMask.data, beardZone.data, mw, mh);
    std::printf("LSD inMustache:%d, inBeard:%d\n", inMoustache, inBeard);
    std::printf("LSD shareMustache:%f, shareBeard:%f\n", shareMoustache, shareBeard);
    // Count and coverage must both agree: one moustache segment or four beard segments, with lines
    // over more than 5 % of the zone.
    const bool moustache = inMoustache > 0 && shareMoustache > 0.05f;
    const bool beard = shareBeard > 0.05f && inBeard > 3;
    std::printf("mustache:%d beard:%d skintone:%d\n", moustache, beard, skinType);
    std::fflush(stdout);
    if (!moustache && !beard) return;

    cv::Mat lowerFaceZone = zoneMask(mw, mh, faceLength, lm, retouch::FEATURE_LOWER_FACE, zones);
    // The zone is 255 outside the lower face, so the colour test can remove pixels only inside it.
    const cv::Mat keep = skinLike | lowerFaceZone;
    cv::Mat cut = keep & ~linesMask;  // keep x (255 - lines) / 255 of 0/255 masks
    // Opening removes kept islands too small for a 10 x 10 square, such as skin specks between
    // hairs.
    cv::morphologyEx(cut, cut, cv::MORPH_OPEN, rect(10, 10));
    const cv::Mat E = boxed15(cut);
    cv::Mat skinF, EF;
    skin.convertTo(skinF, CV_32F);
    E.convertTo(EF, CV_32F, 1.0 / 255);
    // Scales the mask by the softened keep share: 200 with a share of 128/255 becomes 100.
    skinF = skinF.mul(EF);
    for (int y = 0; y < mh; ++y)  // truncated, not rounded
        for (int x = 0; x < mw; ++x)
            skin.at<uint8_t>(y, x) =
                uint8_t(std::min(255.0f, std::max(0.0f, skinF.at<float>(y, x))));
    cv::Mat m;
    cv::threshold(skin, m, 127, 255, cv::THRESH_BINARY);
    // Pulls the remaining skin back from the hair's edge before blurring, so the soft border falls
    // on the skin side.
    cv::erode(m, m, rect(6, 6));
    m = boxed15(m);
    const cv::Mat zoneBlur = boxed15(lowerFaceZone);
    for (int y = 0; y < mh; ++y) {
        uint8_t* s = skin.ptr<uint8_t>(y);
        const uint8_t* mm = m.ptr<uint8_t>(y);
        const uint8_t* z = zoneBlur.ptr<uint8_t>(y);
        for (int x = 0; x < mw; ++x) {
            // The weight is 1 well outside the lower face, where the scaled mask stays, and 0 deep
            // inside it, where the eroded and blurred one replaces it. For z = 51 the weight is
            // 0.2, so mm = 100 and s = 200 give about 120.
            const float a = float(z[x]) / 255.0f;
            s[x] = uint8_t(std::min(255.0f, std::max(0.0f, (1 - a) * mm[x] + a * s[x])));
        }
    }
}
