// The face kit through dlopen, and the platform's glue around it.
#include "FaceKit.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ParametersLM.h"
#include "PrecalcParams.h"
#include "sfb_kit.h"

namespace {

// Two tests read this photograph from the system's OpenCV documentation. When it is absent they
// fail instead of skipping, so a machine without that package shows up as a failure.
const char kPhoto[] = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

// Sizes the caller's vector and points the descriptor into it, so the vector must outlive the
// descriptor and must not be resized afterwards. Here bpp counts samples, not bytes: a 2 x 8
// picture with 3 samples of 16 bits gets a stride of 12 and 96 bytes. Rows are packed without
// padding.
LMVImageTransfer transfer(std::vector<uint8_t>& pixels, int w, int h, int bpp, bool sixteen) {
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof(t));
    t.format = sixteen ? 1 : 0;
    t.width = w;
    t.height = h;
    t.bytesPerPixel = bpp;
    t.stride = w * bpp * (sixteen ? 2 : 1);
    pixels.resize(static_cast<size_t>(t.stride) * h);
    t.data[0] = pixels.data();
    t.data[1] = pixels.data() + (sixteen ? 2 : 1);
    t.data[2] = pixels.data() + (sixteen ? 4 : 2);
    return t;
}

// Everything but the eye centres is zero, so the face has no id, no rectangle and a null point
// list. Tests set what they need on top, or let the glue derive it from the eyes.
SFB_FACE eyes(int lx, int ly, int rx, int ry) {
    SFB_FACE f;
    std::memset(&f, 0, sizeof(f));
    f.eye1x = lx;
    f.eye1y = ly;
    f.eye2x = rx;
    f.eye2y = ry;
    return f;
}

// Offsets are in bytes, not in fields. Copying the four bytes avoids reading an int through a byte
// pointer, which alignment and aliasing rules would not allow in general.
int32_t cfgInt(const _SFB_ENGINE_CFG& c, int offset) {
    int32_t v;
    std::memcpy(&v, c.bytes + offset, 4);
    return v;
}

// A kit engine that records what the glue hands it.
struct FakeCall {
    int count;
    // This is a shallow copy, so its points pointer still refers to memory of the caller and must
    // not be followed after the call. That is why the first coordinate is stored separately.
    SFB_FACE face;
    // Stays -1 when the face came without points.
    int32_t firstPoint;
    _SFB_ENGINE_CFG settings;
};
// The fake's entries are lambdas without captures, as plain function pointers require, so they can
// only report through globals. A test has to clear this list before each run it wants to inspect.
std::vector<FakeCall> g_calls;
int g_destroyed = 0;

// The table is filled by position, so the order must follow the members of SFB_ENGINE_OPS. The
// null entries cannot be called: a test using this engine must place faces and analysis results in
// PrecalcParams itself.
const SFB_ENGINE_OPS kFakeOps = {
    [](SFB_ENGINE* e) {
        ++g_destroyed;
        delete e;
    },
    [](SFB_ENGINE*, SFB_FACE* set, int32_t) { delete[] set; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    [](SFB_ENGINE*, GT_IMAGE* image, SFB_FACE* face, int32_t count, _SFB_ENGINE_CFG* cfg) {
        // The settings are copied by value because the pointer is good only for the duration of
        // the call.
        FakeCall c{count, {}, -1, *cfg};
        if (face) c.face = *face;
        if (face && face->points) c.firstPoint = face->points[0];
        g_calls.push_back(c);
        // Row 7 is chosen because the way back to RGB leaves rows 0 to 5 as they are, so a change
        // there would not show. The picture therefore needs at least 8 rows and 2 columns.
        image->planes[0].data[image->planes[0].pitch * 7 + 1] = 0;  // one luma change
        return int32_t{0};
    },
    {},
    nullptr};

// Allocated with new to match the delete in the destroy entry of the fake table.
SFB_ENGINE* fakeEngine() {
    auto* e = new SFB_ENGINE;
    e->ops = &kFakeOps;
    return e;
}

// Switches on smoothing alone and leaves all else as ParametersLM constructs it. A strength of 50
// becomes level 127 and 100 becomes 255, the numbers the processing test expects.
ParametersLM smoothingRun(int strength) {
    ParametersLM run;
    run.fbSmoothOn = true;
    run.fbSmooth = strength;
    return run;
}

}  // namespace

// Looks up one symbol by name and reaches everything else through the engine's table, then walks
// one engine through detection, face set, analysis, results and processing. The picture is
// synthetic, so the expected effects do not depend on a photograph.
TEST(SFBKitAbi, EveryEntry) {
    void* handle = dlopen(LMV_SFBKIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // Taking the type from the header's declaration keeps the cast in step with the signature. A
    // hand-written function type could drift from it without a compile error.
    auto create = reinterpret_cast<decltype(&SfbEngineCreate)>(dlsym(handle, "SfbEngineCreate"));
    ASSERT_NE(create, nullptr);
    SFB_ENGINE* engine = nullptr;
    ASSERT_EQ(create(&engine), 0);
    ASSERT_NE(engine, nullptr);
    const SFB_ENGINE_OPS* ops = engine->ops;
    ASSERT_TRUE(ops->destroy && ops->freeFaceSet && ops->detect && ops->analyze && ops->results &&
                ops->process && ops->makeFaceSet);
    EXPECT_EQ(ops->slot3, nullptr);

    // A skin-coloured, noisy picture without a face.
    const int w = 160, h = 160;
    // The buffer holds the luma plane, then U, then V, each chroma plane at half size both ways.
    // For 160 x 160 that is 25600 + 6400 + 6400 = 38400 bytes.
    std::vector<uint8_t> yuv(SFB_YUVBufferSize(w, h));
    // This matrix is a view on the buffer, not a copy, so after processing it shows the changed
    // luma. The comparison at the end relies on that.
    cv::Mat luma(h, w, CV_8UC1, yuv.data());
    // The noise gives the smoothing something to remove. Values run from 110 to 169, since the
    // upper bound is exclusive, which makes a standard deviation of about 17.
    cv::randu(luma, 110, 170);
    std::memset(yuv.data() + w * h, 110, SFB_GetChromaSize420(w, h));  // U
    std::memset(yuv.data() + w * h + SFB_GetChromaSize420(w, h), 150,
                SFB_GetChromaSize420(w, h));  // V
    GT_IMAGE image;
    SFB_DescribeYUV(&image, yuv.data(), w, h);
    SFB_FACE* set = nullptr;
    // Starts at -1 so that the later check for 0 proves that detection wrote the count even though
    // it found nothing.
    int32_t count = -1;
    const int32_t detected = ops->detect(engine, &image, &set, &count);
    // Told apart from finding no face, so that missing cascade files give a clear message instead
    // of a puzzling status mismatch.
    if (detected == SFB_ERR_NO_DETECTOR) FAIL() << "no cascades of opencv-data";
    EXPECT_EQ(detected, SFB_NO_FACE);
    EXPECT_EQ(count, 0);

    // Points are stored as x, y pairs, so four numbers make the two points declared in pointCount,
    // and index 2 is the x of the second.
    int32_t points[4] = {60, 60, 100, 60};
    SFB_FACE face = eyes(60, 60, 100, 60);
    face.id = 7;
    face.x = 30;
    face.y = 30;
    face.width = face.height = 100;
    face.points = points;
    face.pointCount = 2;
    ASSERT_EQ(ops->makeFaceSet(engine, &face, 1, &set, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(set[0].id, 7);
    // The set must own a copy of the points. If it kept the caller's pointer, freeing the set
    // would touch this stack array.
    EXPECT_NE(set[0].points, points);
    EXPECT_EQ(set[0].points[2], 100);

    EXPECT_EQ(ops->analyze(engine, &image, set, count), 0);
    _SFB_ENGINE_CFG result;
    EXPECT_EQ(ops->results(engine, &image, set, count, &result), 0);
    EXPECT_GE(cfgInt(result, SFB_CFG_SMOOTH_LEVEL), 40);
    EXPECT_LE(cfgInt(result, SFB_CFG_SMOOTH_LEVEL), 200);

    const std::vector<uint8_t> before = yuv;
    _SFB_ENGINE_CFG settings;
    std::memset(&settings, 0, sizeof(settings));
    // With no face and all levels zero the call succeeds and leaves every byte of the picture
    // alone, which gives a baseline before levels are set.
    EXPECT_EQ(ops->process(engine, &image, nullptr, 0, &settings), 0);
    EXPECT_EQ(yuv, before);
    // The four bytes are 255 as a little-endian int. The length is given explicitly because the
    // literal contains zero bytes, at which a string copy would stop.
    std::memcpy(settings.bytes + SFB_CFG_SMOOTH_LEVEL, "\xff\0\0\0", 4);
    std::memcpy(settings.bytes + SFB_CFG_EYE_ENHANCE_LEVEL, "\xff\0\0\0", 4);
    // A face with only its eyes (no landmarks: the analysis gives the one above the predictor's)
    // gets the kit's plain luma smoothing and eye lift; faces with landmarks are retouched
    // through the retouch engine's stages (the real-portrait tests).
    SFB_FACE* plain = nullptr;
    int32_t plainCount = 0;
    // A second set is made from the same record because the first has been through analyze, which
    // may have given it landmarks. This one skips that step and so takes the path for faces with
    // eyes only.
    ASSERT_EQ(ops->makeFaceSet(engine, &face, 1, &plain, &plainCount), 0);
    EXPECT_EQ(ops->process(engine, &image, plain, 1, &settings), 0);
    ops->freeFaceSet(engine, plain, plainCount);
    // The face is smoother, the eye brighter, the corners and the chroma untouched.
    cv::Scalar mean0, sd0, mean1, sd1;
    cv::meanStdDev(
        cv::Mat(h, w, CV_8UC1, const_cast<uint8_t*>(before.data()))(cv::Rect(60, 70, 40, 40)),
        mean0, sd0);
    cv::meanStdDev(luma(cv::Rect(60, 70, 40, 40)), mean1, sd1);
    // The noise must lose at least a fifth of its spread: from about 17 the deviation has to fall
    // below roughly 14. The patch lies below the eye line, away from the eye lift.
    EXPECT_LT(sd1[0], sd0[0] * 0.8);
    EXPECT_GT(yuv[60 * w + 60], before[60 * w + 60]);
    EXPECT_EQ(yuv[2 * w + 2], before[2 * w + 2]);
    EXPECT_TRUE(std::equal(yuv.begin() + w * h, yuv.end(), before.begin() + w * h));

    // The order matters: the set is released through the engine that made it, then the engine
    // goes, and the library is closed last because the code behind the table lives in it.
    ops->freeFaceSet(engine, set, count);
    ops->destroy(engine);
    dlclose(handle);
}

// Calls the linked SfbEngineCreate directly instead of looking it up, and goes from RGB through
// the planar conversion to detection, so a wrong channel order or plane layout would also spoil
// the result.
TEST(SFBKitAbi, FindsARealFace) {
    cv::Mat bgr = cv::imread(kPhoto);
    if (bgr.empty()) FAIL() << "no photograph with a face at " << kPhoto;
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    std::vector<uint8_t> pixels;
    LMVImageTransfer t = transfer(pixels, rgb.cols, rgb.rows, 3, false);
    // Copied row by row because the rows of a cv::Mat may be padded, whereas the descriptor's
    // stride is exactly the width times three.
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(pixels.data() + y * t.stride, rgb.ptr(y), rgb.cols * 3);
    std::vector<uint8_t> yuv(SFB_YUVBufferSize(t.width, t.height));
    SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
    GT_IMAGE image;
    SFB_DescribeYUV(&image, yuv.data(), t.width, t.height);
    SFB_ENGINE* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), 0);
    SFB_FACE* set = nullptr;
    int32_t count = 0;
    const int32_t status = engine->ops->detect(engine, &image, &set, &count);
    if (status == SFB_ERR_NO_DETECTOR) FAIL() << "no cascades of opencv-data";
    ASSERT_EQ(status, 0);
    ASSERT_GE(count, 1);
    EXPECT_GT(set[0].width, 20);
    EXPECT_EQ(set[0].id, 1);
    engine->ops->freeFaceSet(engine, set, count);
    engine->ops->destroy(engine);
}

// A head tilted by 50 degrees, which the detector misses, placed by hand with its two eyes: the
// kit finds its landmarks on the levelled face, where the hand-placed eye and mouth corners
// are, and its corrections change the face.
TEST(SFBKitAbi, AFacePlacedByTheEyesOfATiltedHeadGetsItsLandmarks) {
    const char photo[] = "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg";
    cv::Mat bgr = cv::imread(photo);
    ASSERT_FALSE(bgr.empty()) << photo << " (opencv-doc)";
    // Eye on the picture's left: outer, inner; other eye: inner, outer; mouth: left, right.
    std::vector<cv::Point2f> corners = {{213, 366}, {264, 369}, {335, 366},
                                        {390, 356}, {250, 494}, {355, 493}};
    // The diagonal is the longest extent the picture can have at any angle, so a square of that
    // side holds it after the turn without cutting corners off.
    const int side = int(std::hypot(bgr.cols, bgr.rows));
    cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(bgr.cols / 2.f, bgr.rows / 2.f), 50, 1);
    // The matrix turns about the centre of the old picture. Adding half of the growth in each
    // direction moves that centre to the middle of the larger canvas. The entries are doubles, as
    // OpenCV returns them.
    turn.at<double>(0, 2) += (side - bgr.cols) / 2.0;
    turn.at<double>(1, 2) += (side - bgr.rows) / 2.0;
    cv::Mat tilted;
    cv::warpAffine(bgr, tilted, turn, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(30, 60, 40));
    // The marked corners go through the same matrix as the pixels, so they stay on the features
    // they mark and can serve as the expected landmark positions.
    cv::transform(corners, corners, turn);
    cv::Mat rgb;
    cv::cvtColor(tilted, rgb, cv::COLOR_BGR2RGB);
    std::vector<uint8_t> pixels;
    LMVImageTransfer t = transfer(pixels, rgb.cols, rgb.rows, 3, false);
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(pixels.data() + y * t.stride, rgb.ptr(y), rgb.cols * 3);
    std::vector<uint8_t> yuv(SFB_YUVBufferSize(t.width, t.height));
    SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
    GT_IMAGE image;
    SFB_DescribeYUV(&image, yuv.data(), t.width, t.height);
    SFB_ENGINE* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), 0);

    // Each eye centre is the midpoint of that eye's two corners. Before the turn these are (238.5,
    // 367.5) and (362.5, 361), about 124 pixels apart, a distance the rotation keeps.
    const cv::Point2f left = (corners[0] + corners[1]) * 0.5f,
                      right = (corners[2] + corners[3]) * 0.5f;
    SFB_FACE placed = eyes(int(std::lround(left.x)), int(std::lround(left.y)),
                           int(std::lround(right.x)), int(std::lround(right.y)));
    placed.id = 1;
    SFB_FACE record;
    SFB_InitFaceWithIdAndEyeCenters(&record, &placed);  // as the platform adds faces
    SFB_FACE* set = nullptr;
    int32_t count = 0;
    // The landmarks are not in the record: makeFaceSet copies it, and the analyze call fills in
    // the points. Both must come before the points are read, and the check of 68 guards the index
    // arithmetic below.
    ASSERT_EQ(engine->ops->makeFaceSet(engine, &record, 1, &set, &count), 0);
    ASSERT_EQ(engine->ops->analyze(engine, &image, set, count), 0);
    ASSERT_EQ(set[0].pointCount, 68) << "no landmarks for the face placed by its eyes";
    // Packed point i is landmark (i + 24) % 68.
    auto landmark = [&](int i) {
        // Inverts the packing. Landmark 36 is at (36 + 44) % 68 = 12, landmark 0 at 44 and
        // landmark 24 at 0. Adding 68 first keeps the left operand from going negative, where %
        // would give a negative index.
        const int k = (i + 68 - 24) % 68;
        return cv::Point2f(float(set[0].points[2 * k]), float(set[0].points[2 * k + 1]));
    };
    // Landmarks 0 and 16 are the two ends of the jaw line. Their distance serves as the scale for
    // the tolerance, so the check does not depend on the size of the photograph.
    const float faceWidth = float(cv::norm(landmark(0) - landmark(16)));
    EXPECT_GT(faceWidth, 2.0f * float(cv::norm(right - left)));
    // Listed in the same order as the marked corners: outer and inner corner of one eye, inner and
    // outer of the other, then the two mouth corners. Changing one list means changing the other.
    const int predictor[6] = {36, 39, 42, 45, 48, 54};
    for (int k = 0; k < 6; ++k)
        EXPECT_LT(cv::norm(landmark(predictor[k]) - corners[k]), 0.05 * faceWidth)
            << "landmark " << predictor[k] << " at " << landmark(predictor[k]) << ", placed at "
            << corners[k];

    _SFB_ENGINE_CFG settings;
    std::memset(&settings, 0, sizeof(settings));
    std::memcpy(settings.bytes + SFB_CFG_FACE_SLIM_LEVEL, "\xff\0\0\0", 4);
    const std::vector<uint8_t> before = yuv;
    ASSERT_EQ(engine->ops->process(engine, &image, set, count, &settings), 0);
    const cv::Mat luma0(t.height, t.width, CV_8UC1, const_cast<uint8_t*>(before.data()));
    const cv::Mat luma1(t.height, t.width, CV_8UC1, yuv.data());
    cv::Mat diff;
    cv::absdiff(luma0, luma1, diff);
    // The box around the eye and mouth corners lies within the face, so the mean difference is not
    // diluted by the large unchanged background of the turned canvas.
    const cv::Rect face = cv::boundingRect(corners);
    EXPECT_GT(cv::mean(diff(face))[0], 0.5) << "face contouring left the face alone";
    engine->ops->freeFaceSet(engine, set, count);
    engine->ops->destroy(engine);
}

// Catchlights sit on the iris the picture shows, found inside the eye's outline, not at the
// outline's centre: on the portrait, whose pupils sit 4 and 2 pixels to the right of the
// centres of the eye outlines, the beauty-dish light (a disc right above the iris centre) is
// centred over the hand-placed pupils.
TEST(SFBKitAbi, CatchlightsSitOnTheIrisInThePicture) {
    const char photo[] = "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg";
    cv::Mat bgr = cv::imread(photo);
    ASSERT_FALSE(bgr.empty()) << photo << " (opencv-doc)";
    const cv::Point2f pupils[2] = {{245, 363}, {365, 356}};
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    std::vector<uint8_t> pixels;
    LMVImageTransfer t = transfer(pixels, rgb.cols, rgb.rows, 3, false);
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(pixels.data() + y * t.stride, rgb.ptr(y), rgb.cols * 3);
    std::vector<uint8_t> yuv(SFB_YUVBufferSize(t.width, t.height));
    SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
    GT_IMAGE image;
    SFB_DescribeYUV(&image, yuv.data(), t.width, t.height);
    SFB_ENGINE* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), 0);
    SFB_FACE* set = nullptr;
    int32_t count = 0;
    // Faces here come from detection, and exactly one is required, because the two marked pupils
    // are the reference for a single face.
    ASSERT_EQ(engine->ops->detect(engine, &image, &set, &count), 0);
    ASSERT_EQ(count, 1);
    _SFB_ENGINE_CFG settings;
    std::memset(&settings, 0, sizeof(settings));
    const int32_t level = 255, beautyDish = 4;
    // Byte 48 takes the strength of the light and byte 52 its kind, the place where
    // SFB_DefaultSettings writes fbCatchlightMode. All other levels stay zero, so a rise in luma
    // can be put down to the catchlight.
    std::memcpy(settings.bytes + 48, &level, 4);
    std::memcpy(settings.bytes + 52, &beautyDish, 4);
    const std::vector<uint8_t> before = yuv;
    ASSERT_EQ(engine->ops->process(engine, &image, set, count, &settings), 0);
    for (const cv::Point2f& pupil : pupils) {
        // The light: luma raised by 40 or more near the pupil.
        double sumX = 0;
        // Counts the brightened pixels in a window of 41 x 41 around the pupil while their x
        // positions are summed, giving the horizontal centre of the light. The pupils are 120
        // pixels apart, so the two windows do not overlap.
        int n = 0;
        for (int y = int(pupil.y) - 20; y <= int(pupil.y) + 20; ++y)
            for (int x = int(pupil.x) - 20; x <= int(pupil.x) + 20; ++x) {
                const size_t i = size_t(y) * t.width + x;
                if (yuv[i] >= before[i] + 40) sumX += x, ++n;
            }
        // Must stop the test, because the next line divides by this count.
        ASSERT_GT(n, 0) << "no catchlight near " << pupil;
        // The tolerance is tighter than the smaller of the two offsets, 2 pixels, so a light
        // centred on the eye outline instead of the iris would fail for both eyes.
        EXPECT_NEAR(sumX / n, pupil.x, 1.5) << "catchlight beside the pupil at " << pupil;
    }
    engine->ops->freeFaceSet(engine, set, count);
    engine->ops->destroy(engine);
}

// The expected squares are 2.2 eye distances wide and centred half an eye distance below the
// midpoint, measured at right angles to the eye line. Level eyes 60 apart give side 132 and centre
// (130, 230), hence corner (64, 164). With the right eye 10 lower the centre moves to (125, 235),
// and the corner becomes (58, 168).
TEST(FaceKitGlue, FaceFromEyes) {
    struct Case {
        int lx, ly, rx, ry;
        int angle, x, y, side;
    } cases[] = {
        {100, 200, 160, 200, 0, 64, 164, 132},
        {100, 200, 160, 210, 9, 58, 168, 133},   // the right eye lower: positive angle
        {100, 210, 160, 200, -9, 68, 168, 133},  // the left eye lower
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ry);
        SFB_FACE f = eyes(c.lx, c.ly, c.rx, c.ry);
        SFB_updateFaceRectAndAngle(&f);
        EXPECT_EQ(f.word20, c.angle);
        EXPECT_EQ(f.width, c.side);
        EXPECT_EQ(f.height, c.side);
        EXPECT_EQ(f.x, c.x);
        EXPECT_EQ(f.y, c.y);

        // The platform's own face type goes through a separate function and must give the same
        // geometry as the kit's type.
        LMV_FACE lf;
        std::memset(&lf, 0, sizeof(lf));
        lf.leftEye = {c.lx, c.ly};
        lf.rightEye = {c.rx, c.ry};
        LmvPlatformUpdateFaceRectAndAngle(&lf);
        EXPECT_EQ(lf.angle, c.angle);
        EXPECT_EQ(lf.rect.x, c.x);
        EXPECT_EQ(lf.rect.width, c.side);

        SFB_FACE source = eyes(c.lx, c.ly, c.rx, c.ry);
        source.id = 5;
        source.word24 = 99;
        // Left uninitialised on purpose of the check below: the initialiser has to write word24
        // itself, and must not carry over the 99 of the source.
        SFB_FACE made;
        SFB_InitFaceWithIdAndEyeCenters(&made, &source);
        EXPECT_EQ(made.id, 5);
        EXPECT_EQ(made.word24, 0);
        EXPECT_EQ(made.x, c.x);
    }
}

TEST(FaceKitGlue, FillEmptyEyeCenters) {
    SFB_FACE faces[5];
    std::memset(faces, 0, sizeof(faces));
    // A box with corner (100, 200) and unequal sides, so mixing up width and height would show.
    // For face 0 the estimates are 100 + 30, 200 - 30 and 200 + 36. An eye at (0, 0) counts as
    // missing.
    for (SFB_FACE& f : faces) f.x = 100, f.y = 200, f.width = 100, f.height = 120;
    // 0: both missing, few points: 30 % from the top corners.
    // 1: the right eye present: the left one 0.455 widths to its left.
    faces[1].eye2x = 170, faces[1].eye2y = 240;
    // 2: the left eye present.
    faces[2].eye1x = 130, faces[2].eye1y = 240;
    // 3: 24 feature points: the means of points 12-17 and 18-23.
    std::vector<int32_t> points(48, 0);
    // In the packed order of the tilted-head test, positions 12 to 17 hold landmarks 36 to 41 and
    // 18 to 23 hold 42 to 47, the two eye outlines. The values vary in one coordinate per eye, so
    // the mean ends in .5 and shows that it is cut, not rounded up.
    for (int k = 12; k < 18; ++k) points[2 * k] = 120 + k, points[2 * k + 1] = 230;
    for (int k = 18; k < 24; ++k) points[2 * k] = 170, points[2 * k + 1] = 240 + k;
    faces[3].points = points.data();
    faces[3].pointCount = 24;
    // 4: an estimate outside the rectangle is not stored.
    faces[4].eye1x = 110, faces[4].eye1y = 250;
    SFB_FillEmptyEyeCenters(nullptr, faces, 5);
    EXPECT_EQ(faces[0].eye1x, 130);
    EXPECT_EQ(faces[0].eye1y, 236);
    EXPECT_EQ(faces[0].eye2x, 170);
    EXPECT_EQ(faces[0].eye2y, 236);
    EXPECT_EQ(faces[1].eye1x, 124);  // 170 - 45.5
    EXPECT_EQ(faces[1].eye1y, 240);
    EXPECT_EQ(faces[2].eye2x, 175);  // 130 + 45.5
    EXPECT_EQ(faces[3].eye1x, 134);  // 120 + 14.5
    EXPECT_EQ(faces[3].eye1y, 230);
    EXPECT_EQ(faces[3].eye2x, 170);
    EXPECT_EQ(faces[3].eye2y, 260);  // 240 + 20.5
    EXPECT_EQ(faces[4].eye2x, 155);  // 110 + 45.5 is inside
    // Zeroing the eye makes it missing again, since the first call filled it in. The new estimate
    // is 190 + 45.5 = 235.5, beyond the right edge at 200, so the eye must stay at zero.
    faces[4].eye2x = faces[4].eye2y = 0;
    faces[4].eye1x = 190;  // 190 + 45.5 is outside
    SFB_FillEmptyEyeCenters(nullptr, &faces[4], 1);
    EXPECT_EQ(faces[4].eye2x, 0);
    EXPECT_EQ(faces[4].eye2y, 0);
}

TEST(FaceKitGlue, YuvConversionAndWriteBack) {
    // One pixel each way by the formulas.
    std::vector<uint8_t> pixels;
    // Odd in both directions, so the last column and the last row each form incomplete chroma
    // blocks. The chroma planes round up to 2 x 4 for a picture of 3 x 7.
    LMVImageTransfer t = transfer(pixels, 3, 7, 4, false);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = 200, pixels[i + 1] = 100, pixels[i + 2] = 50, pixels[i + 3] = 77;
    pixels[4] = 0;  // pixel (1, 0): its chroma is that of pixel (0, 0)
    std::vector<uint8_t> yuv(SFB_YUVBufferSize(3, 7));
    ASSERT_EQ(yuv.size(), 3u * 7 + 2 * 2 * 4);
    SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
    // Worked through: 13200 + 12900 + 1250 + 128 = 27478, shifted right by 8 gives 107, plus 16
    // makes 123. The second pixel, without red, gives 71.
    EXPECT_EQ(yuv[0], ((66 * 200 + 129 * 100 + 25 * 50 + 128) >> 8) + 16);
    EXPECT_EQ(yuv[1], ((129 * 100 + 25 * 50 + 128) >> 8) + 16);
    const size_t u = 21, v = 21 + 8;
    // The sum is negative here: 5600 - 7600 - 7400 + 128 = -9272. The shift rounds down to -37, so
    // U is 91, where a division would cut towards zero and give 92.
    EXPECT_EQ(yuv[u], ((112 * 50 - 38 * 200 - 74 * 100 + 128) >> 8) + 128);
    EXPECT_EQ(yuv[v], ((112 * 200 - 94 * 100 - 18 * 50 + 128) >> 8) + 128);

    // Back: unchanged pixels and rows 0-5 stay; a changed pixel of row 6 gets the change of its
    // luma on its own colour, alpha not.
    const std::vector<uint8_t> original = pixels;
    std::vector<uint8_t> changed = yuv;
    // A change in row 0, which the way back must ignore. The loop below checks that this pixel
    // keeps its colour.
    changed[0] = 20;
    changed[6 * 3 + 2] = 200;
    // The last argument is the picture as it was before the change. Only differences between the
    // two buffers are applied, so pixels that did not change suffer no loss from the conversion
    // there and back.
    SFB_UYVY_420_P3toRGB888(&t, changed.data(), false, yuv.data());
    const size_t p = (6 * 3 + 2) * 4;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (i < p || i >= p + 3) {
            EXPECT_EQ(pixels[i], original[i]) << i;
        }
    // The luma rises from 123 to 200, so the lift is (298 * 77 + 128) / 256 = 90. Red would reach
    // 290 and is held at 255, green becomes 190 and blue 140.
    const int lift = (298 * (200 - yuv[6 * 3 + 2]) + 128) / 256;
    EXPECT_EQ(pixels[p], std::min(255, 200 + lift));
    EXPECT_EQ(pixels[p + 1], 100 + lift);
    EXPECT_EQ(pixels[p + 2], 50 + lift);

    // Fewer than 7 rows get nothing back.
    LMVImageTransfer six = t;
    six.height = 6;
    // The zeros differ from the reference buffer, so if the six rows were written at all the
    // pixels would change.
    changed.assign(SFB_YUVBufferSize(3, 6), 0);
    const std::vector<uint8_t> kept = pixels;
    SFB_UYVY_420_P3toRGB888(&six, changed.data(), false, yuv.data());
    EXPECT_EQ(pixels, kept);

    // 16-bit BGR: high bytes in; back, the change on all 16 bits of each sample, blue first.
    std::vector<uint8_t> deep;
    LMVImageTransfer d = transfer(deep, 2, 8, 3, true);
    for (size_t i = 0; i < deep.size(); i += 6) {
        // The 9 in the low byte proves that the way back adds to the full 16-bit sample: it would
        // be lost if samples were rebuilt from their high bytes.
        const uint16_t s[3] = {50 << 8 | 9, 100 << 8 | 9, 200 << 8 | 9};  // B, G, R
        std::memcpy(&deep[i], s, 6);
    }
    std::vector<uint8_t> y16(SFB_YUVBufferSize(2, 8));
    SFB_RGB888toUYVY_420_P3(&d, y16.data(), true);
    EXPECT_EQ(y16[0], yuv[0]);
    std::vector<uint8_t> c16 = y16;
    c16[7 * 2] = 100;
    // The planes of a 2 x 8 picture are 16 luma bytes and twice 4 chroma bytes. V starts at 20,
    // and rows 6 and 7 use its last entry, 23.
    const int v16 = y16[16 + 4 + 3];  // V of the block of row 7
    c16[16 + 4 + 3] = uint8_t(v16 + 10);
    SFB_UYVY_420_P3toRGB888(&d, c16.data(), true, y16.data());
    uint16_t out[3];
    std::memcpy(out, &deep[7 * 12], 6);
    // The change is 100 - 123 = -23. A 16-bit sample is 256 times an 8-bit one, so the factors,
    // which are scaled by 256, apply without a shift: blue becomes 12809 - 6854 = 5955.
    const int dY = 100 - y16[14];
    EXPECT_EQ(out[0], (50 << 8 | 9) + 298 * dY);              // blue
    EXPECT_EQ(out[1], (100 << 8 | 9) + 298 * dY - 208 * 10);  // green
    EXPECT_EQ(out[2], (200 << 8 | 9) + 298 * dY + 409 * 10);  // red
    std::memcpy(out, &deep[7 * 12 + 6], 6);  // same block, luma as it was: the chroma's change
    EXPECT_EQ(out[2], (200 << 8 | 9) + 409 * 10);
}

// A changed block's pixels of different colours keep their own colours, moved by the change of
// their luma and of the block's chroma, rather than all taking the colour of the block's first.
TEST(FaceKitGlue, AWrittenBackPixelKeepsItsOwnColour) {
    const uint8_t colours[4][3] = {{200, 60, 40}, {40, 180, 60}, {60, 70, 210}, {120, 120, 120}};
    struct Case {
        int dY, dU, dV;
    };
    const Case cases[] = {{10, 0, 0}, {-12, 0, 0}, {0, 6, 0}, {4, -3, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "dY " << k.dY << " dU " << k.dU << " dV " << k.dV);
        std::vector<uint8_t> pixels;
        LMVImageTransfer t = transfer(pixels, 2, 8, 3, false);
        // The four colours repeat every two rows, so each 2 x 2 block holds all of them. Taking
        // over the colour of a block's first pixel would spoil the other three.
        for (int i = 0; i < 16; ++i) std::memcpy(&pixels[size_t(i) * 3], colours[i % 4], 3);
        const std::vector<uint8_t> original = pixels;
        std::vector<uint8_t> yuv(SFB_YUVBufferSize(2, 8));
        SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
        std::vector<uint8_t> changed = yuv;
        for (int i = 12; i < 16; ++i) changed[size_t(i)] = uint8_t(changed[size_t(i)] + k.dY);
        const size_t u = 16 + 3, v = 16 + 4 + 3;  // the block of rows 6 and 7
        changed[u] = uint8_t(changed[u] + k.dU);
        changed[v] = uint8_t(changed[v] + k.dV);
        SFB_UYVY_420_P3toRGB888(&t, changed.data(), false, yuv.data());
        // For the case 4, -3, 5 the sums are 3237 for red, 452 for green and -356 for blue, which
        // after rounding move the channels by 13, 2 and -1.
        const int delta[3] = {298 * k.dY + 409 * k.dV, 298 * k.dY - 100 * k.dU - 208 * k.dV,
                              298 * k.dY + 516 * k.dU};
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c) {
                const int was = original[size_t(i) * 3 + c];
                // Rounds to the nearest step, alike for both signs. Adding 128 to a negative sum
                // and dividing would give 0 for -356, because integer division cuts towards zero;
                // negating first gives -1.
                const int d = delta[c] >= 0 ? (delta[c] + 128) / 256 : -((-delta[c] + 128) / 256);
                EXPECT_EQ(pixels[size_t(i) * 3 + c],
                          i < 12 ? was : std::min(255, std::max(0, was + d)))
                    << "pixel " << i << " channel " << c;
            }
    }
}

// A picture tall enough to be converted in bands side by side gives, row for row, what each
// of its pairs of rows gives alone (odd sizes, 8 and 16 bits, with alpha, BGR).
TEST(FaceKitYuv, ABandedConversionEqualsThePairsOfRowsConvertedAlone) {
    struct Case {
        int w, h, samples;
        bool sixteen, bgr;
    };
    // The odd heights 257 and 129 end in a row without a partner, and the odd widths end in a
    // column without one.
    const Case cases[] = {{333, 257, 3, false, false},
                          {1001, 130, 4, false, true},
                          {64, 200, 3, true, false},
                          {7, 129, 4, true, true},
                          {2, 640, 3, false, false}};
    // A fixed seed makes every run use the same bytes. The generator relies on unsigned
    // wrap-around, and the top byte is taken because the low bits of such a generator repeat after
    // short periods.
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " samples " << c.samples
                     << (c.sixteen ? " 16-bit" : " 8-bit") << (c.bgr ? " BGR" : ""));
        std::vector<uint8_t> pixels;
        LMVImageTransfer t = transfer(pixels, c.w, c.h, c.samples, c.sixteen);
        for (uint8_t& v : pixels) {
            seed = seed * 1664525u + 1013904223u;
            v = uint8_t(seed >> 24);
        }
        std::vector<uint8_t> whole(SFB_YUVBufferSize(c.w, c.h));
        SFB_RGB888toUYVY_420_P3(&t, whole.data(), c.bgr);
        const size_t cw = size_t(c.w + 1) / 2;
        const size_t u = size_t(c.w) * c.h, v = u + SFB_GetChromaSize420(c.w, c.h);
        // Two rows share one row of chroma, so a pair is the smallest piece that can be converted
        // alone. A band that began on an odd row would take its chroma from the wrong pixels and
        // fail here.
        for (int y = 0; y < c.h; y += 2) {
            LMVImageTransfer rows = t;
            rows.height = std::min(2, c.h - y);
            // Only the first channel pointer moves; the other two still point into the top row of
            // the whole picture. The comparison therefore holds only as long as the conversion
            // reads through data[0].
            rows.data[0] = t.data[0] + size_t(y) * t.stride;
            std::vector<uint8_t> alone(SFB_YUVBufferSize(c.w, rows.height));
            SFB_RGB888toUYVY_420_P3(&rows, alone.data(), c.bgr);
            // Offsets must be recomputed for the small picture, because its chroma planes start
            // right after two rows of luma. In the whole 333 x 257 picture U starts at 85581 and V
            // at 107124.
            const size_t au = size_t(c.w) * rows.height,
                         av = au + SFB_GetChromaSize420(c.w, rows.height);
            ASSERT_EQ(0, std::memcmp(alone.data(), whole.data() + size_t(y) * c.w,
                                     size_t(c.w) * rows.height))
                << "luma of rows " << y;
            ASSERT_EQ(0, std::memcmp(alone.data() + au, whole.data() + u + size_t(y / 2) * cw, cw))
                << "U of row " << y;
            ASSERT_EQ(0, std::memcmp(alone.data() + av, whole.data() + v + size_t(y / 2) * cw, cw))
                << "V of row " << y;
        }
    }
}

// The way back, banded over a tall picture, writes each pair of rows as it is written in a
// picture of those rows under six rows of their own (the rows the way back leaves as they are).
TEST(FaceKitYuv, ABandedWayBackEqualsThePairsOfRowsWrittenAlone) {
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return uint8_t(seed >> 24);
    };
    for (const bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen ? "16-bit" : "8-bit");
        const int w = 129, h = 300;
        std::vector<uint8_t> pixels;
        LMVImageTransfer t = transfer(pixels, w, h, 4, sixteen);
        for (uint8_t& v : pixels) v = next();
        const std::vector<uint8_t> original = pixels;
        std::vector<uint8_t> before(SFB_YUVBufferSize(w, h)), after(before.size());
        for (uint8_t& v : before) v = next();
        after = before;
        // Every third byte is replaced across all three planes, so the bands meet pixels with
        // changed luma, changed chroma, both or neither.
        for (size_t i = 0; i < after.size(); i += 3) after[i] = next();  // some samples differ
        SFB_UYVY_420_P3toRGB888(&t, after.data(), true, before.data());

        const size_t cw = size_t(w + 1) / 2;
        const size_t u = size_t(w) * h, v = u + SFB_GetChromaSize420(w, h);
        for (int y = 6; y < h; y += 2) {
            // The pair under test becomes rows 6 and 7 of the small picture, the first rows that
            // the way back writes. Since y is even, top is even too, and the chroma blocks line up
            // with those of the tall picture.
            const int top = y - 6, rows = std::min(8, h - top);
            // Cut from the saved pixels, because the tall picture has already been written to at
            // this point.
            std::vector<uint8_t> part(original.begin() + size_t(top) * t.stride,
                                      original.begin() + size_t(top + rows) * t.stride);
            LMVImageTransfer sub = t;
            sub.height = rows;
            sub.data[0] = part.data();
            // Cuts the same rows out of each plane and packs them as a picture of their own. With
            // a width of 129, a chroma row has 65 bytes and U starts at 38700, so a cut from row 4
            // begins at 38700 + 2 * 65 = 38830.
            auto slice = [&](const std::vector<uint8_t>& yuv) {
                std::vector<uint8_t> out(SFB_YUVBufferSize(w, rows));
                const size_t su = size_t(w) * rows, sv = su + SFB_GetChromaSize420(w, rows);
                std::memcpy(out.data(), yuv.data() + size_t(top) * w, size_t(w) * rows);
                const size_t chromaRows = size_t(rows + 1) / 2;
                std::memcpy(out.data() + su, yuv.data() + u + size_t(top / 2) * cw,
                            cw * chromaRows);
                std::memcpy(out.data() + sv, yuv.data() + v + size_t(top / 2) * cw,
                            cw * chromaRows);
                return out;
            };
            const std::vector<uint8_t> subAfter = slice(after), subBefore = slice(before);
            SFB_UYVY_420_P3toRGB888(&sub, subAfter.data(), true, subBefore.data());
            const int written = std::min(2, h - y);
            ASSERT_EQ(0,
                      std::memcmp(part.data() + 6 * size_t(t.stride),
                                  pixels.data() + size_t(y) * t.stride, size_t(written) * t.stride))
                << "rows " << y;
        }
        EXPECT_EQ(0, std::memcmp(pixels.data(), original.data(), 6 * size_t(t.stride)))
            << "the first six rows stay";
    }
}

TEST(FaceKitGlue, SettingsFromTheRun) {
    ParametersLM run;
    run.fbSmoothOn = true;
    // Slider values from 0 to 100 map to 0 to 255 with the fraction cut: 50 gives 127.5 and so
    // 127, while the 100 of the blemish slider gives 255.
    run.fbSmooth = 50;
    run.fbSmoothMode = 5;
    run.fbSmoothType = 1;
    // The switch wins over the slider: with the effect off, its level must be 0 although the
    // slider says 80.
    run.fbEyeEnhanceOn = false;
    run.fbEyeEnhance = 80;
    run.fbSkinToningType = -3;
    // The colour is written as the bytes red, green, blue and a zero. The alpha of 0xff is
    // dropped.
    run.colorSkinToning = 0xff102030;
    run.fbLipSharpType = 1;
    run.fbCatchlightMode = 4;
    run.fbBlemishOn = true;
    run.fbBlemish = 100;
    _SFB_ENGINE_CFG c;
    SFB_DefaultSettings(run, &c);
    EXPECT_EQ(cfgInt(c, 0), 127);
    EXPECT_EQ(cfgInt(c, 4), 2);  // mode 2 caps 6
    EXPECT_EQ(cfgInt(c, 8), 3);  // t = 2
    EXPECT_EQ(cfgInt(c, 12), 0);
    EXPECT_EQ(cfgInt(c, 28), 1);  // a negative value gives 1
    EXPECT_EQ(c.bytes[32], 0x10);
    EXPECT_EQ(c.bytes[33], 0x20);
    EXPECT_EQ(c.bytes[34], 0x30);
    EXPECT_EQ(c.bytes[35], 0);
    EXPECT_EQ(cfgInt(c, 52), 4);
    EXPECT_EQ(cfgInt(c, 124), 2);
    EXPECT_EQ(cfgInt(c, 132), 255);

    struct Blend {
        int v, analysis, result;
    } blends[] = {{127, 200, 198}, {255, 200, 254}, {128, 200, 200}, {0, 200, 0}, {129, 0, 1}};
    // The expected results fit two straight pieces that meet at 128, where the analysis value
    // comes out unchanged. Below, 127 with 200 gives 127 * 200 / 128 = 198; above, 255 with 200
    // gives 200 + 127 * 55 / 128 = 254.
    for (const Blend& b : blends) EXPECT_EQ(SFB_BlendLevel(b.v, b.analysis), b.result) << b.v;

    // Extreme slider values stay defined.
    run.fbSmooth = 2000000000;
    run.fbSmoothMode = 2147483647;
    run.fbSmoothType = 2147483647;
    SFB_DefaultSettings(run, &c);
    EXPECT_EQ(cfgInt(c, 0), 2147483647);
    EXPECT_EQ(cfgInt(c, 4), 2);
    EXPECT_EQ(cfgInt(c, 8), 2);
}

// Fills PrecalcParams by hand with a fake engine, two faces and analysis results, then checks what
// SFB_Process passes on: one call per face, coordinates in the scale of the picture being
// processed, and levels blended with that face's own result.
TEST(FaceKitGlue, ProcessScalesFacesAndBlendsWithTheAnalysis) {
    LMVPlatformLibraries platform;
    PrecalcParams precalc(&platform);
    precalc.m_sfbEnabled = true;
    precalc.m_sfbEngine = fakeEngine();
    // The longer side of the picture in which the faces were found. The picture processed here is
    // 2400 wide, so coordinates shrink by 2400 / 6000, that is to 0.4.
    precalc.m_sfbAnalysisDim = 6000;
    precalc.m_sfbFaceCount = 2;
    // An array from new[], matching the delete[] in the fake's freeFaceSet and in the last part of
    // this test.
    precalc.m_sfbFaces = new SFB_FACE[2];
    std::memset(precalc.m_sfbFaces, 0, 2 * sizeof(SFB_FACE));
    int32_t points[2] = {3000, 1500};
    SFB_FACE& f = precalc.m_sfbFaces[0];
    f.id = 4;
    f.x = 1000, f.y = 2000, f.width = 600, f.height = 600;
    f.eye1x = 1100, f.eye1y = 2100, f.eye2x = 1500, f.eye2y = 2101;
    f.pointX = 1301, f.pointY = 2400;
    f.word20 = -7;
    f.points = points;
    f.pointCount = 1;
    precalc.m_sfbFaces[1] = f;
    // The assignment copied the pointer, so both faces would share one point list. Clearing it
    // also covers a face without points.
    precalc.m_sfbFaces[1].points = nullptr;
    precalc.m_sfbFaces[1].pointCount = 0;
    // Analysis results of both faces: smoothing 200.
    precalc.m_sfbFaceResults = static_cast<uint8_t*>(calloc(2, sizeof(_SFB_ENGINE_CFG)));
    const int32_t analysed = 200;
    std::memcpy(precalc.m_sfbFaceResults, &analysed, 4);
    // Results lie one after the other in records of 136 bytes, so this is the value at offset 8 of
    // the second face. Its smoothing level stays 0, which makes that face's blended level 0 as
    // well.
    std::memcpy(precalc.m_sfbFaceResults + 136 + 8, &analysed, 4);  // a field the run overwrites

    std::vector<uint8_t> pixels(2400 * 8 * 3, 90);
    LMVImageTransfer t = transfer(pixels, 2400, 8, 3, false);
    std::fill(pixels.begin(), pixels.end(), 90);
    g_calls.clear();
    const ParametersLM run = smoothingRun(50);
    ASSERT_TRUE(SFB_Process(&run, &t, false, true, true, &precalc));
    ASSERT_EQ(g_calls.size(), 2u);
    const FakeCall& c = g_calls[0];
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.face.id, 4);
    EXPECT_EQ(c.face.x, 400);
    EXPECT_EQ(c.face.width, 240);
    // Integer arithmetic with the fraction cut: 2101 * 2400 / 6000 = 840.4 becomes 840. The odd
    // inputs 2101 and 1301 are there to show the cutting.
    EXPECT_EQ(c.face.eye2y, 2101 * 2400 / 6000);
    EXPECT_EQ(c.face.pointX, 1301 * 2400 / 6000);
    EXPECT_EQ(c.face.word20, -7);
    ASSERT_EQ(c.face.pointCount, 1);
    EXPECT_EQ(c.firstPoint, 1200);
    EXPECT_EQ(cfgInt(c.settings, 0), 198);         // 127 x 200 / 128
    EXPECT_EQ(cfgInt(g_calls[1].settings, 0), 0);  // the second face's analysis had no smoothing
    EXPECT_EQ(cfgInt(g_calls[1].settings, 8), 2);  // overwritten from the run (type 2)
    // Only the pixel whose luma the kit changed is written back.
    EXPECT_NE(pixels[(7 * 2400 + 1) * 3], 90);
    EXPECT_EQ(pixels[(7 * 2400 + 2) * 3], 90);

    // Without results the run's own levels blend with themselves.
    free(precalc.m_sfbFaceResults);
    precalc.m_sfbFaceResults = nullptr;
    g_calls.clear();
    const ParametersLM full = smoothingRun(100);
    ASSERT_TRUE(SFB_Process(&full, &t, false, true, true, &precalc));
    EXPECT_EQ(cfgInt(g_calls[0].settings, 0), 255);

    // No face beautification asked: nothing runs.
    g_calls.clear();
    ParametersLM off;
    const std::vector<uint8_t> kept = pixels;
    EXPECT_TRUE(SFB_Process(&off, &t, false, true, true, &precalc));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(pixels, kept);

    // Without faces the kit is called once with none.
    delete[] precalc.m_sfbFaces;
    precalc.m_sfbFaces = nullptr;
    precalc.m_sfbFaceCount = 0;
    ASSERT_TRUE(SFB_Process(&run, &t, false, true, true, &precalc));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].count, 0);
    // Here the level is the plain 127: without a face there is nothing to blend with. Blending 127
    // with itself would have given 126.
    EXPECT_EQ(cfgInt(g_calls[0].settings, 0), 127);
}

TEST(FaceKitGlue, AddReplaceAndListFaces) {
    LMVPlatformLibraries platform;
    PrecalcParams precalc(&platform);
    precalc.m_sfbEnabled = true;
    // No engine has been set at this point, so adding faces must be refused even though the kit is
    // enabled.
    EXPECT_FALSE(SFB_AddFaces(&precalc, nullptr, 0));
    SFB_ENGINE* engine = nullptr;
    ASSERT_EQ(SfbEngineCreate(&engine), 0);
    precalc.m_sfbEngine = engine;
    SFB_FACE given[2] = {eyes(100, 200, 160, 200), eyes(300, 200, 360, 210)};
    given[0].id = 1;
    given[1].id = 2;
    given[1].word24 = 5;
    ASSERT_TRUE(SFB_AddFaces(&precalc, given, 2));
    SFB_FACE* list = nullptr;
    int count = 0;
    // The list is fetched anew after every change of the set, since a pointer from before the
    // change may no longer refer to the current faces.
    ASSERT_TRUE(SFB_GetFaceList(&precalc, &list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].x, 64);
    EXPECT_EQ(list[1].word20, 9);
    EXPECT_EQ(list[1].word24, 0);  // only id and eyes are kept

    // An added face joins the set; the faces there stay.
    SFB_FACE third = eyes(500, 100, 540, 100);
    third.id = 3;
    ASSERT_TRUE(SFB_AddFaces(&precalc, &third, 1));
    ASSERT_TRUE(SFB_GetFaceList(&precalc, &list, &count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].eye1x, 100);
    EXPECT_EQ(list[1].eye1x, 300);
    EXPECT_EQ(list[2].id, 3u);
    EXPECT_EQ(list[2].eye1x, 500);

    SFB_FACE moved = eyes(400, 300, 460, 300);
    // The face to replace is found by its id, not by its position: id 2 is the middle entry, and
    // its neighbours keep their eyes. The new eyes are level, so the angle goes from 9 to 0.
    moved.id = 2;
    ASSERT_TRUE(SFB_ReplaceFace(&precalc, &moved));
    EXPECT_NE(precalc.m_sfbEngine, nullptr);
    ASSERT_TRUE(SFB_GetFaceList(&precalc, &list, &count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].eye1x, 100);
    EXPECT_EQ(list[1].eye1x, 400);
    EXPECT_EQ(list[1].word20, 0);
    SFB_DestroyFaceSet(&precalc);
    EXPECT_EQ(precalc.m_sfbFaceCount, 0);
    // With the set gone, no face carries the id, and the replacement must report failure instead
    // of adding the face.
    EXPECT_FALSE(SFB_ReplaceFace(&precalc, &moved));
}

// Detection and analysis at pre-calculation, then processing of the photograph with the kit.
TEST(FaceKitGlue, BeautifiesARealFace) {
    cv::Mat bgr = cv::imread(kPhoto);
    if (bgr.empty()) FAIL() << "no photograph with a face at " << kPhoto;
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    std::vector<uint8_t> pixels;
    LMVImageTransfer t = transfer(pixels, rgba.cols, rgba.rows, 4, false);
    t.hasAlpha = true;
    for (int y = 0; y < rgba.rows; ++y)
        std::memcpy(pixels.data() + y * t.stride, rgba.ptr(y), rgba.cols * 4);
    LMVPlatformLibraries platform;
    PrecalcParams precalc(&platform);
    ASSERT_EQ(
        precalc.precalculateParams(&t, &t, nullptr, -1, "", false, nullptr, false, false, false,
                                   true, true, false, false, 0, nullptr, 0, "", nullptr),
        0);
    EXPECT_TRUE(precalc.IsSFBEnabled());
    if (precalc.m_sfbFaceCount == 0) FAIL() << "no face found (cascades missing?)";
    // This is the size by which SFB_Process scales the faces. The same picture is processed below,
    // so the scale is 1.
    EXPECT_EQ(precalc.m_sfbAnalysisDim, std::max(t.width, t.height));
    ASSERT_NE(precalc.m_sfbFaceResults, nullptr);
    EXPECT_NE(precalc.m_retouchProfile, nullptr);
    SFB_FACE* faces = nullptr;
    int count = 0;
    ASSERT_TRUE(SFB_GetFaceList(&precalc, &faces, &count));
    // An eye left at (0, 0) counts as missing, so after pre-calculation each listed face must have
    // both eyes filled in, whether found or estimated.
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(faces[i].eye1x == 0 && faces[i].eye1y == 0);
        EXPECT_FALSE(faces[i].eye2x == 0 && faces[i].eye2y == 0);
    }

    const std::vector<uint8_t> before = pixels;
    ParametersLM run = smoothingRun(100);
    run.fbEyeEnhanceOn = true;
    run.fbEyeEnhance = 100;
    ASSERT_TRUE(SFB_Process(&run, &t, false, true, true, &precalc));
    size_t changed = 0;
    for (size_t i = 0; i < pixels.size(); ++i) changed += pixels[i] != before[i];
    EXPECT_GT(changed, 100u);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 6 * t.stride, before.begin()));
    for (size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 255);  // alpha untouched
}

// Both packed conversions work in place. Two pixels take four bytes in the order U, Y0, V, Y1,
// which fits into the room of two RGB pixels, and the stride stays that of the RGB picture.
TEST(FaceKitGlue, PackedConversionsAndDump) {
    for (int bpp : {3, 4}) {
        SCOPED_TRACE(bpp);
        std::vector<uint8_t> pixels;
        LMVImageTransfer t = transfer(pixels, 5, 2, bpp, false);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)  // both pixels of a pair alike, so chroma survives
                for (int s = 0; s < bpp; ++s)
                    pixels[y * t.stride + x * bpp + s] =
                        static_cast<uint8_t>(60 + (x / 2 * 3 + s) % 7 * 20);
        const std::vector<uint8_t> before = pixels;
        SFB_RGB888toUYVY_422(&t, false);
        // First pair of row 0: U, Y0, V, Y1 of pixels 0 and 1.
        const int r0 = before[0], g0 = before[1], b0 = before[2];
        const int r1 = before[bpp], g1 = before[bpp + 1], b1 = before[bpp + 2];
        EXPECT_EQ(pixels[0], ((112 * b0 - 38 * r0 - 74 * g0 + 128) >> 8) + 128);
        EXPECT_EQ(pixels[1], ((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16);
        EXPECT_EQ(pixels[3], ((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16);
        // The last pixel of the odd row is paired with itself.
        const int r4 = before[4 * bpp], g4 = before[4 * bpp + 1], b4 = before[4 * bpp + 2];
        // Five pixels make three pairs, and the third starts at byte 8, so 9 and 11 are its two
        // luma bytes. Both hold the luma of the last pixel.
        EXPECT_EQ(pixels[9], pixels[11]);
        EXPECT_EQ(pixels[9], ((66 * r4 + 129 * g4 + 25 * b4 + 128) >> 8) + 16);
        ASSERT_TRUE(SFB_UYVY_422toRGB888(&t, false));
        for (int x = 0; x < 5; ++x) {
            for (int s = 0; s < 3; ++s) EXPECT_NEAR(pixels[x * bpp + s], before[x * bpp + s], 3);
            if (bpp == 4) {
                // The packed form has no place for alpha, so the way back sets it to opaque
                // instead of restoring the pattern's value.
                EXPECT_EQ(pixels[x * bpp + 3], 255);
            }
        }
    }
    std::vector<uint8_t> one;
    LMVImageTransfer single = transfer(one, 1, 1, 3, false);
    SFB_RGB888toUYVY_422(&single, false);  // a lone 3-byte pixel cannot hold a pair
    EXPECT_FALSE(SFB_UYVY_422toRGB888(&single, false));

    // Must be a writable array: mkdtemp replaces the X characters in place with the name it chose.
    char dir[] = "/tmp/kestrum-sfbdump-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string prefix = std::string(dir) + "/face";
    std::vector<uint8_t> data(2 * 8, 3);
    _SFB_ENGINE_CFG settings;
    std::memset(&settings, 1, sizeof(settings));
    SFB_dump_data(prefix.c_str(), data.data(), "luma", 6, 2, 8, &settings);
    const std::string raw = prefix + "_luma_6x2_stride_8.raw";
    const std::string config = prefix + "_luma_6x2_stride_8.config";
    FILE* f = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    // Two rows of the full stride of 8 are written, padding included. Writing only the visible
    // width of 6 would give 12 bytes.
    EXPECT_EQ(std::ftell(f), 16);
    std::fclose(f);
    f = std::fopen(config.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 136);
    std::fclose(f);
    // Both files have to go first, because rmdir removes only an empty directory.
    std::remove(raw.c_str());
    std::remove(config.c_str());
    rmdir(dir);
}
