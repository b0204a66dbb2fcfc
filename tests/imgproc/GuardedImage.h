#pragma once
// A test image with guard elements before and after its pixels, to catch
// writes outside the buffer that the sanitizers cannot see inside one
// allocation.

#include <vector>

namespace VOQTest {

template <class T> class GuardedImage {
public:
    static constexpr int kPad = 32;

    GuardedImage(int w, int h, T fill, T guard = T(77))
        : w_(w), h_(h), guard_(guard), buf_(static_cast<size_t>(w > 0 && h > 0 ? w * h : 0) + 2 * kPad, guard)
    {
        for (int i = 0; i < w * h; ++i) data()[i] = fill;
    }
    GuardedImage(int w, int h, std::vector<T> const& pixels, T guard = T(77))
        : GuardedImage(w, h, T(0), guard)
    {
        for (size_t i = 0; i < pixels.size() && i < static_cast<size_t>(w * h); ++i) data()[i] = pixels[i];
    }

    T* data() { return buf_.data() + kPad; }
    T const* data() const { return buf_.data() + kPad; }
    int w() const { return w_; }
    int h() const { return h_; }
    T& at(int x, int y) { return data()[y * w_ + x]; }
    T at(int x, int y) const { return data()[y * w_ + x]; }
    std::vector<T> pixels() const { return std::vector<T>(data(), data() + w_ * h_); }

    bool GuardsIntact() const
    {
        const size_t n = static_cast<size_t>(w_ * h_);
        for (int i = 0; i < kPad; ++i)
            if (!(buf_[i] == guard_) || !(buf_[kPad + n + i] == guard_)) return false;
        return true;
    }

private:
    int w_, h_;
    T guard_;
    std::vector<T> buf_;
};

} // namespace VOQTest
