// Hostile inputs for the readers' tests: entries named as pictures that are no regular file (a
// named pipe, a folder, a socket, a link to a device) and small files whose headers declare
// pictures past the decoding limit. Shared by the program's and the corrector's tests.
#ifndef KESTRUM_TESTS_HOSTILE_FILES_H
#define KESTRUM_TESTS_HOSTILE_FILES_H

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace hostile {

struct Entry {
    std::string name;
    std::string path;
    std::string reason;  // what the refusal must say
};

// A named pipe, a folder, a socket and a link to a device in `dir`, each named as a JPEG, with
// the reason each must be refused for. Entries the system does not let us make are left out.
inline std::vector<Entry> specialEntries(const std::string& dir) {
    std::vector<Entry> entries;
    const std::string fifo = dir + "/pipe.jpg";
    if (mkfifo(fifo.c_str(), 0600) == 0) entries.push_back({"pipe.jpg", fifo, "a named pipe"});
    const std::string folder = dir + "/folder.jpg";
    if (mkdir(folder.c_str(), 0700) == 0) entries.push_back({"folder.jpg", folder, "a folder"});
    const std::string socketPath = dir + "/socket.jpg";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (s >= 0 && socketPath.size() < sizeof address.sun_path) {
        std::strcpy(address.sun_path, socketPath.c_str());
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            entries.push_back({"socket.jpg", socketPath, "a socket"});
    }
    if (s >= 0) ::close(s);
    const std::string device = dir + "/zero.jpg";
    if (::symlink("/dev/zero", device.c_str()) == 0)
        entries.push_back({"zero.jpg", device, "a device"});
    return entries;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Writes a colour JPEG of width x height: `setup` sets the compressor up after the defaults,
// `fill` writes row y (width x 3 samples).
inline bool writeRgbJpeg(const std::string& path, int width, int height,
                         const std::function<void(jpeg_compress_struct&)>& setup,
                         const std::function<void(int, unsigned char*)>& fill) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    setup(c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        fill(y, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

// A JPEG of 8 x 8 pixels (baseline, or arithmetic-coded) whose frame header declares width x
// height: a few hundred bytes that claim a huge picture.
inline bool writeJpegDeclaring(const std::string& path, int width, int height,
                               bool arithmetic = false) {
    if (!writeRgbJpeg(
            path, 8, 8, [&](jpeg_compress_struct& c) { c.arith_code = arithmetic ? TRUE : FALSE; },
            [](int, unsigned char* row) { std::fill(row, row + 8 * 3, 0); }))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t sof = bytes.find(arithmetic ? "\xFF\xC9" : "\xFF\xC0");
    if (sof == std::string::npos || sof + 9 > bytes.size()) return false;
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    writeBytes(path, bytes);
    return true;
}

// A PNG of a header and an end chunk only, declaring an 8-bit RGB picture of width x height.
inline void writePngDeclaring(const std::string& path, uint32_t width, uint32_t height) {
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&be32](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
    };
    const std::string ihdr = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    writeBytes(path, std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", ""));
}

// An uncompressed RGB TIFF of one strip declaring width x height pixels, whose strip the file
// does not hold: a few dozen bytes that claim a big picture.
inline void writeTiffDeclaring(const std::string& path, uint32_t width, uint32_t height) {
    std::string bytes("II*\0\x08\0\0\0", 8);
    auto u16 = [&bytes](unsigned v) { bytes += std::string{char(v & 0xFF), char(v >> 8)}; };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const struct {
        unsigned tag, type;
        uint32_t value;
    } entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8},      {262, 3, 2},
        {273, 4, 200},   {277, 3, 3},      {278, 4, height}, {279, 4, width * 3 * height}};
    u16(sizeof entries / sizeof entries[0]);
    for (const auto& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(1);
        if (e.type == 3) {
            u16(e.value);
            u16(0);
        } else {
            u32(e.value);
        }
    }
    u32(0);
    writeBytes(path, bytes);
}

// A little-endian TIFF of one directory: `data` right after the header, then the directory of
// `entries` (in tag order), then the values that do not fit in an entry. Offsets into the file
// of bytes in `data` are 8 + their place there.
struct TiffEntry {
    uint16_t tag, type;                 // SHORT (3), LONG (4), RATIONAL (5), SRATIONAL (10) ...
    std::vector<uint32_t> values;       // ... numbers (two a rational), or
    std::string bytes = std::string();  // BYTE (1), ASCII (2) and UNDEFINED (7) values
};
inline std::string tiffFile(const std::vector<TiffEntry>& entries, const std::string& data) {
    std::string out("II*\0\0\0\0\0", 8);
    out += data;
    if (out.size() % 2) out += '\0';
    const uint32_t directory = uint32_t(out.size());
    out[4] = char(directory & 0xFF);
    out[5] = char(directory >> 8 & 0xFF);
    out[6] = char(directory >> 16 & 0xFF);
    out[7] = char(directory >> 24);
    auto put16 = [](std::string& to, unsigned v) {
        to += std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
    };
    auto put32 = [&put16](std::string& to, uint32_t v) {
        put16(to, v & 0xFFFF);
        put16(to, v >> 16);
    };
    std::string tail;
    uint32_t tailAt = directory + 2 + 12 * uint32_t(entries.size()) + 4;
    put16(out, unsigned(entries.size()));
    for (const TiffEntry& e : entries) {
        std::string value;
        uint32_t count = 0;
        if (e.type == 1 || e.type == 2 || e.type == 7) {
            value = e.bytes;
            if (e.type == 2) value += '\0';
            count = uint32_t(value.size());
        } else {
            for (uint32_t v : e.values) e.type == 3 ? put16(value, v) : put32(value, v);
            count = uint32_t(e.type == 5 || e.type == 10 ? e.values.size() / 2 : e.values.size());
        }
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, count);
        if (value.size() <= 4) {
            out += value + std::string(4 - value.size(), '\0');
        } else {
            put32(out, tailAt + uint32_t(tail.size()));
            tail += value;
            if (tail.size() % 2) tail += '\0';
        }
    }
    put32(out, 0);
    return out + tail;
}

// The tags of a Bayer (RGGB) DNG of 16-bit samples, in tag order around the strip tags.
inline std::vector<TiffEntry> dngTags(uint32_t width, uint32_t height, unsigned compression,
                                      uint32_t offset, uint32_t bytes) {
    return {
        {254, 4, {0}},
        {256, 4, {width}},
        {257, 4, {height}},
        {258, 3, {16}},
        {259, 3, {compression}},
        {262, 3, {32803}},  // colour filter array
        {271, 2, {}, "Kestrum"},
        {272, 2, {}, "Test Camera"},
        {273, 4, {offset}},
        {274, 3, {1}},
        {277, 3, {1}},
        {278, 4, {height}},
        {279, 4, {bytes}},
        {284, 3, {1}},
        {33421, 3, {2, 2}},
        {33422, 1, {}, std::string("\0\1\1\2", 4)},
        {50706, 1, {}, std::string("\1\4\0\0", 4)},
        {50707, 1, {}, std::string("\1\1\0\0", 4)},
        {50708, 2, {}, "Kestrum Test Camera"},
        {50717, 4, {65535}},
        {50721, 10, {1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1}},
        {50728, 5, {1, 1, 1, 1, 1, 1}},
        {50778, 3, {21}},
    };
}

// A DNG whose one strip is lossless JPEG (predictor 1, one component) of a width x height
// sensor: a ramp coded in full, or with `codedRows` set only its first rows coded, the rest
// of the strip missing while the headers declare the whole sensor.
inline std::string losslessDng(uint32_t width, uint32_t height, int codedRows = -1) {
    // Difference categories 0 to 2 in two bits, then category k in k bits up to 15.
    std::vector<uint8_t> counts(16, 0), symbols;
    counts[1] = 3;
    for (int k = 3; k <= 15; ++k) counts[size_t(k - 1)] = 1;
    for (int k = 0; k <= 15; ++k) symbols.push_back(uint8_t(k));
    std::vector<uint32_t> code(16), length(16);
    uint32_t next = 0;
    size_t at = 0;
    for (int bits = 1; bits <= 16; ++bits, next <<= 1)
        for (int n = 0; n < counts[size_t(bits - 1)]; ++n, ++at, ++next) {
            code[symbols[at]] = next;
            length[symbols[at]] = uint32_t(bits);
        }
    std::string jpeg("\xFF\xD8\xFF\xC4", 4);
    const size_t dhtLength = 2 + 1 + 16 + symbols.size();
    jpeg += char(dhtLength >> 8);
    jpeg += char(dhtLength & 0xFF);
    jpeg += '\0';
    for (uint8_t c : counts) jpeg += char(c);
    for (uint8_t v : symbols) jpeg += char(v);
    jpeg += std::string("\xFF\xC3\0\x0B\x10", 5);
    jpeg += {char(height >> 8), char(height & 0xFF), char(width >> 8), char(width & 0xFF)};
    jpeg += std::string("\x01\x01\x11\x00", 4);
    jpeg += std::string("\xFF\xDA\0\x08\x01\x01\x00\x01\x00\x00", 10);
    uint64_t bitBuffer = 0;
    int bitCount = 0;
    auto put = [&](uint32_t bits, uint32_t n) {
        bitBuffer = bitBuffer << n | (bits & ((1u << n) - 1));
        bitCount += int(n);
        while (bitCount >= 8) {
            const char byte = char(bitBuffer >> (bitCount - 8) & 0xFF);
            jpeg += byte;
            if (byte == '\xFF') jpeg += '\0';
            bitCount -= 8;
        }
    };
    const uint32_t rows = codedRows < 0 ? height : std::min<uint32_t>(height, uint32_t(codedRows));
    auto value = [](uint32_t x, uint32_t y) { return int(4096 + 64 * (x % 512) + 32 * (y % 512)); };
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const int predicted = x > 0 ? value(x - 1, y) : y > 0 ? value(0, y - 1) : 32768;
            const int diff = value(x, y) - predicted;
            uint32_t category = 0;
            for (int magnitude = diff < 0 ? -diff : diff; magnitude; magnitude >>= 1) ++category;
            put(code[category], length[category]);
            if (category) put(uint32_t(diff < 0 ? diff - 1 : diff), category);
        }
    if (bitCount) put(0xFF, uint32_t(8 - bitCount));
    jpeg += std::string("\xFF\xD9", 2);
    return tiffFile(dngTags(width, height, 7, 8, uint32_t(jpeg.size())), jpeg);
}

// An 8-bit RGB TIFF of width x height pixels in `strips` deflate strips that all point at the
// same one stream of a black strip: a few kilobytes that decode to the whole picture.
inline std::string deflateStripsSharingOne(uint32_t width, uint32_t height, uint32_t strips) {
    const uint32_t rows = (height + strips - 1) / strips;
    std::string black(size_t(width) * 3 * rows, '\0');
    uLongf size = compressBound(uLong(black.size()));
    std::string stream(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&stream[0]), &size,
              reinterpret_cast<const Bytef*>(black.data()), uLong(black.size()), 9);
    stream.resize(size);
    return tiffFile({{256, 4, {width}},
                     {257, 4, {height}},
                     {258, 3, {8, 8, 8}},
                     {259, 3, {8}},
                     {262, 3, {2}},
                     {273, 4, std::vector<uint32_t>(strips, 8)},
                     {277, 3, {3}},
                     {278, 4, {rows}},
                     {279, 4, std::vector<uint32_t>(strips, uint32_t(stream.size()))},
                     {284, 3, {1}}},
                    stream);
}

// A progressive colour JPEG of a ramp in `scans` scans (4 to 190): the DC of all components,
// then each component's AC coefficients in bands of about equal width.
inline bool writeProgressiveJpeg(const std::string& path, int width, int height, int scans) {
    if (scans < 4 || scans > 1 + 3 * 63) return false;
    std::vector<jpeg_scan_info> script(1);
    script[0].comps_in_scan = 3;
    for (int c = 0; c < 3; ++c) script[0].component_index[c] = c;
    script[0].Ss = script[0].Se = script[0].Ah = script[0].Al = 0;
    for (int c = 0; c < 3; ++c) {
        const int bands = (scans - 1) / 3 + (c < (scans - 1) % 3 ? 1 : 0);
        for (int b = 0; b < bands; ++b) {
            jpeg_scan_info s{};
            s.comps_in_scan = 1;
            s.component_index[0] = c;
            s.Ss = 1 + 63 * b / bands;
            s.Se = 63 * (b + 1) / bands;
            script.push_back(s);
        }
    }
    return writeRgbJpeg(
        path, width, height,
        [&](jpeg_compress_struct& c) {
            c.scan_info = script.data();
            c.num_scans = int(script.size());
        },
        [&](int y, unsigned char* row) {
            for (int x = 0; x < width; ++x) {
                row[size_t(x) * 3] = (unsigned char)(x * 255 / std::max(1, width - 1));
                row[size_t(x) * 3 + 1] = (unsigned char)(y * 255 / std::max(1, height - 1));
                row[size_t(x) * 3 + 2] = 96;
            }
        });
}

// Resets the process's peak resident size, so that VmHWM measures from here; false where the
// system does not allow it.
inline bool resetResidentPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS"); 0 when it cannot be read.
inline double statusMB(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb / 1024.0;
}

}  // namespace hostile

#endif
