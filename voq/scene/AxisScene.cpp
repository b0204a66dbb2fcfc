// The scene side of the scene root: the factory of plot objects, explode and
// coordinate reset, the whole scene as one mesh, OBJ, binary STL, DXF layers
// and the EPS body of the view.
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <locale>
#include <new>

#include "voq/figure/FigFile.h"
#include "voq/foundation/FileStream.h"
#include "voq/mesh/Mesh.h"
#include "voq/scene/Axis.h"
#include "voq/scene/Bar.h"
#include "voq/scene/Curve2D.h"
#include "voq/scene/GlImage.h"
#include "voq/scene/GlShape.h"
#include "voq/scene/HeightMap.h"
#include "voq/scene/Plate.h"
#include "voq/scene/PolarMap.h"
#include "voq/scene/Text3D.h"
#include "voq/scene/VectorMap2D.h"
#include "voq/scene/VertexFB.h"
#include "voq/scene/Volume.h"
#include "voq/shape/GLEnv.h"
#include "voq/shape/Layer.h"

namespace VOQ {

namespace {

// The plot object of a figure type; null for a type that has none. A new
// plot class is one line here and, when it shows a 3D figure, one in
// Is3DObject.
CGLObject* NewPlotObject(int type)
{
    switch (type) {
    case FIG_BAR2D: return new CBar2D;
    case FIG_CURVE: return new CCurve2D;
    case FIG_HEIGHTMAP: return new CHeightMap;
    case FIG_POLARMAP: return new CPolarMap;
    case FIG_BASICSHAPE: return new CglShape;
    case FIG_VOLUME: return new CVolume;
    case FIG_VECTORMAP2D: return new CVectorMap2D;
    case FIG_BAR3D: return new CBar3D;
    case FIG_PLATE: return new CPlate;
    case FIG_TEXT3D: return new CText3D;
    case FIG_IMAGE: return new CglImage;
    default: return nullptr;
    }
}

// Plot objects of 3D figures: they switch the scene from the flat 2D
// projection to the 3D one.
bool Is3DObject(const CGLObject* p)
{
    return dynamic_cast<const CHeightMap*>(p) || dynamic_cast<const CPolarMap*>(p) ||
           dynamic_cast<const CglShape*>(p) || IsVolumeObject(p) || dynamic_cast<const CBar3D*>(p) ||
           dynamic_cast<const CPlate*>(p) || dynamic_cast<const CText3D*>(p);
}

// Appends the DXF layers of a plot object that writes its entities on layers
// of its own; the others draw on layer "0" and add none.
void AppendDXFLayers(CGLObject* c, std::vector<SLayer>* layers)
{
    CPlate* plate = dynamic_cast<CPlate*>(c);
    if (!plate) return;
    plate->SetStartLayer(static_cast<int>(layers->size()));
    std::vector<SLayer> own;
    plate->GetDXFLayer(&own);
    layers->insert(layers->end(), own.begin(), own.end());
}

void PutU32(std::ostream& os, uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    os.write(b, 4);
}

} // namespace

bool CAxis::Has3DFig() const
{
    for (const CGLObject* c : children)
        if (Is3DObject(c)) return true;
    return false;
}

// ---------------------------------------------------------------- factory

void CAxis::InsertFig(int i, CFigFile* doc)
{
    if (!doc || i < 0 || i >= doc->FigCount() || i > ChildCount()) return;
    CGLObject* obj = NewPlotObject(doc->GetFigType(i));
    if (!obj) {
        // A figure nothing can show is dropped like an unreadable one, so
        // that child k keeps showing figure k for every later figure.
        doc->RemoveFig(i);
        return;
    }
    InsertChild(i, obj);
    if (obj->Read(i, *doc)) {
        explode[0] = explode[1] = explode[2] = 1;
    } else {
        RemoveChild(i);
        doc->RemoveFig(i);
    }
}

void CAxis::AddFig(CFigFile* doc)
{
    if (doc && doc->FigCount() > 0) InsertFig(doc->FigCount() - 1, doc);
}

void CAxis::SynFigFile(CFigFile* doc)
{
    RemoveAllChildren();
    if (doc) {
        int i = 0;
        while (i < doc->FigCount()) {
            const int figs = doc->FigCount();
            InsertFig(i, doc);
            // Built: go on with the next figure. Removed: the figure that
            // moved into index i is built next.
            if (ChildCount() > i || doc->FigCount() == figs) ++i;
        }
        Update(0, *doc);
    }
    explode[0] = explode[1] = explode[2] = 1;
}

void CAxis::ResetCoord(CFigFile* doc)
{
    if (!doc) return;
    const float* va = doc->GetSharedInfo().viewAngle;
    const double a0 = va[0], a1 = va[1], a2 = va[2];
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->Rotate(a0, a2, a1, CPt3D<float>(0, 0, 0), doc, static_cast<int>(i));
    CalcAxisLimits();
    explode[0] = explode[1] = explode[2] = 1;
}

void CAxis::Explode(double fx, double fy, double fz, CFigFile* doc)
{
    // A non-finite factor would move every child to NaN.
    const auto bad = [](double f) { return !(f > 0) || !std::isfinite(f); };
    if (!doc || bad(fx) || bad(fy) || bad(fz) || children.empty()) return;
    if (fx == explode[0] && fy == explode[1] && fz == explode[2]) return;
    CCube<float> u;
    for (const CGLObject* c : children) u |= c->BoundingCube();
    const CPt3D<float> C = u.Center();
    const double ex = explode[0], ey = explode[1], ez = explode[2];
    for (size_t j = 0; j < children.size(); ++j) {
        const CPt3D<float> c = children[j]->BoundingCube().Center();
        const double dx = static_cast<double>(c.x) - C.x, dy = static_cast<double>(c.y) - C.y,
                     dz = static_cast<double>(c.z) - C.z;
        const CPt3D<float> shift(static_cast<float>(dx * (fx / ex - 1)),
                                 static_cast<float>(dz * (fz / ez - 1)),
                                 static_cast<float>(dy * (fy / ey - 1)));
        children[j]->Offset(shift, doc, static_cast<int>(j));
    }
    explode[0] = fx;
    explode[1] = fy;
    explode[2] = fz;
    const bool h = fx > 0.99 && fx < 1.01 && fy > 0.99 && fy < 1.01 && fz > 0.99 && fz < 1.01;
    for (int k = 0; k < 3; ++k) {
        ExportAutoLimitsTicks(doc);
        autoLimit[k] = h;
        doc->EnableAutoLimit(k, h);
    }
}

// ---------------------------------------------------------------- triangles

bool CAxis::GetMesh(CMesh<float>* mesh) const
{
    if (children.empty()) return false;
    try {
        std::vector<float> soup, T;
        std::vector<SColor> colors, K;
        const SColor white(255, 255, 255);
        for (const CGLObject* c : children) {
            if (c->GetTri(&T, &K) == 0) return false;
            if (!K.empty()) colors.resize(soup.size() / 3, white);
            // The first child's triangles are taken over, not copied.
            if (soup.empty() && colors.empty()) {
                soup.swap(T);
                colors.swap(K);
                continue;
            }
            soup.insert(soup.end(), T.begin(), T.end());
            colors.insert(colors.end(), K.begin(), K.end());
        }
        if (soup.empty()) return false;
        if (soup.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw std::bad_alloc();
        const int count = static_cast<int>(soup.size());
        if (colors.empty()) {
            mesh->SetMesh(soup.data(), count, nullptr);
        } else {
            colors.resize(soup.size() / 3, white);
            mesh->SetMesh(soup.data(), count, colors.data());
        }
        return mesh->VertexCount() > 0;
    } catch (const std::bad_alloc&) {
        std::cerr << "[CAxis::GetMesh] Insufficient memory.\n";
        return false;
    }
}

unsigned CAxis::GetSTLFileSize() const
{
    int64_t n = 0;
    for (const CGLObject* c : children) n += std::max(0, c->GetNumTri());
    const int64_t bytes = 84 + 50 * n;
    return bytes > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                        : static_cast<unsigned>(bytes);
}

int CAxis::GetPtc(std::vector<CPt3D<float>>* pts) const
{
    pts->clear();
    std::vector<CPt3D<float>> scratch;
    for (const CGLObject* c : children) {
        // A shape appends to what the vector holds; a fresh scratch keeps one
        // child's points from being gathered again with the next child's.
        scratch.clear();
        if (c->GetPtc(&scratch) > 0) pts->insert(pts->end(), scratch.begin(), scratch.end());
    }
    return static_cast<int>(pts->size());
}

void CAxis::GetDXFLayer(std::vector<SLayer>* layers)
{
    layers->clear();
    for (CGLObject* c : children) AppendDXFLayers(c, layers);
}

// ---------------------------------------------------------------- files

bool CAxis::SaveOBJ(const wchar_t* path) const
{
    COutFile os;
    if (!OpenFileStream(os, path)) {
        OutWchar(std::cerr << "[CAxis::SaveOBJ] Failed to save: ", path) << '\n';
        return false;
    }
    os.imbue(std::locale::classic());
    os << "# VOQ++\n";
    WriteOBJ(os);
    return FinishFileWrite(os, path, "[CAxis::SaveOBJ]");
}

bool CAxis::SaveSTL(const wchar_t* path) const
{
    int64_t n = 0;
    for (const CGLObject* c : children) n += std::max(0, c->GetNumTri());
    if (n <= 0) return false;
    COutFile os;
    // The count field of the file holds 32 bits.
    if (n > std::numeric_limits<uint32_t>::max() || !OpenFileStream(os, path, std::ios::binary)) {
        OutWchar(std::cerr << "[CAxis::SaveSTL] Failed to save: ", path) << '\n';
        return false;
    }
    const char header[80] = {};
    os.write(header, sizeof header);
    PutU32(os, static_cast<uint32_t>(n));
    WriteSTL(os);
    // A child that writes fewer records than it counted (one that ran out of
    // memory building its triangles) would leave a file whose count lies.
    if (os.good() && os.tellp() != static_cast<std::streamoff>(84 + 50 * n)) os.setstate(std::ios::failbit);
    return FinishFileWrite(os, path, "[CAxis::SaveSTL]");
}

// ---------------------------------------------------------------- EPS

namespace {

void WritePair(std::ostream& out, const CPt3D<float>& p) { out << p.x << ' ' << p.y; }

} // namespace

void CAxis::WriteEPS_Axis(std::ofstream& out) const
{
    CPt3D<float> c[4];
    if (!FrameCorners(c)) return;
    for (int j = 0; j < 4; ++j) {
        WritePair(out, WinCoord(c[j].x, c[j].y, c[j].z));
        out << (j == 0 ? " mt " : j < 3 ? " lt " : " lt st\n");
    }
}

void CAxis::WriteEPS_Grid(std::ofstream& out, int k) const
{
    std::vector<CPt3D<float>> ends;
    GridSegments(k, &ends);
    for (size_t j = 0; j + 1 < ends.size(); j += 2) {
        WritePair(out, WinCoord(ends[j].x, ends[j].y, ends[j].z));
        out << " mt ";
        WritePair(out, WinCoord(ends[j + 1].x, ends[j + 1].y, ends[j + 1].z));
        out << " lt st\n";
    }
}

void CAxis::WriteEPS_X_Grid(std::ofstream& out) const { WriteEPS_Grid(out, 0); }
void CAxis::WriteEPS_Y_Grid(std::ofstream& out) const { WriteEPS_Grid(out, 1); }
void CAxis::WriteEPS_Z_Grid(std::ofstream& out) const { WriteEPS_Grid(out, 2); }

void CAxis::WriteEPS(std::ofstream& out, const CSize2D<int>& size)
{
    PushEnvironment();
    PrepareGLWorld(size);
    out << "0 lw\n";
    if (showAxis) {
        out << axisColor[0] << ' ' << axisColor[1] << ' ' << axisColor[2] << " sc\n";
        WriteEPS_Axis(out);
        out << "[2 6] 0 setdash\n";
        if (grid[0]) WriteEPS_X_Grid(out);
        if (grid[1]) WriteEPS_Y_Grid(out);
        if (grid[2]) WriteEPS_Z_Grid(out);
        out << "[] 0 setdash\n";
        out << "gsave\n";
        out << "0 " << size.cy << " tr\n1 -1 sl\n";
        xTitle.WriteEPS(out);
        for (CTextDisp& t : xTickLabels) t.WriteEPS(out);
        yTitle.WriteEPS(out);
        for (CTextDisp& t : yTickLabels) t.WriteEPS(out);
        zTitle.WriteEPS(out);
        for (CTextDisp& t : zTickLabels) t.WriteEPS(out);
        out << "grestore\n";
    }
    std::vector<float> tokens;
    CVertexFB::SetEnv(fixedAspect, mvMatrix, projMatrix, viewportPixels, ambientLight, lightDir, xMax - xMin,
                      yMax - yMin, zMax - zMin, &tokens);
    DrawFB(size);
    PopEnvironment();
    CGLObject::WriteEPS(out, size);
    WriteEPS_Tokens(out, tokens);
}

void CAxis::WriteEPS_Tokens(std::ostream& out, const std::vector<float>& tok)
{
    // A record: its first float, its key; equal keys keep the list order.
    struct SRec {
        size_t pos;
        double key;
    };
    const size_t n = tok.size();
    const int kVtx = 7;
    std::vector<SRec> recs;
    size_t i = 0;
    while (i < n) {
        const float code = tok[i];
        if (code == CVertexFB::kPointTok) {
            if (n - i < 1 + kVtx) break;
            recs.push_back({i, 0.99 * tok[i + 3]});
            i += 1 + kVtx;
        } else if (code == CVertexFB::kLineTok || code == 1799.0f) {
            if (n - i < 1 + 2 * kVtx) break;
            recs.push_back({i, 0.99 * (static_cast<double>(tok[i + 3]) + tok[i + 3 + kVtx]) / 2});
            i += 1 + 2 * kVtx;
        } else if (code == CVertexFB::kPolyTok) {
            // A count the rest of the list cannot hold ends the walk.
            if (n - i < 2) break;
            const float cnt = tok[i + 1];
            if (!(cnt >= 1) || static_cast<double>(cnt) * kVtx > static_cast<double>(n - i - 2)) break;
            const size_t m = static_cast<size_t>(cnt);
            double z = 0;
            for (size_t v = 0; v < m; ++v) z += tok[i + 2 + v * kVtx + 2];
            recs.push_back({i, 0.99 * (z / static_cast<double>(m)) + 0.005});
            i += 2 + m * kVtx;
        } else {
            ++i;
        }
    }
    std::stable_sort(recs.begin(), recs.end(), [](const SRec& a, const SRec& b) { return a.key > b.key; });

    float cur[3] = {-1, -1, -1};
    auto setColor = [&](const float* c) {
        if (c[0] == cur[0] && c[1] == cur[1] && c[2] == cur[2]) return;
        out << c[0] << ' ' << c[1] << ' ' << c[2] << " sc\n";
        std::copy(c, c + 3, cur);
    };
    auto pair = [&](float x, float y) { out << x << ' ' << y; };
    for (const SRec& r : recs) {
        const float* p = tok.data() + r.pos;
        if (p[0] == CVertexFB::kPointTok) {
            setColor(p + 4);
            pair(p[1] - 0.5f, p[2] - 0.5f);
            out << " 1 1 rf\n";
        } else if (p[0] == CVertexFB::kPolyTok) {
            const int m = static_cast<int>(p[1]);
            const float* v = p + 2;
            float c[3] = {0, 0, 0};
            for (int j = 0; j < m; ++j)
                for (int k = 0; k < 3; ++k) c[k] += v[j * kVtx + 3 + k];
            for (float& x : c) x /= static_cast<float>(m);
            setColor(c);
            pair(v[0], v[1]);
            out << " mt";
            for (int j = 1; j < m; ++j) {
                out << "\n";
                pair(v[j * kVtx], v[j * kVtx + 1]);
                out << " lt";
            }
            out << " cp fi\n";
        } else {
            const float* a = p + 1;
            const float* b = p + 1 + kVtx;
            float d = 0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::fabs(a[3 + k] - b[3 + k]));
            if (d < 0.2f) {
                const float c[3] = {(a[3] + b[3]) / 2, (a[4] + b[4]) / 2, (a[5] + b[5]) / 2};
                setColor(c);
                pair(a[0], a[1]);
                out << " mt ";
                pair(b[0], b[1]);
                out << " lt st\n";
            } else {
                // Lines across a colour change are split so the shading shows.
                // Colours lie in 0 .. 1; a larger (or infinite) difference
                // must not ask for millions of pieces or overflow the count.
                const int m = static_cast<int>(std::min(d, 1.0f) / 0.2f) + 2;
                for (int k = 0; k < m; ++k) {
                    const float t = static_cast<float>(k) / static_cast<float>(m - 1);
                    for (int c = 0; c < 3; ++c) out << (c ? " " : "") << a[3 + c] + (b[3 + c] - a[3 + c]) * t;
                    out << " sc ";
                    const float t0 = static_cast<float>(k) / static_cast<float>(m);
                    const float t1 = static_cast<float>(k + 1) / static_cast<float>(m);
                    pair(a[0] + (b[0] - a[0]) * t0, a[1] + (b[1] - a[1]) * t0);
                    out << " mt ";
                    pair(a[0] + (b[0] - a[0]) * t1, a[1] + (b[1] - a[1]) * t1);
                    out << " lt st\n";
                }
                std::copy(b + 3, b + 6, cur);
            }
        }
    }
}

} // namespace VOQ
