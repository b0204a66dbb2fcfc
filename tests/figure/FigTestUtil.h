// Helpers shared by the figure tests: headers, scratch files, channel views.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "voq/figure/FigFile.h"

namespace figtest {

inline VOQ::SFigHeader Header(int type, int x, int y, int z, int colors = 0, int xt = 7, int yt = 7,
                              int zt = 7)
{
    VOQ::SFigHeader h;
    h.figType = type;
    h.xCount = x;
    h.yCount = y;
    h.zCount = z;
    h.xType = xt;
    h.yType = yt;
    h.zType = zt;
    h.colorCount = colors;
    return h;
}

// A scratch file removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& name, const std::string& content = std::string())
        : m_path(std::filesystem::temp_directory_path() /
                 ("voq_fig_" + std::to_string(getpid()) + "_" + std::to_string(Counter()++) + "_" + name))
    {
        Write(content);
    }
    ~TempFile()
    {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    void Write(const std::string& content) const
    {
        std::ofstream os(m_path, std::ios::binary);
        os << content;
    }
    std::wstring W() const { return m_path.wstring(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path m_path;
};

inline std::vector<float> XFloats(const VOQ::CFigFile& doc, int i)
{
    std::vector<float> v;
    doc.OutputData<float>(i, 0, &v);
    return v;
}

// Group starts (integer bits) and codes of a BasicShape figure.
inline std::vector<int> GroupStarts(const VOQ::CFigFile& doc, int i)
{
    const VOQ::SFigHeader* h = doc.GetHeader(i);
    const float* p = static_cast<const float*>(doc.YPtr(i));
    std::vector<int> v;
    for (int k = 0; k < h->yCount; ++k) v.push_back(VOQ::FloatToIndex(p[k]));
    return v;
}

inline std::vector<float> GroupCodes(const VOQ::CFigFile& doc, int i)
{
    std::vector<float> v;
    doc.OutputData<float>(i, 2, &v);
    return v;
}

inline std::vector<VOQ::SColor> Colors(const VOQ::CFigFile& doc, int i)
{
    std::vector<VOQ::SColor> v;
    doc.OutputTrueColor(i, &v);
    return v;
}

// A BasicShape figure of one group of spheres (radius 1, side by side) of
// the given step counts: its header (figure count 1, data size set) and
// block, with the X channel of element type xt (7 float, 5 int32).
struct SShapeFig {
    VOQ::SFigHeader h;
    std::string block;
};

inline SShapeFig SolidsFig(const std::vector<int>& counts, int xt = 7)
{
    std::vector<float> x;
    for (size_t k = 0; k < counts.size(); ++k) {
        const float at = 3.0f * static_cast<float>(k);
        x.insert(x.end(), {at, 0, 0, 1, static_cast<float>(counts[k]), 0});
    }
    const float code = static_cast<float>(VOQ::PRIM_SPHERE);
    SShapeFig f;
    f.h = Header(VOQ::FIG_BASICSHAPE, static_cast<int>(x.size()), 1, 1, 0, xt);
    f.h.figCount = 1;
    for (float v : x) {
        if (xt == VOQ::DT_INT32) {
            const int32_t i = static_cast<int32_t>(v);
            f.block.append(reinterpret_cast<const char*>(&i), 4);
        } else {
            f.block.append(reinterpret_cast<const char*>(&v), 4);
        }
    }
    const float start = VOQ::IndexToFloat(0);
    f.block.append(reinterpret_cast<const char*>(&start), 4);
    f.block.append(reinterpret_cast<const char*>(&code), 4);
    f.h.dataSize = static_cast<int32_t>(f.block.size());
    return f;
}

// The figures as a data file (every header, figure count n, then every
// block) or as a socket data message (header and block pairs).
inline std::string DataFileBytes(const std::vector<SShapeFig>& figs, bool message = false)
{
    std::string heads, blocks;
    for (SShapeFig f : figs) {
        f.h.figCount = static_cast<int32_t>(figs.size());
        unsigned char b[VOQ::SFigHeader::kBytes];
        f.h.Pack(b);
        heads.append(reinterpret_cast<const char*>(b), sizeof b);
        if (message)
            heads += f.block;
        else
            blocks += f.block;
    }
    return heads + blocks;
}

// n copies of a figure.
inline std::vector<SShapeFig> Copies(const SShapeFig& f, int n) { return std::vector<SShapeFig>(n, f); }

} // namespace figtest
