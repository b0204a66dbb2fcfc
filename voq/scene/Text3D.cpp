/*
 * Builds and draws 3D text labels. Read and SetDataArray both end in Prepare. Prepare splits X's
 * codes into words at each 0, pairs word k with position k from Y and direction k from Z, derives
 * the limits and colours each text by the height of its position. Draw runs an edge pass and a
 * surface pass; each pass scales the texts by textSize3D and the parent's bounding cube. A default
 * cube is used without a parent, and a textSize3D that is not positive draws nothing.
 */
#include "voq/scene/Text3D.h"

#include <GL/gl.h>
#include <algorithm>

#include "voq/figure/FigFile.h"
#include "voq/scene/detail/PlotColour.h"
#include "voq/shape/GLEnv.h"

namespace VOQ {

bool CText3D::Read(int i, const CFigFile& doc)
{
    if (i < 0 || i >= doc.FigCount() || doc.GetFigType(i) != FIG_TEXT3D) return false;
    if (!CMeshObject::Read(i, doc)) return false;
    if (xData.empty() || yData.size() < 3 || yData.size() != zData.size()) return false;
    return Prepare();
}

bool CText3D::Update(int i, const CFigFile& doc)
{
    // fixedAspect is reloaded from the shared info on every update, before the base update runs.
    fixedAspect = doc.GetSharedInfo().fixedAspect;
    return CMeshObject::Update(i, doc);
}

bool CText3D::Prepare()
{
    texts.clear();
    std::vector<std::string> words;
    std::string cur;
    for (float f : xData) {
        // Codes outside the int range (and NaN) end nothing and add nothing.
        if (!(f > -2147483648.0f && f < 2147483648.0f)) continue;
        // The cast truncates, so 65.7 and 65 give the same character, and any value between -1 and
        // 1 (exclusive) ends a word.
        const int code = static_cast<int>(f);
        if (code == 0) {
            // Consecutive zeros add no empty word. Characters still in cur after the last 0 are
            // discarded.
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(code));
        }
    }
    // Example: three words need 9, 10 or 11 Y values, with the same count in Z.
    if (words.empty() || words.size() != yData.size() / 3 || yData.size() != zData.size()) return false;
    const size_t n = words.size();
    colorIndex.resize(n);
    // The limits start from the first position, which exists because words is non-empty at this
    // point.
    xMin = xMax = yData[0];
    yMin = yMax = yData[1];
    zMin = zMax = yData[2];
    for (size_t k = 0; k < n; ++k) {
        const float* p = &yData[3 * k];
        xMin = std::min(xMin, p[0]);
        xMax = std::max(xMax, p[0]);
        yMin = std::min(yMin, p[1]);
        yMax = std::max(yMax, p[1]);
        zMin = std::min(zMin, p[2]);
        zMax = std::max(zMax, p[2]);
    }
    texts.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const float* p = &yData[3 * k];
        const float* d = &zData[3 * k];
        texts.emplace_back(words[k], CPt3D<float>(p[0], p[1], p[2]), CPt3D<float>(d[0], d[1], d[2]));
    }
    ValidateLimits();
    // Each text's colour index comes from the y of its position, scaled over the validated y
    // range.
    for (size_t k = 0; k < n; ++k) colorIndex[k] = detail::ScaledIndex(yData[3 * k + 1], yMin, yMax);
    return true;
}

void CText3D::Draw(const CSize2D<int>&)
{
    DrawInOrder([this] { DrawEdge(); }, [this] { DrawSurface(); });
}

void CText3D::DrawEdge() const
{
    // Edges use depth 0..0.99 and surfaces use 0.005..0.995, so at equal depth the edge lies
    // slightly in front and stays visible.
    glDepthRange(0, 0.99f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    Pass(edgeColorTable, edgeRGB);
}

void CText3D::DrawSurface() const
{
    glDepthRange(0.005f, 0.995f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    Pass(surfColorTable, surfRGB);
}

void CText3D::Pass(int mode, const float* rgb) const
{
    const float s = textSize3D;
    if (!(s > 0) || texts.empty()) return;
    const detail::CRoleColour c(*this, mode, rgb);
    c.BeginGL();
    const CCube<float> box = parent ? parent->BoundingCube() : CCube<float>();
    const float ex = box.right - box.left, ey = box.bottom - box.top, ez = box.back - box.front;
    // Example: a 10 x 4 x 2 cube with textSize3D 0.05 scales every axis by 0.5 with a fixed
    // aspect; otherwise the scales are 0.5, 0.2 and 0.1.
    const float m = std::max(ex, std::max(ey, ez));
    glMatrixMode(GL_MODELVIEW);
    // Example: a step of 3 draws texts 0, 3, 6 and so on.
    const size_t step = static_cast<size_t>(detail::SampleStep(sample));
    for (size_t k = 0; k < texts.size(); k += step) {
        if (c.IsTable()) c.VertexGL(k);
        // Push and pop keep each text's translate and scale from affecting the next text.
        glPushMatrix();
        const CglText& t = texts[k];
        glTranslatef(t.pos.x, t.pos.y, t.pos.z);
        if (fixedAspect)
            glScalef(s * m, s * m, s * m);
        else
            glScalef(s * ex, s * ey, s * ez);
        t.Draw();
        glPopMatrix();
    }
}

void CText3D::GetTextArray(std::vector<std::string>* out) const
{
    out->clear();
    // The texts keep Prepare's order, which is the word order in X.
    for (const CglText& t : texts) out->push_back(t.text);
}

bool CText3D::SetDataArray(const std::vector<float>& chars, std::vector<float>& positions,
                           std::vector<float>& directions)
{
    showEdge = false;
    showSurf = true;
    surfColorTable = -1;
    surfRGB[0] = surfRGB[1] = surfRGB[2] = 1;
    xData = chars;
    // Swapping instead of copying hands the object's previous Y and Z back to the caller in
    // positions and directions.
    yData.swap(positions);
    zData.swap(directions);
    return Prepare();
}

} // namespace VOQ
