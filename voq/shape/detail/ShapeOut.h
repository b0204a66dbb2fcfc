// Private helpers shared by the shapes' drawing and writers; not part of the
// public interface.
#pragma once

#include <GL/gl.h>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/foundation/NumberText.h"
#include "voq/geometry2d/Pt2D.h"

namespace VOQ {
namespace detail {

// Starts a fill (pass 0) or outline (pass 1) pass in OpenGL: the pass's colour
// (components / 255) and the polygon mode of both faces.
inline void SetGLPass(int pass, const SColor& c)
{
    glColor3f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
    glPolygonMode(GL_FRONT_AND_BACK, pass == 0 ? GL_FILL : GL_LINE);
}

// Draws the closed polygon of shape points pts at origin + p (sx, sy) in
// passes: filled in fillColour when fill, then outlined in lineColour unless
// the fill already has that colour. The outline pass draws outlinePrim
// (GL_POLYGON in line mode, or GL_LINE_LOOP).
inline void DrawPolygonPasses(const std::vector<CPt2D<double>>& pts, const CPt2D<int>& origin, double sx,
                              double sy, bool fill, const SColor& fillColour, const SColor& lineColour,
                              GLenum outlinePrim = GL_POLYGON)
{
    const bool outline = !fill || lineColour != fillColour;
    for (int pass = fill ? 0 : 1; pass <= (outline ? 1 : 0); ++pass) {
        SetGLPass(pass, pass == 0 ? fillColour : lineColour);
        glBegin(pass == 0 ? GL_POLYGON : outlinePrim);
        for (const CPt2D<double>& q : pts) glVertex2d(q.x * sx + origin.x, q.y * sy + origin.y);
        glEnd();
    }
}

// An angle in degrees as the writers give it: one beyond a turn reduced
// into (-360, 360), which a stream's six digits keep (1234567.1 degrees
// would be written 1234570, a turn drawn some 3 degrees off); others as
// they are.
inline double WrittenDegrees(double degrees)
{
    return std::fabs(degrees) <= 360 ? degrees : std::fmod(degrees, 360);
}

// One DXF VERTEX entity of a 2D polyline, the y value already flipped, ended
// by a line end. Every number in the drawing is written to read back as the
// same double (NumberText).
inline void WriteDXFVertex(std::ostream& out, const std::string& layer, double x, double y)
{
    out << "0\nVERTEX\n8\n" << layer << "\n10\n" << Exact(x) << "\n20\n" << Exact(y) << "\n";
}

// One DXF LINE entity, y values already flipped, with the colour group when
// the colour number is not 0.
inline void WriteDXFLine(std::ostream& out, const std::string& layer, double x1, double y1, double x2,
                         double y2, int colour)
{
    out << "0\nLINE\n8\n"
        << layer << "\n10\n"
        << Exact(x1) << "\n20\n"
        << Exact(y1) << "\n11\n"
        << Exact(x2) << "\n21\n"
        << Exact(y2) << "\n";
    if (colour != 0) out << "62\n" << colour << "\n";
}

} // namespace detail
} // namespace VOQ
