// Fuzz target: the plot objects' Read over hostile figure data, as a figure
// data file or a socket message can deliver it, and every output of a
// successful read (triangles, points, feedback records, DXF, OBJ, STL, point
// lists, EPS groups, DXF layers).
//
// Input: byte 0 picks the figure type (1 to 4 and 7 to 10); bytes 1 to 4
// give the X and Y float counts (16 bits each, clipped to what is left);
// the rest are the channels' float32 bits, X, then Y, then Z with every
// remaining whole float. Checked: the triangle counts agree with the
// triangle soups; every feedback record is complete.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "fuzz/support/FuzzUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/scene/Bar.h"
#include "voq/scene/Curve2D.h"
#include "voq/scene/HeightMap.h"
#include "voq/scene/Plate.h"
#include "voq/scene/PolarMap.h"
#include "voq/scene/Text3D.h"
#include "voq/scene/VectorMap2D.h"
#include "voq/scene/VertexFB.h"
#include "voq/shape/Layer.h"

using namespace VOQ;

namespace {

CGLObject* NewObject(int type)
{
    switch (type) {
    case FIG_BAR2D: return new CBar2D;
    case FIG_CURVE: return new CCurve2D;
    case FIG_HEIGHTMAP: return new CHeightMap;
    case FIG_POLARMAP: return new CPolarMap;
    case FIG_VECTORMAP2D: return new CVectorMap2D;
    case FIG_BAR3D: return new CBar3D;
    case FIG_PLATE: return new CPlate;
    case FIG_TEXT3D: return new CText3D;
    default: return nullptr;
    }
}

// Walks a feedback token list; false when a record runs past the end.
bool RecordsComplete(const std::vector<float>& t)
{
    size_t i = 0;
    while (i < t.size()) {
        size_t len = 1;
        if (t[i] == CVertexFB::kPointTok)
            len = 8;
        else if (t[i] == CVertexFB::kLineTok)
            len = 15;
        else if (t[i] == CVertexFB::kPolyTok)
            len = i + 1 < t.size() ? 2 + 7 * static_cast<size_t>(t[i + 1]) : 2;
        if (i + len > t.size()) return false;
        i += len;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const bool tables = (SColorTable::Initialize(), true);
    (void)tables;
    if (size < 5) return 0;
    const int type = data[0] % 11;
    CGLObject* obj = NewObject(type);
    if (!obj) return 0;
    const size_t floats = (size - 5) / 4;
    size_t nx = data[1] | (data[2] << 8), ny = data[3] | (data[4] << 8);
    nx = std::min(nx, floats);
    ny = std::min(ny, floats - nx);
    const size_t nz = floats - nx - ny;
    SFigHeader h;
    h.figType = type;
    h.xCount = static_cast<int>(nx);
    h.yCount = static_cast<int>(ny);
    h.zCount = static_cast<int>(nz);
    h.dataSize = static_cast<int>(4 * floats);
    CFigFile doc;
    const int i = doc.AddFig(h);
    if (i < 0) {
        delete obj;
        return 0;
    }
    if (floats) { std::memcpy(doc.XPtr(i), data + 5, 4 * floats); }
    doc.SetSel(i);
    doc.SetSample(1 + data[size - 1] % 3);
    if (obj->Read(i, doc)) {
        obj->Update(i, doc);
        std::vector<float> tri;
        std::vector<SColor> col;
        const int n = obj->GetTri(&tri, &col);
        FUZZ_CHECK(n == static_cast<int>(tri.size()) && n % 9 == 0);
        FUZZ_CHECK(obj->GetNumTri() == n / 9 || n == 0);
        std::vector<CPt3D<float>> pts;
        obj->GetPtc(&pts);
        std::vector<float> fb;
        const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float vp[4] = {0, 0, 100, 100}, amb[4] = {0.1f, 0.1f, 0.1f, 1}, light[4] = {0, 0, 1, 0};
        CVertexFB::SetEnv(false, id, id, vp, amb, light, 1, 1, 1, &fb);
        obj->DrawFB(CSize2D<int>(100, 100));
        FUZZ_CHECK(RecordsComplete(fb));
        std::ofstream out("/dev/null");
        obj->WriteDXF(out);
        obj->WriteOBJ(out);
        obj->WriteSTL(out);
        obj->WritePtc(out);
        obj->WriteEPS(out, CSize2D<int>(100, 100));
        if (CPlate* p = dynamic_cast<CPlate*>(obj)) {
            std::vector<SLayer> layers;
            p->GetDXFLayer(&layers);
        }
    }
    delete obj;
    return 0;
}
