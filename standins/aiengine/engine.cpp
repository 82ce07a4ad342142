// Factory of our AI engine library, model descriptors, and the scriptable test double.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "face_landmarks.h"
#include "models.h"
#include "search_pool.h"

namespace lmvai {

namespace {
// The size is checked before a line is read, so a large file is turned down without being loaded.
// The limit also keeps the embedded text's length, plus its terminator, well within an int32_t.
constexpr std::streamoff kMaxDescriptorBytes = 16 * 1024 * 1024;
// What the callers' output buffers hold: the face detectors' records and the face mesh's
// coordinates.
constexpr size_t kMaxDetections = 813;
// 478 points of three coordinates make 1434 floats.
constexpr size_t kMaxFloats = 478 * 3;
}  // namespace

// Reads only the key's first word. A missing key, a key without values, and a word that is no
// number or does not fit an int all give the fallback. std::stoi stops at the first character that
// is not a digit, so "12x" reads as 12.
int Descriptor::intValue(const std::string& key, int fallback) const {
    auto it = keys.find(key);
    if (it == keys.end() || it->second.empty()) return fallback;
    try {
        return std::stoi(it->second[0]);
    } catch (...) {
        return fallback;
    }
}

// Joins the words with single spaces, so a file name containing a space survives, but a run of
// blanks in the descriptor comes back as one. A missing key and a key without values both give an
// empty string.
std::string Descriptor::text(const std::string& key) const {
    auto it = keys.find(key);
    if (it == keys.end()) return std::string();
    std::string s;
    for (size_t i = 0; i < it->second.size(); ++i) s += (i ? " " : "") + it->second[i];
    return s;
}

// False means the value was refused, not that it was absent: a missing key returns true with an
// empty path, so callers have to test the path as well.
bool Descriptor::pathInside(const std::string& key, std::string* path) const {
    path->clear();
    const std::string value = text(key);
    if (value.empty()) return true;
    if (value[0] == '/') return false;
    // The comparison is made on whole components: "a/../b" is refused, while "a..b" is an ordinary
    // name and passes.
    std::istringstream parts(value);
    for (std::string part; std::getline(parts, part, '/');)
        if (part == "..") return false;
    *path = sourceFolder + "/" + value;
    return true;
}

// Fills the descriptor from a signature line followed by one key per line. False can leave it
// partly filled, so the caller must then discard it.
bool readDescriptor(const std::string& path, Descriptor* out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // Model files also come from the user's presets folder: refuse what cannot be ours.
    const std::streamoff size = in.tellg();
    // The stream was opened at its end, so the position is the file's size; tellg gives -1 on
    // failure.
    if (size < 0 || size > kMaxDescriptorBytes) return false;
    in.seekg(0);
    std::string line;
    // Only the start of the line is compared, so a trailing carriage return does no harm here.
    if (!std::getline(in, line) || line.rfind("LMVAIMODEL 1", 0) != 0) return false;
    const size_t slash = path.find_last_of('/');
    out->sourceFolder = slash == std::string::npos ? "." : path.substr(0, slash);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Everything after this line is taken byte for byte, line ends included, so keys must come
        // before it.
        if (line == "embedded") {
            std::ostringstream rest;
            rest << in.rdbuf();
            out->embedded = rest.str();
            // Set even when nothing follows, which tells an empty embedded part from none at all.
            out->hasEmbedded = true;
            break;
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        std::vector<std::string> values;
        for (std::string v; words >> v;) values.push_back(v);
        if (key == "model") {
            if (values.size() != 1) return false;
            out->model = values[0];
            continue;
        }
        std::vector<std::string> all{key};
        all.insert(all.end(), values.begin(), values.end());
        // Repeated keys are all kept here in file order, while the map below keeps the last one
        // only. Keys that may repeat, such as "detection", must therefore be read from the lines.
        out->lines.push_back(all);
        out->keys[key] = values;
    }
    return !out->model.empty();
}

// Meant to be called twice: with a null buffer it reports the size needed, then with a buffer of
// at least that size it copies. Ten bytes of text need 11. A buffer that is too small gives false
// and leaves both the buffer and the size untouched.
bool Model::getEmbeddedData(int32_t* size, char* buffer) {
    if (!size || m_embedded.empty()) return false;
    const int32_t needed = static_cast<int32_t>(m_embedded.size()) + 1;  // with the terminator
    if (!buffer) {
        *size = needed;
        return true;
    }
    if (*size < needed) return false;
    std::memcpy(buffer, m_embedded.c_str(), static_cast<size_t>(needed));
    *size = needed;
    return true;
}

// Gives 8-bit R, G, B whatever the input's layout, dropping alpha, or an empty Mat for unusable
// arguments. Plain 8-bit RGB input is wrapped rather than copied, so the caller's pixels must
// outlive the result and must not be written through it.
cv::Mat toRGB(const void* pixels, int32_t width, int32_t height, int32_t stride, int32_t is16bit,
              int32_t isBGR, int32_t hasAlpha) {
    if (!pixels || width <= 0 || height <= 0) return cv::Mat();
    const int channels = hasAlpha ? 4 : 3;
    const int bpp = channels * (is16bit ? 2 : 1);
    if (stride < width * bpp) return cv::Mat();
    // 8-bit R, G, B pixels are read where they are: the models only read their input.
    if (!is16bit && !isBGR && !hasAlpha)
        return cv::Mat(height, width, CV_8UC3, const_cast<void*>(pixels), size_t(stride));
    cv::Mat rgb(height, width, CV_8UC3);
    // 16-bit samples are reduced to their high byte, the second in little-endian order: 0x1234
    // becomes 0x12. The three channels are then read at offsets 1, 3 and 5.
    const int hi = is16bit ? 1 : 0, step = is16bit ? 2 : 1;
    for (int y = 0; y < height; ++y) {
        const auto* s = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * stride;
        uint8_t* d = rgb.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x, s += bpp, d += 3) {
            const uint8_t a = s[0 * step + hi], b = s[1 * step + hi], c = s[2 * step + hi];
            d[0] = isBGR ? c : a;
            d[1] = b;
            d[2] = isBGR ? a : c;
        }
    }
    return rgb;
}

bool isSkinPixel(const uint8_t* rgb) {
    return lmvfaces::isSkinPixel(rgb);
}

namespace {

// Scriptable model for tests: answers what its descriptor says and appends one line per call
// to the file named by "log" (a name inside the model's folder).
//   info KIND INPUT RESIZE SQUARE LOADED ID
//   result V1 V2 V3 V4 VALID EXTRA
//   skintone 0|1                    (isSkintone answer)
//   detection S X Y W H K0X K0Y ... K5Y   (repeatable: detector records written to the second
//                                          buffer as a count and 17 words each)
//   floats V...                     (written to the second buffer as 32-bit floats)
class Double : public Model {
public:
    Double(const LMVAIInfo& info, const Descriptor& d) : Model(info, d.embedded) {
        // Words missing from the descriptor leave the caller's defaults in place. A word that is
        // no number throws, and createLMVAIEngine turns that into a null engine.
        const auto ints = [&](const std::string& key, int32_t* out, size_t n) {
            auto it = d.keys.find(key);
            if (it == d.keys.end()) return;
            for (size_t i = 0; i < n && i < it->second.size(); ++i)
                out[i] = static_cast<int32_t>(std::stol(it->second[i]));
        };
        int32_t r[6] = {0, 0, 0, 0, 0, 0};
        ints("result", r, 6);
        m_result = {r[0], r[1], r[2], r[3], r[4], r[5]};
        m_skintone = d.intValue("skintone", 0) != 0;
        d.pathInside("log", &m_log);
        for (const auto& line : d.lines) {
            // 18 words are the key itself and the 17 of a record: score, box (4) and six points
            // (12). Lines of another length are skipped.
            if (line[0] == "detection" && line.size() == 18 &&
                m_detections.size() < kMaxDetections) {
                std::vector<int32_t> rec;
                for (size_t i = 1; i < line.size(); ++i) rec.push_back(std::stoi(line[i]));
                m_detections.push_back(rec);
            } else if (line[0] == "floats") {
                for (size_t i = 1; i < line.size() && m_floats.size() < kMaxFloats; ++i)
                    m_floats.push_back(std::stof(line[i]));
            }
        }
    }

    void run(LMVAIResult* result, const void*, int32_t width, int32_t height, int32_t stride,
             int32_t is16bit, int32_t isBGR, int32_t hasAlpha, void* out1, void* out2,
             void* out3) override {
        note("run %d %d %d %d %d %d %d %d %d", width, height, stride, is16bit, isBGR, hasAlpha,
             out1 != nullptr, out2 != nullptr, out3 != nullptr);
        // Detections win over floats when a descriptor has both. The buffer's size is not passed
        // in, so the caps applied in the constructor are what bounds these copies.
        if (out2 && !m_detections.empty()) {
            auto* words = static_cast<int32_t*>(out2);
            words[0] = static_cast<int32_t>(m_detections.size());
            for (size_t i = 0; i < m_detections.size(); ++i)
                std::memcpy(words + 1 + 17 * i, m_detections[i].data(), 17 * sizeof(int32_t));
        } else if (out2 && !m_floats.empty()) {
            std::memcpy(out2, m_floats.data(), m_floats.size() * sizeof(float));
        }
        if (result) *result = m_result;
    }
    void runWithMetadata(LMVAIResult* result, const void*, int32_t width, int32_t height,
                         int32_t stride, int32_t is16bit, int32_t isBGR, int32_t hasAlpha,
                         LMVAIResult m) override {
        note("runWithMetadata %d %d %d %d %d %d %d %d %d %d %d %d", width, height, stride, is16bit,
             isBGR, hasAlpha, m.value1, m.value2, m.value3, m.value4, m.valid, m.extra);
        if (result) *result = m_result;
    }
    bool isSkintone(LMVAIResult m) override {
        note("isSkintone %d %d %d %d %d %d", m.value1, m.value2, m.value3, m.value4, m.valid,
             m.extra);
        return m_skintone;
    }
    void getInfo(LMVAIInfo* info, int32_t index) override {
        note("getInfo %d", index);
        Model::getInfo(info, index);
    }
    // The object deletes itself, so this must be the last call made on it; the note is written
    // first because it needs the members.
    void release() override {
        note("release");
        delete this;
    }

private:
    template <typename... Args>
    void note(const char* format, Args... args) {
        if (m_log.empty()) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The file is opened and closed for each note, so a line is on file when the call returns.
        // With O_NOFOLLOW a symbolic link under that name makes the open fail, and the note is
        // dropped silently.
        const int fd = open(m_log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0644);
        if (fd < 0) return;
        if (FILE* f = fdopen(fd, "a")) {
            std::fprintf(f, format, args...);
            std::fputc('\n', f);
            std::fclose(f);
        } else {
            // fclose closes the descriptor too, so it is closed by hand only when fdopen failed.
            close(fd);
        }
    }

    LMVAIResult m_result{};
    bool m_skintone = false;
    std::string m_log;
    std::vector<std::vector<int32_t>> m_detections;
    std::vector<float> m_floats;
    std::mutex m_mutex;
};

}  // namespace

ILMVAIEngine* makeDouble(const Descriptor& d) {
    std::string log;
    // The log path is checked here because the constructor ignores pathInside's answer. A nonzero
    // "fail" lets a test script a model that cannot be created.
    if (d.intValue("fail", 0) || !d.pathInside("log", &log)) return nullptr;
    int32_t v[6] = {1, 0, 0, 0, 1, 0};
    auto it = d.keys.find("info");
    if (it != d.keys.end())
        for (size_t i = 0; i < 6 && i < it->second.size(); ++i) v[i] = std::stoi(it->second[i]);
    // An input side of 0 is accepted here, unlike under the "input" key.
    if (v[1] < 0 || v[1] > kMaxInputSide) return nullptr;
    return new Double(LMVAIInfo{v[0], v[1], v[2], v[3], v[4], v[5]}, d);
}

}  // namespace lmvai

// Returns null for every failure: an unreadable descriptor, an unknown model name or an exception,
// which must not cross the C boundary.
extern "C" __attribute__((visibility("default"))) ILMVAIEngine* createLMVAIEngine(
    const char* modelPath) {
    using namespace lmvai;
    if (!modelPath) return nullptr;
    try {
        Descriptor d;
        if (!readDescriptor(modelPath, &d)) return nullptr;
        if (d.keys.count("input")) {
            // The fallback of -1 makes an "input" without a readable number fail the range check
            // instead of passing for a default.
            const int side = d.intValue("input", -1);
            if (side < 1 || side > kMaxInputSide) return nullptr;
        }
        const std::string& m = d.model;
        if (m == "dynamic") return makeDynamic(d);
        if (m == "fdfront") return makeFaceDetector(d, true);
        if (m == "fdback") return makeFaceDetector(d, false);
        if (m == "facemesh") return makeFaceMesh(d);
        if (m == "faceshape") return makeFaceShape(d);
        if (m == "skinsegm") return makeSkinSegmentation(d);
        if (m == "aicolor") return makeAIColor(d);
        if (m == "scene") return makeScene(d);
        if (m == "skintone") return makeSkintone(d);
        if (m == "composite") return makeComposite(d);
        if (m == "double") return makeDouble(d);
    } catch (...) {
    }
    return nullptr;
}

// Sets the search mark and returns the one before. 1 and 2 choose background and side by side, 3
// hurries the background searches and leaves the mark alone, and other values mean waited on.
extern "C" __attribute__((visibility("default"))) int32_t LMVAIEngineSearchMark(int32_t mark) {
    using lmvfaces::SearchMark;
    if (mark == 3) {
        lmvfaces::hurryBackgroundSearches();
        return LMVAIEngineSearchMark(-1);
    }
    const SearchMark given = mark == 1   ? SearchMark::Background
                             : mark == 2 ? SearchMark::SideBySide
                                         : SearchMark::WaitedOn;
    const SearchMark before = lmvfaces::markSearches(given);
    // A negative value only asks: the mark can be read only by setting it, so the old one is put
    // back at once.
    if (mark < 0) lmvfaces::markSearches(before);
    return static_cast<int32_t>(before);
}

extern "C" __attribute__((visibility("default"))) int32_t LMVAIEngineSearchesWaitedOn() {
    return static_cast<int32_t>(lmvfaces::searchesWaitedOn());
}
