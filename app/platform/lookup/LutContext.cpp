/*
 * Reads 3D colour lookup tables from cube, dat, 3dl and m3d text files and applies, combines,
 * adjusts and re-exports them. A context is made by createLutContext, given its file by
 * setLutContextPath and filled by lut3d_init, which picks a reader by format name. The readers
 * take lines from LineReader and store entries through Lattice, whose finish step rejects
 * non-finite values, resamples other sizes to 16 points and sets lutsize; a lutsize of 0 marks an
 * empty table. Entries and pixels are nominally 0 to 1 while the interpolation routines expect
 * lattice units from 0 to lutsize - 1, so callers scale before they look up.
 */
#include "LutContext.h"

#include <QtGlobal>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "FileChecks.h"
#include "PlatformNumeric.h"
#include "engine/thread_bank.h"

namespace {

const int kN = LUT_LATTICE_SIZE;

// ---------------------------------------------------------------------------------------------
// Text scanning independent of the process locale (the application sets the user's locale,
// which would change the decimal separator of the C library's scanners).

const char* skipSpace(const char* s) {
    while (*s && av_isspace(static_cast<unsigned char>(*s))) ++s;
    return s;
}

// Up to `count` floats separated by whitespace, like "%f %f %f"; the number read.
int scanFloats(const char* s, float* out, int count) {
    // The result counts the values stored; slots of out past that count are left untouched, so
    // callers compare it with the number they need before using them.
    int read = 0;
    while (read < count) {
        s = skipSpace(s);
        const char* start = s;
        // from_chars does not accept a leading plus sign, so it is stepped over here; the check
        // further down then refuses a minus after it.
        if (*start == '+') ++start;
        const char* end = start;
        while (*end && !av_isspace(static_cast<unsigned char>(*end))) ++end;
        // Only a prefix of the token has to be a number: "1.5abc" gives 1.5, and the next round
        // stops at "abc". The words "inf" and "nan" are accepted too and are caught later by
        // Lattice::finish.
        float value = 0;
        auto result = std::from_chars(start, end, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            // Out of the float range: keep the sign and saturate like strtof.
            value = (*start == '-') ? -HUGE_VALF : HUGE_VALF;
        } else if (result.ec != std::errc() || result.ptr == start) {
            break;
        }
        if (start != s && *start == '-') break;  // "+-1" is not a number
        out[read++] = value;
        s = (result.ec == std::errc()) ? result.ptr : end;
    }
    return read;
}

// A decimal integer saturated to the int range; false when there is none.
bool scanInt(const char* s, const char** endOut, int* value, int base = 10) {
    char* end = nullptr;
    // strtol saturates to the range of long and the next step to that of int, so 3000000000 gives
    // 2147483647 whether long has 32 or 64 bits.
    long v = std::strtol(s, &end, base);
    if (end == s) return false;
    if (endOut) *endOut = end;
    *value = static_cast<int>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, v)));
    return true;
}

// Up to `count` integers separated by whitespace, like "%d %d ..."; the number read.
int scanInts(const char* s, int* out, int count) {
    int read = 0;
    while (read < count) {
        const char* end = nullptr;
        // Scanning resumes right after the digits, so "0.5 0.5 0.5" counts as one integer: 0 is
        // read and ".5" stops the loop. That is how lines of decimals are told from lines of
        // integers.
        if (!scanInt(s, &end, &out[read])) break;
        ++read;
        s = end;
    }
    return read;
}

bool startsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// fgets keeps the line ending, and skipSpace passes over both carriage return and newline, so a
// line holding just those counts as blank.
bool isBlankLine(const char* line) {
    return *skipSpace(line) == '\0';
}
bool isCommentLine(const char* line) {
    return *skipSpace(line) == '#';
}

// Lets a unique_ptr close the file on each return path of lut3d_init.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Hands out one line at a time from a file it borrows and does not close. A physical line longer
// than the buffer arrives in several pieces, each treated as a line of its own.
class LineReader {
public:
    explicit LineReader(FILE* file) : file_(file) {}
    // The next line of at most LUT_LINE_CAPACITY - 1 characters; false at the end of the file.
    bool next() { return std::fgets(line, sizeof line, file_) != nullptr; }
    // The next line that is neither blank nor a comment.
    bool nextContent() {
        while (next()) {
            if (!isBlankLine(line) && !isCommentLine(line)) return true;
        }
        return false;
    }
    // Overwritten by each read, so a pointer into it is good only until the next call of next or
    // nextContent.
    char line[LUT_LINE_CAPACITY];

private:
    FILE* file_;
};

// The lattice a reader fills: straight into the table at 16 points, else a temporary one that
// is resampled at the end.
class Lattice {
public:
    Lattice(LutTable* table, int n) : table_(table), n_(n) {}
    // False when the lattice size is beyond the cap or memory runs out.
    bool allocate() {
        // Two points per axis are the least that make a cell to interpolate in and keep n - 1
        // above zero. The upper cap bounds the memory that a size read from a file can request.
        if (n_ < 2 || n_ > LUT_MAX_FILE_LATTICE) return false;
        // A 16-point file needs no buffer because at() writes straight into the table. A read that
        // fails midway therefore leaves some entries changed, though lutsize is not set by it.
        if (n_ == kN) return true;
        const size_t n = static_cast<size_t>(n_);
        const size_t points = n * n * n;
        // Dividing back shows whether n * n * n wrapped around in size_t; the second test does the
        // same for the size in bytes.
        if (points / n / n != n || points > SIZE_MAX / sizeof(LutRgb)) return false;
        try {
            // Running out of memory is reported as a failed read instead of letting the exception
            // leave the reader.
            temp_.assign(points, LutRgb{0, 0, 0});
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    size_t points() const {
        const size_t n = static_cast<size_t>(n_);
        return n * n * n;
    }
    int size() const { return n_; }
    LutRgb& at(int r, int g, int b) {
        LutRgb* base = (n_ == kN) ? &table_->lut[0][0][0] : temp_.data();
        // Red is the slowest index and blue the fastest, the same order as lut[r][g][b], so one
        // formula serves the table and the buffer. The cast comes first so that the products are
        // computed in size_t.
        return base[(static_cast<size_t>(r) * n_ + g) * n_ + b];
    }
    // Blue varies fastest.
    LutRgb& blueFastest(size_t k) {
        // With n = 17, entry 18 is red 0, green 1, blue 1, since 18 = 0 * 289 + 1 * 17 + 1.
        const size_t n = static_cast<size_t>(n_);
        return at(static_cast<int>(k / (n * n)), static_cast<int>((k / n) % n),
                  static_cast<int>(k % n));
    }
    // Red varies fastest.
    LutRgb& redFastest(size_t k) {
        // The mirror image of blueFastest: with n = 17, entry 18 is red 1, green 1, blue 0.
        const size_t n = static_cast<size_t>(n_);
        return at(static_cast<int>(k % n), static_cast<int>((k / n) % n),
                  static_cast<int>(k / (n * n)));
    }
    // False, with the table left unset, when an entry is not a finite number.
    bool finish() {
        const LutRgb* base = (n_ == kN) ? &table_->lut[0][0][0] : temp_.data();
        // Runs before resampling, because one NaN or infinity would spread into each of the
        // 16-point entries interpolated from it.
        for (size_t k = 0; k < points(); ++k)
            if (!std::isfinite(base[k].r) || !std::isfinite(base[k].g) || !std::isfinite(base[k].b))
                return false;
        if (n_ != kN) {
            // Maps the 16 target points onto the file's lattice with both ends aligned. For n = 33
            // the factor is 32 / 15, so index 15 lands on 32; a rounding excess is clamped by the
            // interpolation.
            const float scale = static_cast<float>(n_ - 1) / (kN - 1);
            for (int r = 0; r < kN; ++r)
                for (int g = 0; g < kN; ++g)
                    for (int b = 0; b < kN; ++b)
                        table_->lut[r][g][b] = lutTetrahedral(
                            temp_.data(), n_, LutRgb{r * scale, g * scale, b * scale});
        }
        // Set last, so that a new table whose read failed still has size 0, which apply_lut_lmv
        // takes as nothing to do.
        table_->lutsize = kN;
        return true;
    }

private:
    LutTable* table_;
    int n_;
    std::vector<LutRgb> temp_;
};

// ---------------------------------------------------------------------------------------------
// Readers

int readCubeBlock(LutTable* table, LineReader& in) {
    int n = 0;
    // The text after the 12 characters of the keyword is scanned with base 0, so a 0x prefix means
    // hexadecimal and a leading zero octal. A missing number becomes 0 and is refused by the next
    // test.
    if (!scanInt(in.line + 12, nullptr, &n, 0)) n = 0;
    if (n < 2) return LUT_EINVAL;
    Lattice lattice(table, n);
    if (!lattice.allocate()) return LUT_INVALIDDATA;
    if (!in.nextContent()) return LUT_INVALIDDATA;
    float first[3];
    // The entries may follow the size line directly. That line is then already consumed, so its
    // three values are kept and used as entry 0 below.
    const bool firstIsEntry = scanFloats(in.line, first, 3) == 3;
    if (!firstIsEntry) {
        // Otherwise a header is in progress, and it ends at the first blank or comment line. Lines
        // with other keywords are passed over, while an unknown DOMAIN_ keyword or the end of the
        // file fails the read.
        for (;;) {
            if (!in.next()) return LUT_INVALIDDATA;
            if (startsWith(in.line, "DOMAIN_MIN ") || startsWith(in.line, "DOMAIN_MAX ")) {
                float domain[3];
                scanFloats(in.line + 11, domain, 3);  // not used
                continue;
            }
            if (startsWith(in.line, "DOMAIN_")) return LUT_INVALIDDATA;
            if (isBlankLine(in.line) || isCommentLine(in.line)) break;
        }
    }
    for (size_t k = 0; k < lattice.points(); ++k) {
        float v[3];
        if (k == 0 && firstIsEntry) {
            std::copy(first, first + 3, v);
        } else if (!in.nextContent() || scanFloats(in.line, v, 3) != 3) {
            return LUT_INVALIDDATA;
        }
        // Cube files list red fastest, unlike the other three formats, so this is the one reader
        // that stores through redFastest.
        lattice.redFastest(k) = LutRgb{v[0], v[1], v[2]};
    }
    return lattice.finish() ? LUT_OK : LUT_INVALIDDATA;
}

int readCube(LutTable* table, FILE* file) {
    LineReader in(file);
    bool found = false;
    // Scanning goes on after a block has been read. A later block overwrites the table of an
    // earlier one, and an error in it fails the whole file.
    while (in.next()) {
        if (!startsWith(in.line, "LUT_3D_SIZE ")) continue;
        found = true;
        const int result = readCubeBlock(table, in);
        if (result != LUT_OK) return result;
    }
    return found ? LUT_OK : LUT_INVALIDDATA;
}

// n^3 entries from consecutive content lines, blue fastest; the current line is the first
// entry when `lineIsEntry`.
template <typename Parse>
int readBlueFastestEntries(LutTable* table, LineReader& in, int n, bool lineIsEntry, Parse parse) {
    Lattice lattice(table, n);
    if (!lattice.allocate()) return LUT_INVALIDDATA;
    for (size_t k = 0; k < lattice.points(); ++k) {
        // The short circuit matters: when the caller's current line is already entry 0, reading
        // another one would lose it and shift the rest by one place.
        if (!(k == 0 && lineIsEntry) && !in.nextContent()) return LUT_INVALIDDATA;
        if (!parse(in.line, &lattice.blueFastest(k))) return LUT_INVALIDDATA;
    }
    return lattice.finish() ? LUT_OK : LUT_INVALIDDATA;
}

int readDat(LutTable* table, FILE* file) {
    LineReader in(file);
    if (!in.nextContent()) return LUT_INVALIDDATA;
    // Without a 3DLUTSIZE line the lattice is taken to have 33 points per axis, 35937 entries, and
    // the line just read is the first of them.
    int n = 33;
    bool lineIsEntry = true;
    if (startsWith(in.line, "3DLUTSIZE ")) {
        if (!scanInt(in.line + 10, nullptr, &n) || n < 2) return LUT_EINVAL;
        lineIsEntry = false;
    }
    return readBlueFastestEntries(table, in, n, lineIsEntry, [](const char* line, LutRgb* entry) {
        float v[3];
        if (scanFloats(line, v, 3) != 3) return false;
        *entry = LutRgb{v[0], v[1], v[2]};
        return true;
    });
}

// Whitespace-separated tokens of a line and the last of them.
int countTokens(const char* line, const char** last) {
    int count = 0;
    const char* s = skipSpace(line);
    while (*s) {
        *last = s;
        ++count;
        while (*s && !av_isspace(static_cast<unsigned char>(*s))) ++s;
        s = skipSpace(s);
    }
    return count;
}

bool holdsThreeInts(const char* line) {
    // Four are asked for so that longer lines fail the test: a row of 17 mesh values yields 4, an
    // entry exactly 3.
    int v[4];
    return scanInts(line, v, 4) == 3;
}

int read3dl(LutTable* table, FILE* file) {
    LineReader in(file);
    if (!in.nextContent()) return LUT_INVALIDDATA;
    // These hold when the first content line is already an entry: 17 points per axis, or 4913
    // entries, with 4096 standing for 1.0.
    int n = 17;
    float scale = 1.0f / 4096;
    bool lineIsEntry = holdsThreeInts(in.line);
    if (!lineIsEntry) {
        // Header lines are taken until a blank or comment line, after which the entries start, or
        // until a line of exactly three integers, which is itself the first entry.
        for (;;) {
            int mesh[2];
            const char* last = nullptr;
            // The length test keeps the offset of 5 inside the string when the line is the bare
            // word.
            if (startsWith(in.line, "Mesh") && std::strlen(in.line) >= 5 &&
                scanInts(in.line + 5, mesh, 2) == 2) {
                // The second number is the output bit depth: "Mesh 5 12" gives 1 / 4096. The mask
                // keeps the shift count between 0 and 31, since shifting a 32-bit value further is
                // undefined.
                scale = 1.0f / static_cast<float>(1u << (static_cast<unsigned>(mesh[1]) & 31u));
            } else {
                const int tokens = countTokens(in.line, &last);
                // A line of eight or more words is taken as the row of mesh points, so its word
                // count is the lattice size. Its last number sets the scale only above 4096: 33
                // words ending in 65535 give n = 33 and a scale of 1 / 65535.
                if (tokens >= 8) {
                    n = tokens;
                    int top = 0;
                    if (scanInt(last, nullptr, &top) && top > 4096)
                        scale = 1.0f / static_cast<float>(top);
                }
            }
            if (!in.next()) return LUT_INVALIDDATA;
            if (isBlankLine(in.line) || isCommentLine(in.line)) {
                lineIsEntry = false;
                break;
            }
            if (holdsThreeInts(in.line)) {
                lineIsEntry = true;
                break;
            }
        }
    }
    return readBlueFastestEntries(table, in, n, lineIsEntry,
                                  [scale](const char* line, LutRgb* entry) {
                                      int v[3];
                                      if (scanInts(line, v, 3) != 3) return false;
                                      *entry = LutRgb{v[0] * scale, v[1] * scale, v[2] * scale};
                                      return true;
                                  });
}

// The column of each of red, green and blue from the words after "values" (r g b by default).
void readM3dColumns(const char* s, int column[3]) {
    // Zero filled, and at most 7 characters of a word are copied, so each one stays terminated. A
    // missing word stays empty and falls through to the default column of its place.
    char words[3][8] = {{0}, {0}, {0}};
    for (auto& word : words) {
        s = skipSpace(s);
        size_t len = 0;
        while (s[len] && !av_isspace(static_cast<unsigned char>(s[len]))) ++len;
        std::memcpy(word, s, std::min(len, sizeof word - 1));
        s += len;
    }
    // A word that is not one of the expected letters also selects the default. "b g r" gives the
    // columns 2, 1, 0, so red is then taken from the third value of an entry.
    column[0] = !std::strcmp(words[0], "b") ? 2 : !std::strcmp(words[0], "g") ? 1 : 0;
    column[1] = !std::strcmp(words[1], "r") ? 0 : !std::strcmp(words[1], "b") ? 2 : 1;
    column[2] = !std::strcmp(words[2], "r") ? 0 : !std::strcmp(words[2], "g") ? 1 : 2;
}

int readM3d(LutTable* table, FILE* file) {
    LineReader in(file);
    int inSize = -1, outSize = -1;
    int column[3] = {0, 1, 2};  // the column that gives red, green and blue
    bool haveValues = false;
    // The header lines may come in either order, but "values" has to be the last, since the
    // entries begin on the line after it.
    while (in.next()) {
        if (startsWith(in.line, "in")) {
            if (!scanInt(in.line + 2, nullptr, &inSize)) inSize = -1;
        } else if (startsWith(in.line, "out")) {
            if (!scanInt(in.line + 3, nullptr, &outSize)) outSize = -1;
        } else if (startsWith(in.line, "values")) {
            readM3dColumns(in.line + 6, column);
            haveValues = true;
            break;
        }
    }
    const int maxIn = LUT_MAX_FILE_LATTICE * LUT_MAX_FILE_LATTICE * LUT_MAX_FILE_LATTICE;
    // The limit on inSize also bounds the search for n below, and outSize of at least 2 keeps the
    // divisor outSize - 1 from being zero.
    if (!haveValues || inSize < 2 || outSize < 2 || inSize > maxIn) return LUT_INVALIDDATA;
    // The "in" number counts entries, not points per axis, so n is the smallest edge whose cube
    // reaches it: 4096 gives 16. A count that is no exact cube is rounded up, and 4000 also calls
    // for 4096 lines. The wide product avoids int overflow.
    int n = 2;
    while (static_cast<long long>(n) * n * n < inSize) ++n;
    const float scale = 1.0f / static_cast<float>(outSize - 1);
    Lattice lattice(table, n);
    if (!lattice.allocate()) return LUT_INVALIDDATA;
    for (size_t k = 0; k < lattice.points(); ++k) {
        int v[5];
        // An entry is an index and three values. Asking for five makes a longer line fail, and
        // next() rather than nextContent() makes a blank or comment line among the entries fail
        // too. The index is not used; position alone decides the place.
        if (!in.next() || scanInts(in.line, v, 5) != 4) return LUT_INVALIDDATA;
        lattice.blueFastest(k) =
            LutRgb{v[1 + column[0]] * scale, v[1 + column[1]] * scale, v[1 + column[2]] * scale};
    }
    return lattice.finish() ? LUT_OK : LUT_INVALIDDATA;
}

// ---------------------------------------------------------------------------------------------
// Interpolation

struct Corners {
    int i0, j0, k0, i1, j1, k1;
    float dx, dy, dz;
};

// The result lies in 0 to n - 1, which makes the later conversions to int and the array indexing
// valid for whatever a pixel or table entry holds.
float clampCoordinate(float v, int n) {
    if (!(v > 0))  // NaN too
        return 0;
    const float top = static_cast<float>(n - 1);
    return v < top ? v : top;
}

Corners corners(int n, LutRgb c) {
    Corners k;
    const float x = clampCoordinate(c.r, n), y = clampCoordinate(c.g, n),
                z = clampCoordinate(c.b, n);
    k.i0 = static_cast<int>(x);
    k.j0 = static_cast<int>(y);
    k.k0 = static_cast<int>(z);
    // On the last lattice point both indices coincide and the fraction is 0: with n = 16,
    // coordinate 15 gives 15, 15 and 0, while 4.25 gives 4, 5 and 0.25.
    k.i1 = std::min(k.i0 + 1, n - 1);
    k.j1 = std::min(k.j0 + 1, n - 1);
    k.k1 = std::min(k.k0 + 1, n - 1);
    k.dx = x - k.i0;
    k.dy = y - k.j0;
    k.dz = z - k.k0;
    return k;
}

inline const LutRgb& point(const LutRgb* lattice, int n, int r, int g, int b) {
    return lattice[(static_cast<size_t>(r) * n + g) * n + b];
}

// The weights passed by lutTetrahedral add up to 1, so a cell with four equal corners returns that
// colour.
inline LutRgb mix4(float w0, const LutRgb& a, float w1, const LutRgb& b, float w2, const LutRgb& c,
                   float w3, const LutRgb& d) {
    return LutRgb{w0 * a.r + w1 * b.r + w2 * c.r + w3 * d.r,
                  w0 * a.g + w1 * b.g + w2 * c.g + w3 * d.g,
                  w0 * a.b + w1 * b.b + w2 * c.b + w3 * d.b};
}

inline LutRgb lerp(const LutRgb& a, const LutRgb& b, float t) {
    return LutRgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

LutRgb nearestOf(const LutRgb* lattice, int n, LutRgb c) {
    // Adding a half before truncating rounds to the nearest point, with halves going up: 7.5
    // becomes 8.
    const int r = static_cast<int>(clampCoordinate(c.r, n) + 0.5f);
    const int g = static_cast<int>(clampCoordinate(c.g, n) + 0.5f);
    const int b = static_cast<int>(clampCoordinate(c.b, n) + 0.5f);
    return point(lattice, n, std::min(r, n - 1), std::min(g, n - 1), std::min(b, n - 1));
}

LutRgb trilinearOf(const LutRgb* lattice, int n, LutRgb c) {
    const Corners k = corners(n, c);
    auto p = [&](int r, int g, int b) -> const LutRgb& { return point(lattice, n, r, g, b); };
    // Red is interpolated first, along four edges of the cell; the digits in the names are the
    // green and blue corner. Green and then blue reduce these four colours to one.
    const LutRgb c00 = lerp(p(k.i0, k.j0, k.k0), p(k.i1, k.j0, k.k0), k.dx);
    const LutRgb c10 = lerp(p(k.i0, k.j1, k.k0), p(k.i1, k.j1, k.k0), k.dx);
    const LutRgb c01 = lerp(p(k.i0, k.j0, k.k1), p(k.i1, k.j0, k.k1), k.dx);
    const LutRgb c11 = lerp(p(k.i0, k.j1, k.k1), p(k.i1, k.j1, k.k1), k.dx);
    return lerp(lerp(c00, c10, k.dy), lerp(c01, c11, k.dy), k.dz);
}

LutRgb tableNearest(const LutTable* t, LutRgb c) {
    return nearestOf(&t->lut[0][0][0], t->lutsize, c);
}
LutRgb tableTrilinear(const LutTable* t, LutRgb c) {
    return trilinearOf(&t->lut[0][0][0], t->lutsize, c);
}
LutRgb tableTetrahedral(const LutTable* t, LutRgb c) {
    return lutTetrahedral(&t->lut[0][0][0], t->lutsize, c);
}

// The strength rule shared by application and combination.
LutRgb withStrength(LutRgb in, LutRgb out1, int strength, LutInterpolation interp,
                    const LutTable* table) {
    // Up to 100 the result moves from the input to the table's colour; above it, towards the
    // colour found by passing that result through the table again. With input 0.4, first pass 0.5
    // and second pass 0.58, strength 50 gives 0.45 and 150 gives 0.54.
    if (strength == 100) return out1;
    if (strength < 100) {
        const float s = strength / 100.0f;
        return LutRgb{in.r + (out1.r - in.r) * s, in.g + (out1.g - in.g) * s,
                      in.b + (out1.b - in.b) * s};
    }
    const float scale = static_cast<float>(table->lutsize - 1);
    const LutRgb out2 = interp(table, LutRgb{out1.r * scale, out1.g * scale, out1.b * scale});
    const float s = (strength - 100) / 100.0f;
    return LutRgb{out1.r + (out2.r - out1.r) * s, out1.g + (out2.g - out1.g) * s,
                  out1.b + (out2.b - out1.b) * s};
}

inline int toSample(float value, int top) {
    // Interpolated colours can leave the range 0 to 1 because files may hold such entries.
    // Clamping stops them from wrapping around in the sample type: 1.2 in 8 bits is stored as 255.
    const int v = truncToInt(static_cast<double>(value) * top);
    return v < 0 ? 0 : (v > top ? top : v);
}

// How one call reads its pixels: the channel positions, samples per pixel and routine.
struct PixelLayout {
    uint8_t map[4];
    int step;
    LutInterpolation interp;
};

template <typename Sample>
void applyRows(const LutTable* t, const PixelLayout& layout, uint8_t* pixels, int stride, int width,
               int height, int strength, int job, int jobs) {
    const int top = sizeof(Sample) == 1 ? 255 : 65535;
    const float inv = 1.0f / top;
    const float scale = static_cast<float>(t->lutsize - 1);
    // Neighbouring bands share their boundary value, so no row is skipped or done twice: 10 rows
    // in 3 jobs give 0 to 3, 3 to 6 and 6 to 10, each end exclusive.
    const int first = height * job / jobs, last = height * (job + 1) / jobs;
    const uint8_t r = layout.map[0], g = layout.map[1], b = layout.map[2];
    const LutInterpolation interp = layout.interp;
    for (int y = first; y < last; ++y) {
        // The stride is in bytes and is added before the cast to the sample type. Pixels are
        // changed in place, and a fourth channel is neither read nor written.
        Sample* p = reinterpret_cast<Sample*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x, p += layout.step) {
            const LutRgb in{p[r] * inv, p[g] * inv, p[b] * inv};
            const LutRgb out1 = interp(t, LutRgb{in.r * scale, in.g * scale, in.b * scale});
            const LutRgb out = withStrength(in, out1, strength, interp, t);
            p[r] = static_cast<Sample>(toSample(out.r, top));
            p[g] = static_cast<Sample>(toSample(out.g, top));
            p[b] = static_cast<Sample>(toSample(out.b, top));
        }
    }
}

void appendFixed(std::string& text, float value) {
    // The longest float in this form has a sign, 39 digits, a point and 6 decimals, 47 characters
    // in all. to_chars ignores the locale, so the separator stays a point.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        text += "0.000000";
    else
        text.append(buffer, result.ptr);
}

}  // namespace

// -------------------------------------------------------------------------------------------------

bool av_isspace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Folds ASCII letters only and ignores the locale, so format names and extensions compare alike
// under any user language. Zero means equal.
int av_strcasecmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb || ca == 0) return ca - cb;
    }
}

void av_log(void*, int, const char*, ...) {}

// Entry i is the position of red, green, blue and alpha, in that order, within a pixel; for BGR,
// red is found at 2 and blue at 0.
void ff_fill_rgba_map_lmv(uint8_t* map, bool isBGR) {
    if (isBGR) {
        map[0] = 2;
        map[1] = 1;
        map[2] = 0;
    } else {
        map[0] = 0;
        map[1] = 1;
        map[2] = 2;
    }
    map[3] = 3;
}

// Splits the cell into six tetrahedra by the order of the three fractions and blends the four
// corners met when walking from the low to the high corner, largest fraction first. Fractions 0.5,
// 0.25 and 0.125 give weights 0.5, 0.25, 0.125 and 0.125. On a tie the corner in which the
// branches differ has weight 0, so either branch gives the same colour.
LutRgb lutTetrahedral(const LutRgb* lattice, int n, LutRgb coordinates) {
    const Corners k = corners(n, coordinates);
    auto p = [&](int a, int b, int c) -> const LutRgb& {
        return point(lattice, n, a ? k.i1 : k.i0, b ? k.j1 : k.j0, c ? k.k1 : k.k0);
    };
    const float dx = k.dx, dy = k.dy, dz = k.dz;
    if (dx > dy) {
        if (dy > dz)
            return mix4(1 - dx, p(0, 0, 0), dx - dy, p(1, 0, 0), dy - dz, p(1, 1, 0), dz,
                        p(1, 1, 1));
        if (dx > dz)
            return mix4(1 - dx, p(0, 0, 0), dx - dz, p(1, 0, 0), dz - dy, p(1, 0, 1), dy,
                        p(1, 1, 1));
        return mix4(1 - dz, p(0, 0, 0), dz - dx, p(0, 0, 1), dx - dy, p(1, 0, 1), dy, p(1, 1, 1));
    }
    if (dz > dy)
        return mix4(1 - dz, p(0, 0, 0), dz - dy, p(0, 0, 1), dy - dx, p(0, 1, 1), dx, p(1, 1, 1));
    if (dz > dx)
        return mix4(1 - dy, p(0, 0, 0), dy - dz, p(0, 1, 0), dz - dx, p(0, 1, 1), dx, p(1, 1, 1));
    return mix4(1 - dy, p(0, 0, 0), dy - dx, p(0, 1, 0), dx - dz, p(1, 1, 0), dz, p(1, 1, 1));
}

// The caller owns the result and releases it with deleteLutContext. With no source the table is
// all zero: size 0 and no interpolation routine.
LutContext* createLutContext(const LutContext* source) {
    std::unique_ptr<LutContext> context(new (std::nothrow) LutContext{nullptr});
    if (!context) return nullptr;
    LutTable* table = static_cast<LutTable*>(std::calloc(1, sizeof(LutTable)));
    char* path = static_cast<char*>(std::calloc(1, LUT_PATH_CAPACITY));
    if (!table || !path) {
        std::free(table);
        std::free(path);
        return nullptr;
    }
    // This also copies the source's path pointer, so the assignment after it has to follow.
    // Otherwise both contexts would free the same buffer. The copy starts with an empty path.
    if (source && source->table) std::memcpy(table, source->table, sizeof(LutTable));
    table->path = path;
    context->table = table;
    return context.release();
}

void deleteLutContext(LutContext* context) {
    if (!context) return;
    if (context->table) {
        // The path is reached through the table, so it has to go first. Both come from calloc and
        // need free, while the context itself comes from new.
        std::free(context->table->path);
        std::free(context->table);
    }
    delete context;
}

bool setLutContextPath(LutContext* context, const char* path) {
    if (!context || !context->table || !context->table->path || !path) return false;
    const size_t length = std::strlen(path);
    // Cleared before the length check, so a refused path leaves an empty one and not that of the
    // previous file.
    context->table->path[0] = '\0';
    if (length >= LUT_PATH_CAPACITY) {
        qWarning("Lookup-table path of %zu bytes does not fit, skipped: %.80s...", length, path);
        return false;
    }
    std::memcpy(context->table->path, path, length + 1);
    return true;
}

// Expects the extension without its dot and returns a string literal, which the caller must not
// free. Null means the extension is not supported.
const char* lutFormatForExtension(const char* extension) {
    if (!extension) return nullptr;
    static const char* const pairs[][2] = {{"cube", "cube"},  {"itx", "cube"}, {"dat", "dat"},
                                           {"davlut", "dat"}, {"3dl", "3dl"},  {"m3d", "m3d"},
                                           {"mga", "m3d"}};
    for (const auto& pair : pairs) {
        if (av_strcasecmp(extension, pair[0]) == 0) return pair[1];
    }
    return nullptr;
}

int lut3d_init(LutContext* context, const char* format) {
    if (!format) return LUT_EINVAL;
    // The format is settled before the context is looked at, so an unknown format gives LUT_EINVAL
    // even when the context is null.
    int (*reader)(LutTable*, FILE*) = nullptr;
    if (!av_strcasecmp(format, "cube") || !av_strcasecmp(format, "itx"))
        reader = readCube;
    else if (!av_strcasecmp(format, "dat") || !av_strcasecmp(format, "davlut"))
        reader = readDat;
    else if (!av_strcasecmp(format, "3dl"))
        reader = read3dl;
    else if (!av_strcasecmp(format, "m3d") || !av_strcasecmp(format, "mga"))
        reader = readM3d;
    else
        return LUT_EINVAL;
    if (!context || !context->table || !context->table->path) return LUT_INVALIDDATA;
    std::unique_ptr<FILE, FileCloser> file(filecheck::fopenRegular(context->table->path));
    if (!file) return LUT_INVALIDDATA;
    return reader(context->table, file.get());
}

int apply_lut_lmv(LutContext* context, uint8_t* pixels, int stride, int width, int height,
                  bool is16, bool isBGR, bool hasAlpha, int interpolation, int strength) {
    // An absent or empty table and a strength of 0 or less leave the pixels unchanged and still
    // return 0, so the result does not tell whether anything was applied.
    if (!context || !context->table || strength <= 0 || context->table->lutsize <= 0) return 0;
    LutTable* t = context->table;
    // At 200 withStrength reaches the full second pass; a larger value would extrapolate beyond
    // it.
    strength = std::min(strength, 200);
    // A shared table may be applied by several corrections at once, to pictures of different
    // layouts: the layout is the call's own. The table keeps the last routine chosen, which a
    // call with an unknown interpolation takes; it is written only when it changes.
    PixelLayout layout{};
    ff_fill_rgba_map_lmv(layout.map, isBGR);
    layout.step = hasAlpha ? 4 : 3;
    switch (interpolation) {
        case 0:
            layout.interp = tableNearest;
            break;
        case 1:
            layout.interp = tableTrilinear;
            break;
        case 2:
            layout.interp = tableTetrahedral;
            break;
        default:
            layout.interp = t->interp;  // the previous routine stays selected
            break;
    }
    // A new table has no routine yet, so an unknown interpolation number on its first use ends up
    // as tetrahedral.
    if (!layout.interp) layout.interp = tableTetrahedral;
    if (t->interp != layout.interp) t->interp = layout.interp;
    // Tested after the routine has been stored, so a call without pixels still selects the
    // interpolation for later calls.
    if (!pixels || width <= 0 || height <= 0) return 0;
    // Each pixel is looked up on its own: bands of rows go side by side on the program's kept
    // threads, one per 256 K pixels up to one per core (the bands share nothing but the table,
    // which they only read).
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A picture of 4000 by 3000 has 12000000 pixels, enough for 45 bands, which 8 cores cut to 8;
    // one of 640 by 480 stays a single band. hardware_concurrency may return 0, hence the inner
    // max, and the height limit gives each band at least one row.
    const int jobs = static_cast<int>(std::max<size_t>(
        1, std::min<size_t>({size_t(std::max(1u, std::thread::hardware_concurrency())),
                             pixelCount / (256 * 1024), size_t(height)})));
    const auto band = [=](int job) {
        if (is16)
            applyRows<uint16_t>(t, layout, pixels, stride, width, height, strength, job, jobs);
        else
            applyRows<uint8_t>(t, layout, pixels, stride, width, height, strength, job, jobs);
    };
    lmvbank::runBankJobs(jobs, jobs, band);
    return 0;
}

// Chains two tables into one: each target entry is replaced by what the source makes of it, so the
// target's look comes first and the source's second. Returns 1 when done or when there is nothing
// to apply, 0 when the sizes do not fit or the target is absent. The two must be different tables,
// since the source is read while the target is overwritten.
int combineWithLutContext(LutContext* target, const LutContext* source, int strength) {
    if (!source || !source->table || strength < 1) return 1;
    const LutTable* s = source->table;
    const int n = s->lutsize;
    if (n <= 0 || n != kN || !target || !target->table) return 0;
    LutTable* t = target->table;
    if (t->lutsize != 0 && t->lutsize != n) return 0;
    // An empty target starts as the identity, where entry (15, 0, 0) is pure red, so at strength
    // 100 the first combination reproduces the source.
    if (t->lutsize == 0) {
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b)
                    t->lut[r][g][b] = LutRgb{r / float(n - 1), g / float(n - 1), b / float(n - 1)};
        t->lutsize = n;
    }
    const float scale = static_cast<float>(n - 1);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const LutRgb v = t->lut[r][g][b];
                const LutRgb out1 =
                    tableTetrahedral(s, LutRgb{v.r * scale, v.g * scale, v.b * scale});
                t->lut[r][g][b] = withStrength(v, out1, strength, tableTetrahedral, s);
            }
    return 1;
}

// The curve, if given, needs 256 entries, and it is applied before the saturation change.
void modifyLutContext(LutContext* context, const uint8_t* curve, int saturation) {
    if (!context || !context->table) return;
    LutTable* t = context->table;
    // Keeps the loops inside the fixed array whatever lutsize holds; an empty table is left as it
    // is.
    const int n = std::min(std::max(t->lutsize, 0), static_cast<int>(kN));
    // The factor on the colour differences: -100 gives 0 and so a grey of equal channels, 0 gives
    // 1, and 100 gives 2.
    const float e = 1.0f + saturation / 100.0f;
    auto clamp01 = [](float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; };  // NaN gives 0
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                LutRgb& v = t->lut[r][g][b];
                if (curve) {
                    for (float* c : {&v.r, &v.g, &v.b}) {
                        const int index = toSample(clamp01(*c), 255);
                        *c = std::min(curve[index] / 255.0f, 1.0f);
                    }
                }
                // Skipping the neutral case avoids the rounding of the conversion there and back,
                // and keeps entries outside 0 to 1 from being clamped.
                if (saturation != 0) {
                    const float rr = clamp01(v.r), gg = clamp01(v.g), bb = clamp01(v.b);
                    const float y = 0.257f * rr + 0.504f * gg + 0.098f * bb + 0.063f;
                    const float cb = -0.148f * rr - 0.291f * gg + 0.439f * bb + 0.502f;
                    const float cr = 0.439f * rr - 0.368f * gg - 0.071f * bb + 0.502f;
                    // The offsets added to the two colour differences are taken off before
                    // scaling, so that grey, where both are close to zero, stays grey for any
                    // factor.
                    const float cb2 = (cb - 0.502f) * e, cr2 = (cr - 0.502f) * e;
                    const float luma = 1.164f * (y - 0.063f);
                    v.r = clamp01(luma + 1.596f * cr2);
                    v.g = clamp01(luma - 0.813f * cr2 - 0.392f * cb2);
                    v.b = clamp01(luma + 2.017f * cb2);
                }
            }
}

// Tells whether a file can be used by actually loading it, so a known extension with bad contents
// is refused. When cubeText is given, the table is also written there as a 16-point cube file.
extern "C" bool LmvPlatform3dLutIsSupported(const char* path, char* cubeText, size_t capacity) {
    if (!path) return false;
    // A dot in a folder name does no harm: "a.b/file" yields the extension "b/file", which matches
    // no format.
    const char* dot = std::strrchr(path, '.');
    if (!dot) return false;
    const char* format = lutFormatForExtension(dot + 1);
    if (!format) return false;
    std::unique_ptr<LutContext, void (*)(LutContext*)> context(createLutContext(nullptr),
                                                               deleteLutContext);
    if (!context || !setLutContextPath(context.get(), path)) return false;
    if (lut3d_init(context.get(), format) != LUT_OK) return false;
    const LutTable* t = context->table;
    if (!cubeText || t->lutsize != kN) return true;

    // The title is the file name alone. A backslash takes precedence as separator, and the slash
    // is tried only when there is none.
    const char* name = std::strrchr(path, '\\');
    if (!name) name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    std::string text;
    text.reserve(LMV_CUBE_TEXT_CAPACITY);
    text += "TITLE \"";
    text += name;
    // The blank line at the end is needed: readCubeBlock takes it as the end of the header, and
    // without it would pass over the entries.
    text +=
        "\"\r\n# Converted to cube 16 format\r\nLUT_3D_SIZE 16\r\n"
        "DOMAIN_MIN 0.000000 0.000000 0.000000\r\nDOMAIN_MAX 1.000000 1.000000 1.000000\r\n\r\n";
    // Blue is the outer loop and red the inner one because cube files list red fastest, the order
    // in which readCubeBlock stores them.
    for (int b = 0; b < kN; ++b)
        for (int g = 0; g < kN; ++g)
            for (int r = 0; r < kN; ++r) {
                const LutRgb& v = t->lut[r][g][b];
                appendFixed(text, v.r);
                text += ' ';
                appendFixed(text, v.g);
                text += ' ';
                appendFixed(text, v.b);
                text += "\r\n";
            }
    // The extra byte is the terminating zero. With too little room the answer is false and the
    // buffer is left untouched, even though the table itself was read.
    if (text.size() + 1 > capacity) return false;
    std::memcpy(cubeText, text.c_str(), text.size() + 1);
    return true;
}
