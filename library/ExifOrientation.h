// The EXIF orientation tag (1..8) as the move between a picture shown upright and its stored
// pixels. Every reader of the tag derives its mapping from the one table here.
#ifndef LMV_EXIFORIENTATION_H
#define LMV_EXIFORIENTATION_H

// Where the upright picture's pixel (x, y) is stored: at (y, x) when `swap`, then mirrored left
// to right when `flipX` and top to bottom when `flipY`.
struct ExifOrientation {
    bool swap = false;
    bool flipX = false;
    bool flipY = false;

    // The mapping of tag `tag`; a tag outside 2..8 stores the picture upright.
    static constexpr ExifOrientation of(int tag) {
        constexpr ExifOrientation kTags[9] = {
            {false, false, false},  // 0: none
            {false, false, false},  // 1: upright
            {false, true, false},   // 2: mirrored left to right
            {false, true, true},    // 3: turned half round
            {false, false, true},   // 4: mirrored top to bottom
            {true, false, false},   // 5: transposed
            {true, false, true},    // 6: stored a quarter turn anticlockwise
            {true, true, true},     // 7: transversed
            {true, true, false},    // 8: stored a quarter turn clockwise
        };
        return tag >= 1 && tag <= 8 ? kTags[tag] : kTags[1];
    }

    // The tag of this mapping.
    constexpr int tag() const {
        for (int t = 1; t <= 8; ++t)
            if (of(t) == *this) return t;
        return 1;
    }

    // The mapping from the stored pixels back to the upright picture: only the two quarter
    // turns differ from their own inverse.
    constexpr ExifOrientation inverse() const {
        return swap ? ExifOrientation{true, flipY, flipX} : *this;
    }

    constexpr bool upright() const { return !swap && !flipX && !flipY; }
    // The picture is seen in a mirror: an odd number of mirrorings.
    constexpr bool mirrors() const { return swap != (flipX != flipY); }

    // Where the upright (x, y) lies in the stored picture whose last column and row are
    // lastX and lastY (width - 1 and height - 1 in pixels, 1 in unit coordinates).
    template <typename T>
    constexpr void storedFromUpright(T x, T y, T lastX, T lastY, T& sx, T& sy) const {
        sx = swap ? y : x;
        sy = swap ? x : y;
        if (flipX) sx = lastX - sx;
        if (flipY) sy = lastY - sy;
    }

    constexpr bool operator==(const ExifOrientation& o) const {
        return swap == o.swap && flipX == o.flipX && flipY == o.flipY;
    }
    constexpr bool operator!=(const ExifOrientation& o) const { return !(*this == o); }
};

#endif
