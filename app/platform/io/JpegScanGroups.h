// A multi-scan JPEG (progressive, or sequential with a scan per component) decoded side by
// side: its scans split by component and entropy-decoded on threads of their own, then the
// coefficients turned into pixels in bands of rows at once, with the same pixels as libjpeg
// decoding the whole file in one pass.
#ifndef KESTRUM_JPEGSCANGROUPS_H
#define KESTRUM_JPEGSCANGROUPS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct jpeg_decompress_struct;
struct jvirt_barray_control;

namespace imagedecode {

class JpegRowSink;

// Where the decoded rows go: straight into a picture of `stride` bytes a row, or strip by
// strip (of at most `stripRows` rows) to a sink.
struct JpegRowTarget {
    uint8_t* pixels = nullptr;
    size_t stride = 0;
    JpegRowSink* sink = nullptr;
    unsigned stripRows = 16;
};

class JpegScanGroups {
public:
    JpegScanGroups();
    ~JpegScanGroups();

    // Reads the coefficients of the JPEG file `data` whose header `header` has read (its
    // output size calculated); false when the file is not one this decodes (arithmetic
    // coding, a single scan, anything unusual in its markers), its data raise any warning, or
    // a progressive file leaves coefficients incomplete (libjpeg would smooth its blocks):
    // the caller then decodes it in one pass, which meets whatever stopped this.
    bool readCoefficients(const uint8_t* data, size_t size, const jpeg_decompress_struct& header);
    // Writes the header's output rows, in `bands` bands of rows side by side, to `target`;
    // false when a band could not be decoded (the target's rows are then undefined).
    bool render(const jpeg_decompress_struct& header, const JpegRowTarget& target, int bands);

    struct Decoder;

private:
    std::vector<std::unique_ptr<Decoder>> m_groups;
    std::vector<jvirt_barray_control*> m_arrays;  // each component's coefficients, from its group
};

// Whether a file of this header is worth decoding side by side, and in how many bands.
int jpegScanGroupBands(const jpeg_decompress_struct& header);

}  // namespace imagedecode

#endif
