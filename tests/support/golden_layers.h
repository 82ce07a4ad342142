// Layers for golden tests and the golden-file check. A layer of random bits has every byte 0 or
// 1, so each switch is a valid bool while every other field still differs from its neighbours.
#ifndef KESTRUM_TESTS_GOLDEN_LAYERS_H
#define KESTRUM_TESTS_GOLDEN_LAYERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "LMVParams.h"

inline LMVParams randomBitLayer(uint32_t seed) {
    LMVParams layer;
    auto* bytes = reinterpret_cast<uint8_t*>(&layer);
    uint32_t state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < sizeof layer; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>((state >> 23) & 1u);
    }
    return layer;
}

// The bytes of a record, sixteen to a line after their offset.
inline std::string hexDump(const void* record, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    std::string text;
    char cell[16];
    for (size_t i = 0; i < size; ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "%s%04zx:", i ? "\n" : "", i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, " %02x", bytes[i]);
        text += cell;
    }
    return text + '\n';
}

// Compares the text with the golden file `dir/name`; with LMV_UPDATE_GOLDEN set it writes the
// file instead.
inline void expectGoldenText(const std::string& dir, const std::string& name,
                             const std::string& text) {
    const std::string path = dir + "/" + name;
    if (std::getenv("LMV_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "golden file missing: " << path;
    std::stringstream expected;
    expected << file.rdbuf();
    std::istringstream want(expected.str()), got(text);
    std::string a, b;
    int line = 0;
    while (true) {
        const bool moreWant = static_cast<bool>(std::getline(want, a));
        const bool moreGot = static_cast<bool>(std::getline(got, b));
        ++line;
        if (!moreWant && !moreGot) break;
        ASSERT_EQ(b, a) << name << " line " << line;
    }
    EXPECT_EQ(text, expected.str()) << name;
}

#endif
