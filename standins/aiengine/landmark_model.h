// dlib's 68-point shape predictor, held as dlib's own parts and applied as dlib applies it, so
// that it can also be read from a raw copy of its numbers: dlib's portable encoding of some
// sixteen million floats takes about a second to decode, the raw copy milliseconds.
#ifndef LMV_LANDMARK_MODEL_H
#define LMV_LANDMARK_MODEL_H

#include <dlib/image_processing/full_object_detection.h>
#include <dlib/image_processing/shape_predictor.h>

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace lmvfaces {

struct LandmarkModel {
    dlib::matrix<float, 0, 1> initialShape;
    std::vector<std::vector<dlib::impl::regression_tree>> forests;
    std::vector<std::vector<unsigned long>> anchorIndices;
    std::vector<std::vector<dlib::vector<float, 2>>> deltas;

    unsigned long numParts() const { return initialShape.size() / 2; }
    bool operator==(const LandmarkModel& other) const;

    // dlib's shape_predictor::operator(), step for step.
    template <typename Image>
    dlib::full_object_detection operator()(const Image& image, const dlib::rectangle& box) const {
        dlib::matrix<float, 0, 1> shape = initialShape;
        std::vector<float> values;
        for (size_t level = 0; level < forests.size(); ++level) {
            dlib::impl::extract_feature_pixel_values(image, box, shape, initialShape,
                                                     anchorIndices[level], deltas[level], values);
            unsigned long leaf;
            for (const dlib::impl::regression_tree& tree : forests[level])
                shape += tree(values, leaf);
        }
        const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(box);
        std::vector<dlib::point> parts(shape.size() / 2);
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i] = toImage(dlib::impl::location(shape, i));
        return dlib::full_object_detection(box, parts);
    }
};

// The model from a stream of dlib's serialised shape_predictor, read as dlib reads it; throws
// what dlib throws.
void readDlibModel(std::istream& in, LandmarkModel* model);

// The raw copy: a header naming the file it was made from (path, size and modification time)
// and the model's numbers as they lie in memory. A copy that does not name the source as it is
// now, or that is cut short, reads as false.
bool writeRawModel(const LandmarkModel& model, const std::string& sourcePath, std::ostream& out);
bool readRawModel(const char* bytes, size_t size, const std::string& sourcePath,
                  LandmarkModel* model);

// The raw copy beside the face library (empty when the build had no dlib model to copy).
std::string rawLandmarkModelPath();

}  // namespace lmvfaces

#pragma GCC visibility pop

#endif
