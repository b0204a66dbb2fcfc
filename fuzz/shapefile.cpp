// Fuzz target: CShape::ReadSHP, the shape-file body reader.
//
// The reader has no failure result, so the checks are on what it builds:
// the result is the number of entries the list gained, never more than the
// body has lines (a record takes at least one); and the body is a fixed
// point after one pass, so writing what was read, reading that back and
// writing again gives the same text (numbers, texts, properties and nesting
// survive their own round trip); and what was read writes an EPS body.
// Text labels measure themselves with the GUI library, so the target needs
// a display (Xvfb in the test run); image records resolve their names in an
// empty folder of their own.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "fuzz/support/FuzzUtil.h"
#include "voq/shape/ImgDisp.h"
#include "voq/shape/Shape.h"

namespace {

bool GuiReady()
{
    static const bool ready = [] {
        wxApp::SetInstance(new wxApp());
        int argc = 1;
        static char name[] = "fuzz_shapefile";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) return false;
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
        return true;
    }();
    return ready;
}

const wxString& ShapeFilePath()
{
    static const fuzz::STempFolder folder("shp");
    static const wxString path = wxString::FromUTF8((folder.dir / "body.shp").string().c_str());
    return path;
}

struct SList {
    std::vector<VOQ::CShape*> v;
    ~SList()
    {
        for (VOQ::CShape* s : v) delete s;
    }
};

int ReadBody(const std::string& body, SList* out)
{
    VOQ::CImgDisp::ResetShpFileName(ShapeFilePath());
    std::istringstream in(body);
    const size_t before = out->v.size();
    const int n = VOQ::CShape::ReadSHP(in, &out->v, 5);
    FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) == out->v.size() - before);
    return n;
}

std::string WriteBody(const SList& list)
{
    VOQ::CImgDisp::ResetShpFileName(ShapeFilePath());
    std::ostringstream out;
    VOQ::CShape::WriteSHP(out, list.v);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (!GuiReady()) {
        std::fprintf(stderr, "fuzz_shapefile: no display for the GUI library\n");
        std::abort();
    }
    const std::string body(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (char c : body)
        if (c == '\n' || c == '\r') ++lines;

    SList first;
    const int n = ReadBody(body, &first);
    FUZZ_CHECK(static_cast<size_t>(n) <= lines);
    const std::string once = WriteBody(first);
    // Whatever the file held, the shapes can be drawn into an EPS body (the
    // scales' loops are bounded, labels of absurd sizes are not measured).
    std::ostringstream eps;
    VOQ::CShape::WriteEPS(eps, first.v);

    SList second;
    FUZZ_CHECK(ReadBody(once, &second) == n);
    FUZZ_CHECK(WriteBody(second) == once);
    return 0;
}
