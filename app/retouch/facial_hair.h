// Oriented-gradient texture test for moustache and beard hair, and the clean-up of the hair
// it finds; used to take facial hair out of a face's small skin mask.
#ifndef KESTRUM_FACIAL_HAIR_H
#define KESTRUM_FACIAL_HAIR_H

#include <opencv2/core.hpp>
#include <vector>

namespace fhm {

struct FacialHairMaskParams {
    int min_votes = 5;                    // window pixels the dominant direction needs
    double min_magnitude = 40.0;          // Sobel magnitude of a hair pixel
    int window_size = 3;                  // 3 or 5
    std::vector<int> allowed_directions;  // degrees, multiples of 45
    bool restrict_directions = false;
    int n_bins = 8;       // 4 or 8
    int weak_votes = -1;  // one-step growth when 0 < weak_votes < min_votes
    bool exclude_skin_colour = false;
    double l_min = 0, l_max = 0;
    double a_min = 0, a_max = 0;
    double b_min = 0, b_max = 0;
};

struct SkinStats {
    double l_min, l_max, a_min, a_max, b_min, b_max;
};

// 0, 45, 135, 180, 225 and 315 degrees: every direction but that of horizontal edges.
const std::vector<int>& DIRECTIONS_EXCLUDING_HORIZONTAL_EDGES();

// 255 where the grey image has hair-like texture inside the zone (roi_mask non-zero), 0
// elsewhere. lab_image (8-bit Lab of the same size) may be empty. Throws
// std::invalid_argument on bad arguments.
cv::Mat facial_hair_mask(const cv::Mat& gray_image, const cv::Mat& roi_mask,
                         const cv::Mat& lab_image, const FacialHairMaskParams& params);

// 255 inside the outer blobs of mask AND roi that are elongated enough and large enough.
cv::Mat postprocess_mask(const cv::Mat& mask, const cv::Mat& roi, double max_circularity,
                         int min_area);

// Mean -/+ k x deviation of each Lab channel over the skin mask.
SkinStats skin_stats(const cv::Mat& lab_image, const cv::Mat& skin_mask, double k_l, double k_a,
                     double k_b);

}  // namespace fhm

#endif
