/*
 * Keeps the process-wide state that SetEnv fills and AddVtx reads, and turns each scene vertex
 * into seven floats: its window position from the stored matrices and viewport, then a colour that
 * is either flat or shaded from the current normal and light 0. The Add*Tok calls write the tokens
 * and remember the last one in s_fTok, which AddVtx checks to push polygon depths back.
 */
#include "voq/scene/VertexFB.h"

#include <cmath>
#include <cstring>

#include "voq/shape/GLEnv.h"

namespace VOQ {

float CVertexFB::s_pfMV[16] = {0};
float CVertexFB::s_pfPj[16] = {0};
float CVertexFB::s_pfVP[4] = {0};
float CVertexFB::s_pfLTAmbient[4] = {0, 0, 0, 1};
float CVertexFB::s_pfLTPos[4] = {0, 0, 0, 1};
float CVertexFB::s_pfScale[3] = {1, 1, 1};
float CVertexFB::s_pfColor[4] = {0, 0, 0, 1};
bool CVertexFB::s_bFixedAspect = false;
bool CVertexFB::s_bLighting = false;
float CVertexFB::s_fTok = 0;
float CVertexFB::s_pfNV[3] = {0, 0, 0};
std::vector<float>* CVertexFB::s_pvBuf = nullptr;

void CVertexFB::SetEnv(bool bFixedAspect, const float* pfMV, const float* pfPj, const float* pfVP,
                       const float* pfLTAmbient, const float* pfLTPos, float sx, float sy, float sz,
                       std::vector<float>* pvBuf)
{
    std::memcpy(s_pfMV, pfMV, sizeof(s_pfMV));
    std::memcpy(s_pfPj, pfPj, sizeof(s_pfPj));
    std::memcpy(s_pfVP, pfVP, sizeof(s_pfVP));
    std::memcpy(s_pfLTAmbient, pfLTAmbient, sizeof(s_pfLTAmbient));
    std::memcpy(s_pfLTPos, pfLTPos, sizeof(s_pfLTPos));
    s_bFixedAspect = bFixedAspect;
    s_bLighting = false;
    // AddVtx multiplies the normal's components by these when the aspect is not fixed.
    s_pfScale[0] = sx * sx;
    s_pfScale[1] = sy * sy;
    s_pfScale[2] = sz * sz;
    s_pvBuf = pvBuf;
}

void CVertexFB::SetColor(const float* rgb)
{
    s_pfColor[0] = rgb[0];
    s_pfColor[1] = rgb[1];
    s_pfColor[2] = rgb[2];
}

void CVertexFB::SetNV(float nx, float ny, float nz)
{
    s_pfNV[0] = nx;
    s_pfNV[1] = ny;
    s_pfNV[2] = nz;
}

void CVertexFB::AddPointTok()
{
    s_fTok = kPointTok;
    s_pvBuf->push_back(kPointTok);
}

void CVertexFB::AddLineTok()
{
    s_fTok = kLineTok;
    s_pvBuf->push_back(kLineTok);
}

void CVertexFB::AddPolyTok(int n)
{
    s_fTok = kPolyTok;
    s_pvBuf->push_back(kPolyTok);
    s_pvBuf->push_back(static_cast<float>(n));
}

void CVertexFB::AddVtx(float x, float y, float z)
{
    float w[3];
    GetWinCoord(x, y, z, s_pfMV, s_pfPj, s_pfVP, w);
    // Depth is compressed by 0.99 and polygon vertices are pushed 0.005 further, so points and
    // lines stay in front of a surface at the same depth: z = 0.5 gives 0.495 for a line and 0.5
    // for a polygon.
    w[2] = w[2] * 0.99f;
    if (s_fTok == kPolyTok) w[2] = w[2] + 0.005f;
    std::vector<float>& buf = *s_pvBuf;
    buf.push_back(w[0]);
    buf.push_back(w[1]);
    buf.push_back(w[2]);
    if (!s_bLighting) {
        buf.insert(buf.end(), s_pfColor, s_pfColor + 4);
        return;
    }
    const float* M = s_pfMV;
    float nx = s_pfNV[0], ny = s_pfNV[1], nz = s_pfNV[2];
    if (!s_bFixedAspect) {
        nx *= s_pfScale[0];
        ny *= s_pfScale[1];
        nz *= s_pfScale[2];
    }
    // The normal goes through the upper 3 x 3 block of the column-major model-view matrix into eye
    // space.
    const float ex = M[0] * nx + M[4] * ny + M[8] * nz;
    const float ey = M[1] * nx + M[5] * ny + M[9] * nz;
    const float ez = M[2] * nx + M[6] * ny + M[10] * nz;
    const float q = ex * ex + ey * ey + ez * ez;
    // A zero normal cannot be normalised and gives black.
    if (q == 0) {
        buf.push_back(0);
        buf.push_back(0);
        buf.push_back(0);
    } else {
        // The diffuse term is the eye normal's unit vector dotted with the stored light position,
        // clamped at 0. With ambient 0.2 and d = 0.5, each channel is 0.6 times the colour.
        float d = (ex * s_pfLTPos[0] + ey * s_pfLTPos[1] + ez * s_pfLTPos[2]) / std::sqrt(q);
        if (d < 0) d = 0;
        for (int c = 0; c < 3; ++c) {
            const float a = s_pfLTAmbient[c];
            buf.push_back(((1 - a) * d + a) * s_pfColor[c]);
        }
    }
    buf.push_back(s_pfColor[3]);
}

} // namespace VOQ
