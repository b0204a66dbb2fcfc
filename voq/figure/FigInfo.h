// The display settings of the figure document:
//  - SFigInfo: the settings of one figure (style, colouring, clip box,
//    texture, volume transfer maps);
//  - CSharedInfo: the view settings all figures share;
//  - SAxisInfo: the settings of one axis.
// Plain records; the document (CFigFile) keeps them and applies the clamps.
// Colours are three floats 0 to 1, angles radians. A colour-table index is
// -2 (the figure's own vertex colours), -1 (the record's solid colour) or
// 0 to 13 (a built-in table of SColorTable).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>
#include <wx/image.h>

#include "voq/figure/FigTypes.h"
#include "voq/foundation/Records.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

class COutFile;

struct SFigInfo {
    std::string name;   // figure name
    int32_t sample;     // draw every n-th element
    int32_t pointStyle; // point marker style code
    float pointSize;
    int32_t lineStyle; // line style code
    int32_t lineWidth;
    float barWidth;   // 0.1 to 1 through the document's setter
    float textSize3D; // 0 to 1 through the document's setter
    bool showPoint;
    bool showEdge;
    bool showSurf;
    bool showTex;
    int32_t pointColorTable;
    int32_t edgeColorTable;
    int32_t surfColorTable;
    float pointRGB[3];
    float edgeRGB[3];
    float surfRGB[3];
    float alpha;                        // opacity 0 to 1
    int32_t clipDir;                    // 0 x, 1 y, 2 z, -1 no clip plane
    CCube<float> clipBox;               // fractions 0 to 1 of the figure's range per axis
    wxImage texImage;                   // texture; copies share the pixels
    int32_t vrMode;                     // EVolumeRenderMode
    std::vector<int32_t> rgbPos;        // colour map control positions 0 to 255
    std::vector<CPt3D<float>> rgbColor; // their colours
    std::vector<CPt2D<int>> alphaPos;   // opacity map (position, opacity 0 to 255)

    // Common defaults with an empty name (Reset with type 0).
    SFigInfo();

    // Every field to the defaults of the type. Types 1 to 10 also set the
    // type's default name ("Bar2D" ... "Text3D"); any other type keeps the
    // name. Per type: Bar2D no edges and table 11 for surfaces; Curve and
    // VectorMap2D no surfaces; Volume no edges, sample 3, white surfaces.
    void Reset(int type);

    // The figure lines of the token file, "Name" to "AlphaPos", each ended
    // by LF. With a texture path, a texture file and a valid texture image
    // the image (format by the path's extension) is written into texFile's
    // save of texPath and, when that succeeded, "TexFile <name.ext>" follows
    // "SurfRGB" and true is returned: texFile is then written and closed but
    // not yet in place, for the caller to commit (texFile->Save().Commit())
    // together with the token file. A texture that cannot be written is left
    // out, the file at texPath as it was.
    bool Write(std::ofstream& os, const wchar_t* texPath, COutFile* texFile) const;
    // The same lines, the texture saved on its own: with a texture path
    // (null for none) and a valid texture image the image is stored under
    // that full path (format by its extension) and "TexFile <name.ext>"
    // follows "SurfRGB" only when it was stored; otherwise the file at
    // texPath is left as it was. Numbers are written in the classic locale.
    void Write(std::ofstream& os, const wchar_t* texPath) const;
};

struct CSharedInfo {
    bool maximized;        // main window maximised
    CSize2D<int> winSize;  // window size in pixels
    CRect<float> viewport; // fractions of the window
    bool orthoProj;        // false: perspective
    bool fixedAspect;      // one scale for all three axes
    float viewAngle[3];    // view rotation about x, y, z
    float bkColor[3];      // background
    bool showAxis;         // axis box drawn
    float axisColor[3];
    bool showColorbar;
    CPt2D<float> colorbarPos;
    CSize2D<int> colorbarSize;
    bool showLegend;
    CPt2D<float> legendPos;
    SFontInfo legendFont;
    bool lighting;         // lighting on
    float lightAngle[2];   // light direction angles about x and y
    float ambientLight[4]; // light-model ambient red, green, blue, alpha

    CSharedInfo();

    // The defaults for a figure type; maximized, winSize and the legend
    // font's face name keep their values. 2D types (1, 2, 7, 11) turn the
    // view about x and y off; Volume (6) uses perspective, a fixed aspect and
    // the background (0, 0.5, 0.4). Types above 11 and negative ones get the
    // plain defaults.
    void Reset(int type);

    // The shared view lines of the token file, "Maximized" to "Lighting",
    // each ended by LF.
    void Write(std::ofstream& os) const;
};

struct SAxisInfo {
    std::string title;
    std::vector<std::string> ticks; // tick labels
    SFontInfo titleFont;
    SFontInfo tickFont;
    bool grid;      // grid lines drawn
    bool autoTick;  // tick positions chosen automatically
    bool autoLimit; // limits taken from the data
    float lower;
    float upper;

    SAxisInfo();

    // Title set; both fonts back to their default size, family, style and
    // weight (face names kept); the three flags true; limits 0 and 1. The
    // tick labels stay.
    void Reset(const std::string& title);
    // Title and tick labels emptied, grid and automatic ticks off.
    void Hide();
};

} // namespace VOQ
