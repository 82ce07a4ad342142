// The sizes a HEIF file's boxes give its primary picture before anything is decoded: the
// declared (ispe) size, and for a grid its canvas and the size of every tile.
#ifndef KESTRUM_HEIFLAYOUT_H
#define KESTRUM_HEIFLAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

struct HeifLayout {
    bool grid = false;
    int64_t canvasWidth = 0, canvasHeight = 0;  // the grid's output size
    // ispe sizes of the items the primary picture is drawn from (the tiles of a grid), and of
    // the primary item itself.
    std::vector<std::pair<int64_t, int64_t>> itemSizes;
};

// Reads the meta box of a HEIF file (and a grid's description where the file keeps it); false,
// with the reason, when the boxes cannot be read.
bool readHeifLayout(const std::string& path, HeifLayout* layout, std::string* why);

#endif
