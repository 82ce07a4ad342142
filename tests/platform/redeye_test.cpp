// Our red-eye library through dlopen, and the platform's binding of it.
#include "RedEye.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "RedEyeLibrary.h"

namespace {

// The binding's open() takes a folder while dlopen takes the file, so the build's library path is
// cut before its last slash: "/a/b/lib.so" gives "/a/b". A path without a slash comes back whole,
// since substr then runs to npos.
std::string libraryFolder() {
    std::string path = LMV_REDEYE_LIBRARY;
    return path.substr(0, path.find_last_of('/'));
}

// Grey picture with red discs of radius 4 at the given centres; samples of `bytes` each.
struct Picture {
    // Rows are packed without padding, and a fourth sample, where there is one, stays 0 because
    // the constructor paints samples 0 to 2 alone.
    int width, height, samples, bytes;
    std::vector<uint8_t> pixels;
    Picture(int w, int h, int s, int b) : width(w), height(h), samples(s), bytes(b) {
        pixels.assign(static_cast<size_t>(w) * h * s * b, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, 0, 120), set(x, y, 1, 110), set(x, y, 2, 100);
    }
    int stride() const { return width * samples * bytes; }
    // Byte offset of one sample. With 200 pixels of 3 one-byte samples the stride is 600, so (60,
    // 40, 0) lies at 40 * 600 + 60 * 3 = 24180. Nothing checks the range; callers keep x, y and s
    // inside the picture.
    size_t at(int x, int y, int s) const {
        return static_cast<size_t>(y) * stride() + static_cast<size_t>(x) * samples * bytes +
               s * bytes;
    }
    void set(int x, int y, int s, int v) {
        if (bytes == 1) {
            pixels[at(x, y, s)] = static_cast<uint8_t>(v);
        } else {
            // The 8-bit value is repeated in both bytes (120 becomes 0x7878), which spreads 0..255
            // over the whole 16-bit range. memcpy stores it because the buffer is made of bytes,
            // not of uint16_t objects.
            const uint16_t w = static_cast<uint16_t>(v << 8 | v);
            std::memcpy(&pixels[at(x, y, s)], &w, 2);
        }
    }
    // For 16-bit samples this reads the second byte, the high one on a little-endian machine, so
    // the same 8-bit expectations serve both depths.
    int get(int x, int y, int s) const { return pixels[at(x, y, s) + bytes - 1]; }
    // Red in sample `red`, dark in the others.
    void disc(int cx, int cy, int red, int blue) {
        // Covers the 49 pixels whose squared distance from the centre is at most 16. Green is
        // sample 1 in every layout used here, so the caller names red and blue alone. The centre
        // must lie at least 4 pixels from each edge, as set() does not clip.
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 16)
                    set(x, y, red, 220), set(x, y, 1, 30), set(x, y, blue, 40);
    }
    // The record borrows the pixel buffer, so the Picture must outlive it and a correction writes
    // straight into `pixels`. Clearing the record first leaves listWidth and listHeight at 0
    // unless a test sets them.
    RE_IMAGE record(uint32_t format) {
        RE_IMAGE r;
        std::memset(&r, 0, sizeof(r));
        r.size = sizeof(RE_IMAGE);
        r.width = width;
        r.height = height;
        r.format = format;
        r.stride = stride();
        r.pixels = pixels.data();
        return r;
    }
};

struct Library {
    // RTLD_NOW resolves the library's undefined functions at once, so an unresolved one fails here
    // and not at a later call. RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded
    // later.
    void* handle = dlopen(LMV_REDEYE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ~Library() {
        if (handle) dlclose(handle);
    }
    template <typename Fn>
    Fn get(const char* name) {
        // The pointer is valid only while the library stays loaded, so the Library object has to
        // outlive each use of it. A name that is not found gives null.
        return reinterpret_cast<Fn>(dlsym(handle, name));
    }
};

// The four entries, opened once for the whole program.
struct Api {
    decltype(&ReDetectAutoEx) detect;
    decltype(&ReCorrectAuto) correctAuto;
    decltype(&ReCorrectRegions) correct;
    decltype(&ReListEmpty) empty;
};

const Api& re() {
    // Both statics are built on the first call, lib before api because api's entries are looked up
    // in it. The library then stays loaded until the program exits, which keeps the pointers
    // usable in every test.
    static Library lib;
    static const Api api{lib.get<decltype(&ReDetectAutoEx)>("ReDetectAutoEx"),
                         lib.get<decltype(&ReCorrectAuto)>("ReCorrectAuto"),
                         lib.get<decltype(&ReCorrectRegions)>("ReCorrectRegions"),
                         lib.get<decltype(&ReListEmpty)>("ReListEmpty")};
    return api;
}

// Red excess of a BGR pixel: how far its red exceeds green and blue.
int redExcess(const cv::Vec3b& p) {
    // Vec3b is in BGR order, so p[2] is red. A disc pixel (40, 30, 220) gives 220 - 40 = 180; a
    // pixel whose green or blue is the larger gives 0, not a negative number.
    return std::max(0, int(p[2]) - std::max(int(p[0]), int(p[1])));
}

// Pixels within [inner, outer] of a centre whose red exceeds green and blue by `least` or more.
int reddish(const cv::Mat& bgr, cv::Point2f centre, float inner, float outer, int least) {
    // Walks the square round the centre and lets the distance decide. The extra 1 at the upper
    // ends makes up for the cut fraction of a non-integer centre. There is no clipping, so the
    // square must lie inside the picture. An inner radius of 0 counts the full disc, a larger one
    // a ring.
    int n = 0;
    for (int y = int(centre.y - outer); y <= int(centre.y + outer) + 1; ++y)
        for (int x = int(centre.x - outer); x <= int(centre.x + outer) + 1; ++x) {
            const float d = std::hypot(x - centre.x, y - centre.y);
            if (d >= inner && d <= outer && redExcess(bgr.at<cv::Vec3b>(y, x)) >= least) ++n;
        }
    return n;
}

// The list is circular and its head carries no region, so the walk ends on coming back to the
// head, and a head that points to itself gives an empty vector. The cast relies on the link being
// the first thing in RE_ENTRY. Regions are copied out, so they remain usable after the list is
// emptied.
std::vector<RE_REGION> regions(RE_LIST* list) {
    std::vector<RE_REGION> out;
    for (RE_LIST* n = list->next; n != list; n = n->next)
        out.push_back(reinterpret_cast<RE_ENTRY*>(n)->region);
    return out;
}

}  // namespace

// Every entry the library exports, called through dlopen as the platform reaches them.
TEST(RedEyeLibraryAbi, EveryEntry) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto detect = lib.get<decltype(&ReDetectAutoEx)>("ReDetectAutoEx");
    auto correctAuto = lib.get<decltype(&ReCorrectAuto)>("ReCorrectAuto");
    auto correct = lib.get<decltype(&ReCorrectRegions)>("ReCorrectRegions");
    auto empty = lib.get<decltype(&ReListEmpty)>("ReListEmpty");
    ASSERT_TRUE(detect && correctAuto && correct && empty);

    Picture full(200, 100, 3, 1);
    full.disc(60, 40, 0, 2);
    full.disc(140, 40, 0, 2);
    RE_IMAGE image = full.record(RE_FMT_RGB8);
    image.listWidth = 400;  // report for a picture twice as large
    image.listHeight = 200;
    // A head linked to itself is the empty list; it has to be set up this way before detect adds
    // to it.
    RE_LIST list{&list, &list};
    RE_EXTRA_INFO extra{sizeof(RE_EXTRA_INFO), 0, &image};
    EXPECT_EQ(detect(&image, &extra, nullptr, nullptr, nullptr, 0x7000000, &list), RE_OK);
    std::vector<RE_REGION> found = regions(&list);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].refWidth, 400);
    EXPECT_EQ(found[0].refHeight, 200);
    // Regions are given in the list's size, not the picture's: the disc at (60, 40) in 200 x 100
    // is reported round (120, 80) in 400 x 200. The check also expects the left eye to come first.
    EXPECT_NEAR(found[0].x + found[0].width / 2, 120, 2);
    EXPECT_NEAR(found[0].y + found[0].height / 2, 80, 2);

    // The list was made for a picture twice as large: correction scales it back.
    image.listWidth = image.listHeight = 0;
    EXPECT_EQ(correct(&image, &list, nullptr, nullptr, 0), RE_OK);
    // A corrected pupil pixel gets the mean of its green 30 and blue 40 as its red, which is 35 in
    // place of 220.
    EXPECT_EQ(full.get(60, 40, 0), (30 + 40) / 2);
    EXPECT_EQ(full.get(140, 41, 0), (30 + 40) / 2);
    EXPECT_EQ(full.get(10, 10, 0), 120);  // outside the eyes nothing changed

    EXPECT_EQ(empty(&list), RE_OK);
    // Emptying must link the head to itself again, because the same list is handed to detect
    // further down.
    EXPECT_EQ(list.next, &list);
    EXPECT_EQ(list.prev, &list);

    Picture again(200, 100, 3, 1);
    again.disc(60, 50, 0, 2);
    again.disc(140, 50, 0, 2);
    RE_IMAGE second = again.record(RE_FMT_RGB8);
    EXPECT_EQ(correctAuto(&second, nullptr, nullptr, nullptr, 0, 0), RE_OK);
    EXPECT_EQ(again.get(60, 50, 0), 35);
    EXPECT_EQ(again.get(140, 50, 0), 35);
    // The corrected discs have red 35 beside blue 40, so a second search finds no red and leaves
    // the list empty.
    EXPECT_EQ(detect(&second, nullptr, nullptr, nullptr, nullptr, 0, &list), RE_NOT_FOUND);
    EXPECT_EQ(regions(&list).size(), 0u);

    // Searched without areas, a red disc without a partner of its size at an eye's distance
    // is no pupil; searched in the area given for it, it is.
    struct Lone {
        // The pairs accepted in these tests lie level, 60 or 80 pixels apart. Here the second disc
        // is 20 pixels away at (80, 50), or 10 across and 40 down at (70, 90), and neither makes a
        // pair.
        int x1, y1;  // a second disc, or none at -1
    } lone[] = {{-1, -1}, {80, 50}, {70, 90}};
    for (const Lone& c : lone) {
        Picture one(200, 100, 3, 1);
        one.disc(60, 50, 0, 2);
        if (c.x1 >= 0) one.disc(c.x1, c.y1, 0, 2);
        RE_IMAGE third = one.record(RE_FMT_RGB8);
        EXPECT_EQ(detect(&third, nullptr, nullptr, nullptr, nullptr, 0, &list), RE_NOT_FOUND)
            << c.x1;
        empty(&list);
        // The area is x, y, width, height, so it spans 45..74 by 35..64. It holds the whole disc
        // at (60, 50), which reaches from 56 to 64 across, and no part of either second disc;
        // hence exactly one region.
        const RE_RECT area{45, 35, 30, 30};
        const RE_ROI roi{sizeof(RE_ROI), 1, &area};
        EXPECT_EQ(detect(&third, nullptr, &roi, nullptr, nullptr, 0, &list), RE_OK);
        EXPECT_EQ(regions(&list).size(), 1u);
        empty(&list);
    }
}

TEST(RedEyeLibraryAbi, FormatsAndSearchAreas) {
    ASSERT_NE(re().detect, nullptr);
    // `red` and `blue` are the sample positions in each format. They steer both the painting and
    // the reading back, so a swapped channel order in the library would show as a wrong count or
    // value.
    struct Case {
        uint32_t format;
        int samples, bytes, red, blue;
    } cases[] = {{RE_FMT_RGB8, 3, 1, 0, 2},  {RE_FMT_BGR8, 3, 1, 2, 0},  {RE_FMT_RGBA8, 4, 1, 0, 2},
                 {RE_FMT_BGRA8, 4, 1, 2, 0}, {RE_FMT_RGB16, 3, 2, 0, 2}, {RE_FMT_BGR16, 3, 2, 2, 0},
                 {RE_FMT_RGBA16, 4, 2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Picture p(120, 80, c.samples, c.bytes);
        p.disc(30, 30, c.red, c.blue);
        p.disc(90, 30, c.red, c.blue);
        RE_IMAGE image = p.record(c.format);
        RE_LIST list{&list, &list};
        EXPECT_EQ(re().detect(&image, nullptr, nullptr, nullptr, nullptr, 0, &list), RE_OK);
        EXPECT_EQ(regions(&list).size(), 2u);
        re().empty(&list);
        // Only the left eye's area is searched.
        const RE_RECT area{10, 10, 40, 40};
        // The area spans 10..49 both ways, while the right disc begins at x = 86. The list then
        // holds the left eye alone, and correcting from that list must leave the right one at 220.
        const RE_ROI roi{sizeof(RE_ROI), 1, &area};
        EXPECT_EQ(re().detect(&image, nullptr, &roi, nullptr, nullptr, 0, &list), RE_OK);
        EXPECT_EQ(regions(&list).size(), 1u);
        EXPECT_EQ(re().correct(&image, &list, nullptr, nullptr, 0), RE_OK);
        EXPECT_EQ(p.get(30, 30, c.red), 35);
        EXPECT_EQ(p.get(90, 30, c.red), 220);
        re().empty(&list);
    }
}

TEST(RedEyeLibraryAbi, RefusesBadRecordsAndStopsOnRequest) {
    Picture p(64, 64, 3, 1);
    p.disc(20, 20, 0, 2);
    RE_LIST list{&list, &list};
    RE_IMAGE image = p.record(99);
    EXPECT_EQ(re().detect(&image, nullptr, nullptr, nullptr, nullptr, 0, &list), RE_E_FORMAT);
    // Each case starts from a fresh record, so that the field spoiled by the case before cannot
    // cause the refusal.
    image = p.record(RE_FMT_RGB8);
    // A row of 64 RGB pixels needs 192 bytes, so a stride of 10 cannot hold one.
    image.stride = 10;
    EXPECT_EQ(re().detect(&image, nullptr, nullptr, nullptr, nullptr, 0, &list), RE_E_ARGUMENT);
    image = p.record(RE_FMT_RGB8);
    image.size = 64;
    EXPECT_EQ(re().correct(&image, &list, nullptr, nullptr, 0), RE_E_ARGUMENT);
    image = p.record(RE_FMT_RGB8);
    EXPECT_EQ(re().detect(&image, nullptr, nullptr, nullptr, nullptr, 0, nullptr), RE_E_ARGUMENT);
    // A non-zero return from the progress callback asks the search to stop. The result must be the
    // cancel code, with no region left in the list. The lambda captures nothing, which lets it
    // convert to a plain function pointer.
    const RE_PROGRESS stop = [](void*, unsigned, unsigned) -> unsigned { return 1; };
    EXPECT_EQ(re().detect(&image, nullptr, nullptr, stop, nullptr, 0, &list), RE_E_CANCELLED);
    EXPECT_EQ(regions(&list).size(), 0u);
}

TEST(RedEyeBinding, OpensTheLibraryBesideTheProgram) {
    RedEyeLibrary lib;
    ASSERT_TRUE(lib.open(libraryFolder()));
    EXPECT_TRUE(lib.available());
    RE_LIST list{&list, &list};
    EXPECT_EQ(lib.fnReListEmpty(&list), RE_OK);
    Picture p(64, 64, 3, 1);
    RE_IMAGE image = p.record(RE_FMT_RGB8);
    EXPECT_EQ(lib.fnReDetectAutoEx(&image, nullptr, nullptr, nullptr, nullptr, 0, &list),
              RE_NOT_FOUND);
    // With no red in the picture the two corrections answer differently: an empty list given by
    // the caller is a success with nothing to do, while the automatic one reports that its own
    // search found nothing.
    EXPECT_EQ(lib.fnReCorrectRegions(&image, &list, nullptr, nullptr, 0), RE_OK);
    EXPECT_EQ(lib.fnReCorrectAuto(&image, nullptr, nullptr, nullptr, 0, 0), RE_NOT_FOUND);
}

TEST(RedEyeBinding, MissingLibraryTurnsRedEyeOff) {
    RedEyeLibrary lib;
    EXPECT_FALSE(lib.open("/nonexistent-folder"));
    EXPECT_FALSE(lib.available());
    RE_LIST list{&list, &list};
    Picture p(64, 64, 3, 1);
    RE_IMAGE image = p.record(RE_FMT_RGB8);
    // After a failed open the function members can still be called and answer kRedEyeMissing, so a
    // caller gets an error code and not a jump through a null pointer.
    EXPECT_EQ(lib.fnReDetectAutoEx(&image, nullptr, nullptr, nullptr, nullptr, 0, &list),
              kRedEyeMissing);
    EXPECT_EQ(lib.fnReCorrectAuto(&image, nullptr, nullptr, nullptr, 0, 0), kRedEyeMissing);
    EXPECT_EQ(lib.fnReCorrectRegions(&image, &list, nullptr, nullptr, 0), kRedEyeMissing);
    EXPECT_EQ(lib.fnReListEmpty(&list), kRedEyeMissing);
}

// A real portrait whose pupils are painted red as a flash paints them (a soft edge that blends
// into the iris, the catchlight left alone): auto red-eye turns them dark, the blend of red and
// iris round them too (no red ring), and changes nothing else; portraits whose eyes are not red
// keep every pixel.
TEST(RedEyeOnPortraits, RedPupilsTurnDarkWithoutARingAndOtherEyesStay) {
    ASSERT_NE(re().correctAuto, nullptr);
    const char photo[] = "/usr/share/doc/opencv-doc/opencv4/html/230501201_1.jpg";
    const cv::Mat plain = cv::imread(photo);
    ASSERT_FALSE(plain.empty()) << photo << " (opencv-doc)";
    const cv::Point2f pupils[2] = {{245, 363}, {365, 356}};
    const float radius = 5.5f;
    // The mask is 1 in a disc of radius 5 (5.5 cut to an integer), and the 5 x 5 blur spreads its
    // edge up to 2 pixels outwards. These partly covered pixels are the red and iris blend that a
    // correction could leave behind as a ring.
    cv::Mat alpha = cv::Mat::zeros(plain.size(), CV_32F);
    for (const cv::Point2f& c : pupils) cv::circle(alpha, c, int(radius), cv::Scalar(1), -1);
    cv::GaussianBlur(alpha, alpha, cv::Size(5, 5), 1.0);
    cv::Mat red = plain.clone();
    for (int y = 0; y < red.rows; ++y)
        for (int x = 0; x < red.cols; ++x) {
            cv::Vec3b& p = red.at<cv::Vec3b>(y, x);
            const float a = alpha.at<float>(y, x);
            if (a <= 0 || (p[0] + p[1] + p[2]) / 3 > 190) continue;  // the catchlight stays
            // BGR again. Full cover gives this colour itself; at a = 0.5 a red of 90 becomes 90 +
            // 0.5 * (190 - 90) = 140.
            const cv::Vec3f flash(40, 32, 190);
            for (int k = 0; k < 3; ++k)
                p[k] = cv::saturate_cast<uint8_t>(p[k] + a * (flash[k] - p[k]));
        }
    if (const char* dump = std::getenv("REDEYE_DUMP")) cv::imwrite(dump, red);

    // Only the two pupils are found, at full size and at the half size of a preview.
    for (double scale : {1.0, 0.5}) {
        cv::Mat shown;
        cv::resize(red, shown, cv::Size(), scale, scale, cv::INTER_AREA);
        RE_IMAGE at;
        std::memset(&at, 0, sizeof(at));
        at.size = sizeof(RE_IMAGE);
        at.width = shown.cols;
        at.height = shown.rows;
        at.format = RE_FMT_BGR8;
        // step[0] is OpenCV's real row length in bytes, padding included, so the record is right
        // even where rows are not packed.
        at.stride = int(shown.step[0]);
        at.pixels = shown.data;
        RE_LIST list{&list, &list};
        EXPECT_EQ(re().detect(&at, nullptr, nullptr, nullptr, nullptr, 0, &list), RE_OK);
        const std::vector<RE_REGION> found = regions(&list);
        EXPECT_EQ(found.size(), 2u) << "at " << scale;
        for (const RE_REGION& r : found) {
            // Brings the centre back to full-size coordinates, so one tolerance of 3 pixels serves
            // both scales: 122.5 at half size becomes 245.
            const cv::Point2f centre(float((r.x + r.width / 2.0) / scale),
                                     float((r.y + r.height / 2.0) / scale));
            EXPECT_LT(std::min(cv::norm(centre - pupils[0]), cv::norm(centre - pupils[1])), 3)
                << "a red blob found at " << centre;
        }
        re().empty(&list);
    }

    cv::Mat fixed = red.clone();
    RE_IMAGE image;
    std::memset(&image, 0, sizeof(image));
    image.size = sizeof(RE_IMAGE);
    image.width = fixed.cols;
    image.height = fixed.rows;
    image.format = RE_FMT_BGR8;
    image.stride = int(fixed.step[0]);
    image.pixels = fixed.data;
    ASSERT_EQ(re().correctAuto(&image, nullptr, nullptr, nullptr, 0, 0), RE_OK);
    for (const cv::Point2f& c : pupils) {
        std::printf(
            "pupil %.0f,%.0f: red >= 20: painted %d, corrected %d, plain %d; rim red >= 12: "
            "painted %d, corrected %d, plain %d\n",
            c.x, c.y, reddish(red, c, 0, 9, 20), reddish(fixed, c, 0, 9, 20),
            reddish(plain, c, 0, 9, 20), reddish(red, c, 4, 8, 12), reddish(fixed, c, 4, 8, 12),
            reddish(plain, c, 4, 8, 12));
        // Makes sure the painting really put red there; without it the upper limits below could
        // pass on a picture that never had red eyes.
        EXPECT_GE(reddish(red, c, 0, 9, 20), 60);
        // The limits are relative to the unpainted photograph, because skin and iris hold some
        // reddish pixels of their own. The second one looks at the ring from 4 to 8 pixels, across
        // the soft edge, with a lower threshold of 12 to catch a faint rim.
        EXPECT_LE(reddish(fixed, c, 0, 9, 20), reddish(plain, c, 0, 9, 20) + 2);
        EXPECT_LE(reddish(fixed, c, 4, 8, 12), reddish(plain, c, 4, 8, 12) + 3) << "a red ring";
    }
    cv::Mat diff;
    cv::absdiff(fixed, red, diff);
    // Pixels with any sample changed.
    auto changedPixels = [](const cv::Mat& d) {
        cv::Mat sum;
        // Adds the three channel differences into one. The sum saturates at 255 in 8 bits, which
        // does no harm as only zero or non-zero matters: a change of 1 in one sample is enough to
        // mark the pixel.
        cv::transform(d, sum, cv::Matx13f(1, 1, 1));
        return cv::Mat(sum > 0);
    };
    cv::Mat changed = changedPixels(diff);
    cv::Mat pupilArea = cv::Mat::zeros(plain.size(), CV_8U);
    for (const cv::Point2f& c : pupils) cv::circle(pupilArea, c, 12, cv::Scalar(255), -1);
    EXPECT_EQ(cv::countNonZero(changed & ~pupilArea), 0) << "changes beyond the pupils";

    for (const char* path : {photo, "/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg",
                             "/usr/share/doc/opencv-doc/examples/data/messi5.jpg"}) {
        cv::Mat original = cv::imread(path);
        ASSERT_FALSE(original.empty()) << path;
        cv::Mat same = original.clone();
        // Size, stride and pixels are replaced for each picture; the record size and the BGR
        // format stay from above. The return code is not looked at, since the test is about the
        // pixels.
        image.width = same.cols;
        image.height = same.rows;
        image.stride = int(same.step[0]);
        image.pixels = same.data;
        re().correctAuto(&image, nullptr, nullptr, nullptr, 0, 0);
        cv::absdiff(same, original, diff);
        changed = changedPixels(diff);
        EXPECT_EQ(cv::countNonZero(changed), 0) << path << ": eyes that are not red changed";
    }
}
