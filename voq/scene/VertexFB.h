// CVertexFB, the software feedback buffer behind the vector EPS output: the
// plot objects draw a second time into a flat float list of points, lines
// and polygons already projected to window coordinates and shaded, in the
// record layout of OpenGL's GL_3D_COLOR feedback (token, [count], then seven
// floats a vertex: window x, y, depth, red, green, blue, alpha).
//
// All state is static and process-wide: one export at a time, GUI thread
// only. SetEnv starts an export; then every record is written as SetColor
// (when it changes), its token, SetNV (polygons), and exactly the number of
// AddVtx calls the token announces. No GL context is needed.
#pragma once

#include <vector>

namespace VOQ {

class CVertexFB {
public:
    static constexpr float kPointTok = 1793.0f;
    static constexpr float kLineTok = 1794.0f;
    static constexpr float kPolyTok = 1795.0f;

    // Copies the matrices, viewport and light, switches lighting off, stores
    // the squared scales and the buffer (which it does not clear).
    static void SetEnv(bool bFixedAspect, const float* pfMV, const float* pfPj, const float* pfVP,
                       const float* pfLTAmbient, const float* pfLTPos, float sx, float sy, float sz,
                       std::vector<float>* pvBuf);
    // Red, green, blue; alpha stays as it is (1).
    static void SetColor(const float* rgb);
    static void SetNV(float nx, float ny, float nz);
    static void AddPointTok();
    static void AddLineTok();
    static void AddPolyTok(int n);
    // Projects, shades and appends one vertex given in scene coordinates.
    static void AddVtx(float x, float y, float z);

    static float s_pfMV[16];
    static float s_pfPj[16];
    static float s_pfVP[4];
    static float s_pfLTAmbient[4];
    static float s_pfLTPos[4];
    static float s_pfScale[3];
    static float s_pfColor[4];
    static bool s_bFixedAspect;
    // Shade AddVtx's vertices with the current normal (surface passes only).
    static bool s_bLighting;
    static float s_fTok;
    static float s_pfNV[3];
    static std::vector<float>* s_pvBuf;
};

} // namespace VOQ
