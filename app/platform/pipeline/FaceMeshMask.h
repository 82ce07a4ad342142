// Masks and small geometry on face meshes: 478 landmarks of (x, y, z), x and y normalised to
// the image with y pointing down, z a relative depth.
#ifndef KESTRUM_FACEMESHMASK_H
#define KESTRUM_FACEMESHMASK_H

#include <cstdint>

#include "LMVPlatformTypes.h"

enum { FACEMESH_LANDMARKS = 478, FACEMESH_MESH_POINTS = 468 };

// The elliptical radial mask of one face; featherPercent 0..100 gives feather 0.2..1.0.
void lmvmaskFromFaceFeacemesh(LMVMask* mask, const float* landmarks, float featherPercent);

float dist(const float* landmarks, int a, int b);
float pitch(const float* landmarks, int a, int b);
float angle(const float* landmarks, int a, int b);
// Smallest and largest x over the face-outline landmarks, starting from min 1 and max 0.
void facemeshLeftRight(const float* landmarks, float* minX, float* maxX);
// Paints a size x size square with its corner at (x * width - size / 2, y * height - size / 2),
// kept inside the image, into an 8- or 16-bit RGB or RGBA buffer.
void drawDot(uint8_t* pixels, int width, int height, int stride, bool is16, int unused,
             bool hasAlpha, float x, float y, int size, int red, int green, int blue);
// An 8-bit width x height mask (stride = width), zero with a white square at each of the first
// 468 landmarks of every face. Null on a bad size.
uint8_t* allocFullMaskFacemesh(int width, int height, int faceCount, const float* landmarks,
                               int* stride, int flag);

#endif
