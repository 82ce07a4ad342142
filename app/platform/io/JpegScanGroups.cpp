#include "JpegScanGroups.h"

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <thread>

#include "ImageDecoders.h"
#include "ReadPolicy.h"

namespace imagedecode {

namespace {

struct ErrorJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool withoutDC = false;  // a group given AC scans alone, whose progression was checked
};

void errorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

// Any warning sends the file back to the one-pass decode, which judges it.
void countWarning(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (reinterpret_cast<ErrorJump*>(cinfo->err)->withoutDC &&
        cinfo->err->msg_code == JWRN_BOGUS_PROGRESSION)
        return;
    cinfo->err->num_warnings++;
}

void useErrorJump(ErrorJump& err, jpeg_common_struct* cinfo) {
    cinfo->err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = errorExit;
    err.mgr.emit_message = countWarning;
}

// One marker segment of the file, or a scan header with its entropy-coded data.
struct Segment {
    size_t begin, end;
    bool scan;
    uint32_t components;  // a scan's components, a bit each
    int ss, se, ah, al;   // a scan's spectral selection and successive approximation
    size_t sampling = 0;  // a frame's: where its first component's sampling factors are
};

// The marker at `i` (after any fill bytes), with `i` moved past it; false when there is none.
bool nextMarker(const uint8_t* d, size_t size, size_t& i, uint8_t* marker) {
    if (i + 2 > size || d[i] != 0xFF) return false;
    while (i < size && d[i] == 0xFF) ++i;
    if (i >= size) return false;
    *marker = d[i++];
    return true;
}

// Markers that stand alone, or that a well-formed file has nowhere between SOI and EOI.
bool misplacedMarker(uint8_t marker) {
    return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

bool isFrameMarker(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A frame header's component ids; sequential or progressive Huffman frames only, one of them.
bool readFrame(uint8_t marker, const uint8_t* body, size_t bodyLength, bool frame,
               std::vector<int>& ids) {
    if ((marker != 0xC0 && marker != 0xC1 && marker != 0xC2) || frame) return false;
    if (bodyLength < 6) return false;
    const int count = body[5];
    if (count < 1 || count > 4 || bodyLength != size_t(6 + 3 * count)) return false;
    for (int c = 0; c < count; ++c) ids.push_back(body[6 + 3 * c]);
    return true;
}

// A scan header's components, a bit each by their place in the frame.
bool readScanComponents(const uint8_t* body, size_t bodyLength, const std::vector<int>& ids,
                        uint32_t* components) {
    if (bodyLength < 1) return false;
    const int count = body[0];
    if (count < 1 || bodyLength != size_t(4 + 2 * count)) return false;
    *components = 0;
    for (int k = 0; k < count; ++k) {
        const auto at = std::find(ids.begin(), ids.end(), int(body[1 + 2 * k]));
        if (at == ids.end()) return false;
        *components |= 1u << (at - ids.begin());
    }
    return true;
}

// Where the entropy-coded data from `i` ends: at the next marker other than a restart.
size_t entropyEnd(const uint8_t* d, size_t size, size_t i) {
    while (i + 1 < size &&
           !(d[i] == 0xFF && d[i + 1] != 0x00 && !(d[i + 1] >= 0xD0 && d[i + 1] <= 0xD7)))
        ++i;
    return i;
}

// The file's segments from SOI up to EOI, and its frame's component ids; false for anything
// but a Huffman-coded frame with well-formed markers.
bool splitSegments(const uint8_t* d, size_t size, std::vector<Segment>& segments,
                   std::vector<int>& ids) {
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    segments.push_back({0, 2, false, 0, 0, 0, 0, 0});
    size_t i = 2;
    bool frame = false;
    for (;;) {
        const size_t begin = i;
        uint8_t marker = 0;
        if (!nextMarker(d, size, i, &marker)) return false;
        if (marker == 0xD9) {
            segments.push_back({begin, i, false, 0, 0, 0, 0, 0});
            return frame;
        }
        if (misplacedMarker(marker) || i + 2 > size) return false;
        const size_t length = size_t(d[i]) << 8 | d[i + 1];
        if (length < 2 || i + length > size) return false;
        const uint8_t* body = d + i + 2;
        const size_t bodyLength = length - 2;
        i += length;
        if (isFrameMarker(marker)) {
            if (!readFrame(marker, body, bodyLength, frame, ids)) return false;
            frame = true;
            segments.push_back({begin, i, false, 0, 0, 0, 0, 0, size_t(body + 7 - d)});
            continue;
        }
        if (marker == 0xDC) return false;  // DNL: the height comes later
        // Quantization tables changed after a scan would differ between the groups.
        if (marker == 0xDB && segments.back().scan) return false;
        if (marker != 0xDA) {
            segments.push_back({begin, i, false, 0, 0, 0, 0, 0});
            continue;
        }
        uint32_t components = 0;
        if (!frame || !readScanComponents(body, bodyLength, ids, &components)) return false;
        i = entropyEnd(d, size, i);
        if (i + 1 >= size) return false;
        const uint8_t* tail = body + 1 + 2 * body[0];
        segments.push_back(
            {begin, i, true, components, tail[0], tail[1], tail[2] >> 4, tail[2] & 15});
    }
}

// Whether the scans of a progressive file follow each other as libjpeg accepts without a
// warning (a DC scan before each component's AC scans, each refinement one bit below the last)
// and leave every coefficient known to its last bit.
bool progressionComplete(const std::vector<Segment>& segments, int components) {
    std::vector<int> bits(size_t(components) * DCTSIZE2, -1);
    for (const Segment& s : segments) {
        if (!s.scan) continue;
        if (s.ss > s.se || s.se >= DCTSIZE2) return false;
        for (int c = 0; c < components; ++c) {
            if (!(s.components & (1u << c))) continue;
            int* b = &bits[size_t(c) * DCTSIZE2];
            if (s.ss > 0 && b[0] < 0) return false;
            for (int k = s.ss; k <= s.se; ++k) {
                if (s.ah != (b[k] < 0 ? 0 : b[k])) return false;
                b[k] = s.al;
            }
        }
    }
    return std::all_of(bits.begin(), bits.end(), [](int b) { return b == 0; });
}

// Writes one band's rows: in place, or through a strip given to the sink as it fills.
class RowWriter {
public:
    RowWriter(const JpegRowTarget& target, unsigned width, unsigned first) : m_target(target) {
        m_scratch.resize(size_t(width) * 4);
        if (target.sink) m_strip.resize(target.stride * target.stripRows);
        m_stripFirst = first;
    }
    uint8_t* row(unsigned y) {
        if (!m_target.sink) return m_target.pixels + size_t(y) * m_target.stride;
        return m_strip.data() + size_t(y - m_stripFirst) * m_target.stride;
    }
    uint8_t* scratch() { return m_scratch.data(); }
    // How many rows from y on fit before the strip is full (or the band ends at `end`).
    unsigned room(unsigned y, unsigned end) const {
        if (!m_target.sink) return end - y;
        return std::min(end, m_stripFirst + m_target.stripRows) - y;
    }
    // Rows up to `filled` are written: a full strip, or the band's last, goes to the sink.
    void done(unsigned filled, unsigned end) {
        if (!m_target.sink) return;
        if (filled < end && filled < m_stripFirst + m_target.stripRows) return;
        m_target.sink->rows(int(m_stripFirst), int(filled - m_stripFirst), m_strip.data(),
                            m_target.stride);
        m_stripFirst = filled;
    }

private:
    const JpegRowTarget& m_target;
    std::vector<uint8_t> m_scratch, m_strip;
    unsigned m_stripFirst;
};

// The coefficient rows of one band, handed to the writer of its stream at their place in the
// whole picture's arrays.
struct BandArrays {
    JBLOCKARRAY (*access)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean);
    JDIMENSION firstBlockRow[MAX_COMPONENTS];
    jvirt_barray_ptr arrays[MAX_COMPONENTS];
    int count;
};

JBLOCKARRAY accessBand(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION startRow,
                       JDIMENSION rows, boolean writable) {
    const auto* band = static_cast<const BandArrays*>(cinfo->client_data);
    for (int c = 0; c < band->count; ++c)
        if (band->arrays[c] == array) {
            startRow += band->firstBlockRow[c];
            break;
        }
    return band->access(cinfo, array, startRow, rows, writable);
}

// One band: the coefficients of its block rows written as a sequential JPEG, then decoded.
struct Band {
    jpeg_compress_struct writer;
    jpeg_decompress_struct reader;
    ErrorJump writerErr, readerErr;
    BandArrays arrays;
    bool writerMade = false, readerMade = false;
    unsigned char* stream = nullptr;
    unsigned long streamSize = 0;
    ~Band() {
        if (writerMade) jpeg_destroy_compress(&writer);
        if (readerMade) jpeg_destroy_decompress(&reader);
        std::free(stream);
    }
};

struct BandPlan {
    unsigned firstIMCU, endIMCU;  // the rows it keeps, in iMCU rows
    unsigned streamFirstIMCU;     // the first of its stream, one earlier for the context
    unsigned streamPixelRows;
    unsigned outputRows;         // of its stream
    unsigned leading;            // its stream's rows before those it keeps
    unsigned keepFrom, keepEnd;  // output rows of the whole picture it keeps
};

// Writes the band's stream; nothing local is live across the error jump.
bool writeBand(Band& b, const jpeg_decompress_struct& header,
               const std::vector<jvirt_barray_ptr>& all, const BandPlan& plan) {
    if (setjmp(b.writerErr.jump)) return false;
    jpeg_create_compress(&b.writer);
    b.writerMade = true;
    jpeg_mem_dest(&b.writer, &b.stream, &b.streamSize);
    jpeg_copy_critical_parameters(const_cast<jpeg_decompress_struct*>(&header), &b.writer);
    b.writer.image_height = plan.streamPixelRows;
    b.writer.optimize_coding = FALSE;
    b.arrays.access = b.writer.mem->access_virt_barray;
    b.arrays.count = header.num_components;
    for (int c = 0; c < header.num_components; ++c) {
        b.arrays.arrays[c] = all[c];
        b.arrays.firstBlockRow[c] =
            JDIMENSION(plan.streamFirstIMCU) * JDIMENSION(header.comp_info[c].v_samp_factor);
    }
    b.writer.client_data = &b.arrays;
    b.writer.mem->access_virt_barray = accessBand;
    jpeg_write_coefficients(&b.writer, const_cast<jvirt_barray_ptr*>(all.data()));
    jpeg_finish_compress(&b.writer);
    return true;
}

// Decodes the band's stream and writes the rows it keeps; nothing local is live across the
// error jump.
bool readBand(Band& b, const jpeg_decompress_struct& header, const BandPlan& plan, RowWriter& out) {
    if (setjmp(b.readerErr.jump)) return false;
    jpeg_create_decompress(&b.reader);
    b.readerMade = true;
    jpeg_mem_src(&b.reader, b.stream, b.streamSize);
    jpeg_read_header(&b.reader, TRUE);
    b.reader.jpeg_color_space = header.jpeg_color_space;
    b.reader.out_color_space = header.out_color_space;
    b.reader.scale_num = header.scale_num;
    b.reader.scale_denom = header.scale_denom;
    b.reader.dct_method = header.dct_method;
    b.reader.do_fancy_upsampling = header.do_fancy_upsampling;
    jpeg_start_decompress(&b.reader);
    if (b.reader.output_width != header.output_width || b.reader.output_height != plan.outputRows ||
        b.reader.output_components != header.output_components)
        return false;
    while (b.reader.output_scanline < plan.outputRows) {
        const unsigned r = b.reader.output_scanline;
        JSAMPROW rows[16];
        unsigned n;
        const bool kept = r >= plan.leading && r < plan.leading + (plan.keepEnd - plan.keepFrom);
        if (kept) {
            const unsigned y = plan.keepFrom + (r - plan.leading);
            n = std::min(16u, out.room(y, plan.keepEnd));
            for (unsigned i = 0; i < n; ++i) rows[i] = out.row(y + i);
        } else {
            n = std::min(16u, (r < plan.leading ? plan.leading : plan.outputRows) - r);
            for (unsigned i = 0; i < n; ++i) rows[i] = out.scratch();
        }
        const JDIMENSION got = jpeg_read_scanlines(&b.reader, rows, n);
        if (got == 0 || b.reader.err->num_warnings != 0) return false;
        if (kept) out.done(plan.keepFrom + (r - plan.leading) + got, plan.keepEnd);
    }
    return true;
}

}  // namespace

struct JpegScanGroups::Decoder {
    jpeg_decompress_struct cinfo;
    ErrorJump err;
    bool made = false;
    std::vector<uint8_t> stream;  // the file's segments this group reads
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t components = 0;  // those whose coefficients are taken from this group
    jvirt_barray_ptr* arrays = nullptr;
    ~Decoder() {
        if (made) jpeg_destroy_decompress(&cinfo);
    }
};

namespace {

// Entropy-decodes a group's scans; nothing local is live across the error jump.
bool readGroup(JpegScanGroups::Decoder& g, const jpeg_decompress_struct& header) {
    if (setjmp(g.err.jump)) return false;
    jpeg_create_decompress(&g.cinfo);
    g.made = true;
    readpolicy::limitJpeg(&g.cinfo);
    jpeg_mem_src(&g.cinfo, g.data, g.size);
    jpeg_read_header(&g.cinfo, TRUE);
    if (g.cinfo.image_width != header.image_width || g.cinfo.image_height != header.image_height ||
        g.cinfo.num_components != header.num_components ||
        g.cinfo.progressive_mode != header.progressive_mode || g.cinfo.arith_code)
        return false;
    g.arrays = jpeg_read_coefficients(&g.cinfo);
    if (!g.arrays || g.cinfo.err->num_warnings != 0) return false;
    // Every coefficient of the group's components known to its last bit (the DC of a group
    // without DC scans comes from the other group): libjpeg smooths the blocks of a
    // progressive picture only when some are not.
    if (g.cinfo.progressive_mode)
        for (int c = 0; c < g.cinfo.num_components; ++c)
            if (g.components & (1u << c))
                for (int k = g.err.withoutDC ? 1 : 0; k < DCTSIZE2; ++k)
                    if (g.cinfo.coef_bits[c][k] != 0) return false;
    return true;
}

// Copies the DC coefficients of component c from the arrays of `from` into those of `to`;
// nothing local is live across the error jumps.
bool copyDC(JpegScanGroups::Decoder& to, JpegScanGroups::Decoder& from, int c) {
    if (setjmp(to.err.jump)) return false;
    if (setjmp(from.err.jump)) return false;
    // In the geometry of `from`, whose frame is the file's own.
    const jpeg_component_info& comp = from.cinfo.comp_info[c];
    const JDIMENSION step = JDIMENSION(comp.v_samp_factor);
    const JDIMENSION rows = (comp.height_in_blocks + step - 1) / step * step;
    const JDIMENSION h = JDIMENSION(comp.h_samp_factor);
    const JDIMENSION columns = (comp.width_in_blocks + h - 1) / h * h;
    for (JDIMENSION row = 0; row < rows; row += step) {
        JBLOCKARRAY dst = to.cinfo.mem->access_virt_barray(
            reinterpret_cast<j_common_ptr>(&to.cinfo), to.arrays[c], row, step, TRUE);
        JBLOCKARRAY src = from.cinfo.mem->access_virt_barray(
            reinterpret_cast<j_common_ptr>(&from.cinfo), from.arrays[c], row, step, FALSE);
        for (JDIMENSION r = 0; r < step; ++r)
            for (JDIMENSION x = 0; x < columns; ++x) dst[r][x][0] = src[r][x][0];
    }
    return true;
}

// Runs work(0 .. count - 1), the first on this thread and the others on threads of their own
// (on this one when no thread can be started); true when every call returned true.
template <typename Work>
bool sideBySide(int count, const Work& work) {
    std::vector<char> results(size_t(count), 0);
    std::vector<std::thread> threads;
    for (int k = 1; k < count; ++k) {
        try {
            threads.emplace_back([&results, &work, k] { results[size_t(k)] = work(k) ? 1 : 0; });
        } catch (const std::system_error&) {
            results[size_t(k)] = work(k) ? 1 : 0;
        }
    }
    results[0] = work(0) ? 1 : 0;
    for (std::thread& t : threads) t.join();
    return std::all_of(results.begin(), results.end(), [](char r) { return r != 0; });
}

// The file's segments, when it is one to read in groups: Huffman-coded, its components those
// of the header, no more scans than the read policy allows (a file of more is left to the
// one-pass decode, which refuses it once it starts the first scan past the limit), and a
// progression that leaves every coefficient complete.
bool groupableSegments(const uint8_t* data, size_t size, const jpeg_decompress_struct& header,
                       std::vector<Segment>& segments) {
    std::vector<int> ids;
    if (!splitSegments(data, size, segments, ids) || int(ids.size()) != header.num_components)
        return false;
    if (std::count_if(segments.begin(), segments.end(), [](const Segment& s) { return s.scan; }) >
        readpolicy::kMaxJpegScans)
        return false;
    return !header.progressive_mode || progressionComplete(segments, header.num_components);
}

// Whether a frame's three components all have sampling factors of 1 x 1.
bool unsampledFrame(const uint8_t* data, const Segment& s, const jpeg_decompress_struct& header) {
    return s.sampling && header.num_components == 3 && data[s.sampling] == 0x11 &&
           data[s.sampling + 3] == 0x11 && data[s.sampling + 6] == 0x11;
}

// The stream of one group of several: every segment but the scans of other groups' components.
void collectGroupStream(JpegScanGroups::Decoder& g, const uint8_t* data,
                        const std::vector<Segment>& segments, const jpeg_decompress_struct& header,
                        bool dcApart) {
    for (const Segment& s : segments) {
        const bool dc = dcApart && s.scan && s.ss == 0;
        if (!s.scan || (dc ? !g.err.withoutDC : (s.components & g.components) != 0))
            g.stream.insert(g.stream.end(), data + s.begin, data + s.end);
        // Without DC scans the first component's blocks are the same whatever its
        // sampling: as twice the others', theirs (never filled here) take a
        // quarter of the memory.
        if (g.err.withoutDC && unsampledFrame(data, s, header))
            g.stream[g.stream.size() - (s.end - s.sampling)] = 0x22;
    }
    g.data = g.stream.data();
    g.size = g.stream.size();
}

}  // namespace

JpegScanGroups::JpegScanGroups() = default;
JpegScanGroups::~JpegScanGroups() = default;

bool JpegScanGroups::readCoefficients(const uint8_t* data, size_t size,
                                      const jpeg_decompress_struct& header) {
    auto& cinfo = const_cast<jpeg_decompress_struct&>(header);
    if (header.arith_code || !jpeg_has_multiple_scans(&cinfo)) return false;
    std::vector<Segment> segments;
    if (!groupableSegments(data, size, header, segments)) return false;
    // The first component (the luminance of a colour file) in a group of its own, the others
    // in a second. A sequential scan goes to each group that holds one of its components; a
    // progressive file's DC scans go to the second group alone, which passes the first
    // component's DC on to the first.
    const bool progressive = header.progressive_mode;
    const uint32_t all = (1u << header.num_components) - 1;
    std::vector<uint32_t> groups{header.num_components > 1 ? 1u : all};
    if (header.num_components > 1) groups.push_back(all & ~1u);
    const bool dcApart = progressive && groups.size() > 1;
    try {
        for (uint32_t components : groups) {
            auto g = std::make_unique<Decoder>();
            g->components = components;
            g->err.withoutDC = dcApart && components == 1u;
            if (groups.size() == 1) {
                g->data = data;
                g->size = size;
            } else {
                collectGroupStream(*g, data, segments, header, dcApart);
            }
            useErrorJump(g->err, reinterpret_cast<jpeg_common_struct*>(&g->cinfo));
            m_groups.push_back(std::move(g));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!sideBySide(int(m_groups.size()),
                    [&](int k) { return readGroup(*m_groups[size_t(k)], header); }))
        return false;
    if (dcApart && !copyDC(*m_groups[0], *m_groups[1], 0)) return false;
    m_arrays.assign(size_t(header.num_components), nullptr);
    for (const auto& g : m_groups)
        for (int c = 0; c < header.num_components; ++c)
            if (g->components & (1u << c)) m_arrays[size_t(c)] = g->arrays[c];
    return true;
}

bool JpegScanGroups::render(const jpeg_decompress_struct& header, const JpegRowTarget& target,
                            int bands) {
    if (m_groups.empty() || m_arrays.empty()) return false;
    const unsigned scaled = unsigned(header.min_DCT_scaled_size);
    const unsigned imcuPixels = unsigned(header.max_v_samp_factor) * DCTSIZE;
    const unsigned imcuRows = unsigned(header.max_v_samp_factor) * scaled;
    const unsigned height = header.image_height;
    const unsigned total = (height + imcuPixels - 1) / imcuPixels;
    if (scaled < 1 || imcuRows < 1 || total < 1) return false;
    bands = std::max(1, std::min(bands, int(total)));
    std::vector<BandPlan> plans;
    for (int k = 0; k < bands; ++k) {
        BandPlan p{};
        p.firstIMCU = unsigned(uint64_t(total) * unsigned(k) / unsigned(bands));
        p.endIMCU = unsigned(uint64_t(total) * unsigned(k + 1) / unsigned(bands));
        if (p.endIMCU == p.firstIMCU) continue;
        // One iMCU row more on each inner side: the upsampling of the rows kept sees the
        // rows around them, as in the whole picture.
        p.streamFirstIMCU = p.firstIMCU > 0 ? p.firstIMCU - 1 : 0;
        const unsigned streamEnd = std::min(total, p.endIMCU + 1);
        p.streamPixelRows =
            std::min(height, streamEnd * imcuPixels) - p.streamFirstIMCU * imcuPixels;
        p.outputRows = (p.streamPixelRows * scaled + DCTSIZE - 1) / DCTSIZE;
        p.leading = (p.firstIMCU - p.streamFirstIMCU) * imcuRows;
        p.keepFrom = p.firstIMCU * imcuRows;
        p.keepEnd = std::min(unsigned(header.output_height), p.endIMCU * imcuRows);
        if (p.keepEnd <= p.keepFrom || p.leading + (p.keepEnd - p.keepFrom) > p.outputRows)
            return false;
        plans.push_back(p);
    }
    // The last group reads the file's own frame.
    const jpeg_decompress_struct& source = m_groups.back()->cinfo;
    return sideBySide(int(plans.size()), [&](int k) {
        try {
            Band band;
            useErrorJump(band.writerErr, reinterpret_cast<jpeg_common_struct*>(&band.writer));
            useErrorJump(band.readerErr, reinterpret_cast<jpeg_common_struct*>(&band.reader));
            const BandPlan& plan = plans[size_t(k)];
            if (!writeBand(band, source, m_arrays, plan)) return false;
            RowWriter out(target, header.output_width, plan.keepFrom);
            return readBand(band, header, plan, out);
        } catch (const std::bad_alloc&) {
            return false;
        }
    });
}

int jpegScanGroupBands(const jpeg_decompress_struct& header) {
    auto& cinfo = const_cast<jpeg_decompress_struct&>(header);
    if (header.arith_code || !jpeg_has_multiple_scans(&cinfo)) return 0;
    // A band's cost is its stored rows' (written and entropy-decoded again), whatever the
    // scale of its output. Smaller pictures decode in one pass as fast as splitting them.
    const int64_t stored = int64_t(header.image_width) * header.image_height;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    if (cores < 2 || stored < (int64_t(1) << 20)) return 0;
    return int(std::max<int64_t>(2, std::min<int64_t>({8, cores, stored >> 19})));
}

}  // namespace imagedecode
