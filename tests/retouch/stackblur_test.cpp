/*
 * Compares the optimised stack blur with a slow direct version, byte for byte. The reference
 * applies triangular weights in two passes and imitates the rounding of the fast code, which
 * depends on a line's position, so exact equality can be demanded. Further tests cover in-place
 * use, row padding, radii that only copy and interleaved channels. The last group checks how
 * retouch::gaussianBlur8 turns a kernel size into a stack radius or a true Gaussian.
 */
#include "stackblur.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <random>
#include <utility>
#include <vector>

#include "retouch-common.h"

namespace {

// Direct weighted sums with replicated edges. Lines with index below the last multiple of 8
// divide through the single-precision reciprocal (truncated), the rest exactly.
std::vector<uint8_t> referencePass(const std::vector<uint8_t>& in, int width, int height, int r,
                                   bool alongRows) {
    std::vector<uint8_t> out(in.size());
    const int lines = alongRows ? width : height;   // lines processed side by side
    const int length = alongRows ? height : width;  // samples along one line
    // The weights r + 1 - |j| add up to (r + 1) squared: for r = 1 they are 1, 2, 1 with sum 4.
    const int64_t div = int64_t(r + 1) * (r + 1);
    const float f = 1.0f / float(div);
    // With 13 lines, 0 to 7 are grouped and 8 to 12 divide exactly.
    const int grouped = lines - lines % 8;
    for (int line = 0; line < lines; ++line)
        for (int k = 0; k < length; ++k) {
            int64_t sum = 0;
            for (int j = -r; j <= r; ++j) {
                int at = k + j;
                // Clamping each index separately also covers radii larger than the line, where
                // many samples repeat the edge pixel.
                at = at < 0 ? 0 : (at > length - 1 ? length - 1 : at);
                const size_t i = alongRows ? size_t(at) * width + line : size_t(line) * width + at;
                sum += int64_t(in[i]) * (r + 1 - (j < 0 ? -j : j));
            }
            // The two branches can differ by one on the same sum, so the reference has to choose
            // by line index just as the tested code does.
            const int v = line < grouped ? int(float(sum) * f) : int(sum / div);
            const size_t o = alongRows ? size_t(k) * width + line : size_t(line) * width + k;
            out[o] = uint8_t(v > 255 ? 255 : v);
        }
    return out;
}

// Order matters for equality: the first pass already truncates to 8 bits, so swapping the passes
// can change the final bytes.
std::vector<uint8_t> referenceBlur(const std::vector<uint8_t>& in, int width, int height, int r) {
    // Horizontal first (the lines are the image rows), then vertical (the lines are columns).
    return referencePass(referencePass(in, width, height, r, false), width, height, r, true);
}

// The generator's sequence is fixed by the C++ standard, so a seed yields the same plane on each
// platform and a failure can be repeated.
std::vector<uint8_t> randomPlane(int width, int height, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> p(size_t(width) * height);
    for (auto& v : p) v = uint8_t(gen() & 0xff);
    return p;
}

}  // namespace

TEST(StackBlur, MatchesDirectWeightedSums) {
    // The sizes mix full groups of eight and leftovers: 16 x 16 has no leftover, 1 x 7 has no full
    // group in either pass, and 8 x 1 has one full group of columns but a single leftover row.
    struct Case {
        int width, height, radius;
    } cases[] = {{13, 9, 1},
                 {13, 9, 3},
                 {16, 16, 6},
                 {1, 7, 2},
                 {8, 1, 2},
                 {17, 23, 11},
                 {5, 4, 40} /* radius beyond the image */,
                 {40, 33, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " r" << c.radius);
        const std::vector<uint8_t> src =
            randomPlane(c.width, c.height, unsigned(c.width * 31 + c.radius));
        std::vector<uint8_t> dst(src.size());
        stack_blur8_vec(src.data(), dst.data(), c.width, c.height, c.width, c.radius);
        EXPECT_EQ(dst, referenceBlur(src, c.width, c.height, c.radius));
    }
}

TEST(StackBlur, GroupedColumnsTruncateTheReciprocalProduct) {
    // r = 10 on flat 255: 255 x 121 x float(1/121) lands just below 255.
    const int width = 13, height = 5;
    std::vector<uint8_t> plane(size_t(width) * height, 255);
    stack_blur_columns(plane.data(), width, height, 10);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(plane[size_t(y) * width + x], x < 8 ? 254 : 255) << x << "," << y;
}

TEST(StackBlur, InPlaceEqualsSeparateBuffersAndPaddingIsKept) {
    // Each row has 32 - 21 = 11 padding bytes that the blur must step over.
    const int width = 21, height = 17, pitch = 32, radius = 5;
    std::vector<uint8_t> src(size_t(pitch) * height);
    std::mt19937 gen(7);
    for (auto& v : src) v = uint8_t(gen());
    // The marker 0xAB reveals a write into the padding of a separate destination; in place, the
    // padding must still equal the source.
    std::vector<uint8_t> separate(src.size(), 0xAB);
    stack_blur8_vec(src.data(), separate.data(), width, height, pitch, radius);
    std::vector<uint8_t> inPlace = src;
    stack_blur8_vec(inPlace.data(), inPlace.data(), width, height, pitch, radius);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(inPlace[size_t(y) * pitch + x], separate[size_t(y) * pitch + x]);
        for (int x = width; x < pitch; ++x) {
            EXPECT_EQ(separate[size_t(y) * pitch + x], 0xAB);  // bytes past each row untouched
            EXPECT_EQ(inPlace[size_t(y) * pitch + x], src[size_t(y) * pitch + x]);
        }
    }
}

TEST(StackBlur, RadiusZeroOrNegativeCopies) {
    const int width = 9, height = 4, pitch = 12;
    std::vector<uint8_t> src(size_t(pitch) * height);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7);
    for (int radius : {0, -3}) {
        std::vector<uint8_t> dst(src.size(), 0);
        stack_blur8_vec(src.data(), dst.data(), width, height, pitch, radius);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(dst[size_t(y) * pitch + x], src[size_t(y) * pitch + x]);
    }
    // The interleaved entry point has to copy as well: 5 x 3 pixels of three bytes, with no
    // padding.
    std::vector<uint8_t> rgb(3 * 5 * 3), out(rgb.size(), 0);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 11);
    stack_blur_vec(rgb.data(), out.data(), 5, 3, 0);
    EXPECT_EQ(out, rgb);
}

TEST(StackBlur, ThreeChannelBlurTreatsEachChannelAsAPlane) {
    const int width = 19, height = 11, radius = 4;
    std::vector<uint8_t> planes[3];
    std::vector<uint8_t> rgb(size_t(3) * width * height);
    for (int c = 0; c < 3; ++c) {
        planes[c] = randomPlane(width, height, unsigned(100 + c));
        for (size_t i = 0; i < planes[c].size(); ++i) rgb[3 * i + c] = planes[c][i];
    }
    // Source and destination are the same buffer, so the expected values come from the separate
    // `planes`, which the blur cannot touch.
    stack_blur_vec(rgb.data(), rgb.data(), width, height, radius);
    for (int c = 0; c < 3; ++c) {
        const std::vector<uint8_t> expected = referenceBlur(planes[c], width, height, radius);
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(rgb[3 * i + c], expected[i]) << c;
    }
}

// Even sizes first go up to the next odd number, then the product with 2.2 is truncated: 3 gives
// 6.6 and so 6, 10 becomes 11 and gives 24.2, so 24.
TEST(GaussianBlur8, KernelSizesMapToStackRadii) {
    // size -> radius: 3 -> 6, 4 -> 11 (5 x 2.2), 10 -> 24 (11 x 2.2), 7 -> 15.
    const int width = 37, height = 29;
    const std::vector<uint8_t> data = randomPlane(width, height, 3);
    const cv::Mat src(height, width, CV_8UC1, const_cast<uint8_t*>(data.data()));
    for (auto [size, radius] : {std::pair{3, 6}, {4, 11}, {10, 24}, {7, 15}}) {
        cv::Mat dst;
        retouch::gaussianBlur8(src, dst, size);
        std::vector<uint8_t> expected(data.size());
        stack_blur8_vec(data.data(), expected.data(), width, height, width, radius);
        // Comparing raw memory is possible because the freshly allocated result, 37 bytes per row,
        // has no gaps between rows.
        EXPECT_EQ(0, std::memcmp(dst.data, expected.data(), expected.size())) << size;
    }
}

TEST(GaussianBlur8, SmallSizesUseGaussianAndNegativeDoesNothing) {
    const std::vector<uint8_t> data = randomPlane(20, 15, 4);
    const cv::Mat src(15, 20, CV_8UC1, const_cast<uint8_t*>(data.data()));
    cv::Mat expected;
    // With an empty kernel size OpenCV derives the kernel from sigma 1, and a vertical sigma of 0
    // takes over the horizontal one.
    cv::GaussianBlur(src, expected, cv::Size(0, 0), 1.0, 0.0, cv::BORDER_REFLECT_101);
    for (int size : {0, 1}) {
        cv::Mat dst;
        retouch::gaussianBlur8(src, dst, size);
        EXPECT_EQ(cv::norm(dst, expected, cv::NORM_INF), 0) << size;
    }
    // Prefilled with 9 so that any write, or a reallocation, caused by the negative size would
    // show.
    cv::Mat untouched(15, 20, CV_8UC1, cv::Scalar(9));
    retouch::gaussianBlur8(src, untouched, -2);
    EXPECT_EQ(cv::countNonZero(untouched != 9), 0);
}

// The region's rows lie 40 bytes apart though it is 21 wide. Its edges must be replicated from its
// own pixels, not from the neighbours in the larger matrix, or it would differ from the isolated
// copy.
TEST(GaussianBlur8, RegionOfALargerMatrixBlursLikeACopy) {
    const std::vector<uint8_t> data = randomPlane(40, 30, 5);
    const cv::Mat whole(30, 40, CV_8UC1, const_cast<uint8_t*>(data.data()));
    const cv::Mat region = whole(cv::Rect(5, 3, 21, 17));
    cv::Mat fromRegion, fromCopy;
    retouch::gaussianBlur8(region, fromRegion, 5);
    retouch::gaussianBlur8(region.clone(), fromCopy, 5);
    EXPECT_EQ(cv::norm(fromRegion, fromCopy, cv::NORM_INF), 0);
    cv::Mat inPlace = whole.clone();
    // A header into `inPlace`, so blurring it writes into the larger matrix, where the pixel at
    // (0, 0) must survive.
    cv::Mat inPlaceRegion = inPlace(cv::Rect(5, 3, 21, 17));
    retouch::gaussianBlur8(inPlaceRegion, inPlaceRegion, 5);
    EXPECT_EQ(cv::norm(inPlaceRegion, fromCopy, cv::NORM_INF), 0);
    EXPECT_EQ(inPlace.at<uint8_t>(0, 0), whole.at<uint8_t>(0, 0));  // outside the region
}
