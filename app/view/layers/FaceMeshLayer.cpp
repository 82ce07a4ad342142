// The connection tables below (lips, left eye, right eye) and the tesselation they are drawn
// with are the published face-mesh connection sets, in their published order.
//
// Copyright The MediaPipe Authors.
// SPDX-License-Identifier: Apache-2.0
// Licensed under the Apache License, Version 2.0 (the "License"); you may not use this file
// except in compliance with the License. You may obtain a copy of the License at
//     http://www.apache.org/licenses/LICENSE-2.0
// Unless required by applicable law or agreed to in writing, software distributed under the
// License is distributed on an "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND,
// either express or implied. See the License for the specific language governing permissions
// and limitations under the License.
#include "FaceMeshLayer.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QPen>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "QLMVPlatform.h"
#include "face_regions.h"

namespace {

// A line between two landmarks, given by their indices in a mesh.
struct Edge {
    int a;
    int b;
};

// Four chains that form two closed loops: two run from 61 to 291 around the outer lip line, two
// from 78 to 308 around the inner one.
const std::vector<Edge>& lipsConnections() {
    static const std::vector<Edge> table = {
        {61, 146},  {146, 91},  {91, 181},  {181, 84},  {84, 17},   {17, 314},  {314, 405},
        {405, 321}, {321, 375}, {375, 291}, {61, 185},  {185, 40},  {40, 39},   {39, 37},
        {37, 0},    {0, 267},   {267, 269}, {269, 270}, {270, 409}, {409, 291}, {78, 95},
        {95, 88},   {88, 178},  {178, 87},  {87, 14},   {14, 317},  {317, 402}, {402, 318},
        {318, 324}, {324, 308}, {78, 191},  {191, 80},  {80, 81},   {81, 82},   {82, 13},
        {13, 312},  {312, 311}, {311, 310}, {310, 415}, {415, 308}};
    return table;
}

// Two chains from 263 to 362, one along each lid, which together close the contour.
const std::vector<Edge>& leftEyeConnections() {
    static const std::vector<Edge> table = {{263, 249}, {249, 390}, {390, 373}, {373, 374},
                                            {374, 380}, {380, 381}, {381, 382}, {382, 362},
                                            {263, 466}, {466, 388}, {388, 387}, {387, 386},
                                            {386, 385}, {385, 384}, {384, 398}, {398, 362}};
    return table;
}

// Built like the left eye, with both chains running from 33 to 133.
const std::vector<Edge>& rightEyeConnections() {
    static const std::vector<Edge> table = {{33, 7},    {7, 163},   {163, 144}, {144, 145},
                                            {145, 153}, {153, 154}, {154, 155}, {155, 133},
                                            {33, 246},  {246, 161}, {161, 160}, {160, 159},
                                            {159, 158}, {158, 157}, {157, 173}, {173, 133}};
    return table;
}

// 852 triangles as (a, b), (b, c), (c, a); the edge list is shared with the retouch engine.
const std::vector<Edge>& tesselation() {
    // Converted once, on the first call; later calls return the same vector, so building another
    // layer costs no second conversion.
    static const std::vector<Edge> table = [] {
        std::vector<Edge> edges;
        edges.reserve(retouch::kTesselationEdges);
        for (const auto& e : retouch::faceMeshTesselation) edges.push_back({e[0], e[1]});
        return edges;
    }();
    return table;
}

// Each region is a separate bit, so the AND of two landmarks' masks is non-zero exactly when they
// share a region.
enum Region : uint8_t { LeftEye = 1, RightEye = 2, Lips = 4, Iris = 8 };
// Size of the region table; valid indices are 0 to 477.
constexpr int kLandmarks = 478;

// The region bits of every landmark.
const std::array<uint8_t, kLandmarks>& regions() {
    static const std::array<uint8_t, kLandmarks> table = [] {
        // This list is wider than the lip contour table: 76, for example, lies on no contour edge
        // but still counts as lips, so mesh lines and dots there take the lip colour.
        static const int lips[80] = {
            61,  146, 91,  181, 84,  17,  314, 405, 321, 375, 291, 185, 40,  39,  37,  0,
            267, 269, 270, 409, 76,  77,  90,  180, 85,  16,  315, 404, 320, 307, 306, 184,
            74,  73,  72,  11,  302, 303, 304, 408, 62,  96,  89,  179, 86,  15,  316, 403,
            319, 325, 292, 183, 42,  41,  38,  12,  268, 271, 272, 407, 78,  95,  88,  178,
            87,  14,  317, 402, 318, 324, 308, 191, 80,  81,  82,  13,  312, 311, 310, 415};
        static const int leftEye[32] = {463, 341, 256, 252, 253, 254, 339, 255, 359, 362, 382,
                                        381, 380, 374, 373, 390, 249, 263, 398, 384, 385, 386,
                                        387, 388, 466, 414, 286, 258, 257, 259, 260, 467};
        static const int rightEye[32] = {33,  7,   163, 144, 145, 153, 154, 155, 133, 130, 25,
                                         110, 24,  23,  22,  26,  112, 243, 246, 161, 160, 159,
                                         158, 157, 173, 247, 30,  29,  27,  28,  56,  190};
        static const int iris[10] = {469, 470, 471, 472, 468, 474, 475, 476, 477, 473};
        std::array<uint8_t, kLandmarks> bits{};
        for (int i : lips) bits[size_t(i)] |= Lips;
        for (int i : leftEye) bits[size_t(i)] |= LeftEye;
        for (int i : rightEye) bits[size_t(i)] |= RightEye;
        for (int i : iris) bits[size_t(i)] |= Iris;
        return bits;
    }();
    return table;
}

// An index outside the table has no region, so a mesh with more landmarks than the table is drawn
// as plain mesh there instead of reading past the array.
uint8_t regionOf(int i) {
    return i >= 0 && i < kLandmarks ? regions()[size_t(i)] : 0;
}

// The iris bit is left out on purpose of the mask: an edge that touches an iris landmark is drawn
// as plain mesh.
bool isFeature(uint8_t r) {
    return (r & (LeftEye | RightEye | Lips)) != 0;
}

double area(const QRectF& r) {
    return r.width() * r.height();
}

}  // namespace

FaceMeshLayer::FaceMeshLayer(QLMVPlatform* platform, QGraphicsItem* parent)
    : QGraphicsItemGroup(parent), m_platform(platform) {
    if (!m_platform) return;
    const std::vector<std::vector<QPointF>> meshes = m_platform->detectionFacemesh();
    LMV_FACE_FD* records = nullptr;
    int recordCount = 0;
    // A failed detector read does not stop the drawing. Both expression flags then stay false,
    // which gives green eyes and red lips.
    const bool detectorRead = m_platform->getFaceListFD(&records, &recordCount) == 0 && records;
    if (meshes.empty()) return;
    int width = 0, height = 0;
    m_platform->getImageProperties(nullptr, nullptr, nullptr, &width, &height, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    const float W = float(width), H = float(height);

    const QColor greenColour(123, 255, 105);
    // Unlike the cosmetic mesh pen, the green and red pens have widths in item units, so these
    // lines grow and shrink with the view.
    const QPen green(QBrush(greenColour), 1.5);
    const QPen red(QBrush(Qt::red), 0.5);
    QPen mesh(QColor(255, 255, 255, 128), 0);
    mesh.setCosmetic(true);
    QPen dotOutline(QBrush(Qt::white), 0);
    dotOutline.setCosmetic(true);
    const QBrush greenBrush(greenColour, Qt::SolidPattern);
    const QBrush redBrush(Qt::red, Qt::SolidPattern);
    const QBrush whiteBrush(Qt::white, Qt::SolidPattern);

    for (const std::vector<QPointF>& landmarks : meshes) {
        const int n = int(landmarks.size());
        // The bounding box below starts from P[0], so an empty mesh has to be skipped here.
        if (n == 0) continue;
        std::vector<QPointF> P(landmarks.size());
        // Landmarks arrive as fractions of the image size and are scaled to pixels: x 0.25 in an
        // image 4000 wide becomes 1000.
        for (size_t i = 0; i < landmarks.size(); ++i)
            P[i] = QPointF(float(landmarks[i].x()) * W, float(landmarks[i].y()) * H);

        // The detector record that overlaps the mesh best decides the expression.
        bool eyesClosed = false, smiling = false;
        if (detectorRead && recordCount > 0) {
            // Starting from the first landmark instead of 0 keeps the box tight; a start at 0
            // would stretch it to the image origin.
            double left = P[0].x(), right = P[0].x(), top = P[0].y(), bottom = P[0].y();
            for (const QPointF& p : P) {
                left = std::min(left, p.x());
                right = std::max(right, p.x());
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
            }
            const QRectF box(QPointF(left, top), QPointF(right, bottom));
            double best = 0;
            for (int k = 0; k < recordCount; ++k) {
                const LMVRECT& f = records[k].face;
                const QRectF rect(f.x, f.y, f.width, f.height);
                const QRectF overlap = box.intersected(rect);
                if (overlap.width() <= 0 || overlap.height() <= 0) continue;
                // The score is the intersection over the union, with the overlap subtracted
                // because both areas contain it. Two 100 x 100 boxes shifted sideways by 50
                // overlap in 5000 of 15000, which scores about 0.33.
                const double denominator = area(rect) + area(box) - area(overlap);
                const double u = denominator > 0 ? area(overlap) / denominator : 0;
                // The record must score above 0.1, so a slight touch by a neighbouring face does
                // not set the flags. On equal scores the earlier record stays.
                if (u > best && u > 0.1) {
                    best = u;
                    eyesClosed = records[k].eyeFlag;
                    smiling = records[k].faceFlag;
                }
            }
        }

        // Does no bounds check on the landmark indices, so callers test the edge with inRange
        // first. The new item is a child of the group, which deletes it.
        const auto line = [&](const Edge& e, const QPen& pen) {
            auto* item = new QGraphicsLineItem(QLineF(P[size_t(e.a)], P[size_t(e.b)]), this);
            item->setPen(pen);
        };
        // Drops edges that a shorter mesh cannot supply: with 100 landmarks {84, 17} is drawn, but
        // {61, 146} is not.
        const auto inRange = [n](const Edge& e) { return e.a < n && e.b < n; };

        // Siblings of equal Z stack in the order they are created, so the order of these loops
        // matters: lip contours lie under the mesh lines, eye contours above them, and the dots on
        // top.
        for (const Edge& e : lipsConnections())
            if (inRange(e)) line(e, smiling ? green : red);

        for (const Edge& e : tesselation()) {
            if (!inRange(e)) continue;
            const uint8_t a = regionOf(e.a), b = regionOf(e.b);
            // One end outside the eyes and lips is enough to make the edge a plain mesh line, so
            // colour does not spill onto the surrounding skin.
            if (!isFeature(a) || !isFeature(b)) {
                line(e, mesh);
                continue;
            }
            // Both ends must lie in the same eye: a left-eye end (1) and a right-eye end (2) give
            // 1 & 2 = 0.
            const bool sameEye = (a & b & (LeftEye | RightEye)) != 0;
            const bool lips = (a & b & Lips) != 0;
            // Red needs a matching reason, closed eyes within one eye or unsmiling lips within the
            // lips. An edge that joins two different features falls through to green.
            line(e, (sameEye && eyesClosed) || (lips && !smiling) ? red : green);
        }

        for (const std::vector<Edge>* eye : {&leftEyeConnections(), &rightEyeConnections()})
            for (const Edge& e : *eye)
                if (inRange(e)) line(e, eyesClosed ? red : green);

        for (int i = 0; i < n; ++i) {
            const uint8_t r = regionOf(i);
            // Iris landmarks get no small dot; the two centres are drawn larger below.
            if (r & Iris) continue;
            const QPointF& p = P[size_t(i)];
            auto* dot = new QGraphicsEllipseItem(p.x() - 1, p.y() - 1, 2, 2, this);
            dot->setPen(dotOutline);
            dot->setBrush(whiteBrush);
            // White stays for landmarks outside the eyes and lips. Eye dots turn red when closed
            // and are green otherwise, while lip dots follow the smile.
            if ((r & (LeftEye | RightEye)) && eyesClosed)
                dot->setBrush(redBrush);
            else if (isFeature(r))
                dot->setBrush((r & Lips) ? (smiling ? greenBrush : redBrush) : greenBrush);
        }

        // The highest index read here is 473, so at least 474 landmarks are needed. A mesh of 468
        // ends at index 467 and gets no iris dots.
        if (n >= 474) {
            for (int centre : {468, 473}) {
                const QPointF& p = P[size_t(centre)];
                auto* iris = new QGraphicsEllipseItem(p.x() - 2, p.y() - 2, 4, 4, this);
                iris->setPen(dotOutline);
                iris->setBrush(eyesClosed ? redBrush : greenBrush);
            }
        }
    }
}
