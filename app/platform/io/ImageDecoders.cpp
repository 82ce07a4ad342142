#include "ImageDecoders.h"

#include <jerror.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <png.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QSysInfo>
#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "FileChecks.h"
#include "HeifLayout.h"
#include "JpegScanGroups.h"
#include "LMVRawEngine.h"
#include "ReadPolicy.h"
#include "engine/thread_bank.h"

namespace imagedecode {

namespace {
// libheif's largest side for every picture it decodes (grid canvas and tiles alike), set so
// that a square at the limit is within our pixel cap.
constexpr int kHeifMaxSide = 16384;
}  // namespace

void prefaultPages(uint8_t* data, size_t bytes, int threads) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(data) + page - 1) / page * page;
    const uintptr_t end = (uintptr_t(data) + bytes) / page * page;
    if (end <= begin || threads < 2) return;
    const uintptr_t slice = ((end - begin) / uintptr_t(threads) + page - 1) / page * page;
    const auto slices = static_cast<int32_t>((end - begin + slice - 1) / slice);
    lmvbank::runBankJobs(slices, slices, [&](int32_t k) {
        const uintptr_t at = begin + uintptr_t(k) * slice;
        madvise(reinterpret_cast<void*>(at), std::min(slice, end - at), MADV_POPULATE_WRITE);
    });
}

unsigned jpegScaleDenominator(unsigned longer, int previewMaxDim) {
    unsigned denom = 1;
    if (previewMaxDim <= 0) return denom;
    while (denom < 8 && (longer + denom * 2 - 1) / (denom * 2) >= unsigned(previewMaxDim))
        denom *= 2;
    return denom;
}

bool sizeAllowed(int64_t width, int64_t height) {
    return readpolicy::sizeAllowed(width, height);
}

Result tooLarge(int64_t width, int64_t height) {
    return fail(Status::TooLarge, readpolicy::tooLargeText(width, height));
}

Result notRGB() {
    return fail(Status::NotRGB, "invalid or non-RGB source image, unsupported");
}

FileKind sniff(const unsigned char* h, size_t n) {
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return FileKind::Jpeg;
    if (n >= 8 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0) return FileKind::Png;
    if (n >= 4 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0 ||
                   std::memcmp(h, "II+\0", 4) == 0 || std::memcmp(h, "MM\0+", 4) == 0))
        return FileKind::Tiff;
    if (n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0))
        return FileKind::Gif;
    if (n >= 14 && h[0] == 'B' && h[1] == 'M') return FileKind::Bmp;
    if (n >= 12 && std::memcmp(h + 4, "ftyp", 4) == 0) {
        static const char* const brands[] = {"heic", "heix", "hevc", "hevx",
                                             "heim", "heis", "mif1", "msf1"};
        for (const char* brand : brands)
            if (std::memcmp(h + 8, brand, 4) == 0) return FileKind::Heif;
    }
    return FileKind::Unknown;
}

std::string lowerExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

bool isCameraRawExtension(const std::string& ext) {
    static const char* const raws[] = {"nef", "orf", "cr2", "arw", "dng", "raf"};
    for (const char* raw : raws)
        if (ext == raw) return true;
    return false;
}

// The picture's geometry, once its size is allowed.
static void setGeometry(DecodedImage& out, int width, int height, int bits, int components) {
    out.width = width;
    out.height = height;
    out.bitsPerComponent = bits;
    out.components = components;
    out.bytesPerRow = size_t(width) * size_t(components) * size_t(bits / 8);
}

static Result allocatePixels(DecodedImage& out, int width, int height, int bits, int components) {
    if (!sizeAllowed(width, height)) return tooLarge(width, height);
    setGeometry(out, width, height, bits, components);
    try {
        out.pixels.assign(out.bytesPerRow * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return fail(Status::NoMemory, "not enough memory to decode the image");
    }
    return ok();
}

// Reserves the pixels of a picture without touching them; the rows are added as they are
// decoded, so a file whose data ends early costs only the rows it held.
static Result reservePixels(DecodedImage& out, int width, int height, int bits, int components) {
    if (!sizeAllowed(width, height)) return tooLarge(width, height);
    setGeometry(out, width, height, bits, components);
    try {
        out.pixels.clear();
        out.pixels.reserve(out.bytesPerRow * size_t(height));
    } catch (const std::bad_alloc&) {
        return fail(Status::NoMemory, "not enough memory to decode the image");
    }
    return ok();
}

// ---------------------------------------------------------------------------------------------
// JPEG

namespace {

struct JpegErrorManager {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// The warnings that refuse a file are the read policy's; the others are counted.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    bool truncated = false;
    if (!readpolicy::jpegWarningRefuses(cinfo->err->msg_code, &truncated)) {
        cinfo->err->num_warnings++;
        return;
    }
    if (truncated)
        std::snprintf(err->message, sizeof err->message, "the file is truncated");
    else
        (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

struct JpegState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    FILE* file = nullptr;
    int64_t fileSize = 0;
    bool created = false;
    std::vector<uint8_t> strip;  // rows on their way to a sink
    // The decoders of the lower bands of rows, each on a thread of its own, and whether each
    // decoded its rows.
    std::vector<unsigned> bandStarts;  // each band's first row, then the end
    std::vector<std::unique_ptr<JpegState>> bands;
    std::vector<std::thread> bandThreads;
    std::unique_ptr<bool[]> bandDone;
    JpegState() { err.message[0] = 0; }
    ~JpegState() {
        joinBands();
        if (created) jpeg_destroy_decompress(&cinfo);
        if (file) std::fclose(file);
    }
    void joinBands() {
        for (std::thread& t : bandThreads)
            if (t.joinable()) t.join();
        bandThreads.clear();
    }
    void useErrorManager() {
        cinfo.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = jpegErrorExit;
        err.mgr.emit_message = jpegEmitMessage;
    }
};

// A sequential Huffman-coded picture is decoded in bands of rows side by side: each band's
// decoder reads past the rows above it without making their pixels (libjpeg's skip decodes
// only their entropy-coded data) and then makes its own rows, the same pixels as decoding the
// whole picture in one pass. Skipping a row costs about this share of decoding it.
constexpr double kJpegSkipShare = 0.35;
constexpr int64_t kJpegPixelsPerBand = 2 << 20;
constexpr int kJpegMaxBands = 4;

// The first row of each band and the end, for `count` bands of a picture `height` rows high:
// every band costs about the same, its skipped rows counted at kJpegSkipShare, and starts on
// a multiple of 16 rows.
std::vector<unsigned> jpegBandStarts(unsigned height, int count) {
    std::vector<double> at(size_t(count) + 1, 0.0);
    for (int k = 0; k < count; ++k) at[k + 1] = at[k] + 1.0 - kJpegSkipShare * at[k];
    std::vector<unsigned> starts{0};
    for (int k = 1; k < count; ++k) {
        const unsigned row = unsigned(double(height) * at[k] / at[count]) / 16 * 16;
        if (row > starts.back() && row < height) starts.push_back(row);
    }
    starts.push_back(height);
    return starts;
}

// What a band's decoder takes from the main one.
struct JpegBandSetup {
    JDIMENSION imageWidth, imageHeight, outputWidth, outputHeight;
    int components;
    J_COLOR_SPACE outColorSpace;
    unsigned scaleNum, scaleDenom;
};

// Where a band's rows go: straight into the picture's rows, or strip by strip to a sink.
struct JpegBandTarget {
    uint8_t* pixels;  // the picture, when there is no sink
    size_t stride;
    JpegRowSink* sink;
    unsigned stripRows;
};

// Decodes rows first .. end - 1 of the file open in `st` to `target`, set up as `like`; false
// when the decoder stopped on an error or the data ended early. Nothing local is live across
// the error jump.
bool decodeJpegBand(JpegState& st, const JpegBandSetup& like, unsigned first, unsigned end,
                    const JpegBandTarget& target) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    if (setjmp(st.err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    st.created = true;
    readpolicy::limitJpeg(&cinfo);
    jpeg_stdio_src(&cinfo, st.file);
    jpeg_read_header(&cinfo, TRUE);
    // The same file: the band reads the open file itself, not the path again.
    if (cinfo.image_width != like.imageWidth || cinfo.image_height != like.imageHeight ||
        cinfo.num_components != like.components || jpeg_has_multiple_scans(&cinfo))
        return false;
    cinfo.out_color_space = like.outColorSpace;
    cinfo.scale_num = like.scaleNum;
    cinfo.scale_denom = like.scaleDenom;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != like.outputWidth || cinfo.output_height != like.outputHeight)
        return false;
    if (jpeg_skip_scanlines(&cinfo, first) != first) return false;
    JSAMPROW rows[16];
    while (cinfo.output_scanline < end) {
        const unsigned y0 = cinfo.output_scanline;
        const unsigned count = target.sink ? std::min(target.stripRows, end - y0) : end - y0;
        while (cinfo.output_scanline < y0 + count) {
            const unsigned n = std::min<unsigned>(16, y0 + count - cinfo.output_scanline);
            for (unsigned i = 0; i < n; ++i) {
                const size_t row = cinfo.output_scanline + i;
                rows[i] = target.sink ? st.strip.data() + (row - y0) * target.stride
                                      : target.pixels + row * target.stride;
            }
            jpeg_read_scanlines(&cinfo, rows, n);
            if (readpolicy::jpegDataEndedEarly(&cinfo)) return false;
        }
        if (target.sink) target.sink->rows(int(y0), int(count), st.strip.data(), target.stride);
    }
    // The last band reads on to the end of the data, where a serial decode checks it too.
    if (end == cinfo.output_height)
        jpeg_finish_decompress(&cinfo);
    else
        jpeg_abort_decompress(&cinfo);
    return true;
}

// How many bands `cinfo`, started, is decoded in: `asked`, or with 0 as many as its size is
// worth; 1 for data that cannot be skipped cheaply (several scans, arithmetic coding).
int jpegBandCount(const jpeg_decompress_struct& cinfo, int asked) {
    if (jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&cinfo)) || cinfo.arith_code)
        return 1;
    if (asked > 0) return asked;
    const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const int64_t pixels = int64_t(cinfo.output_width) * cinfo.output_height;
    return int(std::max<int64_t>(
        1, std::min({int64_t(kJpegMaxBands), cores, pixels / kJpegPixelsPerBand})));
}

// Starts the decoders of bands 1 .. of `starts` over the file of `st`; false when none
// started (band 0 is the caller's).
bool startJpegBands(JpegState& st, const std::vector<unsigned>& starts,
                    const JpegBandTarget& target) {
    const size_t count = starts.size() - 1;
    st.bandDone = std::make_unique<bool[]>(count);
    st.bands.reserve(count);
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(st.file));
    const jpeg_decompress_struct& c = st.cinfo;
    const JpegBandSetup like{c.image_width,    c.image_height,    c.output_width, c.output_height,
                             c.num_components, c.out_color_space, c.scale_num,    c.scale_denom};
    for (size_t k = 1; k < count; ++k) {
        auto band = std::make_unique<JpegState>();
        band->file = std::fopen(self.c_str(), "rbe");
        if (!band->file) break;
        band->useErrorManager();
        try {
            if (target.sink) band->strip.resize(target.stride * target.stripRows);
        } catch (const std::bad_alloc&) {
            break;
        }
        JpegState* raw = band.get();
        bool* done = &st.bandDone[k];
        *done = false;
        const unsigned first = starts[k], end = starts[k + 1];
        st.bands.push_back(std::move(band));
        try {
            st.bandThreads.emplace_back([raw, like, first, end, target, done] {
                try {
                    *done = decodeJpegBand(*raw, like, first, end, target);
                } catch (...) {
                    *done = false;
                }
            });
        } catch (const std::system_error&) {
            st.bands.pop_back();
            break;
        }
    }
    return !st.bandThreads.empty();
}

// Whether every band after the first decoded its rows, once they ended.
bool jpegBandsDone(JpegState& st) {
    st.joinBands();
    const size_t count = st.bandStarts.size() - 1;
    if (st.bands.size() + 1 != count) return false;
    for (size_t k = 1; k < count; ++k)
        if (!st.bandDone[k]) return false;
    return true;
}

}  // namespace

// The whole file open in `st`, read without moving its position.
static bool readWholeFile(JpegState& st, std::vector<uint8_t>& bytes) {
    constexpr int64_t kLargest = int64_t(256) << 20;
    if (st.fileSize <= 0 || st.fileSize > kLargest) return false;
    try {
        bytes.resize(size_t(st.fileSize));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            pread(fileno(st.file), bytes.data() + done, bytes.size() - done, off_t(done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// A multi-scan file of some size, started by `st` up to its header with its output size
// calculated, decoded side by side (see JpegScanGroups) into `out` or to the sink. False when
// it is not one to decode so or anything stopped it: the one-pass decode then goes on from the
// header as if nothing was done. True with the result in `r`.
static bool decodeScanGroups(JpegState& st, DecodedImage& out, JpegRowSink* sink, Result* r) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    const int bands = jpegScanGroupBands(cinfo);
    if (bands < 1) return false;
    JpegScanGroups groups;
    {
        std::vector<uint8_t> bytes;
        if (!readWholeFile(st, bytes) ||
            !groups.readCoefficients(bytes.data(), bytes.size(), cinfo))
            return false;
    }
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    JpegRowTarget target;
    if (sink) {
        setGeometry(out, width, height, 8, 4);
        target.stride = out.bytesPerRow;
        target.sink = sink;
        // Strips of whole 16-row groups, about 4 MB.
        target.stripRows = unsigned(std::min<size_t>(
            size_t(height), std::max<size_t>(16, (size_t(4) << 20) / out.bytesPerRow / 16 * 16)));
        if (!sink->begin(out)) {
            *r = fail(Status::NoMemory, "not enough memory to decode the image");
            return true;
        }
    } else {
        *r = reservePixels(out, width, height, 8, 4);
        if (r->status != Status::Ok) return true;
        const size_t bytes = out.bytesPerRow * size_t(height);
        prefaultPages(out.pixels.data(), bytes, bands);
        out.pixels.resize(bytes);
        target.pixels = out.pixels.data();
        target.stride = out.bytesPerRow;
    }
    if (!groups.render(cinfo, target, bands)) {
        out.pixels.clear();
        return false;
    }
    *r = ok();
    return true;
}

// The steps below run under decodeJpegSteps' error jump: a libjpeg error returns from there.

// The size and colour model of the header; a picture that cannot be decoded is refused.
static Result checkJpegHeader(JpegState& st, DecodedImage& out, bool* grey) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    out.storedWidth = int(cinfo.image_width);
    out.storedHeight = int(cinfo.image_height);
    // Colour and grey files decode straight to RGBX (X = 255), the picture's own layout, so
    // the picture is made over these pixels instead of from a copy. Grey gives equal channels.
    cinfo.out_color_space = JCS_EXT_RGBX;
    *grey = cinfo.num_components == 1 && cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (cinfo.num_components == 4 &&
        (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)) {
        out.model = ColorModel::CMYK;
        cinfo.out_color_space = JCS_CMYK;
        out.cmykInverted = cinfo.saw_Adobe_marker != 0;  // as the Adobe marker's writers store it
    } else if (!*grey && (cinfo.num_components != 3 || (cinfo.jpeg_color_space != JCS_YCbCr &&
                                                        cinfo.jpeg_color_space != JCS_RGB))) {
        return notRGB();
    }
    if (!sizeAllowed(cinfo.image_width, cinfo.image_height))
        return tooLarge(cinfo.image_width, cinfo.image_height);
    // A few bytes declaring a big picture are refused before its pixels are allocated.
    std::string why;
    if (!readpolicy::jpegDataCanHold(&cinfo, st.fileSize, &why))
        return fail(Status::Corrupt, "JPEG data cannot be decoded: " + why);
    return ok();
}

// The colour profile (not a grey file's: it does not describe the RGB samples it decodes to)
// and the saved markers.
static void takeJpegMarkers(jpeg_decompress_struct& cinfo, DecodedImage& out, bool grey) {
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccLength) && icc) {
        if (!grey) out.iccProfile.assign(icc, icc + iccLength);
        std::free(icc);
    }
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        out.markers.push_back(
            {int(m->marker), std::vector<uint8_t>(m->data, m->data + m->data_length)});
}

static Result jpegTruncated() {
    return fail(Status::Corrupt, "JPEG data cannot be decoded: the file is truncated");
}

// The strip that carries rows to the sink, and the sink's start; the decode is aborted when
// either fails.
static Result beginJpegSink(JpegState& st, DecodedImage& out, JpegRowSink* sink) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    out.width = width;
    out.height = height;
    out.bitsPerComponent = 8;
    out.components = 4;
    out.bytesPerRow = size_t(width) * 4;
    // Strips of whole 16-row groups, about 4 MB.
    const size_t stripRows = std::max<size_t>(16, (size_t(4) << 20) / out.bytesPerRow / 16 * 16);
    Result alloc;
    try {
        st.strip.resize(out.bytesPerRow * std::min<size_t>(stripRows, size_t(height)));
    } catch (const std::bad_alloc&) {
        alloc = fail(Status::NoMemory, "not enough memory to decode the image");
    }
    if (alloc.status == Status::Ok && !sink->begin(out))
        alloc = fail(Status::NoMemory, "not enough memory to decode the image");
    if (alloc.status != Status::Ok) jpeg_abort_decompress(&cinfo);
    return alloc;
}

// Decodes the rows up to `stop` strip by strip into the sink; false when the data ends early.
static bool jpegRowsToSink(JpegState& st, DecodedImage& out, JpegRowSink* sink, unsigned stop,
                           unsigned capacity) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    while (cinfo.output_scanline < stop) {
        const int y0 = int(cinfo.output_scanline);
        const unsigned count = std::min(capacity, stop - cinfo.output_scanline);
        while (cinfo.output_scanline < unsigned(y0) + count) {
            JSAMPROW rows[16];
            const unsigned done = cinfo.output_scanline - unsigned(y0);
            const unsigned n = std::min<unsigned>(16, count - done);
            for (unsigned i = 0; i < n; ++i)
                rows[i] = st.strip.data() + size_t(done + i) * out.bytesPerRow;
            jpeg_read_scanlines(&cinfo, rows, n);
            if (readpolicy::jpegDataEndedEarly(&cinfo)) return false;
        }
        sink->rows(y0, int(count), st.strip.data(), out.bytesPerRow);
    }
    return true;
}

// An RGB picture handed to the sink in strips, bands after the first from threads of their own.
static Result decodeJpegToSink(JpegState& st, DecodedImage& out, JpegRowSink* sink, int bands) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    Result alloc = beginJpegSink(st, out, sink);
    if (alloc.status != Status::Ok) return alloc;
    const unsigned capacity = unsigned(st.strip.size() / out.bytesPerRow);
    unsigned stop = cinfo.output_height;
    bool banded = false;
    const int sinkBands = jpegBandCount(cinfo, bands);
    if (sinkBands > 1) {
        st.bandStarts = jpegBandStarts(cinfo.output_height, sinkBands);
        if (st.bandStarts.size() > 2 &&
            startJpegBands(st, st.bandStarts, {nullptr, out.bytesPerRow, sink, capacity})) {
            stop = st.bandStarts[1];
            banded = true;
        }
    }
    for (;;) {
        if (!jpegRowsToSink(st, out, sink, stop, capacity)) return jpegTruncated();
        if (!banded) break;
        banded = false;
        if (jpegBandsDone(st)) {
            jpeg_abort_decompress(&cinfo);
            return ok();
        }
        // A band that could not decode its rows leaves them to this decoder, which goes
        // on through the rest and meets whatever stopped the band.
        stop = cinfo.output_height;
    }
    jpeg_finish_decompress(&cinfo);
    return ok();
}

// Sequential Huffman-coded data holds at least a few bits per block (checked by the header
// step), so the whole picture is allocated at once and decoded in bands side by side. True
// with the result in `r` when the bands made every row; false leaves the rest to the caller.
static bool decodeJpegBands(JpegState& st, DecodedImage& out, int bands, Result* r) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    const int bandCount = jpegBandCount(cinfo, bands);
    if (bandCount <= 1) return false;
    st.bandStarts = jpegBandStarts(cinfo.output_height, bandCount);
    if (st.bandStarts.size() <= 2) return false;
    const size_t bytes = out.bytesPerRow * size_t(cinfo.output_height);
    prefaultPages(out.pixels.data(), bytes, int(st.bandStarts.size()) - 1);
    out.pixels.resize(bytes);
    if (!startJpegBands(st, st.bandStarts, {out.pixels.data(), out.bytesPerRow, nullptr, 0}))
        return false;
    const unsigned stop = st.bandStarts[1];
    JSAMPROW rows[16];
    while (cinfo.output_scanline < stop) {
        const unsigned count = std::min<unsigned>(16, stop - cinfo.output_scanline);
        for (unsigned i = 0; i < count; ++i)
            rows[i] = out.pixels.data() + size_t(cinfo.output_scanline + i) * out.bytesPerRow;
        jpeg_read_scanlines(&cinfo, rows, count);
        if (readpolicy::jpegDataEndedEarly(&cinfo)) return *r = jpegTruncated(), true;
    }
    if (!jpegBandsDone(st)) return false;
    // A band that could not decode its rows leaves them to the caller, which goes on through
    // the rest and meets whatever stopped the band.
    jpeg_abort_decompress(&cinfo);
    *r = ok();
    return true;
}

// The rows not decoded yet, into the reserved pixels.
static Result readJpegRows(JpegState& st, DecodedImage& out) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned count = std::min<unsigned>(16, cinfo.output_height - cinfo.output_scanline);
        // Within the reserved capacity: nothing is allocated or moved.
        if (out.pixels.size() < size_t(cinfo.output_scanline + count) * out.bytesPerRow)
            out.pixels.resize(size_t(cinfo.output_scanline + count) * out.bytesPerRow);
        for (unsigned i = 0; i < count; ++i)
            rows[i] = out.pixels.data() + size_t(cinfo.output_scanline + i) * out.bytesPerRow;
        jpeg_read_scanlines(&cinfo, rows, count);
        if (readpolicy::jpegDataEndedEarly(&cinfo)) return jpegTruncated();
    }
    jpeg_finish_decompress(&cinfo);
    return ok();
}

// Runs the libjpeg steps; state lives in `st` and `out` so nothing local is live across the
// error jump.
static Result decodeJpegSteps(JpegState& st, int previewMaxDim, DecodedImage& out,
                              JpegRowSink* sink, int bands) {
    jpeg_decompress_struct& cinfo = st.cinfo;
    if (setjmp(st.err.jump))
        return fail(Status::Corrupt, std::string("JPEG data cannot be decoded: ") + st.err.message);
    jpeg_create_decompress(&cinfo);
    st.created = true;
    // The decoder's own buffers (whole-image coefficients of a progressive file) stay within
    // what the largest allowed picture needs, whatever the file declares, and so does the number
    // of passes over them.
    readpolicy::limitJpeg(&cinfo);
    readpolicy::limitJpegScans(&cinfo, &st.progress);
    jpeg_stdio_src(&cinfo, st.file);
    for (int n = 0; n < 16; ++n) jpeg_save_markers(&cinfo, JPEG_APP0 + n, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    bool grey = false;
    Result header = checkJpegHeader(st, out, &grey);
    if (header.status != Status::Ok) return header;
    takeJpegMarkers(cinfo, out, grey);

    // Reduced DCT decoding when the caller needs at most half the size.
    if (previewMaxDim > 0) {
        cinfo.scale_num = 1;
        cinfo.scale_denom =
            jpegScaleDenominator(std::max(cinfo.image_width, cinfo.image_height), previewMaxDim);
    }
    if (out.model == ColorModel::RGB && bands != 1) {
        jpeg_calc_output_dimensions(&cinfo);
        Result grouped;
        if (decodeScanGroups(st, out, sink, &grouped)) {
            if (grouped.status == Status::Ok) jpeg_abort_decompress(&cinfo);
            return grouped;
        }
    }
    jpeg_start_decompress(&cinfo);
    if (sink && out.model == ColorModel::RGB) return decodeJpegToSink(st, out, sink, bands);
    // Arithmetic-coded data has no lower bound per block, so a small file may declare a big
    // picture: its rows are added as they come.
    Result alloc = reservePixels(out, int(cinfo.output_width), int(cinfo.output_height), 8, 4);
    if (alloc.status != Status::Ok) {
        jpeg_abort_decompress(&cinfo);
        return alloc;
    }
    Result banded;
    if (decodeJpegBands(st, out, bands, &banded)) return banded;
    return readJpegRows(st, out);
}

bool jpegStoredSize(const std::string& path, int* width, int* height) {
    auto st = std::make_unique<JpegState>();
    st->file = filecheck::fopenRegular(path, nullptr, &st->fileSize);
    if (!st->file) return false;
    unsigned char head[32] = {0};
    const size_t length = std::fread(head, 1, sizeof head, st->file);
    if (sniff(head, length) != FileKind::Jpeg || std::fseek(st->file, 0, SEEK_SET) != 0)
        return false;
    st->useErrorManager();
    jpeg_decompress_struct& cinfo = st->cinfo;
    if (setjmp(st->err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    st->created = true;
    jpeg_stdio_src(&cinfo, st->file);
    jpeg_read_header(&cinfo, TRUE);
    *width = int(cinfo.image_width);
    *height = int(cinfo.image_height);
    return true;
}

Result decodeJpeg(const std::string& path, int previewMaxDim, DecodedImage& out, JpegRowSink* sink,
                  int bands) {
    auto st = std::make_unique<JpegState>();
    std::string why;
    st->file = filecheck::fopenRegular(path, &why, &st->fileSize);
    if (!st->file) return fail(Status::OpenFailed, path + ": " + why);
    st->useErrorManager();
    out.typeIdentifier = "public.jpeg";
    Result r = decodeJpegSteps(*st, previewMaxDim, out, sink, bands);
    // The bands write into the pixels until they end.
    st->joinBands();
    if (r.status != Status::Ok) out.pixels.clear();
    return r;
}

// ---------------------------------------------------------------------------------------------
// PNG

namespace {

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    std::string message;
    std::vector<png_bytep> rows;
    ~PngState() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

void pngError(png_structp png, png_const_charp message) {
    auto* st = static_cast<PngState*>(png_get_error_ptr(png));
    st->message = message ? message : "unknown error";
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

}  // namespace

static Result decodePngSteps(PngState& st, DecodedImage& out) {
    Result alloc;
    if (setjmp(png_jmpbuf(st.png)))
        return fail(Status::Corrupt, "PNG data cannot be decoded: " + st.message);
    readpolicy::limitPng(st.png);
    png_init_io(st.png, st.file);
    png_read_info(st.png, st.info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(st.png, st.info, &width, &height, &depth, &colorType, &interlace, nullptr,
                 nullptr);
    out.storedWidth = int(width);
    out.storedHeight = int(height);
    const bool grey = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA && !grey)
        return notRGB();
    if (!sizeAllowed(width, height)) return tooLarge(width, height);
    if (grey) {
        // Grey becomes RGB with equal channels; its profile (a grey one) is not used.
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(st.png);
        png_set_gray_to_rgb(st.png);
        depth = std::max(depth, 8);
    }

    png_charp iccName = nullptr;
    int compression = 0;
    png_bytep icc = nullptr;
    png_uint_32 iccLength = 0;
    if (!grey && png_get_iCCP(st.png, st.info, &iccName, &compression, &icc, &iccLength) && icc)
        out.iccProfile.assign(icc, icc + iccLength);

    bool alpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (png_get_valid(st.png, st.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(st.png);
        alpha = true;
    }
    if (depth == 16 && QSysInfo::ByteOrder == QSysInfo::LittleEndian) png_set_swap(st.png);
    // 8-bit RGB comes as RGBX (X = 255): the picture is then made over these pixels, without a
    // converted copy of the whole picture beside them.
    const bool filled = !alpha && depth <= 8;
    if (filled) png_set_filler(st.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(st.png);
    png_read_update_info(st.png, st.info);

    alloc =
        allocatePixels(out, int(width), int(height), depth == 16 ? 16 : 8, alpha || filled ? 4 : 3);
    if (alloc.status != Status::Ok) return alloc;
    if (png_get_rowbytes(st.png, st.info) != out.bytesPerRow)
        return fail(Status::Corrupt, "PNG data cannot be decoded: unexpected row layout");
    out.hasAlpha = alpha;
    st.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        st.rows[y] = out.pixels.data() + size_t(y) * out.bytesPerRow;
    png_read_image(st.png, st.rows.data());
    png_read_end(st.png, nullptr);
    return ok();
}

Result decodePng(const std::string& path, DecodedImage& out) {
    auto st = std::make_unique<PngState>();
    std::string why;
    int64_t fileSize = 0;
    st->file = filecheck::fopenRegular(path, &why, &fileSize);
    if (!st->file) return fail(Status::OpenFailed, path + ": " + why);
    out.typeIdentifier = "public.png";
    // Chunks that claim more than the file holds are refused before libpng allocates them.
    if (!readpolicy::checkPngLayout(st->file, fileSize, &why))
        return fail(Status::Corrupt, "PNG data cannot be decoded: " + why);
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st.get(), pngError, pngWarning);
    if (st->png) st->info = png_create_info_struct(st->png);
    if (!st->png || !st->info)
        return fail(Status::NoMemory, "not enough memory to decode the image");
    Result r = decodePngSteps(*st, out);
    if (r.status != Status::Ok) out.pixels.clear();
    return r;
}

// ---------------------------------------------------------------------------------------------
// TIFF

namespace {

int tiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* message = static_cast<std::string*>(user);
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (message->empty())
        *message = std::string(module ? module : "") + (module ? ": " : "") + text;
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

}  // namespace

// Every strip or tile of the directory must lie in the file and be able to hold the samples it
// declares at its compression's highest ratio, so a few bytes declaring a big picture are
// refused before it is allocated.
static bool tiffDataFits(TIFF* tif, uint32_t width, uint32_t height, int64_t fileSize,
                         std::string* why) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::max<uint32_t>(1, std::min(rowsPerStrip, height));
    const uint32_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
    const uint64_t tileBytes = tiled ? uint64_t(TIFFTileSize64(tif)) : 0;
    bool error = false;
    const auto strile = [&](size_t i) {
        int failed = 0;
        readpolicy::TiffStrile s;
        s.offset = TIFFGetStrileOffsetWithErr(tif, uint32_t(i), &failed);
        s.bytes = TIFFGetStrileByteCountWithErr(tif, uint32_t(i), &failed);
        if (tiled) {
            s.decoded = tileBytes;
        } else {
            // The last strip of each plane holds the rows that are left.
            const uint32_t first =
                uint32_t(i % std::max<uint32_t>(stripsPerPlane, 1)) * rowsPerStrip;
            s.decoded =
                first < height
                    ? uint64_t(TIFFVStripSize64(tif, std::min(rowsPerStrip, height - first)))
                    : 0;
        }
        if (failed) error = true;
        return s;
    };
    const bool fits = readpolicy::tiffDataCanHold(
        count, strile, compression, int64_t(TIFFScanlineSize64(tif)), fileSize, width, height, why);
    if (fits && error) {
        *why = readpolicy::truncatedText(fileSize, width, height);
        return false;
    }
    return fits;
}

static Result decodeTiffRGBA(TIFF* tif, DecodedImage& out, std::string& message) {
    char emsg[1024] = {0};
    if (!TIFFRGBAImageOK(tif, emsg))
        return fail(Status::Unsupported, std::string("unsupported TIFF layout: ") + emsg);
    Result r = allocatePixels(out, out.storedWidth, out.storedHeight, 8, 4);
    if (r.status != Status::Ok) return r;
    // The RGBA interface gives packed A, B, G, R words (R in the low byte), associated alpha.
    if (!TIFFReadRGBAImageOriented(tif, uint32_t(out.width), uint32_t(out.height),
                                   reinterpret_cast<uint32_t*>(out.pixels.data()),
                                   ORIENTATION_TOPLEFT, 0))
        return fail(Status::Corrupt, "TIFF data cannot be decoded: " + message);
    for (size_t i = 0, n = size_t(out.width) * size_t(out.height); i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, out.pixels.data() + 4 * i, 4);
        uint8_t px[4] = {uint8_t(TIFFGetR(v)), uint8_t(TIFFGetG(v)), uint8_t(TIFFGetB(v)),
                         uint8_t(TIFFGetA(v))};
        std::memcpy(out.pixels.data() + 4 * i, px, 4);
    }
    out.hasAlpha = true;
    out.alphaPremultiplied = true;
    return ok();
}

// The file at `path` opened by libtiff, its errors going to `message`.
static Result openTiff(const std::string& path, std::string& message, int64_t* fileSize,
                       std::unique_ptr<TIFF, TiffCloser>& tif) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiffError, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(readpolicy::kMaxCodecBytes));
    std::string why;
    const int fd = filecheck::openRegular(path, &why, fileSize);
    if (fd < 0) {
        TIFFOpenOptionsFree(opts);
        return fail(Status::OpenFailed, path + ": " + why);
    }
    // An opened file closes the descriptor with itself; a failed open leaves it to us.
    tif.reset(TIFFFdOpenExt(fd, path.c_str(), "r", opts));
    TIFFOpenOptionsFree(opts);
    if (!tif) {
        ::close(fd);
        return fail(Status::Corrupt, "TIFF data cannot be decoded: " + message);
    }
    return ok();
}

// What the first directory says about the samples.
struct TiffLayout {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    bool grey = false, cmyk = false, alpha = false, associatedAlpha = false;
    int colours = 3;
};

static Result readTiffLayout(TIFF* tif, TiffLayout* l) {
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l->width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l->height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l->bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l->spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l->planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l->photometric))
        return fail(Status::Corrupt, "TIFF data cannot be decoded: no photometric interpretation");
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    l->grey = l->photometric == PHOTOMETRIC_MINISBLACK || l->photometric == PHOTOMETRIC_MINISWHITE;
    l->cmyk = l->photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && l->spp >= 4;
    return ok();
}

// Refuses layouts that are not decoded, and data too small for the declared picture.
static Result checkTiffLayout(TIFF* tif, const TiffLayout& l, int64_t fileSize) {
    if (!l.grey && !l.cmyk &&
        ((l.photometric != PHOTOMETRIC_RGB && l.photometric != PHOTOMETRIC_YCBCR) || l.spp < 3))
        return notRGB();
    if (l.spp > 16)
        return fail(Status::Unsupported, "unsupported TIFF layout: too many samples per pixel");
    if (!sizeAllowed(l.width, l.height)) return tooLarge(l.width, l.height);
    std::string why;
    if (!tiffDataFits(tif, l.width, l.height, fileSize, &why))
        return fail(Status::Corrupt, "TIFF data cannot be decoded: " + why);
    return ok();
}

static void readTiffAlpha(TIFF* tif, TiffLayout* l) {
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    l->colours = l->grey ? 1 : l->cmyk ? 4 : 3;
    l->alpha = !l->cmyk && l->spp > l->colours && extraCount > 0 && extra &&
               (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    l->associatedAlpha = l->alpha && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l->sampleFormat);
}

// Grey (black is zero) and CMYK go the direct way to keep their samples for conversion;
// other layouts through libtiff's RGBA interface.
static bool tiffReadsDirect(TIFF* tif, const TiffLayout& l) {
    return (l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_MINISBLACK ||
            l.cmyk) &&
           !TIFFIsTiled(tif) && (l.bps == 8 || l.bps == 16) && l.sampleFormat == SAMPLEFORMAT_UINT;
}

// Strip rows copied sample by sample into the picture's own layout.
static Result decodeTiffDirect(TIFF* tif, const TiffLayout& l, DecodedImage& out,
                               const std::string& message) {
    if (l.grey) out.model = ColorModel::Grey;
    if (l.cmyk) {
        out.model = ColorModel::CMYK;
        out.cmykInverted = false;
    }
    const uint32_t width = l.width, height = l.height;
    const uint16_t spp = l.spp;
    int components = l.colours + (l.alpha ? 1 : 0);
    Result r = allocatePixels(out, int(width), int(height), l.bps, components);
    if (r.status != Status::Ok) return r;
    out.hasAlpha = l.alpha;
    out.alphaPremultiplied = l.associatedAlpha;
    const size_t bytesPerSample = l.bps / 8;
    std::vector<uint8_t> line;
    try {
        line.resize(size_t(TIFFScanlineSize(tif)));
    } catch (const std::bad_alloc&) {
        out.pixels.clear();
        return fail(Status::NoMemory, "not enough memory to decode the image");
    }
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? components : 1;
    if (line.size() < size_t(width) * (planes == 1 ? spp : 1) * bytesPerSample) {
        out.pixels.clear();
        return fail(Status::Corrupt, "TIFF data cannot be decoded: inconsistent row size");
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* dst = out.pixels.data() + size_t(y) * out.bytesPerRow;
        for (int plane = 0; plane < planes; ++plane) {
            if (TIFFReadScanline(tif, line.data(), y, uint16_t(plane)) < 0) {
                out.pixels.clear();
                return fail(Status::Corrupt, "TIFF data cannot be decoded: " + message);
            }
            if (planes == 1) {
                for (uint32_t x = 0; x < width; ++x)
                    std::memcpy(dst + x * components * bytesPerSample,
                                line.data() + x * spp * bytesPerSample,
                                components * bytesPerSample);
            } else {
                for (uint32_t x = 0; x < width; ++x)
                    std::memcpy(dst + (x * components + plane) * bytesPerSample,
                                line.data() + x * bytesPerSample, bytesPerSample);
            }
        }
    }
    return ok();
}

Result decodeTiff(const std::string& path, DecodedImage& out) {
    std::string message;
    out.typeIdentifier = "public.tiff";
    int64_t fileSize = 0;
    std::unique_ptr<TIFF, TiffCloser> tif;
    Result opened = openTiff(path, message, &fileSize, tif);
    if (opened.status != Status::Ok) return opened;

    TiffLayout l;
    Result r = readTiffLayout(tif.get(), &l);
    if (r.status != Status::Ok) return r;
    out.storedWidth = int(l.width);
    out.storedHeight = int(l.height);
    r = checkTiffLayout(tif.get(), l, fileSize);
    if (r.status != Status::Ok) return r;

    uint32_t iccLength = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc)
        out.iccProfile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccLength);
    readTiffAlpha(tif.get(), &l);

    if (tiffReadsDirect(tif.get(), l)) return decodeTiffDirect(tif.get(), l, out, message);
    r = decodeTiffRGBA(tif.get(), out, message);
    if (r.status != Status::Ok) out.pixels.clear();
    return r;
}

// ---------------------------------------------------------------------------------------------
// HEIF / HEIC

namespace {
struct HeifDeleter {
    void operator()(heif_context* p) const { heif_context_free(p); }
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
    void operator()(heif_image* p) const { heif_image_release(p); }
    void operator()(heif_decoding_options* p) const { heif_decoding_options_free(p); }
};
}  // namespace

// The sizes that the boxes declare are checked against the cap before anything is decoded.
static Result checkHeifLayout(const std::string& path) {
    HeifLayout layout;
    std::string why;
    if (!readHeifLayout(path, &layout, &why))
        return fail(Status::Corrupt, "HEIF data cannot be decoded: " + why);
    for (const auto& size : layout.itemSizes)
        if (!sizeAllowed(size.first, size.second)) return tooLarge(size.first, size.second);
    if (layout.grid) {
        if (!sizeAllowed(layout.canvasWidth, layout.canvasHeight))
            return tooLarge(layout.canvasWidth, layout.canvasHeight);
        if (layout.canvasWidth != layout.itemSizes[0].first ||
            layout.canvasHeight != layout.itemSizes[0].second)
            return fail(Status::Corrupt,
                        "HEIF data cannot be decoded: the grid's size is not the declared size");
    }
    return ok();
}

static void readHeifProfile(const heif_image_handle* handle, DecodedImage& out) {
    heif_color_profile_type profileType = heif_image_handle_get_color_profile_type(handle);
    if (profileType != heif_color_profile_type_prof && profileType != heif_color_profile_type_rICC)
        return;
    size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    std::vector<uint8_t> icc(size);
    if (size && heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
        out.iccProfile = std::move(icc);
}

static void readHeifExif(const heif_image_handle* handle, DecodedImage& out) {
    heif_item_id exifId = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &exifId, 1) != 1) return;
    size_t size = heif_image_handle_get_metadata_size(handle, exifId);
    std::vector<uint8_t> block(size);
    if (size > 4 &&
        heif_image_handle_get_metadata(handle, exifId, block.data()).code == heif_error_Ok) {
        // The block starts with the offset of the TIFF header after these 4 bytes.
        uint32_t offset = (uint32_t(block[0]) << 24) | (uint32_t(block[1]) << 16) |
                          (uint32_t(block[2]) << 8) | block[3];
        if (offset < size - 4) out.exif.assign(block.begin() + 4 + offset, block.end());
    }
}

Result decodeHeif(const std::string& path, DecodedImage& out) {
    out.typeIdentifier = "public.heic";
    std::unique_ptr<heif_context, HeifDeleter> ctx(heif_context_alloc());
    if (!ctx) return fail(Status::NoMemory, "not enough memory to decode the image");
    // libheif's own limit is no looser than our cap; the grid and tile sizes the boxes give
    // are checked against the cap before anything is decoded.
    heif_context_set_maximum_image_size_limit(ctx.get(), kHeifMaxSide);
    heif_error err = heif_context_read_from_file(ctx.get(), path.c_str(), nullptr);
    if (err.code != heif_error_Ok)
        return fail(Status::Corrupt, std::string("HEIF data cannot be decoded: ") + err.message);
    heif_image_handle* rawHandle = nullptr;
    err = heif_context_get_primary_image_handle(ctx.get(), &rawHandle);
    std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    if (err.code != heif_error_Ok)
        return fail(Status::Corrupt, std::string("HEIF data cannot be decoded: ") + err.message);

    int width = heif_image_handle_get_width(handle.get());
    int height = heif_image_handle_get_height(handle.get());
    out.storedWidth = width;
    out.storedHeight = height;
    if (!sizeAllowed(width, height)) return tooLarge(width, height);
    Result checked = checkHeifLayout(path);
    if (checked.status != Status::Ok) return checked;
    bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    readHeifProfile(handle.get(), out);
    readHeifExif(handle.get(), out);

    std::unique_ptr<heif_decoding_options, HeifDeleter> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    err = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options.get());
    std::unique_ptr<heif_image, HeifDeleter> image(rawImage);
    if (err.code != heif_error_Ok)
        return fail(Status::Corrupt, std::string("HEIF data cannot be decoded: ") + err.message);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    width = heif_image_get_width(image.get(), heif_channel_interleaved);
    height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane) return fail(Status::Corrupt, "HEIF data cannot be decoded: no picture");
    if (width != out.storedWidth || height != out.storedHeight)
        return fail(Status::Corrupt,
                    "HEIF data cannot be decoded: the picture is not the declared size");
    Result r = allocatePixels(out, width, height, 8, alpha ? 4 : 3);
    if (r.status != Status::Ok) return r;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.pixels.data() + size_t(y) * out.bytesPerRow, plane + size_t(y) * stride,
                    out.bytesPerRow);
    out.hasAlpha = alpha;
    out.alphaPremultiplied = alpha && heif_image_is_premultiplied_alpha(image.get());
    // The container's rotation and mirroring are applied by the decoder.
    out.orientationApplied = true;
    return ok();
}

// ---------------------------------------------------------------------------------------------
// BMP through Qt

Result decodeBmp(const std::string& path, DecodedImage& out) {
    out.typeIdentifier = "com.microsoft.bmp";
    std::string why;
    int64_t fileSize = 0;
    const int fd = filecheck::openRegular(path, &why, &fileSize);
    if (fd < 0) return fail(Status::OpenFailed, path + ": " + why);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(Status::OpenFailed, path + ": " + file.errorString().toStdString());
    }
    // The headers are checked before Qt allocates the picture they declare: a size within the
    // cap, and pixel rows that are all in the file.
    unsigned char head[64] = {0};
    const qint64 headLength = file.peek(reinterpret_cast<char*>(head), sizeof head);
    readpolicy::BmpLayout layout;
    const bool fits = readpolicy::checkBmpLayout(head, size_t(std::max<qint64>(headLength, 0)),
                                                 fileSize, &layout, &why);
    out.storedWidth = layout.width;
    out.storedHeight = layout.height;
    if (!fits) return fail(Status::Corrupt, "BMP data cannot be decoded: " + why);
    // Palette pictures (8 bits per pixel or fewer) are not RGB.
    if (layout.bitsPerPixel <= 8) return notRGB();
    QImageReader reader(&file, "bmp");
    QImage image = reader.read();
    if (image.isNull())
        return fail(Status::Corrupt,
                    "BMP data cannot be decoded: " + reader.errorString().toStdString());
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
        case QImage::Format_Alpha8:
            return notRGB();
        default:
            break;
    }
    bool alpha = image.hasAlphaChannel();
    image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    Result r = allocatePixels(out, image.width(), image.height(), 8, alpha ? 4 : 3);
    if (r.status != Status::Ok) return r;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.pixels.data() + size_t(y) * out.bytesPerRow, image.constScanLine(y),
                    out.bytesPerRow);
    out.hasAlpha = alpha;
    return ok();
}

// ---------------------------------------------------------------------------------------------
// Camera RAW through LibRaw

Result decodeRaw(const std::string& path, int previewMaxDim, DecodedImage& out) {
    const std::string ext = lowerExtension(path);
    out.typeIdentifier = ext == "dng"   ? "com.adobe.raw-image"
                         : ext == "nef" ? "com.nikon.raw-image"
                         : ext == "orf" ? "com.olympus.raw-image"
                         : ext == "cr2" ? "com.canon.cr2-raw-image"
                         : ext == "arw" ? "com.sony.arw-raw-image"
                                        : "com.fuji.raw-image";
    std::unique_ptr<LibRaw> raw;
    try {
        raw = std::make_unique<LibRaw>(0);
    } catch (const std::bad_alloc&) {
        return fail(Status::NoMemory, "not enough memory to decode the image");
    }
    libraw_output_params_t& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.output_color = 1;  // sRGB
    params.output_bps = 8;
    params.user_flip = 0;  // stored orientation; the metadata says how to turn it
    int rc = raw->open_file(path.c_str());
    if (rc != LIBRAW_SUCCESS)
        return fail(rc == LIBRAW_FILE_UNSUPPORTED ? Status::Unsupported : Status::Corrupt,
                    std::string("RAW data cannot be decoded: ") + libraw_strerror(rc));
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    out.storedWidth = sizes.width;
    out.storedHeight = sizes.height;
    if (!sizeAllowed(sizes.raw_width, sizes.raw_height) || !sizeAllowed(sizes.width, sizes.height))
        return tooLarge(sizes.width, sizes.height);
    std::string why;
    if (!rawDataInFile(*raw, &why))
        return fail(Status::Corrupt, "RAW data cannot be decoded: " + why);
    if (previewMaxDim > 0 && std::max(sizes.width, sizes.height) / 2 >= previewMaxDim)
        params.half_size = 1;
    switch (sizes.flip) {
        case 3:
            out.orientationHint = 3;
            break;
        case 5:
            out.orientationHint = 8;
            break;
        case 6:
            out.orientationHint = 6;
            break;
        default:
            out.orientationHint = 1;
            break;
    }
    if ((rc = raw->unpack()) != LIBRAW_SUCCESS || (rc = raw->dcraw_process()) != LIBRAW_SUCCESS)
        return fail(Status::Corrupt,
                    std::string("RAW data cannot be decoded: ") + libraw_strerror(rc));
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
    if (!image)
        return fail(Status::Corrupt,
                    std::string("RAW data cannot be decoded: ") + libraw_strerror(rc));
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> guard(
        image, [](libraw_processed_image_t* p) { LibRaw::dcraw_clear_mem(p); });
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8)
        return fail(Status::Unsupported, "RAW data cannot be decoded: unexpected output");
    if (image->colors != 3) return notRGB();
    Result r = allocatePixels(out, image->width, image->height, 8, 3);
    if (r.status != Status::Ok) return r;
    if (size_t(image->data_size) < out.pixels.size())
        return fail(Status::Corrupt, "RAW data cannot be decoded: short output");
    std::memcpy(out.pixels.data(), image->data, out.pixels.size());
    return ok();
}

}  // namespace imagedecode
