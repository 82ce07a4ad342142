// The face mesh fitted to 68 landmarks by a piecewise affine warp of the template.
#include "face_mesh_fit.h"

#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace lmvfaces {

namespace {

// Points beyond the landmarks that the warp also carries, in face units: a row over the
// forehead and a frame round the face, both moved with the face as a whole (rotation, scale,
// shift) so that the mesh outside the landmarks follows the face's similarity alone.
std::vector<cv::Point2f> outerPoints() {
    std::vector<cv::Point2f> p;
    for (int i = 0; i <= 8; ++i) p.emplace_back(0.06f + 0.11f * i, -0.12f);
    for (int i = 0; i <= 6; ++i) p.emplace_back(-0.6f + 0.366f * i, -0.8f);
    for (int i = 0; i <= 6; ++i) p.emplace_back(-0.6f + 0.366f * i, 1.9f);
    for (int i = 1; i <= 5; ++i) p.emplace_back(-0.6f, -0.8f + 0.45f * i);
    for (int i = 1; i <= 5; ++i) p.emplace_back(1.6f, -0.8f + 0.45f * i);
    return p;
}

struct Warp {
    std::vector<cv::Point2f> source;          // template landmarks, then the outer points
    std::vector<std::array<int, 3>> corners;  // per mesh point: its triangle's corners
    std::vector<std::array<float, 3>> weights;
};

// Every mesh point of the template as barycentric weights in one triangle of the Delaunay
// triangulation of the template's landmarks and outer points.
Warp buildWarp() {
    Warp w;
    for (int i = 0; i < 68; ++i)
        w.source.emplace_back(kTemplateLandmarks[i][0], kTemplateLandmarks[i][1]);
    for (const cv::Point2f& p : outerPoints()) w.source.push_back(p);
    cv::Subdiv2D subdiv(cv::Rect(-2, -2, 6, 6));
    for (const cv::Point2f& p : w.source) subdiv.insert(p);
    std::vector<cv::Vec6f> list;
    subdiv.getTriangleList(list);
    auto indexOf = [&](float x, float y) {
        for (size_t i = 0; i < w.source.size(); ++i)
            if (std::fabs(w.source[i].x - x) < 1e-5f && std::fabs(w.source[i].y - y) < 1e-5f)
                return int(i);
        return -1;
    };
    std::vector<std::array<int, 3>> triangles;
    for (const cv::Vec6f& t : list) {
        const std::array<int, 3> c = {indexOf(t[0], t[1]), indexOf(t[2], t[3]),
                                      indexOf(t[4], t[5])};
        if (c[0] >= 0 && c[1] >= 0 && c[2] >= 0) triangles.push_back(c);
    }
    for (int i = 0; i < kMeshPoints; ++i) {
        const cv::Point2f p(kTemplateMesh[i][0], kTemplateMesh[i][1]);
        std::array<int, 3> best = {0, 0, 0};
        std::array<float, 3> bestWeights = {1, 0, 0};
        float bestMin = -1e9f;
        for (const std::array<int, 3>& c : triangles) {
            const cv::Point2f a = w.source[size_t(c[0])], b = w.source[size_t(c[1])],
                              d = w.source[size_t(c[2])];
            const float det = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
            if (std::fabs(det) < 1e-9f) continue;
            const float u = ((p.x - a.x) * (d.y - a.y) - (d.x - a.x) * (p.y - a.y)) / det;
            const float v = ((b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y)) / det;
            const std::array<float, 3> weights = {1 - u - v, u, v};
            const float lowest = std::min({weights[0], weights[1], weights[2]});
            if (lowest > bestMin) {
                bestMin = lowest;
                best = c;
                bestWeights = weights;
            }
        }
        w.corners.push_back(best);
        w.weights.push_back(bestWeights);
    }
    return w;
}

const Warp& warp() {
    static const Warp w = buildWarp();
    return w;
}

// Least-squares similarity from the template's landmarks to the face's: x' = A x + t with
// A = [[a, -b], [b, a]].
cv::Matx23f similarity(const std::vector<cv::Point2f>& landmarks) {
    cv::Point2f ms(0, 0), md(0, 0);
    for (int i = 0; i < 68; ++i) {
        ms += cv::Point2f(kTemplateLandmarks[i][0], kTemplateLandmarks[i][1]);
        md += landmarks[size_t(i)];
    }
    ms *= 1.0f / 68;
    md *= 1.0f / 68;
    double sa = 0, sb = 0, ss = 0;
    for (int i = 0; i < 68; ++i) {
        const cv::Point2f s = cv::Point2f(kTemplateLandmarks[i][0], kTemplateLandmarks[i][1]) - ms;
        const cv::Point2f d = landmarks[size_t(i)] - md;
        sa += s.x * d.x + s.y * d.y;
        sb += s.x * d.y - s.y * d.x;
        ss += s.x * s.x + s.y * s.y;
    }
    const float a = float(sa / ss), b = float(sb / ss);
    return cv::Matx23f(a, -b, md.x - (a * ms.x - b * ms.y), b, a, md.y - (b * ms.x + a * ms.y));
}

cv::Point2f apply(const cv::Matx23f& m, cv::Point2f p) {
    return cv::Point2f(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2),
                       m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2));
}

cv::Point2f mean(const std::vector<cv::Point2f>& p, int first, int count) {
    cv::Point2f s(0, 0);
    for (int i = first; i < first + count; ++i) s += p[size_t(i)];
    return s * (1.0f / float(count));
}

// Iris centre and the four points a fifth of the eye's width right, up, left and down.
void placeIris(std::vector<cv::Point3f>* mesh, int centre, const std::vector<cv::Point2f>& lm,
               int firstLandmark, float z) {
    const cv::Point2f c = mean(lm, firstLandmark, 6);
    const cv::Point2f across = lm[size_t(firstLandmark + 3)] - lm[size_t(firstLandmark)];
    const float r = 0.2f * std::hypot(across.x, across.y);
    const float len = std::max(1e-6f, std::hypot(across.x, across.y));
    const cv::Point2f right = across * (1.0f / len) * (across.x >= 0 ? 1.0f : -1.0f);
    const cv::Point2f down(-right.y, right.x);
    const cv::Point2f points[5] = {c, c + right * r, c - down * r, c - right * r, c + down * r};
    for (int k = 0; k < 5; ++k)
        (*mesh)[size_t(centre + k)] = cv::Point3f(points[k].x, points[k].y, z);
}

}  // namespace

std::vector<cv::Point3f> fitMesh(const std::vector<cv::Point2f>& landmarks) {
    std::vector<cv::Point3f> mesh(kMeshPoints);
    if (landmarks.size() != 68) return mesh;
    const Warp& w = warp();
    const cv::Matx23f sim = similarity(landmarks);
    const float scale = std::hypot(sim(0, 0), sim(1, 0));
    std::vector<cv::Point2f> target(landmarks);
    for (size_t i = 68; i < w.source.size(); ++i) target.push_back(apply(sim, w.source[i]));
    for (int i = 0; i < kMeshPoints; ++i) {
        cv::Point2f p(0, 0);
        for (int k = 0; k < 3; ++k)
            p += target[size_t(w.corners[size_t(i)][size_t(k)])] * w.weights[size_t(i)][size_t(k)];
        mesh[size_t(i)] = cv::Point3f(p.x, p.y, kTemplateMesh[i][2] * scale);
    }
    placeIris(&mesh, 468, landmarks, 36, kTemplateMesh[468][2] * scale);
    placeIris(&mesh, 473, landmarks, 42, kTemplateMesh[473][2] * scale);
    return mesh;
}

std::vector<cv::Point3f> meshFromEyes(cv::Point2f left, cv::Point2f right) {
    const cv::Point2f t0(0.3f, 0.4f), t1(0.7f, 0.4f);
    const cv::Point2f e = right - left;
    const float length = std::max(1e-6f, std::hypot(e.x, e.y));
    const float scale = length / (t1.x - t0.x);
    const float ca = e.x / length, sa = e.y / length;
    std::vector<cv::Point3f> mesh(kMeshPoints);
    for (int i = 0; i < kMeshPoints; ++i) {
        const float u = (kTemplateMesh[i][0] - t0.x) * scale,
                    v = (kTemplateMesh[i][1] - t0.y) * scale;
        mesh[size_t(i)] = cv::Point3f(left.x + u * ca - v * sa, left.y + u * sa + v * ca,
                                      kTemplateMesh[i][2] * scale);
    }
    return mesh;
}

}  // namespace lmvfaces
