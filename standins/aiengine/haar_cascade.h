// OpenCV's boosted Haar cascade (a cascade file of the current format, upright features, trees
// of a few nodes) read into plain arrays, and its windows evaluated eight at a time by the AVX2
// face module. Each window takes OpenCV's own steps: its scaled picture and integral images
// made by OpenCV, the variance and every feature in the same float and double operations in
// the same order, the same windows skipped, so the candidates are detectMultiScale's to the bit.
#ifndef LMV_HAAR_CASCADE_H
#define LMV_HAAR_CASCADE_H

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

namespace lmvfaces {

struct HaarCascade {
    static constexpr int kMaxNodes = 8;  // nodes a tree may have here
    int windowWidth = 0, windowHeight = 0;
    struct Feature {
        int rects = 0;  // 2 or 3
        cv::Rect r[3];
        float weight[3] = {0, 0, 0};
    };
    struct Node {
        int feature = 0;
        float threshold = 0;
        int left = 0, right = 0;  // a node of the tree, or minus a leaf (OpenCV's coding)
    };
    struct Tree {
        int firstNode = 0, nodes = 0, firstLeaf = 0;
    };
    struct Stage {
        int firstTree = 0, trees = 0;
        float threshold = 0;  // as OpenCV reads it: less a small epsilon
    };
    std::vector<Feature> features;
    std::vector<Node> nodes;
    std::vector<float> leaves;
    std::vector<Tree> trees;
    std::vector<Stage> stages;
};

// The cascade of a parsed file's top node, or null when it is not a boosted Haar cascade whose
// features are all upright and whose trees have at most kMaxNodes nodes (OpenCV's then runs).
std::shared_ptr<const HaarCascade> readHaarCascade(const cv::FileNode& root);

}  // namespace lmvfaces

// The module's evaluation: the windows of an 8-bit grey picture that pass every stage, unclipped
// and in OpenCV's single-threaded order, as CascadeClassifier::detectMultiScale finds them
// before grouping, with the window sizes from `minSize` to `maxSize` (0 x 0: the picture's).
using LMVHaarCandidatesFn = void (*)(const lmvfaces::HaarCascade& cascade, const cv::Mat& grey,
                                     double scaleFactor, cv::Size minSize, cv::Size maxSize,
                                     std::vector<cv::Rect>* found);
#define LMV_HAAR_CANDIDATES_AVX2_ENTRY "lmvHaarCandidatesAVX2"

#endif
