// The face mesh layer over a platform whose landmarks and detector records the test sets:
// colours of every kind of line and dot after the matched record's flags, the matching rule,
// and meshes that are short or missing.
#include <gtest/gtest.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QPen>
#include <vector>

#include "FaceMeshLayer.h"
#include "faces_support.h"

using faces_test::detectorRecord;
using faces_test::FakeDocument;

namespace {

const QColor kGreen(123, 255, 105);
const QColor kRed(Qt::red);
const QColor kMesh(255, 255, 255, 128);

// Landmark i of a face on a 640 x 640 photograph: a grid of 26 columns 20 pixels apart, from
// (20 + left, 20); every position is exact in single precision.
QPointF gridPoint(int i, double left = 0) {
    return QPointF(20 + left + 20 * (i % 26), 20 + 20 * (i / 26));
}

std::vector<float> gridLandmarks(int count, double left = 0) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        const QPointF p = gridPoint(i, left);
        out.insert(out.end(), {float(p.x() / 640), float(p.y() / 640), 0.0f});
    }
    return out;
}

// A face's items by their kind, in the layer's stacking order.
struct Drawn {
    std::vector<QGraphicsLineItem*> lines;
    std::vector<QGraphicsEllipseItem*> dots;

    explicit Drawn(const QGraphicsItem& layer) {
        for (QGraphicsItem* item : layer.childItems()) {
            if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item))
                lines.push_back(line);
            else if (auto* dot = qgraphicsitem_cast<QGraphicsEllipseItem*>(item))
                dots.push_back(dot);
        }
    }
    // The line of landmarks a and b among lines [from, to), either direction.
    QGraphicsLineItem* line(int a, int b, size_t from, size_t to, double left = 0) const {
        const QLineF ab(gridPoint(a, left), gridPoint(b, left)), ba(ab.p2(), ab.p1());
        for (size_t k = from; k < to && k < lines.size(); ++k)
            if (lines[k]->line() == ab || lines[k]->line() == ba) return lines[k];
        return nullptr;
    }
    QGraphicsEllipseItem* dot(int i, double left = 0) const {
        const QPointF c = gridPoint(i, left);
        for (QGraphicsEllipseItem* d : dots)
            if (d->rect().center() == c) return d;
        return nullptr;
    }
};

struct FaceMesh : testing::Test {
    FaceMesh() {
        doc.platform.width = doc.platform.height = 640;
        picture = new QGraphicsRectItem(0, 0, 640, 640);
    }
    ~FaceMesh() override { delete picture; }
    void setMesh(const std::vector<std::vector<float>>& faces, int pointsPerFace) {
        std::vector<float> all;
        for (const auto& f : faces) all.insert(all.end(), f.begin(), f.end());
        std::vector<float> shapes(faces.size() * 52, 0.0f);
        doc.facade.setDetectionFacemesh(int(faces.size()), all.data(), shapes.data(), pointsPerFace,
                                        0);
    }
    // The record that covers the grid of a full face exactly.
    static LMVRECT gridBox(int left = 0) { return {20 + left, 20, 500, 360}; }
    FakeDocument doc;
    QGraphicsRectItem* picture;
};

TEST_F(FaceMesh, FeaturesAreColouredByTheMatchedRecordsSmileAndBlink) {
    setMesh({gridLandmarks(478)}, 478);
    struct Case {
        bool smiling, eyesClosed;
    };
    for (const Case c :
         {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "smiling " << c.smiling << " eyes closed " << c.eyesClosed);
        doc.platform.detector = {detectorRecord(gridBox(), c.eyesClosed, c.smiling)};
        FaceMeshLayer layer(&doc.facade, picture);
        const Drawn d(layer);
        // 40 lip lines, 2556 mesh lines, 32 eye-contour lines; 468 dots and 2 iris centres.
        ASSERT_EQ(d.lines.size(), 40u + 2556u + 32u);
        ASSERT_EQ(d.dots.size(), 470u);
        const QColor lips = c.smiling ? kGreen : kRed;
        const QColor eyes = c.eyesClosed ? kRed : kGreen;

        QGraphicsLineItem* lipContour = d.line(61, 146, 0, 40);
        ASSERT_NE(lipContour, nullptr);
        EXPECT_EQ(lipContour->pen().color(), lips);
        EXPECT_FALSE(lipContour->pen().isCosmetic());
        EXPECT_DOUBLE_EQ(lipContour->pen().widthF(), c.smiling ? 1.5 : 0.5);

        struct MeshEdge {
            int a, b;
            QColor colour;
        };
        const MeshEdge edges[] = {
            {160, 29, eyes},   // both in the right-eye region
            {76, 61, lips},    // both lips landmarks
            {40, 92, kMesh},   // a lips landmark and a plain one
            {127, 34, kMesh},  // two plain landmarks
        };
        for (const MeshEdge& e : edges) {
            SCOPED_TRACE(testing::Message() << "mesh edge " << e.a << "-" << e.b);
            QGraphicsLineItem* l = d.line(e.a, e.b, 40, 40 + 2556);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->pen().color(), e.colour);
            EXPECT_EQ(l->pen().isCosmetic(), e.colour == kMesh);
        }
        QGraphicsLineItem* leftContour = d.line(263, 249, 2596, 2612);
        QGraphicsLineItem* rightContour = d.line(33, 7, 2612, 2628);
        ASSERT_NE(leftContour, nullptr);
        ASSERT_NE(rightContour, nullptr);
        EXPECT_EQ(leftContour->pen().color(), eyes);
        EXPECT_EQ(rightContour->pen().color(), eyes);

        EXPECT_EQ(d.dot(33)->brush().color(), eyes);   // right-eye region
        EXPECT_EQ(d.dot(263)->brush().color(), eyes);  // left-eye region
        EXPECT_EQ(d.dot(61)->brush().color(), lips);   // lips
        EXPECT_EQ(d.dot(1)->brush().color(), QColor(Qt::white));
        EXPECT_TRUE(d.dot(1)->pen().isCosmetic());
        EXPECT_EQ(d.dot(1)->rect(), QRectF(39, 19, 2, 2));
        EXPECT_EQ(d.dot(469), nullptr);  // iris landmarks get no small dot
        QGraphicsEllipseItem* iris = d.dots[468];
        EXPECT_EQ(iris->rect(), QRectF(gridPoint(468) - QPointF(2, 2), QSizeF(4, 4)));
        EXPECT_EQ(iris->brush().color(), eyes);
        EXPECT_EQ(d.dots[469]->rect().center(), gridPoint(473));
    }
}

TEST_F(FaceMesh, OnlyARecordOverlappingByMoreThanATenthDecides) {
    setMesh({gridLandmarks(478)}, 478);
    struct Case {
        const char* name;
        std::vector<LMV_FACE_FD> records;
        bool smiling;
    };
    // The grid's box is 500 x 360; a record inside it of a tenth of its area overlaps by 0.1.
    const Case cases[] = {
        {"overlap of exactly 0.1", {detectorRecord({20, 20, 50, 360}, true, true)}, false},
        {"overlap just above 0.1", {detectorRecord({20, 20, 51, 360}, true, true)}, true},
        {"no overlap", {detectorRecord({600, 600, 30, 30}, true, true)}, false},
        {"the better of two",
         {detectorRecord({20, 20, 60, 360}, false, false), detectorRecord(gridBox(), true, true)},
         true},
        {"a tie keeps the first",
         {detectorRecord(gridBox(), false, true), detectorRecord(gridBox(), true, false)},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.platform.detector = c.records;
        FaceMeshLayer layer(&doc.facade, picture);
        const Drawn d(layer);
        EXPECT_EQ(d.line(61, 146, 0, 40)->pen().color(), c.smiling ? kGreen : kRed);
    }

    doc.platform.detectorResult = -1;  // unreadable: no smile, open eyes
    FaceMeshLayer unreadable(&doc.facade, picture);
    const Drawn d(unreadable);
    EXPECT_EQ(d.line(61, 146, 0, 40)->pen().color(), kRed);
    EXPECT_EQ(d.line(263, 249, 2596, 2612)->pen().color(), kGreen);
}

TEST_F(FaceMesh, EachFaceIsMatchedToItsOwnRecord) {
    setMesh({gridLandmarks(478, 0), gridLandmarks(478, 60)}, 478);
    doc.platform.detector = {detectorRecord(gridBox(60), true, false),
                             detectorRecord(gridBox(0), false, true)};
    FaceMeshLayer layer(&doc.facade, picture);
    const Drawn d(layer);
    const size_t perFace = 40 + 2556 + 32;
    ASSERT_EQ(d.lines.size(), 2 * perFace);
    EXPECT_EQ(d.line(61, 146, 0, 40)->pen().color(), kGreen);        // first: smiles
    EXPECT_EQ(d.line(263, 249, 2596, 2612)->pen().color(), kGreen);  // and open eyes
    EXPECT_EQ(d.line(61, 146, perFace, perFace + 40, 60)->pen().color(), kRed);
    EXPECT_EQ(d.line(263, 249, perFace + 2596, perFace + 2612, 60)->pen().color(), kRed);
}

TEST_F(FaceMesh, AShortMeshDrawsOnlyWhatItsLandmarksReachAndNoIrises) {
    setMesh({gridLandmarks(400)}, 400);
    FaceMeshLayer layer(&doc.facade, picture);
    const Drawn d(layer);
    EXPECT_EQ(d.dots.size(), 400u);
    for (QGraphicsEllipseItem* dot : d.dots) EXPECT_EQ(dot->rect().width(), 2.0);
    const QRectF reach(QPointF(19, 19), QPointF(521, 21 + 20 * (399 / 26)));
    for (QGraphicsLineItem* line : d.lines) {
        ASSERT_TRUE(reach.contains(line->line().p1()));
        ASSERT_TRUE(reach.contains(line->line().p2()));
    }
    EXPECT_GT(d.lines.size(), 1000u);
    EXPECT_LT(d.lines.size(), 2628u);
}

TEST_F(FaceMesh, WithoutMeshResultsTheLayerIsEmpty) {
    doc.platform.detector = {detectorRecord(gridBox(), false, true)};
    FaceMeshLayer layer(&doc.facade, picture);
    EXPECT_TRUE(layer.childItems().isEmpty());
    FaceMeshLayer none(nullptr, picture);
    EXPECT_TRUE(none.childItems().isEmpty());
}

}  // namespace
