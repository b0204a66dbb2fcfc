// Shared fixtures of the slice model tests: small solids as triangle soups
// and the check of region outputs by independent tools.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/ShapeSoups.h"
#include "support/TempPath.h"
#include "voq/geometry3d/RingSTL.h"
#include "voq/region2d/Ring2D.h"

namespace slicetest {

using meshtest::BoxSoup;

// A cone on the disc of radius r about (cx, cy) at z = 0, apex at height h,
// n segments, wound outward.
inline std::vector<float> ConeSoup(int n, float cx, float cy, float r, float h)
{
    std::vector<float> s;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * pi * i / n, a1 = 2 * pi * (i + 1) / n;
        const float x0 = cx + r * static_cast<float>(std::cos(a0)),
                    y0 = cy + r * static_cast<float>(std::sin(a0));
        const float x1 = cx + r * static_cast<float>(std::cos(a1)),
                    y1 = cy + r * static_cast<float>(std::sin(a1));
        s.insert(s.end(), {x0, y0, 0.0f, x1, y1, 0.0f, cx, cy, h});
        s.insert(s.end(), {cx, cy, 0.0f, x1, y1, 0.0f, x0, y0, 0.0f});
    }
    return s;
}

inline std::string Run(const std::string& cmd, int* rc)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        *rc = -1;
        return out;
    }
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    *rc = pclose(p);
    return out;
}

inline bool HaveTools()
{
    return std::system("admesh --version > /dev/null 2>&1") == 0 &&
           std::system("command -v assimp > /dev/null 2>&1") == 0;
}

// Every region, extruded alone by the thickness, must be a closed solid for
// admesh (no edge left unconnected) and readable by assimp.
inline void ExpectClosedSolids(const std::vector<VOQ::CRing2D<float>>& regions, float thickness,
                               const char* tag)
{
    if (!HaveTools()) {
        std::cout << "admesh or assimp missing, solids of " << tag << " not checked\n";
        return;
    }
    const std::string base = ProcessTempPath(std::string("fab_") + tag);
    for (size_t i = 0; i < regions.size(); ++i) {
        const std::string path = base + "_" + std::to_string(i) + ".stl";
        const std::wstring wpath(path.begin(), path.end());
        ASSERT_TRUE(VOQ::SaveRingSTL<float>(wpath.c_str(), &regions[i], 1, thickness, false))
            << tag << " " << i;
        int rc = 0;
        const std::string rep = Run("admesh " + path + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << rep;
        // admesh counts facets by how many of their edges have a partner.
        const auto count = [&](const std::string& key) {
            const size_t at = rep.find(key);
            if (at == std::string::npos) return -1L;
            return std::strtol(rep.c_str() + at + key.size(), nullptr, 10);
        };
        EXPECT_EQ(count("Facets with 1 disconnected edge"), 0) << tag << " " << i << "\n" << rep;
        EXPECT_EQ(count("Facets with 2 disconnected edges"), 0) << tag << " " << i << "\n" << rep;
        EXPECT_EQ(count("Facets with 3 disconnected edges"), 0) << tag << " " << i << "\n" << rep;
        const std::string info = Run("assimp info " + path + " 2>&1", &rc);
        EXPECT_EQ(rc, 0) << info;
        std::remove(path.c_str());
    }
}

} // namespace slicetest
