#include "bench_image_io.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

std::string lowerExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, err->message);
    longjmp(err->jump, 1);
}

bool readJpeg(FILE* f, BenchImage& image, std::string& error) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.rgb.data() + static_cast<size_t>(cinfo.output_scanline) * image.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool readPng(FILE* f, BenchImage& image, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "damaged PNG file";
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const bool deep = png_get_bit_depth(png, info) == 16;
    if (deep)
        png_set_swap(png);  // native 16-bit words
    png_set_strip_alpha(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.bits = deep ? 16 : 8;
    const size_t samples = static_cast<size_t>(image.width) * image.height * 3;
    image.rgb.clear();
    image.rgb16.clear();
    std::vector<png_bytep> rows(image.height);
    if (deep) {
        image.rgb16.assign(samples, 0);
        for (int y = 0; y < image.height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(image.rgb16.data() +
                                                  static_cast<size_t>(y) * image.width * 3);
    } else {
        image.rgb.assign(samples, 0);
        for (int y = 0; y < image.height; ++y)
            rows[y] = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool readPpm(FILE* f, BenchImage& image, std::string& error) {
    int w = 0, h = 0, maxv = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &maxv) != 3 || w <= 0 || h <= 0 || maxv != 255 ||
        w > 65535 || h > 65535) {
        error = "not an 8-bit binary PPM file";
        return false;
    }
    std::fgetc(f);
    image.width = w;
    image.height = h;
    image.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    if (std::fread(image.rgb.data(), 1, image.rgb.size(), f) != image.rgb.size()) {
        error = "PPM file is truncated";
        return false;
    }
    return true;
}

bool writeJpeg(FILE* f, const BenchImage& image, std::string& error) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> high(image.bits == 16 ? static_cast<size_t>(image.width) * 3 : 0);
    while (cinfo.next_scanline < cinfo.image_height) {
        const size_t start = static_cast<size_t>(cinfo.next_scanline) * image.width * 3;
        JSAMPROW row;
        if (image.bits == 16) {
            for (size_t i = 0; i < high.size(); ++i)
                high[i] = static_cast<uint8_t>(image.rgb16[start + i] >> 8);
            row = high.data();
        } else {
            row = const_cast<uint8_t*>(image.rgb.data()) + start;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool writePng(FILE* f, const BenchImage& image, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, f);
    const bool deep = image.bits == 16;
    png_set_IHDR(png, info, image.width, image.height, deep ? 16 : 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (deep) {
        // As the platform's writer: the Up filter alone and the fastest level for 16-bit samples.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(png, 1);
        png_set_swap(png);
    }
    for (int y = 0; y < image.height; ++y) {
        const size_t row = static_cast<size_t>(y) * image.width * 3;
        png_write_row(png, deep ? reinterpret_cast<png_const_bytep>(image.rgb16.data() + row)
                                : image.rgb.data() + row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool readImage(const std::string& path, BenchImage& image, std::string& error) {
    image = BenchImage();
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    unsigned char magic[4] = {0, 0, 0, 0};
    size_t n = std::fread(magic, 1, 4, f.get());
    std::rewind(f.get());
    if (n >= 2 && magic[0] == 0xFF && magic[1] == 0xD8) return readJpeg(f.get(), image, error);
    if (n >= 4 && magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G')
        return readPng(f.get(), image, error);
    if (n >= 2 && magic[0] == 'P' && magic[1] == '6') return readPpm(f.get(), image, error);
    error = "unsupported file type (JPEG, PNG and PPM are read)";
    return false;
}

bool writeImage(const std::string& path, const BenchImage& image, std::string& error) {
    const std::string ext = lowerExtension(path);
    if (ext != "jpg" && ext != "jpeg" && ext != "png") {
        error = "unsupported output type (JPEG and PNG are written)";
        return false;
    }
    const std::string temp = path + ".part";
    bool ok;
    {
        File f(std::fopen(temp.c_str(), "wb"));
        if (!f) {
            error = std::string("cannot create: ") + std::strerror(errno);
            return false;
        }
        ok = ext == "png" ? writePng(f.get(), image, error) : writeJpeg(f.get(), image, error);
        if (ok && (std::fflush(f.get()) != 0 || std::ferror(f.get()))) {
            error = std::string("write failed: ") + std::strerror(errno);
            ok = false;
        }
        if (std::fclose(f.release()) != 0 && ok) {
            error = std::string("write failed: ") + std::strerror(errno);
            ok = false;
        }
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::string("cannot rename: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool writePpm(const std::string& path, const BenchImage& image) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    bool ok = true;
    if (image.bits == 16) {
        std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
        for (int y = 0; y < image.height && ok; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<uint8_t>(image.rgb16[y * row.size() + i] >> 8);
            ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
        }
    } else {
        ok = std::fwrite(image.rgb.data(), 1, image.rgb.size(), f) == image.rgb.size();
    }
    return std::fclose(f) == 0 && ok;
}

BenchImage generateImage(int width, int height, unsigned seed) {
    BenchImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 4.0f);
    const float castR = 0.85f + 0.1f * static_cast<float>(seed % 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float fy = static_cast<float>(y) / height, fx = static_cast<float>(x) / width;
            float r = 60 + 120 * (1 - fy), g = 80 + 110 * (1 - fy), b = 120 + 120 * (1 - fy);
            float dx = fx - 0.5f, dy = fy - 0.6f;
            if (dx * dx + dy * dy < 0.04f) {
                r = 190;
                g = 130;
                b = 100;
            }
            float n = noise(rng);
            uint8_t* p = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(std::clamp(r * castR * 0.7f + n, 0.0f, 255.0f));
            p[1] = static_cast<uint8_t>(std::clamp(g * 0.7f + n, 0.0f, 255.0f));
            p[2] = static_cast<uint8_t>(std::clamp(b * 0.7f + n, 0.0f, 255.0f));
        }
    }
    return image;
}
