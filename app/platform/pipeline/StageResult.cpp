/*
 * Turns the numeric results of correction stages into readable text and decides which results
 * count as failures. A library code is first matched against the named LMV_ constants; another
 * positive value is split into four status bytes, and what remains is reported by number.
 * StageResult::describe puts the stage's name in front of that text or of a fixed sentence for the
 * other sources.
 */
#include "StageResult.h"

#include <cstdint>

#include "LumoraPro.h"

namespace {

// Fields of LMV_Apply's packed word, and the stage statuses that mean the stage failed.
constexpr int kNoiseShift = 0, kCoreShift = 8, kFacesShift = 16, kRedEyeShift = 24;
constexpr int kCoreFailed = 4;   // the analysis or the core correction failed
constexpr int kNoiseFailed = 5;  // the noise filter failed or a worker could not start

// The unsigned cast keeps the shift from copying a sign bit. Word 0x0405 gives noise 5 (shift 0),
// core 4 (shift 8) and 0 for the other two.
int field(int word, int shift) {
    return static_cast<int>((static_cast<uint32_t>(word) >> shift) & 0xFFu);
}

// Zero bytes add nothing. For 0x0405 the text is "the core correction failed; noise removal
// failed".
std::string packedText(int word) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += text.empty() ? part : "; " + part;
    };
    const int noise = field(word, kNoiseShift), core = field(word, kCoreShift);
    const int faces = field(word, kFacesShift), redEye = field(word, kRedEyeShift);
    if (core == kCoreFailed)
        add("the core correction failed");
    else if (core)
        add("the core correction was skipped (status " + std::to_string(core) + ")");
    if (noise == kNoiseFailed)
        add("noise removal failed");
    else if (noise)
        add("noise removal was skipped (status " + std::to_string(noise) + ")");
    if (faces) add("face status " + std::to_string(faces));
    if (redEye) add("red-eye status " + std::to_string(redEye));
    return text;
}

}  // namespace

std::string lmvResultText(int code) {
    switch (code) {
        case LMV_OK:
            return "done";
        case LMV_ERR_PROFILE:
            return "the analysis of the photograph is missing or incomplete, or an argument is "
                   "wrong";
        case LMV_ERR_ENGINE:
            return "the correction engine is missing or a worker thread could not be started";
        case LMV_ERR_CANCELLED:
            return "the correction was cancelled";
        case LMV_ERR_IMAGE:
            return "the picture is missing";
        case LMV_ERR_FORMAT:
            return "the pixel type or size is not supported";
        case LMV_ERR_XML_NO_TEXT:
            return "a preset element has no text";
        case LMV_ERR_XML_DEPTH:
            return "the preset is nested too deeply";
        case LMV_ERR_NO_PRESET:
            return "no preset was found";
        case LMV_ERR_PRESET_GROUP:
            return "the preset file holds a group where one preset was expected";
        case LMV_ERR_SCENE_MODEL:
            return "the scene model of the presets cannot be loaded";
        case LMV_ERR_NO_MEMORY:
            return "there is not enough memory";
        case LMV_ERR_NO_AI:
            return "automatic values were asked for without AI detection";
        default:
            break;
    }
    // A positive word has at least one byte that is not zero, so this text is never empty.
    if (code > 0) return packedText(code);
    return "unknown error " + std::to_string(code);
}

// A skipped stage passes: 0x0300 (core 3) is no failure, while 0x0400 (core 4) is one.
bool lmvApplyFailed(int code) {
    if (code < 0) return true;
    return field(code, kCoreShift) == kCoreFailed || field(code, kNoiseShift) == kNoiseFailed;
}

// The stage pointer decides, not the code, so a failure with code 0 is still described. The early
// return also guarantees that `stage` is not null where it is joined below.
std::string StageResult::describe() const {
    if (!failed()) return std::string();
    std::string why;
    switch (source) {
        case Source::Library:
            why = lmvResultText(code) + " (library code " + std::to_string(code) + ")";
            break;
        case Source::RedEye:
            why = "the red-eye library reported error " + std::to_string(code);
            break;
        case Source::Retouch:
            why = "the face retouch engine could not work on the picture (code " +
                  std::to_string(code) + ")";
            break;
        case Source::FaceKit:
            why = "the face kit could not work on the picture";
            break;
        case Source::Pixels:
            why = "its pixels could not be worked on (no memory, or a picture that does not fit)";
            break;
        case Source::None:
            why = "failed";
            break;
    }
    return std::string(stage) + ": " + why;
}
