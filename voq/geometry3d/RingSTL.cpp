#include "voq/geometry3d/RingSTL.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/Numerics.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/region2d/Area2.h"
#include "voq/region2d/Triangulate.h"

namespace VOQ {

namespace {

void PutU32(std::ostream& os, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    os.write(b, 4);
}

void PutFloat(std::ostream& os, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(os, v);
}

void PutFacet(std::ostream& os, const CPt3D<float>& n, const CPt3D<float>* c)
{
    PutFloat(os, n.x);
    PutFloat(os, n.y);
    PutFloat(os, n.z);
    for (int i = 0; i < 3; ++i) {
        PutFloat(os, c[i].x);
        PutFloat(os, c[i].y);
        PutFloat(os, c[i].z);
    }
    const char attr[2] = {0, 0};
    os.write(attr, 2);
}

// One region ready for writing: its joined rims and their triangles.
template <class T> struct Slab {
    const CRing2D<T>* rg;
    std::vector<CPt2D<T>> poly;
    std::vector<int> tri;
};

void FailedToSave(const wchar_t* path)
{
    OutWchar(std::cerr << "[SaveRingSTL] Failed to save: ", path) << std::endl;
}

} // namespace

template <class T>
bool SaveRingSTL(const wchar_t* path, const CRing2D<T>* rgs, int count, T thickness, bool stand_up)
{
    const T h = thickness < 0 ? static_cast<T>(-thickness) : thickness;
    std::vector<Slab<T>> slabs;
    std::uint64_t n = 0;
    for (int i = 0; i < count && rgs != nullptr; ++i) {
        Slab<T> s;
        s.rg = &rgs[i];
        std::vector<CPt2D<int>> origin;
        rgs[i].CombineRim(&s.poly, &origin); // catches its own failures
        const int t = TriangulatePolygon<T>(s.poly.data(), static_cast<int>(s.poly.size()), &s.tri);
        if (t <= 0) continue;
        if (h > 0) {
            std::uint64_t edges = rgs[i].ORim().size();
            for (const std::vector<CPt2D<T>>& r : rgs[i].AllIRim())
                if (r.size() >= 3) edges += r.size();
            n += 2 * (static_cast<std::uint64_t>(t) + edges);
        } else {
            n += static_cast<std::uint64_t>(t);
        }
        slabs.push_back(std::move(s));
    }
    if (n == 0) return false;
    if (n > 0xFFFFFFFFull) {
        FailedToSave(path);
        return false;
    }

    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CPt3D<float> top(0, 0, 1), bottom(0, 0, -1);
    if (stand_up) {
        RotationMat<float>(-1.5707963267948966, 0.0, 0.0, m);
        const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
        float r[3];
        MatProduct<float>(m, 3, 3, up, 1, r);
        top = CPt3D<float>(r[0], r[1], r[2]);
        MatProduct<float>(m, 3, 3, down, 1, r);
        bottom = CPt3D<float>(r[0], r[1], r[2]);
    }
    auto corner = [&](const CPt2D<T>& p, T z) {
        const float v[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(z)};
        if (!stand_up) return CPt3D<float>(v[0], v[1], v[2]);
        float r[3];
        MatProduct<float>(m, 3, 3, v, 1, r);
        return CPt3D<float>(r[0], r[1], r[2]);
    };

    std::ofstream fs;
    if (!OpenFileStream(fs, path, std::ios::binary)) {
        FailedToSave(path);
        return false;
    }
    const char header[80] = {};
    fs.write(header, 80);
    PutU32(fs, static_cast<std::uint32_t>(n));
    const T zero = 0;
    for (Slab<T>& s : slabs) {
        const std::vector<CPt2D<T>>& orim = s.rg->ORim();
        const double so = Area2<T>(orim.data(), static_cast<int>(orim.size()));
        // Reversing the index list reverses every triangle's corner order.
        if (so > 0) std::reverse(s.tri.begin(), s.tri.end());
        CPt3D<float> c[3];
        for (size_t k = 0; k + 2 < s.tri.size(); k += 3) {
            for (int j = 0; j < 3; ++j) c[j] = corner(s.poly[static_cast<size_t>(s.tri[k + j])], h);
            PutFacet(fs, top, c);
        }
        // The same test as the count above: a thickness that is not a
        // number gets no walls there, so none here either.
        if (!(h > 0)) continue;
        std::reverse(s.tri.begin(), s.tri.end());
        for (size_t k = 0; k + 2 < s.tri.size(); k += 3) {
            for (int j = 0; j < 3; ++j) c[j] = corner(s.poly[static_cast<size_t>(s.tri[k + j])], zero);
            PutFacet(fs, bottom, c);
        }
        for (int r = -1; r < s.rg->CountIRim(); ++r) {
            std::vector<CPt2D<T>> rim = r < 0 ? orim : s.rg->IRim(r);
            if (rim.size() < 3) continue;
            const double a = Area2<T>(rim.data(), static_cast<int>(rim.size()));
            if ((r < 0 && a < 0) || (r >= 0 && a > 0)) std::reverse(rim.begin(), rim.end());
            for (size_t k = 0; k < rim.size(); ++k) {
                const CPt2D<T>& p = rim[k];
                const CPt2D<T>& q = rim[(k + 1) % rim.size()];
                const CPt3D<float> p0 = corner(p, zero), ph = corner(p, h), qh = corner(q, h),
                                   q0 = corner(q, zero);
                const CPt3D<float> wn = NormalVector<float>(p0, ph, qh);
                c[0] = p0, c[1] = ph, c[2] = qh;
                PutFacet(fs, wn, c);
                c[0] = p0, c[1] = qh, c[2] = q0;
                PutFacet(fs, wn, c);
            }
        }
    }
    bool ok = static_cast<bool>(fs.flush());
    fs.close();
    ok = ok && !fs.fail();
    if (!ok) {
        FailedToSave(path);
        // Only a file of our own making goes; a device accepts no removal.
        std::string narrow;
        std::error_code ec;
        if (WcharToUtf8(path, &narrow) && std::filesystem::is_regular_file(narrow, ec))
            std::filesystem::remove(narrow, ec);
        return false;
    }
    return true;
}

template bool SaveRingSTL<float>(const wchar_t*, const CRing2D<float>*, int, float, bool);
template bool SaveRingSTL<double>(const wchar_t*, const CRing2D<double>*, int, double, bool);

} // namespace VOQ
