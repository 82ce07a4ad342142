// The default correction of the command-line programs: the preset file installed beside them,
// the analysis it needs, and one analyse-and-apply pass over an image.
#ifndef LMV_BENCH_CORRECT_H
#define LMV_BENCH_CORRECT_H

#include <string>

#include "LumoraPro.h"
#include "bench_image_io.h"

// File name of the default preset, installed next to the programs.
constexpr const char* kDefaultPresetName = "default_correction.xml";

// The default preset beside the running program, or empty when it is not there.
std::string defaultPresetPath();

// The preset's dynamic tone correction, which the parameter block does not carry: the program
// runs it on the pixels before the library's correction, with the dynamic-range model's curves.
struct DynamicTone {
    bool on = false;
    int strength = 0;        // percent
    int whiteBalance = 100;  // percent; 100 maps each channel on its own
};

// Reads a preset file into a parameter block (and its dynamic tone correction when `dynamic`
// is given); false with a message on failure.
bool loadPreset(const std::string& path, LMVPARAM& param, std::string& error,
                DynamicTone* dynamic = nullptr);

// The analysis features a parameter block needs: the core analysis, plus the noise analysis
// when noise removal is on and the AI colour detection when the AI white balance is automatic.
unsigned analysisFlags(const LMVPARAM& param);

// Loads into the engine the AI models the parameter block needs (the AI colour model for an
// automatic AI white balance, the dynamic-range model for the dynamic tone correction) from the
// AI engine library in `libraryDir`; false with a message when a model is needed and cannot be
// loaded.
bool loadModels(LMVENGINE* engine, const LMVPARAM& param, const std::string& libraryDir,
                std::string& error, const DynamicTone& dynamic = DynamicTone());

// The folder of the libraries beside the running program (../lib), or empty.
std::string libraryDirBesideProgram();

// The smallest width and height the library analyses; a smaller picture is left as it is.
constexpr int kSmallestAnalysedSide = 32;

struct CorrectionTiming {
    bool tooSmall = false;  // narrower or lower than kSmallestAnalysedSide: left unchanged
    double analyseMs = 0;
    double applyMs = 0;
    int applyStatus = 0;
    int coreStatus = 0;  // the analysis's core status: not 0 when the core correction is skipped
    // The noise analysis's verdicts: the first test (noise presets 0 to 2) and the second, more
    // sensitive one (presets 3 and 4).
    bool noiseFound[2] = {false, false};
};

// Why the library's core correction leaves an image alone, for the analysis's core status: ""
// for 0.
std::string coreRefusal(int coreStatus);

// Analyses and corrects one image in place (the dynamic tone correction first, then a fresh
// analysis, when it is on); false with a message on failure. A picture too small to analyse is
// left unchanged, as the program saves it, with `tooSmall` set.
bool correctImage(LMVENGINE* engine, BenchImage& image, const LMVPARAM& param,
                  CorrectionTiming& timing, std::string& error,
                  const DynamicTone& dynamic = DynamicTone());

#endif
