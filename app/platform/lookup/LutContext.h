// Lookup-table contexts: one 3-D lookup table held on a 16-point lattice, the readers of the
// lookup-table file formats, application to pixel buffers, combination and modification.
// Plain C-style code: the function that makes a context or buffer allocates it, the caller
// frees it; results are integer codes.
#ifndef KESTRUM_LUTCONTEXT_H
#define KESTRUM_LUTCONTEXT_H

#include <cstddef>
#include <cstdint>

enum {
    LUT_LATTICE_SIZE = 16,       // every table is held at this size
    LUT_PATH_CAPACITY = 1000,    // bytes of the path buffer, terminator included
    LUT_MAX_FILE_LATTICE = 128,  // largest lattice a file may declare
    LUT_LINE_CAPACITY = 4096     // a line holds at most 4095 characters
};

// Results of lut3d_init.
enum {
    LUT_OK = 0,
    LUT_EINVAL = 22,               // unknown format name or declared lattice below 2
    LUT_INVALIDDATA = -1094995529  // unreadable, truncated, malformed or oversized file, or an
                                   // entry that is no finite number
};

struct LutRgb {
    float r, g, b;
};

struct LutTable;
typedef LutRgb (*LutInterpolation)(const LutTable* table, LutRgb coordinates);

struct LutTable {
    char* path;               // LUT_PATH_CAPACITY bytes, UTF-8, NUL-terminated
    LutInterpolation interp;  // the routine last chosen
    int lutsize;              // 0: empty
    LutRgb lut[LUT_LATTICE_SIZE][LUT_LATTICE_SIZE][LUT_LATTICE_SIZE];  // [red][green][blue]
};

struct LutContext {
    LutTable* table;
};

// A new context holding a private copy of the source's table (a zeroed table without a source)
// and a fresh zeroed path buffer. Null when memory runs out.
LutContext* createLutContext(const LutContext* source);
// Frees the path buffer, the table and the holder; null is ignored.
void deleteLutContext(LutContext* context);
// Copies a UTF-8 path into the context's path buffer. A path that does not fit is refused
// (false) and the buffer is left empty.
bool setLutContextPath(LutContext* context, const char* path);

// Reads the file named by the context's path; `format` is "cube", "itx", "dat", "davlut", "3dl",
// "m3d" or "mga", without regard to case.
int lut3d_init(LutContext* context, const char* format);
// The reader format for a file extension (lower case is not required), or null.
const char* lutFormatForExtension(const char* extension);

// Applies the context in place; interpolation 0 nearest, 1 trilinear, 2 tetrahedral; strength
// 1..200 (larger is 200). Always 0.
int apply_lut_lmv(LutContext* context, uint8_t* pixels, int stride, int width, int height,
                  bool is16, bool isBGR, bool hasAlpha, int interpolation, int strength);
// target := source after target, at the strength. 1 on success or nothing to do, 0 on an empty
// source or a lattice size mismatch.
int combineWithLutContext(LutContext* target, const LutContext* source, int strength);
// Applies an optional 256-entry curve, then an optional saturation change, to every point.
void modifyLutContext(LutContext* context, const uint8_t* curve, int saturation);

// Tetrahedral evaluation of an n-point lattice stored [red][green][blue] with blue fastest;
// coordinates are clamped into 0..n-1.
LutRgb lutTetrahedral(const LutRgb* lattice, int n, LutRgb coordinates);

bool av_isspace(int c);
int av_strcasecmp(const char* a, const char* b);
void av_log(void* context, int level, const char* format, ...);
void ff_fill_rgba_map_lmv(uint8_t* map, bool isBGR);

// Size of the cube text that LmvPlatform3dLutIsSupported may write, terminator included, for a
// table whose values lie in 0..1; values far outside need more.
enum { LMV_CUBE_TEXT_CAPACITY = 4096 * 40 + 1024 };

extern "C" {
// True when the file can be read. With `cubeText`, also writes the table as 16-point cube text
// when it fits in `capacity` bytes (terminator included); a text that does not fit makes the
// call fail and leaves the buffer untouched.
bool LmvPlatform3dLutIsSupported(const char* path, char* cubeText, size_t capacity);
}

#endif
