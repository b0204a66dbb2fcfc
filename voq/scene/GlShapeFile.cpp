// CglShape: OBJ, binary STL, DXF entities, point lists and the triangle count.
// Every writer gives the model frame: a stored vertex (x, y, z) is written as
// x, z, y.
#include <climits>
#include <cstdint>
#include <ios>
#include <iostream>
#include <locale>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/NumberText.h"
#include "voq/geometry3d/Triangulate3D.h"
#include "voq/mesh/MeshFile.h"
#include "voq/scene/GlShape.h"
#include "voq/scene/detail/ShapeWalk.h"
#include "voq/scene/detail/SolidOut.h"
#include "voq/shape/DxfPolyline.h"

namespace VOQ {

using detail::ForEachShapeGroup;
using detail::ForEachSolidRecord;
using detail::ModelPt;
using detail::SShapeGroup;
using detail::SSolidCounters;
using P = CPt3D<float>;

namespace {

uint8_t ColourByte(float f)
{
    const float v = f * 255.0f + 0.5f;
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(v < 255.0f ? v : 255.0f);
}

SColor RgbColour(const float* rgb)
{
    return SColor(ColourByte(rgb[0]), ColourByte(rgb[1]), ColourByte(rgb[2]));
}

bool ColorsOk(const CglShape& s) { return !s.colors.empty() && s.colors.size() == s.xData.size() / 3; }

// ---------------------------------------------------------------- OBJ

// "v x z y" of the stored vertex, then the colour when rgb is given.
void ObjLine(std::ostream& out, const float* v, const float* rgb)
{
    out << "v " << Exact(v[0]) << " " << Exact(v[2]) << " " << Exact(v[1]);
    if (rgb) detail::ObjColor(out, rgb);
    out << "\n";
}

// The OBJ lines of all groups. rgbOf(vtx, out3) gives the colour of a vertex
// line (false for none); solidOf(vtx) the colour argument of a solid record
// whose first vertex is vtx.
template <class Rgb, class SolidCol>
void ObjGroups(const CglShape& s, std::ofstream& out, Rgb&& rgbOf, SolidCol&& solidOf)
{
    const float* x = s.xData.data();
    auto v = [&](int p) {
        float rgb[3];
        ObjLine(out, x + p, rgbOf(p / 3, rgb) ? rgb : nullptr);
    };
    SSolidCounters counters;
    ForEachShapeGroup(s.xData, s.yData, s.zData, [&](const SShapeGroup& grp) {
        const int st = grp.start, e = grp.end, m = grp.Vertices();
        switch (grp.code) {
        case PRIM_TRIANGLES:
            for (int p = st; p + 8 < e; p += 9) {
                v(p);
                v(p + 3);
                v(p + 6);
                out << "f -1 -2 -3\n";
            }
            break;
        case PRIM_TRIANGLE_STRIP:
            for (int t = 0; t + 2 < m; ++t) {
                const int p = st + 3 * t;
                v(p);
                v(p + 3);
                v(p + 6);
                out << (t % 2 == 0 ? "f -1 -2 -3\n" : "f -3 -2 -1\n");
            }
            break;
        case PRIM_TRIANGLE_FAN:
            for (int p = st; p + 2 < e; p += 3) v(p);
            for (int i = 1; i <= m - 2; ++i) out << "f " << -i << " " << -(i + 1) << " " << -m << "\n";
            break;
        case PRIM_QUADS:
            for (int p = st; p + 11 < e; p += 12) {
                for (int c = 0; c < 4; ++c) v(p + 3 * c);
                out << "f -1 -2 -3 -4\n";
            }
            break;
        case PRIM_QUAD_STRIP:
            for (int p = st; p + 5 < e; p += 6) {
                v(p);
                v(p + 3);
                if (p > st) out << "f -2 -1 -3 -4\n";
            }
            break;
        case PRIM_POLYGON:
            for (int p = st; p + 2 < e; p += 3) v(p);
            // An OBJ face has three corners at least (readers, ours among
            // them, refuse a shorter one); a shorter group keeps its
            // vertices, as a short fan does.
            if (m < 3) break;
            out << "f";
            for (int i = 1; i <= m; ++i) out << " " << -i;
            out << "\n";
            break;
        default:
            ForEachSolidRecord(x, grp, &counters, [&](int pos, int entry, int) {
                SColor c;
                const SColor* arg = solidOf(pos / 3, &c) ? &c : nullptr;
                detail::WithSolid(s, grp.code, entry, [&](const auto& solid) { solid.WriteOBJ(out, arg); });
            });
            break;
        }
    });
}

// ---------------------------------------------------------------- DXF

void DxfVertex(std::ostream& out, const float* v)
{
    out << "0\nVERTEX\n8\n0\n10\n"
        << Exact(v[0]) << "\n20\n"
        << Exact(v[2]) << "\n30\n"
        << Exact(v[1]) << "\n70\n32\n";
}

void DxfPoint(std::ostream& out, const float* v, int colour)
{
    out << "0\nPOINT\n8\n0\n10\n"
        << Exact(v[0]) << "\n20\n"
        << Exact(v[2]) << "\n30\n"
        << Exact(v[1]) << "\n";
    if (colour != 0) out << "62\n" << colour << "\n";
}

// The DXF palette number of a colour; 0 (no colour group) when the tables
// are not built.
int PaletteNumber(const SColor& c)
{
    const int n = SColorTable::ClosestColor(12, c);
    return n < 0 ? 0 : n;
}

// The DXF entities of all groups; numberOf(vtx) gives the colour number of
// the entity whose colour is that of vertex vtx.
template <class Number> void DxfGroups(const CglShape& s, std::ofstream& out, Number&& numberOf)
{
    const float* x = s.xData.data();
    const int64_t step = detail::SampleStep(s.sample);
    // A polyline through the stored vertices at floats p, p + stride, ...
    // while whole.
    auto polyline = [&](int64_t from, int64_t end, int64_t stride, bool closed, int colour) {
        Write_POLYLINE_header(out, "0", closed, true, colour);
        for (int64_t p = from; p + 2 < end; p += stride) DxfVertex(out, x + p);
        out << "0\nSEQEND\n";
    };
    SSolidCounters counters;
    ForEachShapeGroup(s.xData, s.yData, s.zData, [&](const SShapeGroup& grp) {
        const int st = grp.start, e = grp.end;
        // A group of trailing floats has no first vertex to take a colour from.
        if (grp.Vertices() < 1) return;
        switch (grp.code) {
        case PRIM_POINTS:
            for (int64_t p = st; p + 2 < e; p += 3 * step) DxfPoint(out, x + p, numberOf(p / 3));
            break;
        case PRIM_LINES:
            for (int64_t p = st; p + 5 < e; p += 6 * step)
                detail::DxfLine(out, ModelPt(x + p), ModelPt(x + p + 3), numberOf(p / 3));
            break;
        case PRIM_LINE_STRIP: polyline(st, e, 3, false, numberOf(st / 3)); break;
        case PRIM_LINE_LOOP:
        case PRIM_POLYGON: polyline(st, e, 3, true, numberOf(st / 3)); break;
        case PRIM_TRIANGLES:
            for (int64_t p = st; p + 8 < e; p += 9 * step) polyline(p, p + 9, 3, true, numberOf(p / 3));
            break;
        case PRIM_QUADS:
            for (int64_t p = st; p + 11 < e; p += 12 * step) polyline(p, p + 12, 3, true, numberOf(p / 3));
            break;
        case PRIM_QUAD_STRIP: {
            const int colour = numberOf(st / 3);
            const int64_t stride = 6 * step;
            polyline(st, e, stride, false, colour);
            polyline(st + 3, e, stride, false, colour);
            for (int64_t p = st; p + 5 < e; p += stride)
                detail::DxfLine(out, ModelPt(x + p), ModelPt(x + p + 3), colour);
            break;
        }
        case PRIM_TRIANGLE_STRIP:
        case PRIM_TRIANGLE_FAN: break;
        default:
            ForEachSolidRecord(x, grp, &counters, [&](int pos, int entry, int j) {
                if (j % step != 0) return;
                const int colour = numberOf(pos / 3);
                detail::WithSolid(s, grp.code, entry,
                                  [&](const auto& solid) { solid.WriteDXF(out, colour); });
            });
            break;
        }
    });
}

} // namespace

// ---------------------------------------------------------------- whole files

bool CglShape::SaveOBJ(const wchar_t* path) const
{
    COutFile fs;
    if (!OpenFileStream(fs, path)) {
        OutWchar(std::cerr << "[CglShape::SaveOBJ] Failed to save: ", path) << '\n';
        return false;
    }
    fs.imbue(std::locale::classic());
    fs << "# VOQ++\n";
    WriteOBJ(fs);
    return FinishFileWrite(fs, path, "[CglShape::SaveOBJ]");
}

bool CglShape::SaveSTL(const wchar_t* path) const
{
    // One soup serves the count and the records, so they cannot disagree.
    std::vector<float> soup;
    GetTri(&soup, nullptr);
    if (soup.size() < 9) return false;
    return VOQ::SaveSTL(path, soup.data(), static_cast<int>(soup.size()), "[CglShape::SaveSTL]");
}

// ---------------------------------------------------------------- stream writers

void CglShape::WriteSTL(std::ofstream& out) const
{
    std::vector<float> soup;
    GetTri(&soup, nullptr);
    detail::StlSoup(out, soup);
}

void CglShape::WritePtc(std::ofstream& out) const
{
    std::vector<CPt3D<float>> pts;
    GetPtc(&pts);
    for (const CPt3D<float>& p : pts) out << Exact(p.x) << " " << Exact(p.y) << " " << Exact(p.z) << "\n";
}

void CglShape::WriteOBJ(std::ofstream& out) const
{
    if (surfColorTable >= 0 && surfColorTable < SColorTable::kTableCount)
        WriteOBJ_ColorTable(out);
    else if (surfColorTable == -1)
        WriteOBJ_SolidColor(out);
    else if (surfColorTable == -2)
        WriteOBJ_TrueColor(out);
}

void CglShape::WriteOBJ_ColorTable(std::ofstream& out) const
{
    ObjGroups(
        *this, out, [](int, float*) { return false; }, [](int, SColor*) { return false; });
}

void CglShape::WriteOBJ_SolidColor(std::ofstream& out) const
{
    const SColor c = RgbColour(surfRGB);
    ObjGroups(
        *this, out,
        [&](int, float* rgb) {
            for (int k = 0; k < 3; ++k) rgb[k] = surfRGB[k];
            return true;
        },
        [&](int, SColor* out) {
            *out = c;
            return true;
        });
}

void CglShape::WriteOBJ_TrueColor(std::ofstream& out) const
{
    if (!ColorsOk(*this)) return;
    ObjGroups(
        *this, out,
        [&](int vtx, float* rgb) {
            const SColor& c = colors[vtx];
            rgb[0] = c.r / 255.0f;
            rgb[1] = c.g / 255.0f;
            rgb[2] = c.b / 255.0f;
            return true;
        },
        [&](int vtx, SColor* out) {
            *out = colors[vtx];
            return true;
        });
}

void CglShape::WriteDXF(std::ofstream& out) const
{
    if (edgeColorTable >= 0 && edgeColorTable < SColorTable::kTableCount)
        WriteDXF_ColorTable(out);
    else if (edgeColorTable == -1)
        WriteDXF_SolidColor(out);
    else if (edgeColorTable == -2)
        WriteDXF_TrueColor(out);
}

void CglShape::WriteDXF_ColorTable(std::ofstream& out) const
{
    const SColor* table = SColorTable::ppCT[edgeColorTable];
    if (!table || colorIndex.size() != xData.size() / 3) return;
    DxfGroups(*this, out, [&](int vtx) { return PaletteNumber(table[colorIndex[vtx]]); });
}

void CglShape::WriteDXF_SolidColor(std::ofstream& out) const
{
    const int n = PaletteNumber(RgbColour(edgeRGB));
    DxfGroups(*this, out, [n](int) { return n; });
}

void CglShape::WriteDXF_TrueColor(std::ofstream& out) const
{
    if (!ColorsOk(*this)) return;
    DxfGroups(*this, out, [&](int vtx) { return PaletteNumber(colors[vtx]); });
}

// ---------------------------------------------------------------- triangle count

int CglShape::GetNumTri() const
{
    const float* x = xData.data();
    int64_t n = 0;
    SSolidCounters counters;
    std::vector<float> solid;
    std::vector<P> poly;
    std::vector<int> idx;
    ForEachShapeGroup(xData, yData, zData, [&](const SShapeGroup& grp) {
        const int m = grp.Vertices();
        switch (grp.code) {
        case PRIM_TRIANGLES: n += grp.Count(9); break;
        case PRIM_TRIANGLE_STRIP:
        case PRIM_TRIANGLE_FAN: n += m >= 3 ? m - 2 : 0; break;
        case PRIM_QUADS: n += 2 * int64_t(grp.Count(12)); break;
        case PRIM_QUAD_STRIP: n += grp.Count(6) >= 2 ? 2 * int64_t(grp.Count(6)) - 2 : 0; break;
        case PRIM_POLYGON:
            if (m < 3) break;
            poly.clear();
            for (int p = grp.start; p + 2 < grp.end; p += 3) poly.push_back(ModelPt(x + p));
            n += TriangulatePolygon(poly.data(), m, &idx);
            break;
        default:
            ForEachSolidRecord(x, grp, &counters, [&](int, int entry, int) {
                // Boxes always give twelve; the others are counted from their
                // own triangles so that the count cannot drift from GetTri.
                if (grp.code == PRIM_CUBE)
                    n += 12;
                else
                    detail::WithSolid(*this, grp.code, entry,
                                      [&](const auto& x) { n += x.GetTri(&solid) / 9; });
            });
            break;
        }
    });
    // GetTri stops at the int range of its float count; so does the count.
    const int64_t cap = INT_MAX / 9;
    return static_cast<int>(n < cap ? n : cap);
}

} // namespace VOQ
