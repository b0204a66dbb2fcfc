// Seeded images and a hash of an output's bytes, for tests that pin what a
// function computes bit for bit: the expected hashes were taken from the
// code as it stood, so a faster path that changes a single rounding fails.
// The images come from the raw mt19937 stream (fully specified by the
// standard), not from a distribution, so they are the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace VOQTest {

// FNV-1a over the bytes of n elements.
template <class T> std::uint64_t HashPixels(const T* p, std::size_t n)
{
    std::uint64_t h = 14695981039346656037ull;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n * sizeof(T); ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
    return h;
}

template <class T> std::uint64_t HashPixels(const std::vector<T>& v)
{
    return HashPixels(v.data(), v.size());
}

// w x h pixels uniform in [lo, hi): 24 random bits a pixel, converted to the
// pixel type (integers truncated).
template <class T> std::vector<T> SeededImage(int w, int h, unsigned seed, double lo, double hi)
{
    std::mt19937 gen(seed);
    std::vector<T> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (T& p : v) p = static_cast<T>(lo + (hi - lo) * static_cast<double>(gen() >> 8) * 0x1p-24);
    return v;
}

} // namespace VOQTest
