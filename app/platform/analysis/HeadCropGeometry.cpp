// Head-crop geometry: the crop rectangle of a chosen ratio around the face, with the chosen head
// size, offsets and gap above the top of the head; the fitting of the properties to the
// photograph; the centred fallback region when no face is known.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LMVAutoCrop.h"

namespace {

// Both parts have to be positive because the crop code divides by heightRatio and by the ratio
// itself.
bool usableRatio(const HeadCropProperties& p) {
    return p.widthRatio > 0 && p.heightRatio > 0;
}
bool usableImage(const LMVRECT& image) {
    return image.width > 0 && image.height > 0;
}
const LMVRECTF kWhole{0, 0, 1, 1};

}  // namespace

// The values are matched by position, so their order has to follow the declaration of
// HeadCropProperties.
HeadCropProperties toHeadCropProperties(const QHeadCropProperties& p) {
    return HeadCropProperties{
        p.headSize,  p.offX, p.offY,        p.widthRatio,  p.heightRatio, p.targetHeadTopGap,
        p.cropIsSet, p.uiAR, p.uiCustomArW, p.uiCustomArH, p.type};
}

// Takes the smallest rectangle of the chosen ratio that encloses the photograph, so its fractions
// can go below 0 and beyond 1: a 3000 x 2000 image with ratio 1:1 gives cw = ch = 3000, hence y =
// -0.25 and height 1.5.
LMVRECTF LMVAutoCrop::getDefaultRegion(HeadCropProperties props, LMVRECT image) {
    if (!usableRatio(props) || !usableImage(image)) return kWhole;
    const int W = image.width, H = image.height;
    const double target = double(props.widthRatio) / props.heightRatio;
    const double imageRatio = double(W) / H;
    int cw, ch;
    if (target > imageRatio) {
        cw = int(target * H);
        ch = H;
    } else {
        cw = W;
        ch = int(W / target);
    }
    return LMVRECTF{float((W - cw) * 0.5 / W), float((H - ch) * 0.5 / H), float(cw) / W,
                    float(ch) / H};
}

// Limits headSize and recomputes offX and offY in place; the offsets are percentages of the crop
// size, counted from the face centre. Input refused by the checks leaves the properties untouched.
void LMVAutoCrop::fitHeadCropProperties(HeadCropProperties* props, LMVRECTF face, LMVRECT image) {
    if (!props || face.width == 0 || face.height == 0 || !usableRatio(*props) ||
        !usableImage(image))
        return;
    const int W = image.width, H = image.height;
    const int fx = int(face.x * W), fy = int(face.y * H);
    const int fh = int(face.height * H);
    const int fw = int(face.height * W);  // the face height taken across the width
    if (fh <= 0 || fw <= 0) return;
    const double target = double(props->widthRatio) / props->heightRatio;
    const int cropH = int(props->headSize * fh);
    const int cropW = cropH * props->widthRatio / props->heightRatio;
    const double relH = double(cropH) / H, relW = double(cropW) / W;

    const double fcx = fx + fw / 2, fcy = fy + fh / 2;
    double cx = fcx + props->offX * props->headSize * fw * target / 100;
    double cy = fcy + props->offY * props->headSize * fh / 100;
    // The side that overflows more decides the new head size, and the crop is centred along it.
    // With H = 2000, fh = 500 and headSize 5, cropH is 2500 and relH 1.25, so headSize becomes 4
    // and cy 1000.
    if (relH > 1 || relW > 1) {
        if (relH > relW) {
            props->headSize = props->headSize / relH;
            cy = H / 2;
        } else {
            props->headSize = props->headSize / relW;
            cx = W / 2;
        }
    }
    const double CW = fw * props->headSize * target, CH = fh * props->headSize;
    if (CW <= 0 || CH <= 0) return;
    // Slides the centre until the crossed edge lies on the border: cy = 300 with CH = 1000 would
    // start at -200, so cy becomes 500.
    if (cy - CH / 2 < 0)
        cy -= cy - CH / 2;
    else if (cy + CH / 2 > H)
        cy -= cy + CH / 2 - H;
    if (cx - CW / 2 < 0)
        cx -= cx - CW / 2;
    else if (cx + CW / 2 > W)
        cx -= cx + CW / 2 - W;
    props->offX = (cx - fcx) * 100 / CW;
    props->offY = (cy - fcy) * 100 / CH;
}

LMVRECTF LMVAutoCrop::getHeadCropRect(HeadCropProperties props, bool ignoreTopHeadGap,
                                      LMVRECTF face, float topHead, LMVRECT image) {
    if (!usableRatio(props) || !usableImage(image)) return kWhole;
    if (face.width == 0 || face.height == 0) return getDefaultRegion(props, image);
    // Works on the by-value copy, so the caller's properties keep their values.
    fitHeadCropProperties(&props, face, image);

    const int W = image.width, H = image.height;
    const int fx = int(face.x * W), fy = int(face.y * H);
    const int fw = int(face.width * W), fh = int(face.height * H);
    const int cropH = int(props.headSize * fh);
    const int cropW = props.widthRatio * cropH / props.heightRatio;
    const double cx = fx + fw * 0.5, cy = fy + fh * 0.5;

    const double x0 = cx + props.offX * cropW / 100 - cropW * 0.5;
    int left = int(std::max(0.0, x0));
    const double y0 = cy + props.offY * cropH / 100 - cropH * 0.5;
    int top = y0 > 0 ? int(y0) : 0;
    int right = left + cropW;
    // The last pixel index is the limit, and left moves back by the overrun to keep the width: W =
    // 1000, left = 700 and cropW = 400 give 599 to 999. A crop wider than that starts at 0 and
    // loses width.
    if (right >= W) {
        right = W - 1;
        left = std::max(0, W - 1 - cropW);
    }
    int bottom = top + cropH;
    if (bottom >= H) {
        bottom = H - 1;
        top = std::max(0, H - 1 - cropH);
    }
    double l = double(left) / W, t = double(top) / H, r = double(right) / W, b = double(bottom) / H;

    // Move and scale the rectangle so that the top of the head lies the wanted gap below its top.
    const double tg = props.targetHeadTopGap;
    const double cw = r - l, ch = b - t;
    // The bound on tg also keeps the division by tg below defined.
    if (props.type != 1 && props.type != 3 && !ignoreTopHeadGap && topHead > 0 && tg > 0.1 &&
        cw > 0 && ch > 0) {
        const double gap = topHead - t;
        // Gaps within 20 % of the wanted one are left alone. For tg = 0.2, ch = 0.5 and gap = 0.05
        // the present share is 0.1, which is off by 50 %, so the rectangle is adjusted.
        if (std::fabs((tg - gap / ch) / tg) > 0.2) {
            const double mx = l + cw / 2, my = t + ch / 2;
            const double d = tg * ch - gap;
            const double limit = 1 + d * ch;
            // The first four terms are the largest scales about the centre that still keep each
            // side inside the image.
            const double s = std::min(
                {mx / (cw / 2), my / (ch / 2), (1 - mx) / (cw / 2), (1 - my) / (ch / 2), limit});
            const double cw1 = s * cw, ch1 = s * ch;
            const double t0 = my - ch1 / 2;
            const double newTop = std::min(1.0, std::max(0.0, t0 - (d - (t0 - t))));
            const double newLeft = mx - cw1 / 2;
            // Past the bottom edge the top stays and both sides shrink by one factor, which keeps
            // the ratio: cw1 = 0.4, ch1 = 0.5 and newTop = 0.6 leave a height of 0.4 and a width
            // of 0.32.
            if (ch1 + newTop > 1) {
                const double cw2 = cw1 * (1 - newTop) / ch1;
                l = mx - cw2 / 2;
                r = l + cw2;
                b = 1;
                t = newTop;
            } else {
                l = newLeft;
                r = newLeft + cw1;
                t = newTop;
                b = newTop + ch1;
            }
        }
    }

    const LMVRECTF result{float(l), float(t), float(r - l), float(b - t)};
    if (result.x + result.width > 1 || result.y + result.height > 1) std::puts("OUT OF BOUNDS");
    return result;
}

LMVRECTF LMVAutoCrop::getPrimaryFaceRect(HeadCropProperties props) {
    return props.type == 3 ? m_mspRect : m_faceRect;
}

LMVRECTF LMVAutoCrop::getHeadCropRect(HeadCropProperties props, bool ignoreTopHeadGap) {
    return getHeadCropRect(props, ignoreTopHeadGap, getPrimaryFaceRect(props), m_topHead,
                           LMVRECT{0, 0, m_imageWidth, m_imageHeight});
}
