// The cascade file read as CascadeClassifierImpl::Data::read and HaarEvaluator::read read it.
#include <string>

#include "haar_cascade.h"

namespace lmvfaces {

std::shared_ptr<const HaarCascade> readHaarCascade(const cv::FileNode& root) {
    try {
        if (root.empty() || std::string(root["stageType"]) != "BOOST" ||
            std::string(root["featureType"]) != "HAAR")
            return nullptr;
        auto made = std::make_shared<HaarCascade>();
        made->windowWidth = int(root["width"]);
        made->windowHeight = int(root["height"]);
        const int w = made->windowWidth, h = made->windowHeight;
        if (w < 3 || h < 3 || w > 1000 || h > 1000) return nullptr;
        const cv::FileNode params = root["featureParams"];
        if (params.empty() || int(params["maxCatCount"]) != 0) return nullptr;

        const cv::FileNode features = root["features"];
        if (features.empty()) return nullptr;
        for (cv::FileNodeIterator it = features.begin(); it != features.end(); ++it) {
            const cv::FileNode feature = *it;
            if (int(feature["tilted"]) != 0) return nullptr;
            HaarCascade::Feature f;
            const cv::FileNode rects = feature["rects"];
            if (rects.size() < 1 || rects.size() > 3) return nullptr;
            int r = 0;
            for (cv::FileNodeIterator ri = rects.begin(); ri != rects.end(); ++ri, ++r) {
                cv::FileNodeIterator values = (*ri).begin();
                values >> f.r[r].x >> f.r[r].y >> f.r[r].width >> f.r[r].height >> f.weight[r];
                const cv::Rect& box = f.r[r];
                if (box.x < 0 || box.y < 0 || box.x >= w || box.y >= h || box.width < 0 ||
                    box.height < 0 || box.x + box.width > w || box.y + box.height > h)
                    return nullptr;
            }
            f.rects = r;
            made->features.push_back(f);
        }

        constexpr float kThresholdEps = 1e-5f;
        const cv::FileNode stages = root["stages"];
        if (stages.empty()) return nullptr;
        for (cv::FileNodeIterator it = stages.begin(); it != stages.end(); ++it) {
            HaarCascade::Stage stage;
            stage.threshold = float((*it)["stageThreshold"]) - kThresholdEps;
            const cv::FileNode weak = (*it)["weakClassifiers"];
            if (weak.empty()) return nullptr;
            stage.firstTree = int(made->trees.size());
            stage.trees = int(weak.size());
            for (cv::FileNodeIterator wt = weak.begin(); wt != weak.end(); ++wt) {
                const cv::FileNode internal = (*wt)["internalNodes"];
                const cv::FileNode leafValues = (*wt)["leafValues"];
                if (internal.empty() || leafValues.empty() || internal.size() % 4 != 0)
                    return nullptr;
                HaarCascade::Tree tree;
                tree.firstNode = int(made->nodes.size());
                tree.firstLeaf = int(made->leaves.size());
                tree.nodes = int(internal.size() / 4);
                if (tree.nodes < 1 || tree.nodes > HaarCascade::kMaxNodes ||
                    int(leafValues.size()) != tree.nodes + 1)
                    return nullptr;
                int k = 0;
                for (cv::FileNodeIterator n = internal.begin(); n != internal.end(); ++k) {
                    HaarCascade::Node node;
                    node.left = int(*n);
                    ++n;
                    node.right = int(*n);
                    ++n;
                    node.feature = int(*n);
                    ++n;
                    node.threshold = float(*n);
                    ++n;
                    // Children further down the tree, or leaves of its own: every walk ends.
                    for (const int child : {node.left, node.right})
                        if (child > 0 ? child <= k || child >= tree.nodes : -child > tree.nodes)
                            return nullptr;
                    if (node.feature < 0 || node.feature >= int(made->features.size()))
                        return nullptr;
                    made->nodes.push_back(node);
                }
                for (cv::FileNodeIterator l = leafValues.begin(); l != leafValues.end(); ++l)
                    made->leaves.push_back(float(*l));
                made->trees.push_back(tree);
            }
            made->stages.push_back(stage);
        }
        return made;
    } catch (const cv::Exception&) {
        return nullptr;
    }
}

}  // namespace lmvfaces
