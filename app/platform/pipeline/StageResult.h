// What a stage of a correction ended with, and the texts of the correction library's result
// codes: a correction that fails names its stage and why, so that it is never shown or saved
// as if it had worked.
#ifndef KESTRUM_STAGERESULT_H
#define KESTRUM_STAGERESULT_H

#include <string>

// The text of a result of the correction library: LMV_OK, one of the LMV_ERR_ codes of
// LumoraPro.h, or a positive word of packed stage statuses of LMV_Apply.
std::string lmvResultText(int code);

// Whether an LMV_Apply result means that the correction did not happen: a negative code, or a
// packed word in which the core correction or the noise removal failed. The other stage
// statuses (not requested, nothing to do, an image the analysis refused) are not failures.
bool lmvApplyFailed(int code);

struct StageResult {
    // Whose code `code` is.
    enum class Source {
        None,     // no failure
        Library,  // a result of the correction library
        RedEye,   // a result of the red-eye library (0 is success)
        Retouch,  // a result of the face retouch engine (0 is success)
        FaceKit,  // the face kit refused the picture or ran out of memory
        Pixels,   // the platform's own pixel work: records that do not fit, or no memory
    };

    const char* stage = nullptr;  // the stage's name; null when nothing failed
    Source source = Source::None;
    int code = 0;

    bool failed() const { return stage != nullptr; }
    static StageResult ok() { return StageResult(); }
    static StageResult failure(const char* stage, Source source, int code) {
        StageResult r;
        r.stage = stage;
        r.source = source;
        r.code = code;
        return r;
    }
    // An LMV_ code of `stage`: a failure when lmvApplyFailed(code), else ok.
    static StageResult library(const char* stage, int code) {
        return lmvApplyFailed(code) ? failure(stage, Source::Library, code) : ok();
    }

    // "<stage>: <why>", e.g. "library pass: the engine is missing (library code -2)"; empty
    // when nothing failed.
    std::string describe() const;
};

#endif
