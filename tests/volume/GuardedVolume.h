#pragma once
// A test volume with guard elements before and after its voxels, to catch
// writes outside the buffer that the sanitizers cannot see inside one
// allocation.

#include <cstddef>
#include <vector>

namespace VOQTest {

template <class T> class GuardedVolume {
public:
    static constexpr int kPad = 64;

    GuardedVolume(int w, int h, int d, T fill, T guard = T(77))
        : w_(w), h_(h), d_(d), guard_(guard), buf_(static_cast<std::size_t>(w) * h * d + 2 * kPad, guard)
    {
        for (std::size_t i = 0; i < size(); ++i) data()[i] = fill;
    }

    std::size_t size() const { return static_cast<std::size_t>(w_) * h_ * d_; }
    T* data() { return buf_.data() + kPad; }
    T const* data() const { return buf_.data() + kPad; }
    T& at(int x, int y, int z) { return data()[(static_cast<std::size_t>(z) * h_ + y) * w_ + x]; }
    std::vector<T> voxels() const { return std::vector<T>(data(), data() + size()); }

    bool GuardsIntact() const
    {
        for (int i = 0; i < kPad; ++i)
            if (!(buf_[i] == guard_) || !(buf_[kPad + size() + i] == guard_)) return false;
        return true;
    }

private:
    int w_, h_, d_;
    T guard_;
    std::vector<T> buf_;
};

} // namespace VOQTest
