/*
 * Builds, draws, edits and exports plates. Each plate is one outer rim and any number of inner
 * rims of points in X, extruded along the outer rim's normal by a signed thickness. Y encodes the
 * layout: for each plate, its thickness, its rim count R and then R vertex counts.
 * CalcLimitsAndColor checks this layout against X and records each plate's first vertex and
 * extrusion vector, plus the side normals. It also derives the limits and hands Z and the label
 * anchors to the text object. Drawing and the triangle exports walk plates and rims with a running
 * vertex offset. The edits change X in place, rebuild the layout and copy X back into the
 * document.
 */
#include "voq/scene/Plate.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "voq/display/Dxf.h"
#include "voq/figure/FigFile.h"
#include "voq/foundation/NumberText.h"
#include "voq/geometry3d/Vector3D.h"
#include "voq/mesh/MeshFile.h"
#include "voq/mesh/TriangulateLoops.h"
#include "voq/scene/detail/PlotColour.h"
#include "voq/scene/detail/SolidOut.h"
#include "voq/shape/DxfPolyline.h"
#include "voq/shape/GLEnv.h"
#include "voq/shape/Layer.h"

namespace VOQ {

using P3 = CPt3D<float>;

// Total vertex count over all rims of one plate. It sizes the tessellation buffer.
int CPlate::SPlateRims::Vertices() const
{
    int n = 0;
    for (int r : rims) n += r;
    return n;
}

namespace {

// Accepts -2 (per-vertex colour), -1 (solid colour) or a colour table index.
bool ModeOk(int mode) { return mode >= -2 && mode < SColorTable::kTableCount; }

// Vertex v of a packed x, y, z array. There is no bounds check; callers keep v within the layout
// checked by CalcLimitsAndColor.
P3 Vertex(const std::vector<float>& x, int v) { return P3(x[3 * v], x[3 * v + 1], x[3 * v + 2]); }

// Exchanges y and z, moving a point between the frame X is drawn in and the frame the triangle
// exports use.
P3 Swap(const P3& p) { return P3(p.x, p.z, p.y); }

std::vector<P3> RimPts(const std::vector<float>& x, int v0, int n)
{
    std::vector<P3> r(n);
    for (int k = 0; k < n; ++k) r[k] = Vertex(x, v0 + k);
    return r;
}

P3 Scale(const P3& p, float f) { return P3(p.x * f, p.y * f, p.z * f); }

} // namespace

bool CPlate::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_PLATE) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    // An empty X or Y cannot hold even one plate.
    if (xData.empty() || yData.empty()) return false;
    // Colours are per vertex, one for every three floats of X.
    if (colors.empty() || colors.size() != xData.size() / 3) DropColours();
    return CalcLimitsAndColor();
}

bool CPlate::CalcLimitsAndColor()
{
    std::vector<SPlateRims> layout;
    int64_t total = 0;
    size_t p = 0;
    const size_t ny = yData.size();
    while (p < ny) {
        // A plate needs at least its thickness and its rim count.
        if (p + 1 >= ny) return false;
        SPlateRims pl;
        pl.t = yData[p];
        pl.ySlot = static_cast<int>(p);
        // For example, Y = {0.5, 2, 4, 3} is one plate of thickness 0.5 with an outer rim of 4
        // vertices and an inner rim of 3. X must then hold 21 floats.
        const int R = FloatToIndex(yData[p + 1]);
        p += 2;
        // The R vertex counts must all fit in what is left of Y.
        if (R < 1 || static_cast<size_t>(R) > ny - p) return false;
        // first is stored as int, so the running total is clamped to the int range.
        pl.first = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
        for (int r = 0; r < R; ++r) {
            const int c = FloatToIndex(yData[p + r]);
            // A rim with fewer than three vertices encloses no area, so the whole layout is
            // refused.
            if (c < 3) return false;
            pl.rims.push_back(c);
            total += c;
            // This is checked after every rim, so a layout that claims more vertices than X holds
            // stops before reading further counts.
            if (total * 3 > static_cast<int64_t>(xData.size())) return false;
        }
        p += R;
        layout.push_back(std::move(pl));
    }
    // Every float of X must belong to exactly one rim.
    if (layout.empty() || total * 3 != static_cast<int64_t>(xData.size())) return false;

    // Members change only after the whole layout has parsed. A refused layout leaves the previous
    // plates, colour indices and limits in place.
    plates.swap(layout);
    const size_t np = plates.size();
    colorIndex.resize(np);
    extrusion.resize(np);
    sideNormals.resize(static_cast<size_t>(total));
    // The limits start at the first vertex. Around every rim vertex they are padded by |t| on each
    // axis, so they reach beyond the base rim in both directions of the extrusion.
    xMin = xMax = xData[0];
    yMin = yMax = xData[1];
    zMin = zMax = xData[2];
    std::vector<float> anchors, normals;
    anchors.reserve(3 * np);
    normals.reserve(3 * np);
    for (const SPlateRims& pl : plates) {
        const float t = pl.t, at = std::fabs(t);
        const std::vector<P3> outer = RimPts(xData, pl.first, pl.rims[0]);
        // The outer rim fixes the plate's normal. For a negative thickness, the label anchor moves
        // from the centroid by t times N.
        const P3 N = NormalVector(outer.data(), pl.rims[0]);
        P3 A = Centroid(outer.data(), pl.rims[0]);
        if (t < 0) A = A + Scale(N, t);
        anchors.insert(anchors.end(), {A.x, A.y, A.z});
        normals.insert(normals.end(), {N.x, N.y, N.z});
        int v0 = pl.first;
        for (size_t r = 0; r < pl.rims.size(); ++r) {
            const int n = pl.rims[r];
            const std::vector<P3> rim = RimPts(xData, v0, n);
            // Each side normal is the cross product of the edge from a to q with M. Inner rims use
            // their own normal reversed instead of the plate's.
            const P3 M = r == 0 ? N : Scale(NormalVector(rim.data(), n), -1.0f);
            for (int k = 0; k < n; ++k) {
                const P3& a = rim[k];
                const P3& q = rim[(k + 1) % n];
                xMin = std::min(xMin, a.x - at);
                xMax = std::max(xMax, a.x + at);
                yMin = std::min(yMin, a.y - at);
                yMax = std::max(yMax, a.y + at);
                zMin = std::min(zMin, a.z - at);
                zMax = std::max(zMax, a.z + at);
                sideNormals[v0 + k] = CrossProduct(q - a, M);
            }
            v0 += n;
        }
        // extrusion is indexed by plate, and the pointer difference gives the position of pl.
        extrusion[&pl - plates.data()] = Scale(N, t);
    }
    text.SetParent(parent);
    text.SetDataArray(zData, anchors, normals);
    ValidateLimits();
    // Plate p gets index p mod 255 plus 1, so indices run from 1 to 255 and wrap. Plate 254 gets
    // 255 and plate 255 gets 1.
    for (size_t k = 0; k < np; ++k) colorIndex[k] = static_cast<uint8_t>(k % 255 + 1);
    return true;
}

bool CPlate::Update(int i, const CFigFile& doc)
{
    const SFigInfo* f = doc.GetFigInfo(i);
    // The text object takes its aspect, size and alpha before the base Update. Without a figure
    // entry, only the aspect and the parent are set.
    text.SetFixedAspect(doc.GetSharedInfo().fixedAspect);
    if (f) {
        text.Set3DTextSize(f->textSize3D);
        text.SetAlpha(f->alpha);
    }
    text.SetParent(parent);
    const bool ok = CMeshObject::Update(i, doc);
    // The text lighting is copied only after the base Update has read it from the document, even
    // when that Update fails.
    text.lighting = lighting;
    return ok;
}

void CPlate::Draw(const CSize2D<int>& size)
{
    DrawClipOutline();
    EnableClip();
    if (showEdge) DrawEdge();
    if (lighting) glEnable(GL_LIGHTING);
    if (showSurf) DrawSurface();
    // Labels are drawn only when edges or surfaces are shown, while lighting is still on.
    if (showEdge || showSurf) {
        text.SetParent(parent);
        text.Draw(size);
        // The text object's pass turned the clip planes off.
        EnableClip();
    }
    glDisable(GL_LIGHTING);
    DisableClip();
}

namespace {

// Table colour of plate p, or the given true colour, with the alpha byte.
void PlateColour(const CPlate& o, int mode, size_t p, const SColor* trueColour)
{
    const uint8_t a = detail::AlphaByte(o.alpha);
    // A table mode looks up the plate's colour index. Mode -2 uses the colour passed in. Mode -1
    // sets nothing here, because callers have already set the solid colour.
    if (mode >= 0 && mode < SColorTable::kTableCount && SColorTable::ppCT[mode]) {
        const SColor& c = SColorTable::ppCT[mode][o.colorIndex[p]];
        glColor4ub(c.r, c.g, c.b, a);
    } else if (mode == -2 && trueColour) {
        glColor4ub(trueColour->r, trueColour->g, trueColour->b, a);
    }
}

void Vtx(const P3& p) { glVertex3f(p.x, p.y, p.z); }

} // namespace

void CPlate::DrawEdge() const
{
    if (!ModeOk(edgeColorTable)) return;
    // Edges get a nearer depth range (0 to 0.99) than surfaces (0.005 to 0.995), so they show on
    // top of the faces.
    glDepthRange(0, 0.99f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (edgeColorTable == -1) glColor4f(edgeRGB[0], edgeRGB[1], edgeRGB[2], alpha);
    // With per-vertex colours, every plate's edges take the colour of vertex 0.
    const SColor* first = colors.empty() ? nullptr : &colors[0];
    for (size_t p = 0; p < plates.size(); ++p) {
        PlateColour(*this, edgeColorTable, p, first);
        const P3& E = extrusion[p];
        int v0 = plates[p].first;
        for (int n : plates[p].rims) {
            // One quad strip per rim. It starts at the last vertex, so the strip also closes the
            // wall from the last vertex back to the first.
            glBegin(GL_QUAD_STRIP);
            const P3 last = Vertex(xData, v0 + n - 1);
            Vtx(last);
            Vtx(last + E);
            for (int k = 0; k < n; ++k) {
                const P3 a = Vertex(xData, v0 + k);
                Vtx(a);
                Vtx(a + E);
            }
            glEnd();
            v0 += n;
        }
    }
}

void CPlate::DrawSurface() const
{
    if (!ModeOk(surfColorTable)) return;
    glDepthRange(0.005f, 0.995f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (surfColorTable == -1) glColor4f(surfRGB[0], surfRGB[1], surfRGB[2], alpha);
    auto colour = [&](size_t p) {
        const size_t v = static_cast<size_t>(plates[p].first);
        // With per-vertex colours, each plate's surfaces take the colour of that plate's first
        // vertex. A vertex beyond the colours gives no colour call.
        PlateColour(*this, surfColorTable, p, v < colors.size() ? &colors[v] : nullptr);
    };
    std::vector<double> buf;
    // Passes 1 and 2: base faces (normal -E) and extruded faces (+E).
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t p = 0; p < plates.size(); ++p) {
            colour(p);
            const SPlateRims& pl = plates[p];
            const P3& E = extrusion[p];
            const float sign = pass == 0 ? -1.0f : 1.0f;
            glNormal3f(sign * E.x, sign * E.y, sign * E.z);
            const int nv = pl.Vertices();
            buf.assign(3 * static_cast<size_t>(nv), 0.0);
            // For a non-zero thickness, exactly one of the two faces has its rim order reversed,
            // so the base face and the extruded face wind opposite ways.
            const bool reverse = pass == 0 ? pl.t > 0 : pl.t < 0;
            // buf holds every rim of the plate at its running offset, so all contour coordinates
            // stay in memory until EndPolygon, as the GLU tessellator requires.
            CgluTess::BeginPolygon(3 * nv);
            int v0 = pl.first, at = 0;
            for (int n : pl.rims) {
                double* d = &buf[3 * static_cast<size_t>(at)];
                for (int k = 0; k < n; ++k) {
                    P3 a = Vertex(xData, v0 + (reverse ? n - 1 - k : k));
                    if (pass == 1) a = a + E;
                    d[3 * k] = a.x;
                    d[3 * k + 1] = a.y;
                    d[3 * k + 2] = a.z;
                }
                CgluTess::DrawContour(d, n);
                v0 += n;
                at += n;
            }
            CgluTess::EndPolygon();
        }
    }
    // Pass 3: side walls.
    for (size_t p = 0; p < plates.size(); ++p) {
        colour(p);
        const SPlateRims& pl = plates[p];
        const P3& E = extrusion[p];
        glBegin(GL_QUADS);
        int v0 = pl.first;
        for (size_t r = 0; r < pl.rims.size(); ++r) {
            const int n = pl.rims[r];
            const std::vector<P3> rim = RimPts(xData, v0, n);
            // s chooses the quad winding. It is the thickness for the outer rim and the negated
            // projection of E on the rim's own normal for inner rims.
            const float s = r == 0 ? pl.t : -static_cast<float>(DotProduct(E, NormalVector(rim.data(), n)));
            for (int k = 0; k < n; ++k) {
                const P3& a = rim[k];
                const P3& b = rim[(k + 1) % n];
                const P3& sn = sideNormals[v0 + k];
                glNormal3f(sn.x, sn.y, sn.z);
                if (s >= 0) {
                    Vtx(a), Vtx(b), Vtx(b + E), Vtx(a + E);
                } else {
                    Vtx(a), Vtx(a + E), Vtx(b + E), Vtx(b);
                }
            }
            v0 += n;
        }
        glEnd();
    }
}

// ---------------------------------------------------------------- triangles

void CPlate::ModelRims(size_t p, std::vector<std::vector<P3>>* rims) const
{
    // The rims of plate p, converted to the export frame.
    rims->clear();
    int v0 = plates[p].first;
    for (int n : plates[p].rims) {
        std::vector<P3> rim(n);
        for (int k = 0; k < n; ++k) rim[k] = Swap(Vertex(xData, v0 + k));
        rims->push_back(std::move(rim));
        v0 += n;
    }
}

int CPlate::GetTri(std::vector<float>* tri, std::vector<SColor>* c) const
{
    tri->clear();
    if (c) c->clear();
    std::vector<std::vector<P3>> rims;
    std::vector<P3> corners;
    for (size_t p = 0; p < plates.size(); ++p) {
        const float t = plates[p].t;
        const P3 E = Swap(extrusion[p]);
        ModelRims(p, &rims);
        // The base face is written reversed when t < 0. The extruded face follows with its corners
        // in the opposite order to the base. A plate whose rims give no triangles still exports
        // its side walls.
        if (TriangulateLoops<float>(rims, &corners) > 0) {
            if (t < 0) std::reverse(corners.begin(), corners.end());
            for (const P3& q : corners) tri->insert(tri->end(), {q.x, q.y, q.z});
            // When t < 0, this second reversal restores the triangulator's order for the extruded
            // face.
            std::reverse(corners.begin(), corners.end());
            for (const P3& q0 : corners) {
                const P3 q = q0 + E;
                tri->insert(tri->end(), {q.x, q.y, q.z});
            }
        }
        for (size_t r = 0; r < rims.size(); ++r) {
            const std::vector<P3>& rim = rims[r];
            const int n = static_cast<int>(rim.size());
            // flag picks the wall winding the same way s does when drawing. Here it is tested with
            // E and the rims in the export frame.
            const bool flag = r == 0 ? t > 0 : DotProduct(E, NormalVector(rim.data(), n)) > 0;
            for (int k = 0; k < n; ++k) {
                const P3& a = rim[k];
                const P3& b = rim[(k + 1) % n];
                if (!flag) {
                    detail::PushTri(tri, a, b, b + E);
                    detail::PushTri(tri, a, b + E, a + E);
                } else {
                    detail::PushTri(tri, b + E, b, a);
                    detail::PushTri(tri, b + E, a, a + E);
                }
            }
        }
    }
    // Returns the number of floats, nine per triangle, not the number of triangles.
    return static_cast<int>(tri->size());
}

int CPlate::GetNumTri() const
{
    std::vector<float> soup;
    // Counting triangulates every plate again.
    return GetTri(&soup, nullptr) / 9;
}

// ---------------------------------------------------------------- edits

bool CPlate::Editable(const CFigFile* doc, int i) const
{
    if (!doc || i < 0 || i >= doc->FigCount()) return false;
    const SFigHeader* h = doc->GetHeader(i);
    // The edits copy X straight into the document's buffer, so they require a float X of exactly
    // the current byte size.
    return h && h->figType == FIG_PLATE && h->xType == DT_FLOAT32 &&
           static_cast<size_t>(doc->XByteSize(i)) == xData.size() * sizeof(float);
}

void CPlate::WriteBack(CFigFile* doc, int i, bool withY)
{
    // The layout is rebuilt from the edited X before the copy, so limits, extrusions, side normals
    // and label anchors follow the edit.
    CalcLimitsAndColor();
    std::memcpy(doc->XPtr(i), xData.data(), xData.size() * sizeof(float));
    const SFigHeader* h = doc->GetHeader(i);
    // Y is copied back only when asked for and when its stored type and byte size match.
    if (withY && h->yType == DT_FLOAT32 &&
        static_cast<size_t>(doc->YByteSize(i)) == yData.size() * sizeof(float))
        std::memcpy(doc->YPtr(i), yData.data(), yData.size() * sizeof(float));
}

void CPlate::Offset(const CPt3D<float>& d, CFigFile* doc, int i)
{
    if (!Editable(doc, i)) return;
    // d is given in the export frame. The second and third floats of X are its z and y.
    for (size_t k = 0; k + 2 < xData.size(); k += 3) {
        xData[k] += d.x;
        xData[k + 1] += d.z;
        xData[k + 2] += d.y;
    }
    WriteBack(doc, i, false);
}

void CPlate::Rescale(float sx, float sy, float sz, CFigFile* doc, int i)
{
    if (!Editable(doc, i)) return;
    for (size_t k = 0; k + 2 < xData.size(); k += 3) {
        xData[k] *= sx;
        // As in Offset, sy scales the third float and sz the second.
        xData[k + 1] *= sz;
        xData[k + 2] *= sy;
    }
    // Thicknesses scale by the mean of the three factors: sx = 1, sy = 2, sz = 3 gives f = 2.
    // ySlot is the position of the plate's thickness in Y.
    const float f = (sx + sy + sz) / 3;
    for (const SPlateRims& pl : plates) yData[pl.ySlot] *= f;
    WriteBack(doc, i, true);
}

void CPlate::Rotate(double ax, double ay, double az, const CPt3D<float>& c, CFigFile* doc, int i)
{
    if (!Editable(doc, i)) return;
    double m[9];
    // The angles and the centre are passed with y and z exchanged, so a rotation given in the
    // export frame acts on X.
    RotationMat<double>(ax, az, ay, m);
    const double k[3] = {c.x, c.z, c.y};
    for (size_t q = 0; q + 2 < xData.size(); q += 3) {
        // Each vertex is moved to the centre, multiplied by the row-major matrix m, and moved
        // back.
        const double p[3] = {xData[q] - k[0], xData[q + 1] - k[1], xData[q + 2] - k[2]};
        for (int r = 0; r < 3; ++r)
            xData[q + r] =
                static_cast<float>(m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2] + k[r]);
    }
    WriteBack(doc, i, false);
}

// ---------------------------------------------------------------- files

bool CPlate::SaveSTL(const wchar_t* path) const
{
    std::vector<float> soup;
    GetTri(&soup, nullptr);
    // Fewer than nine floats is not even one triangle, so nothing is written.
    if (soup.size() < 9) return false;
    return VOQ::SaveSTL(path, soup.data(), static_cast<int>(soup.size()), "[CPlate::SaveSTL]");
}

void CPlate::WriteSTL(std::ofstream& out) const
{
    std::vector<float> soup;
    GetTri(&soup, nullptr);
    detail::StlSoup(out, soup);
}

void CPlate::WriteOBJ(std::ofstream& out) const
{
    std::vector<float> soup;
    GetTri(&soup, nullptr);
    // ObjColor adds surfRGB to each vertex line only when the surfaces use solid colour.
    const bool solid = surfColorTable == -1;
    for (size_t t = 0; t + 9 <= soup.size(); t += 9) {
        for (int c = 0; c < 3; ++c) {
            const float* v = &soup[t + 3 * c];
            out << "v " << Exact(v[0]) << " " << Exact(v[1]) << " " << Exact(v[2]);
            if (solid) detail::ObjColor(out, surfRGB);
            out << "\n";
        }
        // Faces use relative indices to the three vertices just written, so no vertex is shared
        // between triangles.
        out << "f -3 -2 -1\n";
    }
}

void CPlate::WriteDXF(std::ofstream& out) const
{
    if (!ModeOk(edgeColorTable)) return;
    std::vector<std::string> labels;
    text.GetTextArray(&labels);
    for (size_t p = 0; p < plates.size(); ++p) {
        // Each plate goes on a layer named after its label, or on layer 0 when it has none,
        // adjusted to the R12 layer name rules.
        std::string layer = p < labels.size() ? labels[p] : std::string("0");
        CDxf::EnforceR12LayerName(&layer);
        SColor c;
        const SColor* table = edgeColorTable >= 0 ? SColorTable::ppCT[edgeColorTable] : nullptr;
        if (table)
            c = table[colorIndex[p]];
        else if (edgeColorTable == -1)
            c = detail::RgbColour(edgeRGB);
        else if (!colors.empty())
            c = colors[0];
        // The colour maps to the nearest entry of table 12 for the DXF colour number, never below
        // 0.
        const int colour = std::max(0, SColorTable::ClosestColor(12, c));
        int v0 = plates[p].first;
        for (int n : plates[p].rims) {
            Write_POLYLINE_header(out, layer, true, true, colour);
            for (int k = 0; k < n; ++k) {
                const P3 a = Vertex(xData, v0 + k);
                // Coordinates are written as x, z, y, in the export frame. Every vertex gets flag
                // 32.
                out << "0\nVERTEX\n8\n"
                    << layer << "\n10\n"
                    << Exact(a.x) << "\n20\n"
                    << Exact(a.z) << "\n30\n"
                    << Exact(a.y) << "\n70\n32\n";
            }
            out << "0\nSEQEND\n";
            v0 += n;
        }
    }
}

void CPlate::GetDXFLayer(std::vector<SLayer>* layers) const
{
    layers->clear();
    std::vector<std::string> labels;
    text.GetTextArray(&labels);
    // Layer colours follow the same p mod 255 plus 1 rule as colorIndex.
    for (size_t k = 0; k < labels.size(); ++k) layers->emplace_back(static_cast<int>(k % 255 + 1), labels[k]);
}

} // namespace VOQ
