// Face-region geometry of the depth-and-volume stage, in the pixel grid of one face image: the
// depth map of the visible face-mesh surface, named region masks made of mesh triangles, and
// auxiliary masks taken from the face's skin mask.
#ifndef KESTRUM_FACE_REGIONS_H
#define KESTRUM_FACE_REGIONS_H

#include <stdint.h>

#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace retouch {

enum { kTesselationTriangles = 852, kTesselationEdges = 3 * kTesselationTriangles };

// Edge list of the face-mesh tesselation: triangle t is edges 3t, 3t + 1, 3t + 2, listed as
// (a, b), (b, c), (c, a); every index is below 468.
extern const int32_t faceMeshTesselation[kTesselationEdges][2];

// One mesh vertex: pixel coordinates in the face image and depth x 256 (smaller is nearer).
struct Vertice {
    float x;
    float y;
    float z;
};

typedef std::map<std::string, cv::Mat> RegionMasks;

// Rasterises the triangles of `triangles` (all of them when null). Without a mask the depth
// map (CV_32F) keeps the nearest z; with one (CV_8U), the pixels where a triangle is the front
// surface within 0.05 become 255 and the depth map is only read.
void fillFaceMeshDepth(cv::Mat& depth, const std::vector<Vertice>& vertices,
                       const std::vector<int>* triangles, cv::Mat* mask);
// Scan conversion of a triangle with a flat lower edge (apex, lower left, lower right) and
// with a flat upper edge (upper left, upper right, lower apex).
void fillBottomFlatTriangle(cv::Mat& depth, const Vertice& apex, const Vertice& lowerLeft,
                            const Vertice& lowerRight, cv::Mat* mask);
void fillTopFlatTriangle(cv::Mat& depth, const Vertice& upperLeft, const Vertice& upperRight,
                         const Vertice& lowerApex, cv::Mat* mask);

// The seven region masks (0 or 255) of a face image of `size`; `depth` holds the depth pass of
// the whole mesh.
RegionMasks get_binary_mask_per_region(const cv::Size& size, const std::vector<Vertice>& vertices,
                                       cv::Mat& depth);

// Auxiliary masks from the face's skin mask (CV_8U, face-image size; its values 5 become 0):
// the top of the head above the eye line and outside the face oval (bounded horizontally by
// `rect`), the eyebrows (1 and 2) and the ring just outside the face oval below the eye line.
bool extract_features_from_skinmask(cv::Mat& skin, const std::vector<Vertice>& vertices,
                                    const cv::Rect2d& rect, cv::Mat& topOfHead, cv::Mat& eyebrows,
                                    cv::Mat& extendedOval);

void add_binary_mask_tophead_to_binary_mask(RegionMasks& regions, const cv::Mat& topOfHead);
void remove_brows_from_binary_mask(RegionMasks& regions, const cv::Mat& eyebrows);
void add_faceoval_extended_to_binary_mask(RegionMasks& regions, const cv::Mat& extendedOval);

// Triangle numbers of each region, in the map's order of names.
const std::map<std::string, std::vector<int>>& faceRegionTriangles();

}  // namespace retouch

#endif
