// Fuzz target: CDxf::Read, the DXF drawing reader, with every option off and
// with joining, closing, parts and texts on.
//
// Checks: a failed read appends nothing to the caller's list, whatever it
// held; a successful one leaves no empty entry; every shape's layer index
// lies in the layer table or is 0; the shapes read write a DXF body, and (a
// few thousand at most) an EPS and an SVG body with colour 7 black that give
// every colour back; and the regions of the parts read are extruded into
// solids (written to /dev/null), which either succeeds or says why.
#include "voq/display/Dxf.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "fuzz/support/FuzzGui.h"
#include "fuzz/support/FuzzUtil.h"
#include "voq/geometry3d/RingSTL.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/Part.h"
#include "voq/shape/RingDisp.h"
#include "voq/shape/Shape.h"

namespace {

struct SList {
    std::vector<VOQ::CShape*> v;
    ~SList()
    {
        for (VOQ::CShape* s : v) delete s;
    }
};

void ReadOnce(const std::wstring& path, bool on)
{
    SList list;
    list.v.push_back(new VOQ::CLineDisp());
    const VOQ::CShape* first = list.v[0];
    VOQ::CDxf reader;
    const bool ok = reader.Read(path.c_str(), on, on, on, on, &list.v);
    if (!ok) {
        // Without options the list is only appended to; with them the
        // post-processing of a successful read may rework it.
        FUZZ_CHECK(list.v.size() == 1 && list.v[0] == first);
        return;
    }
    for (const VOQ::CShape* s : list.v) {
        FUZZ_CHECK(s != nullptr);
        FUZZ_CHECK(s->m_nLayer == 0 ||
                   (s->m_nLayer > 0 && static_cast<size_t>(s->m_nLayer) < reader.m_vLayer.size()));
    }
    std::ostringstream out;
    VOQ::CShape::WriteDXF(out, list.v, reader.m_vLayer, 100.0);
    // The EPS and SVG bodies, colour 7 drawn black; every colour given back.
    // Only of drawings of a few thousand shapes: the nested inserts' hundreds
    // of thousands repeat the same writers for seconds.
    if (list.v.size() <= 5000) {
        std::vector<VOQ::SColor> colours;
        for (const VOQ::CShape* s : list.v) colours.push_back(s->m_color);
        {
            const VOQ::CForegroundShown shown(list.v, VOQ::SColor(0, 0, 0));
            VOQ::CShape::WriteEPS(out, list.v);
            for (VOQ::CShape* s : list.v) s->WriteSVG(out);
        }
        for (size_t i = 0; i < list.v.size(); ++i) FUZZ_CHECK(list.v[i]->m_color == colours[i]);
    }
    if (!on) return;
    std::vector<VOQ::CRing2D<double>> regions;
    for (const VOQ::CShape* s : list.v)
        if (const auto* part = dynamic_cast<const VOQ::CPart*>(s))
            if (!part->m_vShape.empty())
                if (const auto* r = dynamic_cast<const VOQ::CRingDisp*>(part->m_vShape[0]))
                    regions.push_back(r->m_ring);
    if (regions.empty()) return;
    VOQ::SaveRingSTL<double>(L"/dev/null", regions.data(), static_cast<int>(regions.size()), 2.0, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::RequireGui("fuzz_dxf");
    const std::wstring path = fuzz::InputFile("dxf", data, size);
    ReadOnce(path, false);
    ReadOnce(path, true);
    return 0;
}
