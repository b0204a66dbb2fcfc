/*
 * Tests ImgMatch3D, which searches a region of one volume for the best placement of a template
 * cube cut from another volume and reports the corner and score. The template is cut from the
 * search volume itself, so an exact match exists and scores 1. Smooth makes the seeded blob
 * volumes. The other cases cover a constant template and regions too small or templates too empty
 * for any candidate, where the outputs must stay untouched.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "voq/volume/ImgMatch3D.h"

using VOQ::CCube;
using VOQ::CPt3D;

namespace {

// A smooth random volume: a sum of a few random blobs, so that coarse levels
// lead towards the right place.
std::vector<unsigned char> Smooth(int w, int h, int d, unsigned seed)
{
    // The fixed seed makes every run build the same volume.
    std::mt19937 rng(seed);
    std::vector<double> acc(static_cast<size_t>(w) * h * d, 0.0);
    for (int b = 0; b < 40; ++b) {
        // Each of the 40 blobs gets a centre inside the volume and an amplitude from 20 to 79.
        const double cx = rng() % w, cy = rng() % h, cz = rng() % d, a = 20 + rng() % 60;
        for (int z = 0; z < d; ++z)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
                    // Each blob is a Gaussian, exp(-r²/18), added into the accumulator, which is
                    // stored x fastest.
                    acc[(static_cast<size_t>(z) * h + y) * w + x] += a * std::exp(-r2 / 18.0);
                }
    }
    std::vector<unsigned char> v(acc.size());
    // The sum is clamped to 255 before it is truncated to a byte, so overlapping blobs saturate
    // instead of wrapping.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>(std::min(255.0, acc[i]));
    return v;
}

} // namespace

TEST(ImgMatch3D, FindsATemplateCutFromTheSearchVolume)
{
    const int w = 40, h = 36, d = 32;
    const std::vector<unsigned char> a = Smooth(w, h, d, 3);
    // The template is the 10×8×8 block at (17,11,9) in the same volume, so its own position is the
    // expected answer.
    const CCube<int> tmpl(17, 11, 9, 27, 19, 17);
    // Steps of 1, 3 and 4 must all end on the exact corner, even though the 4-step grid from x = 2
    // never lands on 17.
    for (int step : {1, 3, 4}) {
        // The sentinel values show that both outputs really are overwritten.
        CPt3D<int> best(-9, -9, -9);
        float score = 5.f;
        VOQ::ImgMatch3D<unsigned char>(a.data(), w, h, d, CCube<int>(2, 1, 0, 40, 36, 32), a.data(), w, h, d,
                                       tmpl, step, step, step, &best, &score);
        EXPECT_EQ(best, CPt3D<int>(17, 11, 9)) << step;
        EXPECT_NEAR(score, 1.f, 1e-5) << step;
    }
    // A search region the size of the template: its corner, the one candidate.
    CPt3D<int> best;
    float score = 0;
    // The region is 10×8×8, the same size as the template, so (0,0,0) is the only placement.
    VOQ::ImgMatch3D<unsigned char>(a.data(), w, h, d, CCube<int>(0, 0, 0, 10, 8, 8), a.data(), w, h, d, tmpl,
                                   2, 2, 2, &best, &score);
    EXPECT_EQ(best, CPt3D<int>(0, 0, 0));
    EXPECT_GT(score, -1.f);
}

TEST(ImgMatch3D, ConstantTemplateAndRegionsThatWriteNothing)
{
    const int w = 20, h = 20, d = 20;
    const std::vector<unsigned char> a = Smooth(w, h, d, 5);
    const std::vector<unsigned char> flat(1000, 77);
    CPt3D<int> best(-1, -1, -1);
    float score = 3.f;
    // The template is a constant 5³ block of 77. It scores 0 everywhere, so the first candidate,
    // the region corner (3,4,5), is kept.
    VOQ::ImgMatch3D<unsigned char>(a.data(), w, h, d, CCube<int>(3, 4, 5, 20, 20, 20), flat.data(), 10, 10,
                                   10, CCube<int>(0, 0, 0, 5, 5, 5), 4, 4, 4, &best, &score);
    EXPECT_EQ(best, CPt3D<int>(3, 4, 5));
    EXPECT_EQ(score, 0.f);

    // A search region smaller than the template, and an empty template.
    const CPt3D<int> untouched(-1, -2, -3);
    // The region clips to a 5³ block at (15,15,15), which is smaller than the 6³ template. The
    // second template has zero width in x.
    for (CCube<int> const& t : {CCube<int>(0, 0, 0, 6, 6, 6), CCube<int>(2, 2, 2, 2, 5, 5)}) {
        best = untouched;
        score = 3.f;
        VOQ::ImgMatch3D<unsigned char>(a.data(), w, h, d, CCube<int>(15, 15, 15, 99, 99, 99), a.data(), w, h,
                                       d, t, 1, 1, 1, &best, &score);
        EXPECT_EQ(best, untouched);
        EXPECT_EQ(score, 3.f);
    }
}
