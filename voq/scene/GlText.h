// CglText, one text of the 3D scene drawn as extruded letters: a text at a
// position, turned to face a direction. Every text shares one process-wide
// extruded outline font (FTGL over FreeType), loaded by the first text made
// and freed by the application at exit (Uninitialize).
//
// The font is the first readable file of the candidate faces "Arial",
// "Arial Unicode", "Comic Sans MS", "Georgia" and "Tahoma", looked up in
// that order through fontconfig in the system's font folders; fontconfig
// maps each name to an installed face (Liberation Sans for "Arial").
#pragma once

#include <string>

#include "voq/geometry3d/Pt3D.h"

class FTFont;

namespace VOQ {

class CglText {
public:
    double angleX = 0; // degrees about x
    double angleY = 0; // degrees about y
    std::string text;
    CPt3D<float> pos;
    CPt3D<float> dir; // unit length (a zero direction stays zero)

    // Stores the text, position and direction, normalises the direction,
    // computes the two angles and loads the font when none is loaded yet.
    // Angles for a unit direction d: angleX 0 when |d.x| >= 0.999, else
    // -atan2(d.y, |d.z|) in degrees, sign turned when d.z < -0.001; angleY 0
    // when |d.y| >= 0.999, else asin(d.x) in degrees, 180 minus that when
    // d.z < -0.001.
    CglText(const std::string& text, const CPt3D<float>& pos, const CPt3D<float>& dir);
    CglText(const CglText&) = default;
    CglText& operator=(const CglText&) = default;

    // Draws the text centred on the current origin, turned by angleX about x
    // and then angleY about y, one unit per font size; nothing without a font
    // or when the font reports an error. The caller has translated and
    // scaled. Needs a current OpenGL context.
    void Draw() const;

    // Loads the font once: face size 1 at 72 dpi, depth 0.2. When no
    // candidate is readable nothing is created and the next text tries again;
    // a font that reports an error stays loaded (drawing then does nothing).
    static void Initialize();
    // Deletes the font; the next text loads it again.
    static void Uninitialize();
    // The loaded font, null when there is none.
    static FTFont* Font() { return s_pFont; }
    // The font file the candidate name resolves to through fontconfig, when
    // the process may read it; empty otherwise.
    static std::string FindFontFile(const char* family);

private:
    static FTFont* s_pFont;
};

} // namespace VOQ
