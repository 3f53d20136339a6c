// Resize targets and the fit table.
#include "sprites/resample_geometry.h"

#include <gtest/gtest.h>

using namespace vellica;

TEST(ResampleGeometry, ResizeTargets) {
    struct Case {
        std::int32_t iw, ih;
        float scaleX, scaleY;
        std::int32_t w, h, expectW, expectH;
    } cases[] = {
        {64, 48, 0, 0, 32, -1, 32, 24},     // aspect-preserving height
        {64, 64, 0.5f, 0, 10, 10, 32, 32},  // the scale wins over the request
        {64, 64, 0.5f, 0.25f, 10, 10, 32, 16},
        {100, 33, 0.33f, 0, 1, 1, 33, 11},       // rounding: 33.0 and 10.89
        {64, 48, 0.000001f, 0, 16, 12, 16, 12},  // too small to count
    };
    for (const Case& c : cases) {
        const ResizeSize size = resizeTarget(c.iw, c.ih, c.scaleX, c.scaleY, c.w, c.h);
        EXPECT_EQ(size.width, c.expectW) << c.iw << "x" << c.ih;
        EXPECT_EQ(size.height, c.expectH) << c.iw << "x" << c.ih;
    }
}

TEST(ResampleGeometry, FitTable) {
    struct Case {
        std::int32_t iw, ih, w, h, fit;
        bool agree, draws;
        std::int32_t x, y, width, height;
        bool mirrored;
    } cases[] = {
        {100, 50, 50, 50, 1, false, true, 0, -25, 100, 100, false},  // fit inside, wider
        {100, 50, 50, 50, 2, false, true, 25, 0, 50, 50, true},      // fill and crop, wider
        {50, 100, 50, 50, 1, false, true, -25, 0, 100, 100, false},  // fit inside, taller
        {50, 100, 50, 50, 2, false, true, 0, 25, 50, 50, true},      // fill and crop, taller
        {100, 50, 200, 100, 1, true, true, 0, 0, 100, 50, true},     // equal aspects: stretch
        {100, 50, 50, 50, 0, false, true, 0, 0, 100, 50, true},      // stretch
        {100, 50, 50, 50, 7, false, false, 0, 0, 100, 50, false},    // unknown: nothing drawn
    };
    for (const Case& c : cases) {
        ResampleFit r = resampleFit(c.iw, c.ih, c.w, c.h, c.fit);
        EXPECT_EQ(r.aspectsAgree, c.agree) << c.iw << "x" << c.ih << " fit " << c.fit;
        EXPECT_EQ(r.draws, c.draws) << c.fit;
        EXPECT_EQ(r.sourceX, c.x) << c.fit;
        EXPECT_EQ(r.sourceY, c.y) << c.fit;
        EXPECT_EQ(r.sourceWidth, c.width) << c.fit;
        EXPECT_EQ(r.sourceHeight, c.height) << c.fit;
        EXPECT_EQ(r.mirroredEdges, c.mirrored) << c.fit;
    }
}
