// Fuzz target: OpenSHP, the whole shape file (header, canvas line, colour and
// layer lines, body), through both overloads.
//
// Checks: the canvas is never negative; a file that names a picture never
// opens through the overload without one; what opened saves and opens again
// to the same shape count, layer table and canvas colour.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/support/FuzzGui.h"
#include "fuzz/support/FuzzUtil.h"
#include "voq/display/DispMgr.h"
#include "voq/display/ShapeFile.h"
#include "voq/image/FltImg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::RequireGui("fuzz_shpfile");
    const std::wstring path = fuzz::InputFile("shpfile.shp", data, size);

    VOQ::CFltImg image;
    VOQ::CDispMgr withImage;
    wxString name;
    VOQ::OpenSHP(path.c_str(), &image, &withImage, false, &name);
    FUZZ_CHECK(withImage.m_dCanvWidth >= 0 && withImage.m_dCanvHeight >= 0);

    VOQ::CDispMgr m;
    const bool ok = VOQ::OpenSHP(path.c_str(), &m);
    FUZZ_CHECK(m.m_dCanvWidth >= 0 && m.m_dCanvHeight >= 0);
    if (!ok) return 0;
    FUZZ_CHECK(image.IsEmpty()); // a file naming a picture does not open here

    const std::wstring again = path + L".again.shp";
    FUZZ_CHECK(VOQ::SaveSHP(again.c_str(), &m));
    VOQ::CDispMgr back;
    FUZZ_CHECK(VOQ::OpenSHP(again.c_str(), &back));
    FUZZ_CHECK(back.Count() == m.Count());
    FUZZ_CHECK(back.m_vLayer.size() == m.m_vLayer.size());
    FUZZ_CHECK(back.m_canvColor == m.m_canvColor);
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(again), ec);
    return 0;
}
