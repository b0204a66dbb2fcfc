// Test helpers for the shape object: a BasicShape figure built from groups,
// read into a CglShape with fixed settings.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "voq/figure/FigFile.h"
#include "voq/scene/GlShape.h"

namespace shapetest {

struct SGroup {
    int code;
    std::vector<float> v; // figure frame
};

// Adds a BasicShape figure of the groups (group starts in order) and, when
// given, one colour a vertex; returns its index.
inline int AddShape(VOQ::CFigFile* doc, const std::vector<SGroup>& groups,
                    const std::vector<VOQ::SColor>& colours = {})
{
    std::vector<float> x, y, z;
    for (const SGroup& g : groups) {
        y.push_back(VOQ::IndexToFloat(static_cast<int>(x.size())));
        z.push_back(static_cast<float>(g.code));
        x.insert(x.end(), g.v.begin(), g.v.end());
    }
    VOQ::SFigHeader h;
    h.figType = VOQ::FIG_BASICSHAPE;
    h.xCount = static_cast<int>(x.size());
    h.yCount = h.zCount = static_cast<int>(groups.size());
    h.colorCount = static_cast<int>(colours.size());
    h.dataSize = 4 * (h.xCount + 2 * h.yCount) + 3 * h.colorCount;
    const int i = doc->AddFig(h);
    if (i < 0) return i;
    if (!x.empty()) std::memcpy(doc->XPtr(i), x.data(), 4 * x.size());
    std::memcpy(doc->YPtr(i), y.data(), 4 * y.size());
    std::memcpy(doc->ZPtr(i), z.data(), 4 * z.size());
    if (!colours.empty()) std::memcpy(doc->CPtr(i), colours.data(), 3 * colours.size());
    return i;
}

// A shape read from a fresh document holding only the groups. Surfaces in
// solid colour (black), edges in colour table 11, both passes, sample 1,
// opaque, unlit.
inline VOQ::CglShape MakeShape(const std::vector<SGroup>& groups,
                               const std::vector<VOQ::SColor>& colours = {}, VOQ::CFigFile* keep = nullptr)
{
    VOQ::CFigFile local;
    VOQ::CFigFile* doc = keep ? keep : &local;
    const int i = AddShape(doc, groups, colours);
    VOQ::CglShape s;
    EXPECT_TRUE(s.Read(i, *doc));
    s.sample = 1;
    s.edgeColorTable = 11;
    s.surfColorTable = -1;
    s.lighting = false;
    s.showEdge = s.showSurf = true;
    s.alpha = 1;
    for (int k = 0; k < 3; ++k) s.edgeRGB[k] = s.surfRGB[k] = 0;
    return s;
}

inline std::vector<float> Pts(std::initializer_list<float> v) { return std::vector<float>(v); }

// A temporary file path, removed at the end of the scope.
class TempPath {
public:
    explicit TempPath(const std::string& ext)
        : m_path(std::filesystem::temp_directory_path() /
                 ("voq_shape_" + std::to_string(getpid()) + "_" + std::to_string(Counter()++) + ext))
    {}
    ~TempPath()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    std::wstring W() const { return m_path.wstring(); }
    const std::filesystem::path& Path() const { return m_path; }
    bool Exists() const { return std::filesystem::exists(m_path); }
    std::string Bytes() const
    {
        std::ifstream is(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
    }

private:
    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path m_path;
};

} // namespace shapetest
