/*
 * Finds the EXIF block in a PNG file's chunks and supplies it where exiv2 yields none.
 * readMetadataWithPngExif asks exiv2 first and falls back to readPngExif, which walks the chunks
 * in file order. An eXIf chunk goes straight to tiffOf; a text chunk goes through textChunkExif,
 * which inflates it if compressed, decodes the hex with decodeRawProfile and ends in tiffOf as
 * well. An empty vector means that nothing usable was found, and sizes are checked against a cap
 * before data is stored.
 */
#include "PngExif.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <stdexcept>

#include "FileChecks.h"
#include "ReadPolicy.h"

namespace {

// Lets unique_ptr close the file on each early return of readPngExif.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

uint32_t bigEndian32(const unsigned char* p) {
    // The casts come before the shifts because a byte of 128 or more shifted by 24 would not fit a
    // signed int. Bytes 0, 0, 1, 2 give 258.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool isTiff(const std::vector<uint8_t>& data) {
    // The size test keeps memcmp inside the data; memcmp is needed because both marks contain a
    // zero byte.
    return data.size() >= 8 &&
           (std::memcmp(data.data(), "II*\0", 4) == 0 || std::memcmp(data.data(), "MM\0*", 4) == 0);
}

// The TIFF structure of an EXIF block, with or without the header of a JPEG segment.
std::vector<uint8_t> tiffOf(std::vector<uint8_t> data) {
    static const char kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (data.size() >= 6 && std::memcmp(data.data(), kHeader, 6) == 0)
        data.erase(data.begin(), data.begin() + 6);
    if (!isTiff(data)) data.clear();
    return data;
}

// Inflates zlib data into text of at most maxBytes; false when it is damaged or longer.
bool inflateText(const unsigned char* data, size_t size, size_t maxBytes, std::string& text) {
    z_stream stream;
    // Zeroed allocator fields make zlib use its default memory functions.
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = uInt(size);
    unsigned char buffer[1 << 14];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const size_t produced = sizeof buffer - stream.avail_out;
        // Checked before appending, so the text never grows past maxBytes however far the data
        // expands. The error status makes the final test answer false.
        if (text.size() + produced > maxBytes) {
            status = Z_MEM_ERROR;
            break;
        }
        text.append(reinterpret_cast<const char*>(buffer), produced);
        // Input used up with nothing produced and no end mark means a cut-off stream, which counts
        // as damaged.
        if (produced == 0 && stream.avail_in == 0 && status == Z_OK) status = Z_DATA_ERROR;
    }
    // Once inflateInit has succeeded, every way out of the loop passes here, so the stream's
    // memory is released.
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

bool rawProfileKeyword(const std::string& keyword) {
    return keyword == "Raw profile type exif" || keyword == "Raw profile type APP1";
}

// The raw profile's EXIF of a text chunk's data; empty for other keywords.
std::vector<uint8_t> textChunkExif(const std::string& type, const std::vector<uint8_t>& data,
                                   size_t maxBytes) {
    // The keyword ends at the first zero byte; a chunk without one is rejected.
    const auto nul = std::find(data.begin(), data.end(), uint8_t(0));
    if (nul == data.end() || !rawProfileKeyword(std::string(data.begin(), nul))) return {};
    size_t at = size_t(nul - data.begin()) + 1;
    bool compressed = false;
    if (type == "zTXt") {
        // A zTXt chunk has one method byte after the keyword, and only 0, zlib's deflate, is
        // accepted.
        if (at >= data.size() || data[at] != 0) return {};
        compressed = true;
        ++at;
    } else if (type == "iTXt") {
        // Compression flag and method, then the language tag and translated keyword.
        if (at + 2 > data.size() || (data[at] == 1 && data[at + 1] != 0)) return {};
        compressed = data[at] == 1;
        at += 2;
        for (int field = 0; field < 2; ++field) {
            // Each pass steps over one zero-terminated field. A position at the very end searches
            // an empty range and is rejected.
            const auto end = std::find(data.begin() + ptrdiff_t(at), data.end(), uint8_t(0));
            if (end == data.end()) return {};
            at = size_t(end - data.begin()) + 1;
        }
    }
    // Two hex digits a byte, with line breaks.
    const size_t maxText = 2 * maxBytes + maxBytes / 16 + 256;
    std::string text;
    if (compressed) {
        if (!inflateText(data.data() + at, data.size() - at, maxText, text)) return {};
    } else {
        // The position is at most the data size here, so the subtraction cannot wrap.
        if (data.size() - at > maxText) return {};
        text.assign(data.begin() + ptrdiff_t(at), data.end());
    }
    return tiffOf(decodeRawProfile(text, maxBytes));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<uint8_t> decodeRawProfile(const std::string& text, size_t maxBytes) {
    // "\n" name "\n" spaces and a decimal length "\n" then the hex digits over many lines.
    size_t at = text.find_first_not_of('\n');
    if (at == std::string::npos) return {};
    at = text.find('\n', at);
    if (at == std::string::npos) return {};
    at = text.find_first_not_of(" \t\n", at);
    if (at == std::string::npos) return {};
    size_t length = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        length = length * 10 + size_t(text[at] - '0');
        digits = true;
        // Testing after each digit stops the number long before it could overflow: with a limit of
        // 1000, "1001" fails at its fourth digit.
        if (length > maxBytes) return {};
    }
    if (!digits || length == 0) return {};
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    // -1 means that no first digit is waiting. For "4D" the 4 is held, then 4 * 16 + 13 gives the
    // byte 77.
    int high = -1;
    for (; at < text.size() && bytes.size() < length; ++at) {
        const char c = text[at];
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        const int value = hexValue(c);
        if (value < 0) return {};
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(uint8_t(high * 16 + value));
            high = -1;
        }
    }
    // Too few digits reject the whole profile; text after the last needed digit is never looked
    // at.
    if (bytes.size() != length) return {};
    return bytes;
}

std::vector<uint8_t> readPngExif(const std::string& path) {
    int64_t fileSize = 0;
    std::unique_ptr<FILE, FileCloser> file(filecheck::fopenRegular(path, nullptr, &fileSize));
    if (!file) return {};
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 ||
        std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0)
        return {};
    const size_t cap = readpolicy::kMaxMetadataBytes;
    // The raw profile's text is about twice the bytes it holds.
    const int64_t maxChunk = int64_t(2 * cap + cap / 16 + 512);
    std::vector<uint8_t> fromText;
    int64_t at = 8;
    for (;;) {
        unsigned char head[8];
        // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each.
        if (at + 12 > fileSize || std::fread(head, 1, 8, file.get()) != 8) break;
        const int64_t length = bigEndian32(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (length > int64_t(0x7FFFFFFF) || at + 12 + length > fileSize || type == "IEND") break;
        const bool exif = type == "eXIf";
        // Once a text chunk has given a block, later text chunks are skipped, but the walk goes on
        // because a usable eXIf chunk further along takes precedence.
        const bool text = fromText.empty() && (type == "tEXt" || type == "zTXt" || type == "iTXt");
        // A chunk over its limit is passed over by seeking, without allocating memory for it.
        if ((exif && length <= int64_t(cap)) || (text && length <= maxChunk)) {
            std::vector<uint8_t> data(static_cast<size_t>(length));
            if (length > 0 && std::fread(data.data(), 1, data.size(), file.get()) != data.size())
                break;
            if (exif) {
                std::vector<uint8_t> tiff = tiffOf(std::move(data));
                if (!tiff.empty()) return tiff;
            } else {
                fromText = textChunkExif(type, data, cap);
            }
            if (std::fseek(file.get(), 4, SEEK_CUR) != 0) break;  // the CRC
        } else if (std::fseek(file.get(), long(length + 4), SEEK_CUR) != 0) {
            break;
        }
        // Keeps the offset in step with the file position: a chunk of 13 bytes at offset 8 puts
        // the next one at 33.
        at += 12 + length;
    }
    return fromText;
}

void readMetadataWithPngExif(Exiv2::Image& image, const std::string& path, Exiv2::ExifData& exif) {
    bool stopped = false;
    try {
        image.readMetadata();
    } catch (const Exiv2::AnyError&) {
        // Only a PNG file gets a second attempt; for other types the exiv2 error reaches the
        // caller.
        if (image.imageType() != Exiv2::ImageType::png) throw;
        stopped = true;
    }
    // After a stop the EXIF starts out empty, so whatever exiv2 had read of it is not used.
    exif = stopped ? Exiv2::ExifData() : image.exifData();
    if (!exif.empty()) return;
    const std::vector<uint8_t> block = readPngExif(path);
    // Fills the caller's EXIF only, not the image's own. A file without a block is an error only
    // if exiv2 had stopped; otherwise the EXIF just stays empty.
    if (!block.empty())
        Exiv2::ExifParser::decode(exif, block.data(), uint32_t(block.size()));
    else if (stopped)
        throw std::runtime_error("the metadata of " + path + " cannot be read");
}
