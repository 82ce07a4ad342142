// The program's own correction road for the quality bench: the platform with the program's AI
// models, and the built-in presets chosen as the program chooses them for a newly opened
// photograph (the category preset of the detected scene, through its default preset).
#ifndef LMV_BENCH_QUALITY_PROGRAM_H
#define LMV_BENCH_QUALITY_PROGRAM_H

#include <memory>
#include <string>

#include "bench_image_io.h"

class ProgramRoad {
public:
    ProgramRoad();
    ~ProgramRoad();
    ProgramRoad(const ProgramRoad&) = delete;
    ProgramRoad& operator=(const ProgramRoad&) = delete;

    // Loads the AI models of `resourcesDir` through the engine library of `libDir` and the
    // built-in preset files of `presetsDir`. Needs a Qt application object; false with a
    // message when something is missing.
    bool open(const std::string& libDir, const std::string& resourcesDir,
              const std::string& presetsDir, std::string& error);

    struct Outcome {
        int sceneClass = -1;
        std::string preset;                   // "group / preset" of the parameters applied
        bool noiseFound[2] = {false, false};  // the detector's first and second noise verdicts
    };
    // Opens the file as the program does, detects its scene and AI colour, applies the preset
    // the program picks and returns the corrected preview.
    bool correct(const std::string& path, BenchImage& out, Outcome& outcome, std::string& error);

private:
    struct State;
    std::unique_ptr<State> m;
};

#endif
