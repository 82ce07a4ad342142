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

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>
#include <fstream>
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

// A JPEG of 8 x 8 pixels (baseline, or arithmetic-coded) whose frame header declares width x
// height: a few hundred bytes that claim a huge picture.
inline bool writeJpegDeclaring(const std::string& path, int width, int height,
                               bool arithmetic = false) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    unsigned char row[8 * 3] = {0};
    for (int y = 0; y < 8; ++y) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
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
