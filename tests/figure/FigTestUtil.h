// Helpers shared by the figure tests: headers, scratch files, channel views.
#pragma once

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

} // namespace figtest
