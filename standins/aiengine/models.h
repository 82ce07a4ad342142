// Model objects of our AI engine library. Each model file is a small text descriptor:
//   LMVAIMODEL 1
//   model
//   <dynamic|fdfront|fdback|facemesh|faceshape|skinsegm|aicolor|scene|skintone|composite|double>
//   <key> <values...>          (optional settings, one per line)
//   embedded                   (optional: the rest of the file is the model's embedded text)
#ifndef LMVAIENGINE_MODELS_H
#define LMVAIENGINE_MODELS_H

#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "ILMVAIEngine.h"

namespace lmvai {

struct Descriptor {
    std::string model;
    std::map<std::string, std::vector<std::string>> keys;  // the values of the last line per key
    std::vector<std::vector<std::string>> lines;           // every settings line in file order
    std::string embedded;
    bool hasEmbedded = false;

    int intValue(const std::string& key, int fallback) const;
    std::string text(const std::string& key) const;  // the rest of the line, empty when absent
    std::string sourceFolder;                        // folder of the model file
    // The key's value as a path inside the model file's folder: empty when absent, false when
    // the value is absolute or climbs out with "..".
    bool pathInside(const std::string& key, std::string* path) const;
};

// Largest side a model input may declare; a descriptor asking for more is refused.
constexpr int kMaxInputSide = 4096;

// Parses a descriptor; false for a file that is missing or not one of ours.
bool readDescriptor(const std::string& path, Descriptor* out);

// Base of every model: answers getInfo from its record and getEmbeddedData from its text.
class Model : public ILMVAIEngine {
public:
    explicit Model(const LMVAIInfo& info, std::string embedded = std::string())
        : m_info(info), m_embedded(std::move(embedded)) {}
    virtual ~Model() = default;

    void run(LMVAIResult* result, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
             void*, void*, void*) override {
        if (result) *result = LMVAIResult{};
    }
    void runWithMetadata(LMVAIResult* result, const void*, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, LMVAIResult) override {
        if (result) *result = LMVAIResult{};
    }
    bool isSkintone(LMVAIResult) override { return false; }
    void getInfo(LMVAIInfo* info, int32_t) override {
        if (info) *info = m_info;
    }
    bool getEmbeddedData(int32_t* size, char* buffer) override;
    void release() override { delete this; }

protected:
    LMVAIInfo m_info;
    std::string m_embedded;
};

// Input pixels as an 8-bit R, G, B matrix (high bytes of 16-bit samples, alpha dropped): over
// the input itself when it is 8-bit R, G, B already, valid while the input is. Empty when the
// arguments cannot describe an image.
cv::Mat toRGB(const void* pixels, int32_t width, int32_t height, int32_t stride, int32_t is16bit,
              int32_t isBGR, int32_t hasAlpha);

// Skin test on one R, G, B pixel (YCrCb box).
bool isSkinPixel(const uint8_t* rgb);

// Factories of the individual model kinds; null when the model cannot work here.
ILMVAIEngine* makeDynamic(const Descriptor& d);
ILMVAIEngine* makeFaceDetector(const Descriptor& d, bool front);
ILMVAIEngine* makeFaceMesh(const Descriptor& d);
ILMVAIEngine* makeFaceShape(const Descriptor& d);
ILMVAIEngine* makeSkinSegmentation(const Descriptor& d);
ILMVAIEngine* makeAIColor(const Descriptor& d);
ILMVAIEngine* makeScene(const Descriptor& d);
ILMVAIEngine* makeSkintone(const Descriptor& d);
ILMVAIEngine* makeComposite(const Descriptor& d);
ILMVAIEngine* makeDouble(const Descriptor& d);

}  // namespace lmvai

#endif
