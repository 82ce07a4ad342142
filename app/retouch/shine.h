// Shine removal: the masks, statistics, tone curve and correction of one face region.
#ifndef KESTRUM_SHINE_H
#define KESTRUM_SHINE_H

#include <opencv2/core.hpp>
#include <vector>

// Interpolating cubic through (knots[i], values[i]); slopes from the neighbouring knots.
class HermiteSpline {
public:
    // Throws std::invalid_argument with fewer than 2 values or lists of unequal length.
    HermiteSpline(std::vector<double> values, std::vector<double> knots);
    double operator()(double x) const;
    std::vector<double> evaluate(const std::vector<int>& xs) const;

private:
    std::vector<double> y_;
    std::vector<double> x_;
};

// The integers 0 to 255, made once.
const std::vector<int>& shineLevels();

// Order statistic of an 8-bit one-channel continuous matrix at `percent` (0 to 100); sorts
// the matrix's own storage.
double percentile(cv::Mat& values, double percent);

// Mean of the first channel over the non-zero part of a masked matrix whose share of zeroed
// pixels is zeroShare.
double meanMasked(const cv::Mat& values, double zeroShare);

// Clears eyes, nostrils and lips out of both masks, the brows out of the feature-cut mask,
// and everything outside the face oval out of the oval mask. Landmarks in region pixels.
void createShineMasks(const std::vector<std::vector<float>>& landmarks, cv::Mat& featureCut,
                      cv::Mat& oval);

// Kernel sizes of a face whose skin box is boxHeight pixels high.
struct ShineSizes {
    int k15, k15c, k11, k251, k121;
};
ShineSizes shineSizes(int boxHeight);

// Takes the shine off the skin of one RGB region in place; `changed` receives 255 where the
// luma fell by more than 8 (left empty when the region stays as it was).
void processFace100(cv::Mat& region, const cv::Mat& featureCut, const cv::Mat& oval,
                    cv::Mat& changed);

#endif
