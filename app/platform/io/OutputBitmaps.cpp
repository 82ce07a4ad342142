/*
 * Makes the pictures a save writes out: it takes raw sample buffers into QImages, turns, mirrors,
 * crops, straightens and scales them, converts depth and colour space, and adds resizing,
 * sharpening and a watermark. Pictures hold four premultiplied samples a pixel, 8 or 16 bits each,
 * and a step that needs straight colour converts there and back. Crop work runs in a fixed order:
 * quarter turns and mirrors with depth and colour first, then the small angle, crop and scale in
 * the turned frame. Copies share pixels until one is written, and functions that return a picture
 * answer null on failure, so callers must test before going on.
 */
#include "OutputBitmaps.h"

#include <QPainter>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BitmapUtils.h"
#include "CropGeometry.h"
#include "ExifOrientation.h"
#include "PlatformNumeric.h"

namespace OutputBitmaps {
namespace {

QImage::Format formatForBits(int bits) {
    return bits == 16 ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA8888_Premultiplied;
}

// A transparent picture, or one whose pixels the caller writes every one of when `cleared` is
// false.
PicturePtr makePicture(int width, int height, int bits, bool hasAlpha, ColorSpaceRef space,
                       bool cleared = true) {
    if (width <= 0 || height <= 0) return nullptr;
    auto picture = std::make_unique<OutputPicture>();
    picture->image = QImage(width, height, formatForBits(bits));
    if (picture->image.isNull()) return nullptr;  // could not allocate
    // QImage leaves new pixels uninitialised. Passing false for `cleared` is right only where the
    // caller writes the full width of every row; a drawing that may miss corners needs the fill.
    if (cleared) picture->image.fill(Qt::transparent);
    picture->hasAlpha = hasAlpha;
    picture->space = std::move(space);
    return picture;
}

// Walks the target and looks up the source of each pixel, so no target pixel is left unwritten.
// `Pixel` is an integer as wide as a whole pixel, which moves the four samples together unchanged.
// The target must already have the turned dimensions.
template <typename Pixel>
void remapPixels(const QImage& source, QImage& target, ExifOrientation orientation, bool flipX,
                 bool flipY) {
    const int W = source.width(), H = source.height();
    const int OW = target.width(), OH = target.height();
    for (int y = 0; y < OH; ++y) {
        Pixel* out = reinterpret_cast<Pixel*>(target.scanLine(y));
        // The mirror acts on upright coordinates, before they are mapped back to the stored
        // picture. With OH = 4, target row 0 reads upright row 3.
        const int ty = flipY ? OH - 1 - y : y;
        for (int x = 0; x < OW; ++x) {
            const int tx = flipX ? OW - 1 - x : x;
            int sx, sy;
            orientation.storedFromUpright(tx, ty, W - 1, H - 1, sx, sy);
            out[x] = reinterpret_cast<const Pixel*>(source.constScanLine(sy))[sx];
        }
    }
}

// Orientation o applied to the picture, then mirrored in the new frame.
PicturePtr remapped(const OutputPicture& picture, ExifOrientation orientation, bool flipX,
                    bool flipY) {
    // An orientation that swaps axes turns 600 x 400 into 400 x 600, so the target is sized from
    // the exchanged sides.
    const bool swap = orientation.swap;
    const int OW = swap ? picture.height() : picture.width();
    const int OH = swap ? picture.width() : picture.height();
    PicturePtr out =
        makePicture(OW, OH, picture.bitsPerSample(), picture.hasAlpha, picture.space, false);
    if (!out) return nullptr;
    // Four 16-bit samples fill a uint64_t and four 8-bit samples a uint32_t. Choosing the wrong
    // width would mix neighbouring pixels.
    if (picture.bitsPerSample() == 16)
        remapPixels<uint64_t>(picture.image, out->image, orientation, flipX, flipY);
    else
        remapPixels<uint32_t>(picture.image, out->image, orientation, flipX, flipY);
    return out;
}

int lmvFormatOf(const OutputPicture& picture) {
    return picture.bitsPerSample() == 16 ? LMV_FMT_RGBA16 : LMV_FMT_RGBA8;
}

}  // namespace

// Copies an interleaved transfer of three or four samples into a picture with its own pixels, so
// the transfer may be freed afterwards. Only data[0] is read; channel order comes from isBGR. Null
// for an unusable layout or when memory runs out.
PicturePtr pictureFromTransfer(const LMVImageTransfer& transfer, bool premultiplied,
                               ColorSpaceRef space) {
    const int bytesPerSample = transfer.format == 1 ? 2 : 1;
    const int samples = transfer.bytesPerPixel / bytesPerSample;
    // Format 1 with 6 bytes a pixel gives 3 samples and passes; 5 bytes a pixel fails the
    // remainder test. The row size is computed in 64 bits so that a large width cannot overflow,
    // and a stride shorter than a row, negative ones included, is refused.
    if (!transfer.data[0] || transfer.width <= 0 || transfer.height <= 0 ||
        (transfer.format != 0 && transfer.format != 1) ||
        transfer.bytesPerPixel % bytesPerSample != 0 || samples < 3 || samples > 4 ||
        int64_t(transfer.stride) < int64_t(transfer.width) * transfer.bytesPerPixel)
        return nullptr;
    // A fourth sample counts only when the transfer declares alpha. Otherwise it is ignored and
    // the maximum is written in its place.
    const bool alpha = transfer.hasAlpha && samples == 4;
    const int bits = bytesPerSample * 8;
    PicturePtr picture =
        makePicture(transfer.width, transfer.height, bits, alpha, std::move(space), false);
    if (!picture) return nullptr;
    const int r = transfer.isBGR ? 2 : 0, b = transfer.isBGR ? 0 : 2;
    for (int y = 0; y < transfer.height; ++y) {
        const uint8_t* row = transfer.data[0] + size_t(y) * size_t(transfer.stride);
        if (bits == 8) {
            uint8_t* out = picture->image.scanLine(y);
            for (int x = 0; x < transfer.width; ++x) {
                const uint8_t* p = row + size_t(x) * samples;
                out[4 * x + 0] = p[r];
                out[4 * x + 1] = p[1];
                out[4 * x + 2] = p[b];
                out[4 * x + 3] = alpha ? p[3] : 255;
            }
        } else {
            uint16_t* out = reinterpret_cast<uint16_t*>(picture->image.scanLine(y));
            for (int x = 0; x < transfer.width; ++x) {
                uint16_t p[4];
                // The row may start at an odd address, so the 16-bit samples are copied out
                // instead of being read through a cast pointer.
                std::memcpy(p, row + size_t(x) * samples * 2, size_t(samples) * 2);
                out[4 * x + 0] = p[r];
                out[4 * x + 1] = p[1];
                out[4 * x + 2] = p[b];
                out[4 * x + 3] = alpha ? p[3] : 65535;
            }
        }
    }
    if (alpha && !premultiplied) {
        // The samples were straight: reinterpret, then premultiply.
        QImage straight = picture->image;
        // The loop stored straight samples in an image labelled premultiplied. Relabelling changes
        // no bytes; the conversion after it then multiplies colour by alpha, for instance 200 at
        // alpha 128 of 255 becomes about 100. Converting without relabelling first would do
        // nothing, as the formats would match.
        straight.reinterpretAsFormat(bits == 16 ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
        picture->image = straight.convertToFormat(formatForBits(bits));
        if (picture->image.isNull()) return nullptr;
    }
    return picture;
}

// Wraps the transfer's buffer without copying it. The transfer keeps ownership and must outlive
// the picture and any copy still sharing its pixels. Samples are taken as already premultiplied.
PicturePtr pictureOverTransfer(const LMVImageTransfer& transfer, ColorSpaceRef space) {
    const int bytesPerSample = transfer.format == 1 ? 2 : 1;
    uint8_t* data = transfer.data[0];
    // Nothing is rearranged here, so the buffer must already match the QImage layout: R, G, B and
    // a fourth sample in that order, with data and stride aligned to 4 bytes as QImage requires.
    // Any other transfer gives null.
    if (!data || (transfer.format != 0 && transfer.format != 1) || transfer.isBGR ||
        transfer.width <= 0 || transfer.height <= 0 ||
        transfer.bytesPerPixel != 4 * bytesPerSample || transfer.data[1] != data + bytesPerSample ||
        transfer.data[2] != data + 2 * bytesPerSample || transfer.stride % 4 != 0 ||
        reinterpret_cast<uintptr_t>(data) % 4 != 0 ||
        int64_t(transfer.stride) < int64_t(transfer.width) * transfer.bytesPerPixel)
        return nullptr;
    auto picture = std::make_unique<OutputPicture>();
    picture->image = QImage(data, transfer.width, transfer.height, transfer.stride,
                            formatForBits(8 * bytesPerSample));
    if (picture->image.isNull()) return nullptr;
    picture->hasAlpha = transfer.hasAlpha;
    picture->space = std::move(space);
    return picture;
}

// True when the transfer has four samples a pixel and the fourth is the maximum in every one.
bool everyAlphaOpaque(const LMVImageTransfer& t) {
    const int bytesPerSample = t.format == 1 ? 2 : 1;
    // Three-sample pixels answer false, since there is no alpha to test.
    if (!t.data[0] || t.bytesPerPixel != 4 * bytesPerSample) return false;
    // The pixels of a row ANDed eight bytes at a time: two 8-bit pixels or one 16-bit pixel a
    // word, so that the alpha samples fall on the same bytes of every word.
    const size_t rowBytes = size_t(t.width) * size_t(t.bytesPerPixel);
    // A row of five 8-bit pixels is 20 bytes: two whole words and a 4-byte tail handled on its
    // own.
    const size_t words = rowBytes / 8;
    for (int y = 0; y < t.height; ++y) {
        const uint8_t* row = t.data[0] + size_t(y) * size_t(t.stride);
        uint64_t all[4] = {~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)};
        size_t i = 0;
        // ANDing keeps a bit set only if it was set in each word, so one alpha sample below the
        // maximum leaves a cleared bit in the result. Four separate accumulators are joined after
        // the loops.
        for (; i + 4 <= words; i += 4)
            for (size_t k = 0; k < 4; ++k) {
                uint64_t w;
                std::memcpy(&w, row + 8 * (i + k), 8);
                all[k] &= w;
            }
        for (; i < words; ++i) {
            uint64_t w;
            std::memcpy(&w, row + 8 * i, 8);
            all[0] &= w;
        }
        uint8_t bytes[12];
        const uint64_t word = all[0] & all[1] & all[2] & all[3];
        std::memcpy(bytes, &word, 8);
        // An odd 8-bit pixel at the end of the row.
        std::memset(bytes + 8, 0xFF, 4);
        // Without a tail these bytes stay 0xFF and cannot spoil the test below. A 16-bit pixel
        // fills a whole word, so it never leaves a tail.
        if (rowBytes % 8 != 0) std::memcpy(bytes + 8, row + 8 * words, 4);
        const bool opaque = bytesPerSample == 2
                                ? bytes[6] == 0xFF && bytes[7] == 0xFF
                                : bytes[3] == 0xFF && bytes[7] == 0xFF && bytes[11] == 0xFF;
        if (!opaque) return false;
    }
    return true;
}

// Sets alpha to the maximum while keeping the straight colour. Raising alpha directly on
// premultiplied samples would leave soft edges dark: 100 at alpha 128 stands for about 199, and
// that is what is kept. If the conversion cannot allocate, the picture stays as it was.
void makeOpaque(OutputPicture& picture) {
    const bool wide = picture.bitsPerSample() == 16;
    QImage straight =
        picture.image.convertToFormat(wide ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    if (straight.isNull()) return;
    const int width = straight.width();
    for (int y = 0; y < straight.height(); ++y) {
        uint8_t* row = straight.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (wide)
                reinterpret_cast<uint16_t*>(row)[4 * x + 3] = 65535;
            else
                row[4 * x + 3] = 255;
        }
    }
    // At full alpha, straight and premultiplied samples are equal, so changing the label is enough
    // and no arithmetic is needed.
    straight.reinterpretAsFormat(formatForBits(picture.bitsPerSample()));
    picture.image = straight;
}

// Turns a stored picture upright, or with `invert` puts an upright one back into its stored
// orientation.
PicturePtr orientedPicture(const OutputPicture& picture, int orientation, bool invert) {
    const ExifOrientation o = ExifOrientation::of(orientation);
    return remapped(picture, invert ? o.inverse() : o, false, false);
}

// Depth 0 asks for 8 bits and 1 for 16; any other value keeps the depth of the picture.
int bitsForDepthOption(int depth, int pictureBits) {
    if (depth == 0) return 8;
    if (depth == 1) return 16;
    return pictureBits;
}

// First stage of the crop: quarter turn, mirror, sample depth, then colour space. The source
// picture is left unchanged. A null `space` skips the colour conversion.
PicturePtr createFlipRotated90(const OutputPicture& picture, PlatformCropSettings& crop,
                               const SaveSettings& settings, const ColorSpaceRef& space) {
    // Only the mirrors and the turn are carried over. The crop rectangle and the small angle
    // belong to the later stage.
    PlatformCropSettings turn;
    turn.setBFlipX(crop.bFlipX());
    turn.setBFlipY(crop.bFlipY());
    turn.setCrop_alpha(crop.crop_alpha());
    const int quarterTurns = turn.getNumber90Rotations() % 4;
    PicturePtr out;
    if (turn.needCropRotate()) {
        // Index is the number of quarter turns: 1 takes EXIF orientation 6, a clockwise quarter
        // turn, 2 takes the half turn and 3 takes orientation 8. `remapped` mirrors after the
        // turn.
        static const int kTurnOrientation[4] = {1, 6, 3, 8};
        out = remapped(picture, ExifOrientation::of(kTurnOrientation[quarterTurns]), turn.bFlipX(),
                       turn.bFlipY());
    } else {
        out = std::make_unique<OutputPicture>(picture);  // shares the pixels until written
    }
    if (!out || out->image.isNull()) return nullptr;
    // Depth changes before colour, because the conversion below is built for `bits` and works in
    // place on samples of that size.
    const int bits = bitsForDepthOption(settings.depth(), picture.bitsPerSample());
    if (bits != out->bitsPerSample()) {
        out->image = out->image.convertToFormat(formatForBits(bits));
        if (out->image.isNull()) return nullptr;
    }
    if (space && (!out->space || !out->space->sameAs(*space))) {
        // The working picture holds sRGB samples. Each pixel is converted on its own, so bands
        // of rows converted at once give the samples of one pass.
        const SRGBConversion conversion(bits, true, *space);
        if (!conversion.valid()) return nullptr;
        // bits() detaches pixels still shared with the source. It is called once, before the bands
        // start, so that they all write to the same private copy.
        uint8_t* const pixels = out->image.bits();
        const int bytesPerLine = out->image.bytesPerLine();
        BitmapUtils::forRowBands(out->height(), [&](int y0, int y1) {
            conversion.convert(pixels + size_t(y0) * size_t(bytesPerLine), out->width(), y1 - y0,
                               bytesPerLine);
        });
        out->space = space;
    }
    return out;
}

// Second stage: crops, straightens and scales a picture whose quarter turns and mirrors are
// already applied. They are cleared in the copy so that they cannot act twice.
PicturePtr createScaledRotated45(const OutputPicture& picture, const PlatformCropSettings& crop,
                                 const SaveSettings& settings) {
    PlatformCropSettings copy = crop;
    copy.setBFlipX(false);
    copy.setBFlipY(false);
    copy.setCrop_alpha(0.0f);
    const float W = float(picture.width()), H = float(picture.height());
    LMVCropSettings record;
    copy.fillLMVCropSettings(&record);
    float bw = 1.0f, bh = 1.0f;
    // The fit scale shrinks or keeps the crop for the given angle, while bw and bh receive the
    // bounds used below as the part of the source to draw.
    const float scale = getFitScaleAndBoundRect(&record, W / H, &bw, &bh);
    copy.setCrop_w(copy.crop_w() * scale);
    copy.setCrop_h(copy.crop_h() * scale);
    // The crop fractions are single precision (584 / 876 of 876 rows is 583.99994): the pixel
    // counts are truncated once a few float steps of noise are taken off.
    const auto pixels = [](float fraction, float side) {
        // 583.99994 times the factor is about 584.0002, which truncates to 584 instead of 583.
        return truncToInt(double(fraction) * side * (1.0 + 4.0 * FLT_EPSILON));
    };
    const auto size = settings.getScaledSize(pixels(copy.crop_w(), W), pixels(copy.crop_h(), H));
    const int OW = size.first, OH = size.second;
    PicturePtr out = makePicture(OW, OH, picture.bitsPerSample(), picture.hasAlpha, picture.space);
    if (!out) return nullptr;
    // With a full crop, no angle and no resize there is nothing to resample, so the pixels are
    // shared instead of drawn.
    if (!copy.isFullCrop() || copy.angle45() != 0.0f || settings.bResize()) {
        // Both sides are divisors below. The negated test also refuses NaN.
        if (!(copy.crop_w() > 0.0f) || !(copy.crop_h() > 0.0f)) return nullptr;
        const float cx = copy.crop_center_x(), cy = copy.crop_center_y();
        const QRectF source((cx - bw / 2.0f) * W, (cy - bh / 2.0f) * H, bw * W, bh * H);
        // The drawn size is chosen so that the crop, not the bounds, fills the output. With W =
        // 1000, crop 0.5, bounds 0.6 and OW = 500, 600 source pixels are drawn 600 wide and the
        // surplus is clipped.
        const float tw = float(OW) * bw / copy.crop_w(), th = float(OH) * bh / copy.crop_h();
        QPainter painter(&out->image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // With the origin in the middle of the output, the rotation turns about the crop centre,
        // which is drawn there.
        painter.translate(OW / 2.0, OH / 2.0);
        if (copy.angle45() != 0.0f) painter.rotate(copy.angle45());
        painter.drawImage(QRectF(-tw / 2.0, -th / 2.0, tw, th), picture.image, source);
        painter.end();
        // Smoothing and uncovered corners can leave partial alpha, which a picture declared
        // without alpha must not contain. The painter has to be finished before the image is
        // replaced.
        if (!out->hasAlpha) makeOpaque(*out);
    } else {
        out->image = picture.image;  // shares the pixels until written
    }
    return out;
}

// Runs both crop stages, and stops after the first when nothing is left to crop, straighten or
// resize. Colour and depth are therefore already final when the scaling runs.
PicturePtr createCropRotatedBitmapImageRep(const OutputPicture& picture, PlatformCropSettings& crop,
                                           const SaveSettings& settings,
                                           const ColorSpaceRef& space) {
    PicturePtr turned = createFlipRotated90(picture, crop, settings, space);
    if (!turned) return nullptr;
    if (crop.isFullCrop() && crop.angle45() == 0.0f && !settings.bResize()) return turned;
    LMVCropSettings record;
    crop.fillLMVCropSettings(&record);
    // With a single mirror, order matters: mirroring after a 90 degree turn equals mirroring
    // before a 270 degree one. Adding 180 makes up that difference. With both mirrors or none, or
    // with an even number of quarter turns, the order has no effect.
    if (record.bFlipX != record.bFlipY && getNum90Rotations(record.crop_alpha) % 2 == 1)
        record.crop_alpha += 180.0f;
    // The aspect ratio is that of the picture before turning, since the record still describes the
    // crop in that frame.
    const LMVCropSettings inTurned =
        getFlipRotated90(&record, float(picture.width()) / float(picture.height()));
    PlatformCropSettings turnedCrop(&inTurned);
    turnedCrop.setAngle45(crop.angle45());
    return createScaledRotated45(*turned, turnedCrop, settings);
}

// Blends the mark into the bottom right corner of the picture, in place. A mark that is missing,
// has no alpha or is not 8-bit with four samples is skipped without a report.
void applyWatermark(const LMVImageTransfer* watermark, OutputPicture& picture) {
    if (!watermark || !watermark->hasAlpha || !watermark->data[0] || watermark->format != 0 ||
        watermark->bytesPerPixel != 4 || watermark->width <= 0 || watermark->height <= 0 ||
        watermark->stride < watermark->width * 4)
        return;
    const int W = picture.width(), H = picture.height();
    if (W <= 0 || H <= 0) return;
    const float markAspect = float(watermark->width) / float(watermark->height);
    const float pictureAspect = float(W) / float(H);
    // The mark takes a third of the limiting side. On 3000 x 2000, a 400 x 100 mark becomes 1000 x
    // 250, while a 200 x 200 mark is limited by height and becomes 666 x 666.
    const int w = markAspect > pictureAspect
                      ? W / 3
                      : truncToInt(double(H) * watermark->width / (3.0 * watermark->height));
    if (w <= 0) return;
    const int h = truncToInt(double(watermark->height) * w / watermark->width);
    if (h <= 0 || w > W || h > H) return;
    const QImage mark(watermark->data[0], watermark->width, watermark->height, watermark->stride,
                      QImage::Format_RGBA8888);
    // Smooth scaling may answer in another format; the blend below needs straight 8-bit RGBA.
    const QImage scaled = mark.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888);
    if (scaled.isNull()) return;
    const bool wide = picture.bitsPerSample() == 16;
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = scaled.constScanLine(y);
        uint8_t* row = picture.image.scanLine(H - h + y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* mp = m + 4 * x;
            // Alpha as a whole percentage by multiply and shift: 255 gives 100, 128 gives 50 and 0
            // gives 0. The largest product still fits in 32 bits.
            const int p = int((uint32_t(mp[3]) * 3289700u) >> 23);
            const int px = W - w + x;
            if (wide) {
                uint16_t* s = reinterpret_cast<uint16_t*>(row) + 4 * px;
                // The factor 256 lifts the 8-bit mark to the 16-bit range before mixing.
                for (int c = 0; c < 3; ++c)
                    s[c] = uint16_t((int64_t(mp[c]) * 256 * p + int64_t(s[c]) * (100 - p)) / 100);
            } else {
                uint8_t* s = row + 4 * px;
                for (int c = 0; c < 3; ++c) s[c] = uint8_t((mp[c] * p + s[c] * (100 - p)) / 100);
            }
        }
    }
}

// Lends the picture's pixels to the library; nothing is copied for it to own. The view holds only
// while the picture lives and its image is not replaced. bits() detaches shared pixels first, so
// library writes do not reach other pictures.
void fillLMVIMAGE(LMVIMAGE& image, OutputPicture& picture) {
    image.width = picture.width();
    image.height = picture.height();
    image.stride = int32_t(picture.image.bytesPerLine());
    image.format = lmvFormatOf(picture);
    image.data = picture.image.bits();
}

// Sharpens in place. True also when sharpening is disabled; false when a function is missing or
// the library reports a nonzero result.
bool lmvSharpen(LMVIMAGE* image, bool enabled, bool automatic, int amount,
                const LibraryImageFunctions& library, float radius, int threshold) {
    if (!enabled) return true;
    if (!library.sharpen || !library.calcAutoSharpness) return false;
    if (!automatic) return library.sharpen(image, amount, threshold, radius) == 0;
    float autoAmount = 0.0f, measure = 0.0f, noise = 0.0f;
    if (library.calcAutoSharpness(image, nullptr, &autoAmount, &measure, &noise, nullptr) != 0)
        return false;
    const double a = autoAmount;
    // In automatic mode `amount` shifts the measured value a between 0 and 150: -100 gives 0, 0
    // gives a, 100 gives 150. With a = 60, an amount of 50 gives 60 + 50 * 90 / 100 = 105, and -50
    // gives 30.
    const double effective = std::floor(a + amount * (amount < 0 ? a : 150.0 - a) / 100.0);
    return library.sharpen(image, truncToInt(effective), threshold, radius) == 0;
}

// Resizes into a new malloc buffer, which the caller must free after a true answer. With
// `cropToFill` the library may narrow the view and change the size; otherwise the picture is
// fitted inside the box with its aspect ratio kept.
bool allocLmvResized(const LMVIMAGE* source, LMVIMAGE* target, int width, int height,
                     bool cropToFill, const LibraryImageFunctions& library) {
    if (!library.sharpen || !library.resize || !library.cropToFill || !library.calcAutoSharpness)
        return false;
    // Missing pixels are refused by the library's resize itself.
    if (!source || !target || source->width <= 0 || source->height <= 0 || width <= 0 ||
        height <= 0)
        return false;
    LMVIMAGE view = *source;
    if (cropToFill) {
        library.cropToFill(source, &view, &width, &height);
    } else {
        const double a = double(source->width) / source->height;
        double b = double(width) / height;
        // A box lying the other way from the picture is turned first. Source 3000 x 2000 with box
        // 500 x 1000 becomes 1000 x 500; b = 2 exceeds a = 1.5, so the width shrinks to 750.
        if ((a < 1.0 && b > 1.0) || (a > 1.0 && b < 1.0)) {
            std::swap(width, height);
            b = 1.0 / b;
        }
        if (b > a)
            width = truncToInt(std::floor(a * height));
        else
            height = truncToInt(std::floor(width / a));
    }
    // Rounding down can bring a side of a very narrow picture to zero.
    if (width <= 0 || height <= 0) return false;
    int is16 = 0, hasAlpha = 0;
    switch (source->format) {
        case LMV_FMT_BGR8:
            break;
        case LMV_FMT_RGBA8:
            hasAlpha = 1;
            break;
        case LMV_FMT_BGR16:
            is16 = 1;
            break;
        case LMV_FMT_BGRA16:
            is16 = 1;
            hasAlpha = 1;
            break;
        case LMV_FMT_BGRA8:
            hasAlpha = 1;
            break;
        case LMV_FMT_RGB16:
            is16 = 1;
            break;
        case LMV_FMT_RGBA16:
            is16 = 1;
            hasAlpha = 1;
            break;
        default:
            break;
    }
    // Rows are packed without padding. The 64-bit product is checked before it is narrowed to the
    // 32-bit stride field.
    const int64_t stride = int64_t(width) * (hasAlpha ? 4 : 3) * (is16 ? 2 : 1);
    if (stride > INT32_MAX) return false;
    target->width = width;
    target->height = height;
    target->format = source->format;
    target->stride = int32_t(stride);
    target->data = std::malloc(size_t(stride) * size_t(height));
    if (!target->data) return false;
    if (library.resize(&view, target) != 0) {
        std::free(target->data);
        target->data = nullptr;
        return false;
    }
    return true;
}

// Resizes through the library and copies the result into a picture, so that the malloc buffer can
// be freed here on either outcome. The final size is read from `target`, as fitting may have
// changed the one requested.
PicturePtr createLMVResizedBitmap(OutputPicture& picture, int width, int height, bool fill,
                                  const LibraryImageFunctions& library) {
    LMVIMAGE source;
    fillLMVIMAGE(source, picture);
    LMVIMAGE target{};
    if (!allocLmvResized(&source, &target, width, height, fill, library)) return nullptr;
    PicturePtr out = makePicture(target.width, target.height, picture.bitsPerSample(),
                                 picture.hasAlpha, picture.space);
    if (out) {
        // Rows are copied singly because the image's line length need not equal the packed stride.
        const size_t rowBytes = size_t(target.width) * 4 * (picture.bitsPerSample() / 8);
        for (int y = 0; y < target.height; ++y)
            std::memcpy(out->image.scanLine(y),
                        static_cast<const uint8_t*>(target.data) + size_t(y) * target.stride,
                        rowBytes);
    }
    std::free(target.data);
    return out;
}

bool applyLMVSharpen(OutputPicture& picture, int amount, bool automatic,
                     const LibraryImageFunctions& library) {
    LMVIMAGE image;
    fillLMVIMAGE(image, picture);
    return lmvSharpen(&image, true, automatic, amount, library, 1.0f, 0);
}

// Resizing comes before sharpening, so that sharpening acts on the final pixels. The picture is
// replaced by the resized one and becomes null if that fails; callers must test it afterwards.
void applyLMVResizeAndSharp(PicturePtr& picture, const SaveSettings& settings,
                            const LibraryImageFunctions& library) {
    if (!picture) return;
    // Mode 6 crops to fill the custom size and mode 7 fits inside it. Other modes are not resized
    // here.
    if (settings.bResize() && (settings.iResizeMode() == 6 || settings.iResizeMode() == 7)) {
        picture = createLMVResizedBitmap(*picture, settings.iCustomW(), settings.iCustomH(),
                                         settings.iResizeMode() == 6, library);
        if (!picture) return;
    }
    // The library leaves the pixels unchanged when sharpening fails.
    if (settings.bSharpen() &&
        !applyLMVSharpen(*picture, settings.iSharpen(), settings.bAutoShapren(), library))
        std::fprintf(stderr, "Failed LMV_Sharpen\n");
}

}  // namespace OutputBitmaps
