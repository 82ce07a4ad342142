// The cascade file read as CascadeClassifierImpl::Data::read and HaarEvaluator::read read it.
#include <string>

#include "haar_cascade.h"

namespace lmvfaces {

namespace {

// A rectangle inside the w x h window.
bool insideWindow(const cv::Rect& box, int w, int h) {
    // The box may touch the far edges: in a window 24 wide, x = 20 with width 4 fits and width 5
    // does not. An empty box passes too.
    return box.x >= 0 && box.y >= 0 && box.x < w && box.y < h && box.width >= 0 &&
           box.height >= 0 && box.x + box.width <= w && box.y + box.height <= h;
}

// An upright feature of one to three weighted rectangles inside the window.
bool readFeature(const cv::FileNode& feature, int w, int h, HaarCascade::Feature* f) {
    if (int(feature["tilted"]) != 0) return false;
    const cv::FileNode rects = feature["rects"];
    // Checked before the loop because `r` and `weight` hold three entries.
    if (rects.size() < 1 || rects.size() > 3) return false;
    int r = 0;
    for (cv::FileNodeIterator ri = rects.begin(); ri != rects.end(); ++ri, ++r) {
        cv::FileNodeIterator values = (*ri).begin();
        values >> f->r[r].x >> f->r[r].y >> f->r[r].width >> f->r[r].height >> f->weight[r];
        if (!insideWindow(f->r[r], w, h)) return false;
    }
    // Unread rectangles keep their zero box and zero weight. The detector takes a zero third
    // weight as no third rectangle, and a zero second one adds nothing to the value.
    f->rects = r;
    return true;
}

// Keeps the file's order, since nodes refer to features by index.
bool readFeatures(const cv::FileNode& features, HaarCascade* made) {
    if (features.empty()) return false;
    for (cv::FileNodeIterator it = features.begin(); it != features.end(); ++it) {
        HaarCascade::Feature f;
        if (!readFeature(*it, made->windowWidth, made->windowHeight, &f)) return false;
        made->features.push_back(f);
    }
    return true;
}

// The k-th node of a tree: children further down the tree, or leaves of its own, so that
// every walk ends; a feature of the cascade.
bool readNode(cv::FileNodeIterator& n, int k, int nodes, int features, HaarCascade::Node* node) {
    // Takes four values and leaves the shared iterator on the next node, so the caller's loop
    // doesn't advance it.
    node->left = int(*n);
    ++n;
    node->right = int(*n);
    ++n;
    node->feature = int(*n);
    ++n;
    node->threshold = float(*n);
    ++n;
    // Zero counts as leaf 0, since the root is nobody's child. With 3 nodes and k = 1, child 2 is
    // accepted and 1 refused; -3 is the last leaf and -4 is refused.
    for (const int child : {node->left, node->right})
        if (child > 0 ? child <= k || child >= nodes : -child > nodes) return false;
    return node->feature >= 0 && node->feature < features;
}

bool readTree(const cv::FileNode& weak, HaarCascade* made) {
    const cv::FileNode internal = weak["internalNodes"];
    const cv::FileNode leafValues = weak["leafValues"];
    if (internal.empty() || leafValues.empty() || internal.size() % 4 != 0) return false;
    HaarCascade::Tree tree;
    // Taken before anything is appended, so they point at this tree's own first node and leaf in
    // the shared arrays.
    tree.firstNode = int(made->nodes.size());
    tree.firstLeaf = int(made->leaves.size());
    tree.nodes = int(internal.size() / 4);
    // A binary tree with n inner nodes has n + 1 leaves. The node limit also bounds the detector's
    // fixed array of kMaxNodes entries.
    if (tree.nodes < 1 || tree.nodes > HaarCascade::kMaxNodes ||
        int(leafValues.size()) != tree.nodes + 1)
        return false;
    const int features = int(made->features.size());
    int k = 0;
    for (cv::FileNodeIterator n = internal.begin(); n != internal.end(); ++k) {
        HaarCascade::Node node;
        if (!readNode(n, k, tree.nodes, features, &node)) return false;
        made->nodes.push_back(node);
    }
    for (cv::FileNodeIterator l = leafValues.begin(); l != leafValues.end(); ++l)
        made->leaves.push_back(float(*l));
    made->trees.push_back(tree);
    return true;
}

// Needs the features already read, because each node's feature index is checked against their
// count.
bool readStages(const cv::FileNode& stages, HaarCascade* made) {
    constexpr float kThresholdEps = 1e-5f;
    if (stages.empty()) return false;
    for (cv::FileNodeIterator it = stages.begin(); it != stages.end(); ++it) {
        HaarCascade::Stage stage;
        stage.threshold = float((*it)["stageThreshold"]) - kThresholdEps;
        const cv::FileNode weak = (*it)["weakClassifiers"];
        if (weak.empty()) return false;
        // A stage's trees are appended one after the other, so a first index and a count describe
        // them.
        stage.firstTree = int(made->trees.size());
        stage.trees = int(weak.size());
        for (cv::FileNodeIterator wt = weak.begin(); wt != weak.end(); ++wt)
            if (!readTree(*wt, made)) return false;
        made->stages.push_back(stage);
    }
    return true;
}

}  // namespace

std::shared_ptr<const HaarCascade> readHaarCascade(const cv::FileNode& root) {
    try {
        if (root.empty() || std::string(root["stageType"]) != "BOOST" ||
            std::string(root["featureType"]) != "HAAR")
            return nullptr;
        auto made = std::make_shared<HaarCascade>();
        made->windowWidth = int(root["width"]);
        made->windowHeight = int(root["height"]);
        const int w = made->windowWidth, h = made->windowHeight;
        // The detector's variance rectangle leaves out a one-pixel border, so a side of 3 still
        // gives it one pixel.
        if (w < 3 || h < 3 || w > 1000 || h > 1000) return nullptr;
        const cv::FileNode params = root["featureParams"];
        // Categorical splits would store a subset instead of one threshold, which breaks the four
        // values per node.
        if (params.empty() || int(params["maxCatCount"]) != 0) return nullptr;
        // A failure may leave the arrays partly filled, but then the object is dropped and never
        // returned.
        if (!readFeatures(root["features"], made.get()) || !readStages(root["stages"], made.get()))
            return nullptr;
        return made;
    } catch (const cv::Exception&) {
        return nullptr;
    }
}

}  // namespace lmvfaces
