// Where the time of opening and correcting a photograph goes: each stage adds its wall time
// and count to a process-wide total. Off unless LMV_STAGE_TIMES is set in the environment when
// the first stage asks; the window bench sets it and prints the totals. With LMV_STAGE_TRACE
// set as well, each stage also writes its start and end (ms since the first stage) and a number
// for its thread to stderr.
#ifndef KESTRUM_STAGETIMES_H
#define KESTRUM_STAGETIMES_H

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace StageTimes {

enum Stage {
    Decode,             // reading the file into pixels, turned upright
    Preview,            // scaling to the preview and storing the pictures
    Analysis,           // the library's analysis of the photograph
    RedEye,             // red-eye detection
    FaceKit,            // the face kit's face analysis
    DynamicModel,       // the dynamic-range model
    FaceMesh,           // face detection and the face mesh
    SceneModels,        // scene class and AI colour models
    PreviewCorrection,  // the correction of the preview
    FullCorrection,     // the correction of the full-size picture
    ImageCopies,        // pictures handed from the platform to the document
    Thumbnail,          // film-strip thumbnail and preview pixmaps
    Display,            // the views taking new pictures and painting them
    Write,              // encoding and writing a saved file
    Count
};

inline const char* name(Stage stage) {
    static const char* const names[Count] = {
        "decode",       "preview",   "analysis",        "red-eye",      "face kit",
        "dynamic",      "face mesh", "scene+AI models", "preview corr", "full corr",
        "image copies", "thumbnail", "display",         "write"};
    return names[stage];
}

struct Total {
    std::atomic<int64_t> count{0};
    std::atomic<int64_t> micros{0};
    std::atomic<int64_t> maxMicros{0};
};

inline std::array<Total, Count>& totals() {
    static std::array<Total, Count> all;
    return all;
}

inline bool enabled() {
    static const bool on = std::getenv("LMV_STAGE_TIMES") != nullptr;
    return on;
}

inline bool tracing() {
    static const bool on = std::getenv("LMV_STAGE_TRACE") != nullptr;
    return on;
}

inline std::chrono::steady_clock::time_point epoch() {
    static const std::chrono::steady_clock::time_point first = std::chrono::steady_clock::now();
    return first;
}

inline void add(Stage stage, int64_t micros) {
    Total& t = totals()[stage];
    t.count.fetch_add(1, std::memory_order_relaxed);
    t.micros.fetch_add(micros, std::memory_order_relaxed);
    int64_t seen = t.maxMicros.load(std::memory_order_relaxed);
    while (micros > seen && !t.maxMicros.compare_exchange_weak(seen, micros)) {
    }
}

inline void reset() {
    for (Total& t : totals()) {
        t.count = 0;
        t.micros = 0;
        t.maxMicros = 0;
    }
}

// A small number for the calling thread, in the order threads first ask.
inline int threadNumber() {
    static std::atomic<int> next{0};
    thread_local const int number = next.fetch_add(1, std::memory_order_relaxed);
    return number;
}

// Writes a moment (ms since the first stage) to the trace.
inline void mark(const char* what) {
    if (!enabled() || !tracing()) return;
    using ms = std::chrono::duration<double, std::milli>;
    const double at = ms(std::chrono::steady_clock::now() - epoch()).count();
    std::fprintf(stderr, "stage-trace %s %.1f %.1f %d\n", what, at, at, threadNumber());
}

// Adds the time from construction to destruction to a stage.
class Scope {
public:
    explicit Scope(Stage stage) : m_stage(stage), m_on(enabled()) {
        if (!m_on) return;
        epoch();
        m_start = std::chrono::steady_clock::now();
    }
    ~Scope() {
        if (!m_on) return;
        const auto end = std::chrono::steady_clock::now();
        add(m_stage, std::chrono::duration_cast<std::chrono::microseconds>(end - m_start).count());
        if (tracing()) {
            using ms = std::chrono::duration<double, std::milli>;
            std::fprintf(stderr, "stage-trace %s %.1f %.1f %d\n", name(m_stage),
                         ms(m_start - epoch()).count(), ms(end - epoch()).count(), threadNumber());
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Stage m_stage;
    bool m_on;
    std::chrono::steady_clock::time_point m_start;
};

// Writes the time from construction to destruction to the trace under a name of its own (a
// step inside a stage, such as one stage of a correction run); adds to no total.
class Span {
public:
    explicit Span(const char* what) : m_what(what), m_on(enabled() && tracing()) {
        if (!m_on) return;
        epoch();
        m_start = std::chrono::steady_clock::now();
    }
    ~Span() {
        if (!m_on) return;
        using ms = std::chrono::duration<double, std::milli>;
        const auto end = std::chrono::steady_clock::now();
        std::fprintf(stderr, "stage-trace %s %.1f %.1f %d\n", m_what, ms(m_start - epoch()).count(),
                     ms(end - epoch()).count(), threadNumber());
    }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    const char* m_what;
    bool m_on;
    std::chrono::steady_clock::time_point m_start;
};

}  // namespace StageTimes

#endif
