// Platform crop settings and the output crop chain, watermark and finishing.
#include <gtest/gtest.h>

#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "OutputBitmaps.h"
#include "PlatformCropSettings.h"
#include "save_test_support.h"

namespace {

// The angle comes first because it is what the cases vary most, while the record itself starts
// with the two flips. The defaults describe the whole picture, centred and not straightened.
LMVCropSettings record(float alpha, bool flipX = false, bool flipY = false, float cx = 0.5f,
                       float cy = 0.5f, float w = 1.0f, float h = 1.0f, float angle = 0.0f) {
    return LMVCropSettings{flipX, flipY, alpha, cx, cy, w, h, angle};
}

// The path does not exist, so no settings saved on the machine can influence a test. Each test
// sets the fields it depends on.
SaveSettings noFileSettings() {
    return SaveSettings(QStringLiteral("/nonexistent/kestrum/SaveSettings.xml"));
}

// In the 8-bit gradient red holds the column and green the row, modulo 256, so a pixel tells which
// source position it came from. With sixteen set the samples are 257 times as large.
PicturePtr picture(int w, int h, bool sixteen = false) {
    savetest::Buffer b = savetest::gradient(w, h, 3, sixteen);
    return OutputBitmaps::pictureFromTransfer(b.transfer, true, OutputColorSpace::sRGB());
}

// Red and green samples of an 8-bit picture's pixel.
std::pair<int, int> rg(const OutputPicture& p, int x, int y) {
    // Four bytes a pixel, red first, which holds for 8-bit pictures only. The 16-bit checks read
    // the row as uint16_t instead.
    const uint8_t* px = p.image.constScanLine(y) + 4 * x;
    return {px[0], px[1]};
}

}  // namespace

TEST(PlatformCropSettings, FromRecord) {
    // Angles are brought into one turn, so -90 becomes 270 and 450 becomes 90. One flip reverses
    // the direction, 270 to 90, and mirrors the centre on its axis, 0.2 to 0.8. Two flips cancel
    // out for the angle, so 90 stays, but both centre coordinates are mirrored.
    const struct {
        LMVCropSettings in;
        float alpha, cx, cy;
    } cases[] = {
        {record(-90), 270, 0.5f, 0.5f},
        {record(-90, true, false, 0.2f, 0.3f), 90, 0.8f, 0.3f},
        {record(450), 90, 0.5f, 0.5f},
        {record(90, true, true, 0.2f, 0.3f), 90, 0.8f, 0.7f},
        {record(180, false, true, 0.2f, 0.3f), 180, 0.2f, 0.7f},
    };
    for (const auto& c : cases) {
        PlatformCropSettings s(&c.in);
        EXPECT_FLOAT_EQ(s.crop_alpha(), c.alpha) << c.in.crop_alpha;
        EXPECT_FLOAT_EQ(s.crop_center_x(), c.cx) << c.in.crop_alpha;
        EXPECT_FLOAT_EQ(s.crop_center_y(), c.cy) << c.in.crop_alpha;
    }
    // A null record is allowed and means the whole picture with nothing to do.
    PlatformCropSettings none(nullptr);
    EXPECT_TRUE(none.isFullCrop());
    EXPECT_FALSE(none.needCropRotate());
    LMVCropSettings out{};
    // The filled record keeps the flip flag beside the already mirrored centre 0.8. It is not the
    // record that was read: passing it to the constructor again would mirror the centre back to
    // 0.2.
    PlatformCropSettings(&cases[1].in).fillLMVCropSettings(&out);
    EXPECT_TRUE(out.bFlipX);
    EXPECT_FLOAT_EQ(out.crop_center_x, 0.8f);

    PlatformCropSettings s;
    // Just two float steps above 0.5, so the comparison with the default has to be exact. Any
    // tolerance would drop so small a shift.
    s.setCrop_center_x(0.5000001f);
    EXPECT_FALSE(s.isFullCrop());
    EXPECT_TRUE(s.needCropRotate());
    s.toDefault();
    // A full turn counts as 4 quarter turns and not 0, yet needs no drawing.
    s.setCrop_alpha(360.0f);
    EXPECT_EQ(s.getNumber90Rotations(), 4);
    EXPECT_FALSE(s.needCropRotate());
    // Not a number has to give a definite count of 0, and a huge negative angle must still end
    // within the upper bound of 4.
    s.setCrop_alpha(std::nanf(""));
    EXPECT_EQ(s.getNumber90Rotations(), 0);
    s.setCrop_alpha(-1e30f);
    EXPECT_LE(s.getNumber90Rotations(), 4);
}

TEST(PlatformCropSettings, ForExifOrientation) {
    PlatformCropSettings crop;
    // The crop is the left half of the picture. Orientation 6 swaps its sides and makes it the
    // bottom half, centred at (0.5, 0.75) with size 1 by 0.5.
    crop.setCrop_center_x(0.25f);
    crop.setCrop_center_y(0.5f);
    crop.setCrop_w(0.5f);
    crop.setCrop_h(1.0f);
    auto six = PlatformCropSettings::getCropSettingsForEXIFOrientation(6, &crop, 300, 400);
    ASSERT_TRUE(six);
    EXPECT_FLOAT_EQ(six->crop_center_x(), 0.5f);
    EXPECT_FLOAT_EQ(six->crop_center_y(), 0.75f);
    EXPECT_FLOAT_EQ(six->crop_w(), 1.0f);
    EXPECT_FLOAT_EQ(six->crop_h(), 0.5f);

    // Orientations 5 to 8 exchange the axes, so the offset moves from x to y. 9 lies outside the
    // EXIF range and acts like 1. Because the centre's y is 0.5, a vertical mirror leaves no
    // trace: 4 looks like 1, and 3 looks like 2.
    const struct {
        int o;
        float cx, cy;
    } centres[] = {{1, 0.25f, 0.5f}, {2, 0.75f, 0.5f}, {3, 0.75f, 0.5f}, {4, 0.25f, 0.5f},
                   {5, 0.5f, 0.25f}, {7, 0.5f, 0.75f}, {8, 0.5f, 0.25f}, {9, 0.25f, 0.5f}};
    for (const auto& c : centres) {
        auto m = PlatformCropSettings::getCropSettingsForEXIFOrientation(c.o, &crop, 300, 400);
        EXPECT_FLOAT_EQ(m->crop_center_x(), c.cx) << c.o;
        EXPECT_FLOAT_EQ(m->crop_center_y(), c.cy) << c.o;
    }
    // Orientations that mirror reverse the crop's own angle, 270 to 90 for 2 and 90 to 270 for 7.
    // Orientation 6 is a pure turn and leaves 90 alone.
    crop.setCrop_alpha(270);
    EXPECT_FLOAT_EQ(
        PlatformCropSettings::getCropSettingsForEXIFOrientation(2, &crop, 4, 3)->crop_alpha(), 90);
    crop.setCrop_alpha(90);
    EXPECT_FLOAT_EQ(
        PlatformCropSettings::getCropSettingsForEXIFOrientation(7, &crop, 4, 3)->crop_alpha(), 270);
    EXPECT_FLOAT_EQ(
        PlatformCropSettings::getCropSettingsForEXIFOrientation(6, &crop, 4, 3)->crop_alpha(), 90);
    // Without a crop there is nothing to convert, and the returned pointer is empty.
    EXPECT_FALSE(PlatformCropSettings::getCropSettingsForEXIFOrientation(6, nullptr, 4, 3));
}

TEST(CropChain, TurnsFlipsAndCrops) {
    SaveSettings settings = noFileSettings();
    PicturePtr p = picture(40, 30);
    ASSERT_TRUE(p);
    // One quarter turn clockwise: the output's top-left pixel is the source's bottom-left.
    PlatformCropSettings turn;
    turn.setCrop_alpha(90);
    PicturePtr turned = OutputBitmaps::createCropRotatedBitmapImageRep(*p, turn, settings,
                                                                       OutputColorSpace::sRGB());
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width(), 30);
    EXPECT_EQ(turned->height(), 40);
    // The gradient names the source pixel: column 0, row 29 is the bottom-left of the 40 by 30
    // picture, and the output's top-right comes from the source's top-left.
    EXPECT_EQ(rg(*turned, 0, 0), std::make_pair(0, 29));
    EXPECT_EQ(rg(*turned, 29, 0), std::make_pair(0, 0));
    // The mirror is taken in the turned frame.
    turn.setBFlipX(true);
    PicturePtr mirrored = OutputBitmaps::createCropRotatedBitmapImageRep(*p, turn, settings,
                                                                         OutputColorSpace::sRGB());
    // Turning first and mirroring second brings the source's top-left here. Mirroring before the
    // turn would bring column 39, row 29 instead.
    EXPECT_EQ(rg(*mirrored, 0, 0), std::make_pair(0, 0));
    EXPECT_EQ(rg(*mirrored, 29, 0), std::make_pair(0, 29));

    // Half width and height around the centre.
    PicturePtr big = picture(400, 300);
    PlatformCropSettings half;
    half.setCrop_w(0.5f);
    half.setCrop_h(0.5f);
    PicturePtr cut = OutputBitmaps::createCropRotatedBitmapImageRep(*big, half, settings,
                                                                    OutputColorSpace::sRGB());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width(), 200);
    EXPECT_EQ(cut->height(), 150);
    const auto centre = rg(*cut, 0, 0);
    // The crop starts at (400 - 200) / 2 = 100 and (300 - 150) / 2 = 75. One level of tolerance
    // allows for resampling.
    EXPECT_NEAR(centre.first, 100, 1);
    EXPECT_NEAR(centre.second, 75, 1);

    // Straightening keeps the output size of the fitted crop and fills it with the picture.
    PlatformCropSettings tilted;
    tilted.setAngle45(5.0f);
    PicturePtr straight = OutputBitmaps::createCropRotatedBitmapImageRep(*big, tilted, settings,
                                                                         OutputColorSpace::sRGB());
    ASSERT_TRUE(straight);
    // A picture tilted by 5 degrees no longer covers its own frame, so the fitted crop must be
    // smaller on both sides.
    EXPECT_LT(straight->width(), 400);
    EXPECT_LT(straight->height(), 300);
    // An output corner that the tilted picture did not reach would not be fully opaque, so the
    // alpha of the first and last pixels shows that the fit is tight enough.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(straight->width() - 1, straight->height() - 1)})
        EXPECT_EQ(straight->image.constScanLine(corner.y())[4 * corner.x() + 3], 255);
    // The same in 16 bits: the picture stays 16-bit and is drawn (opaque, graded).
    PicturePtr deep = picture(400, 300, true);
    // Depth 0 would reduce the picture to 8 bits, as OutputSizeDepthAndColour shows, so a setting
    // that keeps 16 is chosen before the call.
    settings.setDepth(2);
    PicturePtr deepStraight = OutputBitmaps::createCropRotatedBitmapImageRep(
        *deep, tilted, settings, OutputColorSpace::sRGB());
    ASSERT_TRUE(deepStraight);
    EXPECT_EQ(deepStraight->bitsPerSample(), 16);
    EXPECT_EQ(deepStraight->width(), straight->width());
    // The row is read as 16-bit samples, so the index 4 * x counts samples and not bytes.
    const uint16_t* mid = reinterpret_cast<const uint16_t*>(
        deepStraight->image.constScanLine(deepStraight->height() / 2));
    EXPECT_EQ(mid[4 * (deepStraight->width() / 2) + 3], 65535);
    // Straightening turns about the centre, so the middle pixel still shows source column 200. An
    // 8-bit level is 257 in 16 bits, and the tolerance is three columns.
    EXPECT_NEAR(mid[4 * (deepStraight->width() / 2)], 200 * 257, 3 * 257);
}

TEST(CropChain, ASquareCropOfTheWholeWidthKeepsEveryColumn) {
    // The crop record holds single-precision fractions: 584 / 876 of 876 rows is 583.99994.
    SaveSettings settings = noFileSettings();
    for (const QSize size :
         {QSize(584, 876), QSize(584, 778), QSize(3000, 4500), QSize(877, 584)}) {
        PicturePtr p = picture(size.width(), size.height());
        ASSERT_TRUE(p);
        const int side = std::min(size.width(), size.height());
        PlatformCropSettings square;
        // The division is done in double and then rounded to float, which gives the inexact
        // fraction of a stored crop. Cutting 583.99994 down to a whole number would lose a column,
        // so the sizes below are compared without tolerance.
        square.setCrop_w(float(double(side) / size.width()));
        square.setCrop_h(float(double(side) / size.height()));
        PicturePtr cut = OutputBitmaps::createCropRotatedBitmapImageRep(*p, square, settings,
                                                                        OutputColorSpace::sRGB());
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->width(), side) << size.width() << "x" << size.height();
        EXPECT_EQ(cut->height(), side) << size.width() << "x" << size.height();
    }
}

TEST(CropChain, OutputSizeDepthAndColour) {
    SaveSettings settings = noFileSettings();
    settings.setBResize(true);
    // Mode 2 limits the output to 2,000,000 pixels. At 4:3 the ideal width is about 1632.99, which
    // is cut to 1632. With 1224 rows that makes 1,997,568 pixels, while 1633 would go over.
    settings.setIResizeMode(2);
    PicturePtr big = picture(2000, 1500);
    PlatformCropSettings full;
    PicturePtr capped = OutputBitmaps::createCropRotatedBitmapImageRep(*big, full, settings,
                                                                       OutputColorSpace::sRGB());
    ASSERT_TRUE(capped);
    EXPECT_LE(int64_t(capped->width()) * capped->height(), 2000000);
    EXPECT_EQ(capped->width(), 1632);

    SaveSettings plain = noFileSettings();
    // The depth setting decides the output and not the source: 0 brings a 16-bit picture down to 8
    // bits, and 1 raises an 8-bit picture to 16.
    plain.setDepth(0);
    PicturePtr deep = picture(20, 10, true);
    EXPECT_EQ(deep->bitsPerSample(), 16);
    PicturePtr eight =
        OutputBitmaps::createFlipRotated90(*deep, full, plain, OutputColorSpace::sRGB());
    EXPECT_EQ(eight->bitsPerSample(), 8);
    plain.setDepth(1);
    PicturePtr sixteen =
        OutputBitmaps::createFlipRotated90(*big, full, plain, OutputColorSpace::sRGB());
    EXPECT_EQ(sixteen->bitsPerSample(), 16);

    // Into Adobe RGB: saturated sRGB green gains red and blue, grey stays grey.
    savetest::Buffer g = savetest::gradient(2, 1);
    // The gradient only supplies the layout of the transfer. Its two pixels become pure green and
    // mid grey.
    g.bytes = {0, 255, 0, 128, 128, 128};
    PicturePtr src = OutputBitmaps::pictureFromTransfer(g.transfer, true, OutputColorSpace::sRGB());
    plain.setDepth(0);
    PicturePtr adobe =
        OutputBitmaps::createFlipRotated90(*src, full, plain, OutputColorSpace::adobeRGB1998());
    const uint8_t* px = adobe->image.constScanLine(0);
    // sRGB green is roughly (144, 255, 60) in Adobe RGB, so pixels that were merely relabelled,
    // with red and blue still 0, would fail. The grey pixel starts at index 4 and must keep its
    // three samples equal.
    EXPECT_GT(px[0], 100);
    EXPECT_GT(px[2], 20);
    EXPECT_NEAR(px[4], px[5], 1);
    EXPECT_NEAR(px[5], px[6], 1);
    // The picture must also carry the new space, as its samples mean something else without it.
    EXPECT_TRUE(adobe->space->sameAs(*OutputColorSpace::adobeRGB1998()));
}

TEST(Watermark, CornerAndAlpha) {
    PicturePtr p = picture(300, 200);
    // A 40 x 10 mark: left half opaque white, right half fully transparent.
    std::vector<uint8_t> mark(40 * 10 * 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* m = &mark[(y * 40 + x) * 4];
            m[0] = m[1] = m[2] = 255;
            m[3] = x < 20 ? 255 : 0;
        }
    // Rows are 40 * 4 = 160 bytes. Only the three colour samples have pointers. The alpha is the
    // fourth byte of each pixel.
    LMVImageTransfer t{0, 40,   10,    160,
                       4, true, false, {mark.data(), mark.data() + 1, mark.data() + 2}};
    OutputBitmaps::applyWatermark(&t, *p);
    // Scaled to 100 x 25 over rows 175..199 and columns 200..299.
    EXPECT_EQ(rg(*p, 210, 190), std::make_pair(255, 255));
    EXPECT_EQ(rg(*p, 290, 190), std::make_pair(290 % 256, 190));
    // Column 199 and row 174 are the last ones outside the mark, and row 175 is its first, so a
    // shift by a single pixel is caught.
    EXPECT_EQ(rg(*p, 199, 190), std::make_pair(199, 190));
    EXPECT_EQ(rg(*p, 210, 174), std::make_pair(210, 174));
    EXPECT_EQ(rg(*p, 210, 175), std::make_pair(255, 255));

    // Without alpha, or too large for the picture, nothing changes.
    PicturePtr q = picture(30, 20);
    // The same mark is used with its alpha flag cleared, on a picture of 30 by 20 that is narrower
    // than the mark's own 40 columns.
    t.hasAlpha = false;
    OutputBitmaps::applyWatermark(&t, *q);
    EXPECT_EQ(rg(*q, 25, 18), std::make_pair(25, 18));
    // A null mark must be accepted. Finishing this call without a crash is the whole check.
    OutputBitmaps::applyWatermark(nullptr, *q);
}

TEST(Finishing, LibraryResizeAndSharpen) {
    const LibraryImageFunctions lib = savetest::libraryFunctions();
    SaveSettings s = noFileSettings();
    s.setBResize(true);
    // Mode 7 fits the picture inside the custom box: 400 by 300 into 100 by 100 is scaled by 0.25
    // to 100 by 75. Mode 6 below fills the box, so both sides come out at 50.
    s.setIResizeMode(7);
    s.setICustomW(100);
    s.setICustomH(100);
    PicturePtr p = picture(400, 300);
    // The picture pointer is passed by reference and replaced by the result, or left empty when
    // resizing fails, so it is tested before each use.
    OutputBitmaps::applyLMVResizeAndSharp(p, s, lib);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width(), 100);
    EXPECT_EQ(p->height(), 75);

    s.setIResizeMode(6);
    s.setICustomW(50);
    s.setICustomH(50);
    PicturePtr fill = picture(400, 300);
    OutputBitmaps::applyLMVResizeAndSharp(fill, s, lib);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->width(), 50);
    EXPECT_EQ(fill->height(), 50);

    // The box follows the picture's orientation.
    LMVIMAGE src{400, 300, 1600, LMV_FMT_RGBA8, nullptr};
    std::vector<uint8_t> pixels(1600 * 300, 128);
    src.data = pixels.data();
    LMVIMAGE dst{};
    // The upright 100 by 200 box is turned to 200 by 100 for this wide picture. The height then
    // limits the scale to 1/3, giving 133 by 100. The box as passed would have given 100 by 75.
    ASSERT_TRUE(OutputBitmaps::allocLmvResized(&src, &dst, 100, 200, false, lib));
    EXPECT_EQ(dst.width, 133);
    EXPECT_EQ(dst.height, 100);
    // The call allocates the destination pixels and the caller releases them, with free and not
    // delete.
    std::free(dst.data);

    // A library without its functions: no resize (no picture), sharpening logged and skipped.
    PicturePtr none = picture(400, 300);
    OutputBitmaps::applyLMVResizeAndSharp(none, s, LibraryImageFunctions());
    EXPECT_FALSE(none);
    // Resizing has to be off here, or the missing functions would empty the picture before
    // sharpening is reached.
    s.setBResize(false);
    s.setBSharpen(true);
    s.setISharpen(80);
    PicturePtr kept = picture(40, 30);
    // Capturing has to start before the call that logs, and each start is paired with one
    // GetCapturedStderr().
    testing::internal::CaptureStderr();
    OutputBitmaps::applyLMVResizeAndSharp(kept, s, LibraryImageFunctions());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed LMV_Sharpen"), std::string::npos);
    ASSERT_TRUE(kept);
    EXPECT_EQ(rg(*kept, 10, 10), std::make_pair(10, 10));
    // With the library it sharpens: an edge gets steeper.
    savetest::Buffer edge = savetest::gradient(40, 30);
    // A vertical edge between columns 19 and 20, equal in all three channels: 60 on the left and
    // 180 on the right.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) edge.bytes[(y * 40 + x) * 3 + c] = x < 20 ? 60 : 180;
    PicturePtr e =
        OutputBitmaps::pictureFromTransfer(edge.transfer, true, OutputColorSpace::sRGB());
    OutputBitmaps::applyLMVResizeAndSharp(e, s, lib);
    ASSERT_TRUE(e);
    // Sharpening overshoots on both sides of an edge, so the dark column falls below 60 and the
    // bright one rises above 180. Row 15 keeps the samples away from the top and bottom borders.
    EXPECT_LT(rg(*e, 19, 15).first, 60);
    EXPECT_GT(rg(*e, 20, 15).first, 180);
}

// Every alpha sample is read, and nothing else: the colour samples and the bytes past a row's
// last pixel do not count, whatever the width, depth and position of the one transparent pixel.
TEST(OpaqueCheck, ReadsEveryAlphaSampleAndNothingElse) {
    // clearX and clearY place the one lowered alpha, and whichByte picks the half of a 16-bit
    // sample, so a check that reads only one of the two bytes fails.
    struct Case {
        int width, height, bytesPerSample, stridePad;
        int clearX, clearY;  // the pixel whose alpha is lowered; -1: none
        uint8_t alphaByte;   // the byte that replaces one byte of its alpha
        int whichByte;       // 0: the alpha's first byte, 1: its second (16 bits)
        bool opaque;
    };
    // Widths on both sides of 8 and 32 catch code that works in blocks and forgets the remainder.
    // Values such as 0xFE and 0x7F clear a single bit, so a check of only some alpha bits fails.
    const Case cases[] = {
        {1, 1, 1, 0, -1, -1, 0, 0, true},     {1, 1, 1, 3, 0, 0, 0xFE, 0, false},
        {7, 3, 1, 5, -1, -1, 0, 0, true},     {7, 3, 1, 5, 6, 2, 0x7F, 0, false},
        {7, 3, 1, 0, 0, 0, 0x00, 0, false},   {8, 2, 1, 0, 7, 1, 0xFD, 0, false},
        {9, 2, 1, 4, 8, 1, 0xEF, 0, false},   {33, 5, 1, 8, 17, 4, 0xBF, 0, false},
        {33, 5, 1, 8, 32, 0, 0xFB, 0, false}, {64, 4, 1, 0, 31, 3, 0xF7, 0, false},
        {5, 3, 2, 6, -1, -1, 0, 0, true},     {5, 3, 2, 6, 4, 2, 0xFE, 0, false},
        {5, 3, 2, 6, 2, 1, 0xFE, 1, false},   {12, 2, 2, 0, 11, 1, 0x00, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " at " << 8 * c.bytesPerSample
                     << " bits, pixel " << c.clearX << "," << c.clearY);
        const int pixel = 4 * c.bytesPerSample;
        // Padding can make the stride odd: 7 pixels of 4 bytes plus 5 give 33, so the second row
        // starts at an odd offset.
        const int stride = c.width * pixel + c.stridePad;
        // Colour samples and padding hold anything but full bytes; every alpha byte is 0xFF.
        std::vector<uint8_t> data(size_t(stride) * size_t(c.height), 0x3C);
        // Alpha is the fourth sample: byte 3 of an 8-bit pixel, bytes 6 and 7 of a 16-bit one.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int b = 0; b < c.bytesPerSample; ++b)
                    data[size_t(y) * stride + size_t(x) * pixel + 3 * c.bytesPerSample + b] = 0xFF;
        // Done after the fill, which would overwrite it. For pixel (4, 2) of the 5 by 3 picture in
        // 16 bits the byte is 2 * 46 + 4 * 8 + 6 = 130.
        if (c.clearX >= 0)
            data[size_t(c.clearY) * stride + size_t(c.clearX) * pixel + 3 * c.bytesPerSample +
                 c.whichByte] = c.alphaByte;
        LMVImageTransfer t{};
        t.format = c.bytesPerSample == 2 ? 1 : 0;
        t.width = c.width;
        t.height = c.height;
        t.stride = stride;
        t.bytesPerPixel = pixel;
        t.hasAlpha = true;
        // Only the first pointer is set, so the check has to find alpha from it and the pixel
        // size.
        t.data[0] = data.data();
        EXPECT_EQ(OutputBitmaps::everyAlphaOpaque(t), c.opaque);
    }
    // Three bytes a pixel leave no room for alpha. Although every byte is 0xFF, the answer must be
    // false.
    LMVImageTransfer three{};
    three.width = three.height = 4;
    three.bytesPerPixel = 3;
    std::vector<uint8_t> rgb(48, 0xFF);
    three.data[0] = rgb.data();
    three.stride = 12;
    EXPECT_FALSE(OutputBitmaps::everyAlphaOpaque(three));
}
