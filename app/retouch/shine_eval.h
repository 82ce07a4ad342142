// Grading of a shine correction against the region as it was: the full correction, a
// weakened one, or the region unchanged.
#ifndef KESTRUM_SHINE_EVAL_H
#define KESTRUM_SHINE_EVAL_H

#include <stdint.h>

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace shine_eval {

struct EvalResult {
    cv::Mat image;
    std::string grade;  // "skipped", "good", "P1", "P12", "P2" or "P3"
    double weight;
};

EvalResult post_process(const cv::Mat& before, const cv::Mat& corrected, const cv::Mat& skinMask,
                        const cv::Mat& changedMask, double min_circularity, double max_area_ratio,
                        double min_side_ratio, double min_top_ratio, double weight_p1,
                        double weight_p12, double weight_p2, double weight_other, int blur_factor);

// Bytes of an 8-bit one-channel matrix where the mask is non-zero, row by row.
std::vector<uint8_t> masked_values(const cv::Mat& values, const cv::Mat& mask);
// Each byte / 255 as a float.
cv::Mat divide_by_255_float32(const cv::Mat& values);
// Floats limited to 0 to 255 and truncated to bytes, any channel count.
cv::Mat to_uint8_truncate(const cv::Mat& values);

}  // namespace shine_eval

#endif
