/*
 * Turns a plot object's colour settings into OpenGL and feedback-buffer colours, and holds the
 * byte conversions they use. A CRoleColour is built for each role from the object. It is then
 * asked once per primitive through BeginGL or BeginFB, which set only the solid colour. It is
 * asked once per vertex through VertexGL or VertexFB, which go through ColourOf for table and
 * per-vertex colours.
 */
#include "voq/scene/detail/PlotColour.h"

#include <GL/gl.h>

#include "voq/geometry2d/Rect.h"
#include "voq/imgproc/ImgStat.h"
#include "voq/scene/MeshObject.h"
#include "voq/scene/VertexFB.h"

namespace VOQ {
namespace detail {

void ValueRange(const std::vector<float>& v, float* lo, float* hi)
{
    const int n = static_cast<int>(v.size());
    // Treats the values as a one-row image n wide, so the image min-max routine can scan them.
    ImgMinMax<float>(v.data(), n, 1, CRect<int>(0, 0, n, 1), lo, hi);
}

uint8_t AlphaByte(float alpha)
{
    const float v = alpha * 255.0f;
    // The negated test also sends a NaN to 0. For example, alpha 0.5 gives 127.5, truncated to
    // 127, while ColourByte(0.5) gives 128.
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(v < 255.0f ? v : 255.0f);
}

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

uint8_t ScaledIndex(float v, float lo, float hi)
{
    const float f = (v - lo) * 255.0f / (hi - lo) + 0.5f;
    if (!(f > 0.0f)) return 0;
    return static_cast<uint8_t>(f < 255.0f ? f : 255.0f);
}

CRoleColour::CRoleColour(const CMeshObject& o, int m, const float* c)
    : mode(m), rgb(c), alpha(o.alpha), alphaByte(AlphaByte(o.alpha)), colors(&o.colors), index(&o.colorIndex)
{
    if (mode >= 0 && mode < SColorTable::kTableCount) table = SColorTable::ppCT[mode];
}

void CRoleColour::BeginGL() const
{
    if (mode == -1) glColor4f(rgb[0], rgb[1], rgb[2], alpha);
}

bool CRoleColour::ColourOf(size_t k, SColor* c) const
{
    // A built table takes precedence over the per-vertex colours, and a k past the end of the
    // index list sets no colour.
    if (table) {
        if (k >= index->size()) return false;
        *c = table[(*index)[k]];
        return true;
    }
    if (mode == -2 && k < colors->size()) {
        *c = (*colors)[k];
        return true;
    }
    return false;
}

void CRoleColour::VertexGL(size_t k) const
{
    SColor c;
    if (ColourOf(k, &c)) glColor4ub(c.r, c.g, c.b, alphaByte);
}

void CRoleColour::BeginFB() const
{
    if (mode == -1) CVertexFB::SetColor(rgb);
}

void CRoleColour::VertexFB(size_t k) const
{
    SColor c;
    if (!ColourOf(k, &c)) return;
    const float f[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
    CVertexFB::SetColor(f);
}

} // namespace detail
} // namespace VOQ
