#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/SaveFailure.h"
#include "support/TempPath.h"
#include "voq/geometry3d/RingSTL.h"
#include "voq/region2d/Ring2D.h"

// A region's own file and its extruded solid, failing half-way over an
// existing file, over no file, and saving plainly over one.
TEST(RingSaves, FailuresKeepTheOldFile)
{
    std::vector<VOQ::CPt2D<double>> circle;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * M_PI * i / 2000;
        circle.emplace_back(100 * std::cos(a), 100 * std::sin(a));
    }
    const VOQ::CRing2D<double> r(circle.data(), static_cast<int>(circle.size()));
    const std::filesystem::path dir = ProcessTempPath("ring_saves");
    std::filesystem::remove_all(dir);
    testing::internal::CaptureStderr();
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir / "rg", "r.rg", [&](const std::wstring& p) { return r.Save(p.c_str()); }, 4096);
    voqtest::ExpectSaveKeepsWhatWasThere(
        dir / "stl", "r.stl",
        [&](const std::wstring& p) { return VOQ::SaveRingSTL(p.c_str(), &r, 1, 5.0, false); }, 4096);
    testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);
}
