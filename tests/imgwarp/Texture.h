// A smooth random texture that can be sampled at any real position, so that
// test images can be moved by exact (also fractional) displacements.
#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace voqtest {

class Texture {
public:
    explicit Texture(unsigned seed, int bumps = 600, double extent = 160.0)
    {
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> pos(-20.0, extent + 20.0), amp(-1.0, 1.0), sig(2.0, 4.0);
        for (int i = 0; i < bumps; ++i) b_.push_back({pos(gen), pos(gen), amp(gen), sig(gen)});
    }

    double At(double x, double y) const
    {
        double v = 0.0;
        for (const Bump& b : b_) {
            const double dx = x - b.x, dy = y - b.y;
            const double d2 = dx * dx + dy * dy;
            if (d2 < 36.0 * b.s * b.s) v += b.a * std::exp(-d2 / (2.0 * b.s * b.s));
        }
        return 10.0 * v + 50.0;
    }

    // w x h pixels with pixel (x, y) = At(x + ox, y + oy).
    std::vector<float> Image(int w, int h, double ox = 0.0, double oy = 0.0) const
    {
        std::vector<float> px(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[static_cast<size_t>(y) * w + x] = static_cast<float>(At(x + ox, y + oy));
        return px;
    }

private:
    struct Bump {
        double x, y, a, s;
    };
    std::vector<Bump> b_;
};

} // namespace voqtest
