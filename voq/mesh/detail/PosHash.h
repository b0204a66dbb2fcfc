// Hashing of exact float positions (+0 and -0 alike) for sets and maps of
// mesh points that must match bit for bit, without tolerance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "voq/geometry3d/Pt3D.h"

namespace VOQ {
namespace detail {

struct SPosHash {
    static std::uint32_t Bits(float v)
    {
        v += 0.0f; // -0 becomes +0
        std::uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    }
    std::size_t operator()(const CPt3D<float>& p) const
    {
        std::uint64_t h = Bits(p.x);
        h = h * 0x9E3779B97F4A7C15ULL ^ Bits(p.y);
        h = h * 0x9E3779B97F4A7C15ULL ^ Bits(p.z);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
struct SPosEq {
    bool operator()(const CPt3D<float>& a, const CPt3D<float>& b) const { return a == b; }
};

} // namespace detail
} // namespace VOQ
