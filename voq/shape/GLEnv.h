// OpenGL environment helpers shared by every OpenGL drawing of the library:
// saving and restoring the two matrices, projections, figure-to-window
// mapping, the viewing direction, and CgluTess, the process-wide GLU polygon
// tessellator that fills concave polygons and polygons with holes.
//
// Matrices are 16 floats in OpenGL's column-major order (element 4 c + r is
// row r, column c); a viewport is x, y, width, height in pixels, y from the
// bottom. Everything here needs a current OpenGL context and runs on the GUI
// thread only.
#pragma once

#include <array>
#include <deque>

#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Pt3D.h"

struct GLUtesselator;

namespace VOQ {

// Pushes the projection matrix, then the model-view matrix; leaves the
// matrix mode at model-view.
void PushEnvironment();
// Pops the projection matrix, then the model-view matrix; leaves the matrix
// mode at model-view.
void PopEnvironment();

// Matrix mode projection, identity, then glOrtho (SetOrthoProjection) or
// glFrustum (SetPerspectiveProjection) with the six bounds; the matrix mode
// stays at projection.
void SetOrthoProjection(double left, double right, double bottom, double top, double zNear, double zFar);
void SetPerspectiveProjection(double left, double right, double bottom, double top, double zNear,
                              double zFar);

// Window coordinates (x, y in pixels from the bottom left, depth 0..1) of the
// figure point (x, y, z) under the model-view mv, projection proj and viewport
// vp. A perspective matrix (|proj[15]| < 0.5) divides by -eye z, unless that
// is 0; an orthographic one does not divide. The first form writes three
// floats to out.
void GetWinCoord(float x, float y, float z, const float* mv, const float* proj, const float* vp, float* out);
CPt3D<float> GetWinCoord(float x, float y, float z, const float* mv, const float* proj, const float* vp);

// x and y of GetWinCoord, each rounded to the nearest integer, halves away
// from zero.
CPt2D<int> GetWinPos(const CPt3D<float>& p, const float* mv, const float* proj, const float* vp);

// The direction towards the viewer in figure coordinates: the v that the
// upper-left 3 x 3 part of the model-view maps onto (0, 0, 1), not
// normalised. The second form reads the current model-view matrix from
// OpenGL. False, v untouched, for a singular matrix (after the numerical
// routine's message on the standard error stream).
bool GetViewingVector(const float* mv, CPt3D<float>* v);
bool GetViewingVector(CPt3D<float>* v);

// The shared GLU tessellator (winding rule odd: further contours are holes
// whatever their orientation). Calling order for one filled polygon:
// BeginPolygon, optionally SetNormal, one DrawContour per ring, EndPolygon;
// polygons are never nested and nothing else uses the tessellator between.
class CgluTess {
public:
    // Creates the tessellator when there is none and sets its callbacks.
    static void Initialize();
    // Deletes the tessellator, empties the vertex store.
    static void Uninitialize();
    // Begins a polygon (creating the tessellator when needed) and empties the
    // vertex store. n, the room callers ask for (three times their vertex
    // count), is only a hint: combined vertices never move, however many the
    // polygon produces.
    static void BeginPolygon(int n);
    // One closed contour of n vertices, p holding x, y, z of each in turn.
    // The tessellator keeps pointers into p: it must stay valid until
    // EndPolygon.
    static void DrawContour(const double* p, int n);
    // Ends the polygon: the filled triangles are emitted through the current
    // OpenGL state; then the vertex store is emptied.
    static void EndPolygon();
    // The polygon plane's normal (all zero lets GLU compute it).
    static void SetNormal(double x, double y, double z);

private:
    static void VertexCB(void* data);
    static void CombineCB(double coords[3], void* neighbours[4], float weights[4], void** out);

    static GLUtesselator* s_pTObj;
    // A deque keeps every element at its address while it grows, so the
    // tessellator's pointers to combined vertices stay valid until EndPolygon.
    static std::deque<std::array<double, 3>> s_vVtx;
};

} // namespace VOQ
