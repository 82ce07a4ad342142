/* The red-eye library: detection of red eyes into region lists and their correction. */
#ifndef REDEYE_H
#define REDEYE_H

#include <stddef.h>
#include <stdint.h>

#if defined(RE_BUILDING_LIBRARY)
#define RE_EXPORT __attribute__((visibility("default")))
#else
#define RE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status values; 0 is success. */
#define RE_OK 0u
#define RE_NOT_FOUND 1u           /* detection ran and found no red eye */
#define RE_E_ARGUMENT 0x80000001u /* missing or inconsistent record */
#define RE_E_FORMAT 0x80000002u   /* pixel format code not supported */
#define RE_E_MEMORY 0x80000003u
#define RE_E_CANCELLED 0x80000004u /* the progress callback asked to stop */

/* Pixel format codes: interleaved samples, 16-bit samples in host order. */
#define RE_FMT_BGR8 2u
#define RE_FMT_BGRA8 3u
#define RE_FMT_RGB8 5u
#define RE_FMT_RGB16 7u
#define RE_FMT_BGR16 15u
#define RE_FMT_RGBA8 21u
#define RE_FMT_RGBA16 22u

/* Asked with (user, done, total); a nonzero answer stops the call. */
typedef unsigned (*RE_PROGRESS)(void* user, unsigned done, unsigned total);

typedef struct RE_IMAGE {
    uint32_t size; /* 96 */
    int32_t width;
    int32_t height;
    uint32_t format; /* RE_FMT_* */
    int32_t stride;  /* bytes per row */
    uint32_t reserved20;
    void* pixels;
    /* Size of the image that detected regions are reported for; 0 x 0: this image. */
    int32_t listWidth;
    int32_t listHeight;
    uint8_t reserved40[56];
} RE_IMAGE;

/* Further information of a detection: the same photograph at another resolution. */
typedef struct RE_EXTRA_INFO {
    uint32_t size; /* 16 */
    uint32_t reserved;
    const RE_IMAGE* other;
} RE_EXTRA_INFO;

/* A list head; empty when both links point at the head itself. */
typedef struct RE_LIST {
    struct RE_LIST* next;
    struct RE_LIST* prev;
} RE_LIST;

/* One red eye, in pixels of an image of refWidth x refHeight. */
typedef struct RE_REGION {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t refWidth;
    int32_t refHeight;
} RE_REGION;

/* A list entry, made and freed by the library. */
typedef struct RE_ENTRY {
    RE_LIST link;
    RE_REGION region;
} RE_ENTRY;

typedef struct RE_RECT {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} RE_RECT;

/* Areas to search (the eye areas of faces); without one the whole image is searched. */
typedef struct RE_ROI {
    uint32_t size; /* sizeof(RE_ROI) */
    uint32_t count;
    const RE_RECT* rects;
} RE_ROI;

/* Finds red eyes in `image` and appends them to `list`, reported for the image's list size.
   RE_OK when at least one was found, RE_NOT_FOUND when none. `extra` may be null; `flags` are
   accepted and not interpreted. */
RE_EXPORT unsigned ReDetectAutoEx(const RE_IMAGE* image, RE_EXTRA_INFO* extra, const RE_ROI* roi,
                                  RE_PROGRESS progress, void* user, unsigned flags, RE_LIST* list);
/* Detection and correction in one call. */
RE_EXPORT unsigned ReCorrectAuto(RE_IMAGE* image, const RE_ROI* roi, RE_PROGRESS progress,
                                 void* user, unsigned flags, unsigned reserved);
/* Corrects the listed eyes in place, each scaled from its reference size to the image. */
RE_EXPORT unsigned ReCorrectRegions(RE_IMAGE* image, RE_LIST* list, RE_PROGRESS progress,
                                    void* user, unsigned flags);
/* Frees every entry of the list and leaves it empty. */
RE_EXPORT unsigned ReListEmpty(RE_LIST* list);

#ifdef __cplusplus
}

static_assert(sizeof(RE_IMAGE) == 96 && offsetof(RE_IMAGE, pixels) == 24 &&
                  offsetof(RE_IMAGE, listWidth) == 32,
              "RE_IMAGE layout");
static_assert(sizeof(RE_EXTRA_INFO) == 16, "RE_EXTRA_INFO layout");
#endif

#endif
