// Tests of the AVX2 face module: they skip only on a processor without AVX2; where it has AVX2,
// a module that does not load fails them.
#ifndef KESTRUM_AVX2_MODULE_TEST_H
#define KESTRUM_AVX2_MODULE_TEST_H

#include <gtest/gtest.h>

#include "face_landmarks.h"

class AVX2ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
        ASSERT_TRUE(lmvfaces::setWideSearch(true)) << "the AVX2 module did not load";
    }
};

#endif
