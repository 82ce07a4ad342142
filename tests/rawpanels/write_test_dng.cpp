// Writes a small Bayer DNG with the shared DNG writer (used by the screenshot scripts and as a
// seed maker). Options: --grid (a line grid instead of a grey ramp), --photo FILE (the scene of
// a photograph, its sRGB made linear again), --lens (tagged as a camera and lens the lens
// database knows, 10 mm at f/8), --white N (white level).
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dng_writer.h"

int main(int argc, char** argv) {
    dng_writer::Options o;
    std::string path;
    bool grid = false;
    QImage photo;
    int sizes = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--grid") == 0) {
            grid = true;
        } else if (std::strcmp(a, "--lens") == 0) {
            o.make = "Canon";
            o.model = "Canon EOS 40D";
            o.lens = "Canon EF-S 10-22mm f/3.5-4.5 USM";
            o.focalLength = 10;
            o.aperture = 8;
        } else if (std::strcmp(a, "--photo") == 0 && i + 1 < argc) {
            photo = QImage(QString::fromLocal8Bit(argv[++i])).convertToFormat(QImage::Format_RGB32);
            if (photo.isNull()) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 1;
            }
        } else if (std::strcmp(a, "--white") == 0 && i + 1 < argc) {
            o.white = uint16_t(std::atoi(argv[++i]));
        } else if (path.empty()) {
            path = a;
        } else if (sizes == 0) {
            o.width = std::atoi(a);
            ++sizes;
        } else if (sizes == 1) {
            o.height = std::atoi(a);
            ++sizes;
        }
    }
    if (grid) o.scene = dng_writer::grid(o.width, o.height, 12);
    if (!photo.isNull()) {
        if (sizes == 0) {
            o.width = photo.width();
            o.height = photo.height();
        }
        photo = photo.scaled(o.width, o.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        o.scene = [photo](int x, int y) -> dng_writer::Rgb {
            const QRgb c = photo.pixel(x, y);
            auto linear = [](int v) {
                const float s = float(v) / 255.f;
                return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
            };
            // Highlights a stop below white, as a camera exposes.
            return {0.5f * linear(qRed(c)), 0.5f * linear(qGreen(c)), 0.5f * linear(qBlue(c))};
        };
    }
    if (path.empty() || o.width < 22 || o.height < 22) {
        std::fprintf(
            stderr,
            "usage: %s OUTPUT.dng [WIDTH HEIGHT] [--grid | --photo FILE] [--lens] [--white N]\n",
            argv[0]);
        return 2;
    }
    return dng_writer::write(path, o) ? 0 : 1;
}
