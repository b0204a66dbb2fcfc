// CAxis, the root of the 3D scene. The application's main window owns one
// next to its figure document; the view calls Draw on every paint.
//
// View side: the shared view, light and axis settings taken from the
// document (Update), the axis limits (automatic or given), projection and
// view transform, the axis frame, dashed grids, titles and tick labels (2D
// text shapes placed in window pixels, y down), and the matrices of the last
// draw (GetEnv).
//
// Scene side: one child per figure of the document (child i shows figure
// i; the factory InsertFig keeps both lists in one index space), explode and
// coordinate reset, the whole scene as one mesh, as OBJ and binary STL, the
// DXF layer list and the EPS body of the view with depth-sorted primitives.
//
// Angles are radians, colours floats 0 to 1. Everything needs the GUI thread;
// the drawing members need a current OpenGL context.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "voq/foundation/Records.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry2d/Rect.h"
#include "voq/scene/GLObject.h"
#include "voq/shape/TextDisp.h"

namespace VOQ {

template <class T> class CMesh;
struct SLayer;

class CAxis : public CGLObject {
public:
    CAxis();
    // Copies the node part (cloning the children) and every setting, title,
    // tick text and placed label; the kept matrices are not copied (the next
    // draw sets them).
    CAxis(const CAxis& other);
    CAxis& operator=(const CAxis& other);
    // Deletes every child in order.
    ~CAxis() override;

    CGLObject* Clone() const override;
    bool IsOpaque() const override { return true; }

    // ------------------------------------------------------------ view and drawing

    // Takes the document's shared, light and axis settings, updates child k
    // with index k, then CalcAxisLimits. The index i is ignored; true.
    bool Update(int i, const CFigFile& doc) override;
    // The whole scene into the current GL context; size in window pixels.
    void Draw(const CSize2D<int>& size) override;
    // Only the volume children, with blending (for the EPS export of the view,
    // which reads the drawn pixels back).
    void DrawVolume(const CSize2D<int>& size);

    // Limits of the axes with autoLimit from the union of the children's
    // bounding cubes (-1 .. 1 for an empty scene).
    void CalcAxisLimits();
    // Rounded limits around lo .. hi (1-2-5 steps). A range below 1e-6 of
    // the magnitude or above half the largest float is reported on the
    // standard error stream and replaced.
    static void CalcAutoLimits(float lo, float hi, float* outLo, float* outHi);
    // Step between grid lines and ticks of axis 0 x, 1 y, 2 z for the last
    // draw's matrices; 0 means no grid.
    float GetGridStep(int axis) const;
    // The 1-2-5 step for a range split into n intervals (n <= 0 counts as 1),
    // taken on the absolute range; 0 for a range of 0 or a non-finite one.
    float CalcGridStep(float range, int n) const;

    // Projection, lights, view transform and viewport; keeps the matrices.
    void PrepareGLWorld(const CSize2D<int>& size);
    // Frame and grids in figure coordinates.
    void DrawAxis() const;
    void Draw_X_Grid() const;
    void Draw_Y_Grid() const;
    void Draw_Z_Grid() const;
    // Places titles and tick labels for the kept matrices, then draws them
    // in the 2D pixel world.
    void DrawTitleTick(const CSize2D<int>& size);
    void GetTitleTickInfo(const CSize2D<int>& size);
    // Writes the automatic limits and tick texts back into the document.
    void ExportAutoLimitsTicks(CFigFile* doc) const;
    // The last draw's model-view (16), projection (16) and viewport (4).
    void GetEnv(float* mv, float* proj, float* vp) const;
    // True when some child is a 3D plot object.
    bool Has3DFig() const;

    // ------------------------------------------------------------ figures

    // Builds child i for figure i (0 <= i <= child count, i < figure count)
    // by the figure's type and reads it; a figure whose object cannot read
    // it, or whose type has no plot object, is removed from the document.
    void InsertFig(int i, CFigFile* doc);
    // InsertFig for the document's last figure.
    void AddFig(CFigFile* doc);
    // Rebuilds every child from the document, then Update; explode 1, 1, 1.
    void SynFigFile(CFigFile* doc);
    // Rotates every child by the document's viewing angles (first, third,
    // second) about the origin, then CalcAxisLimits; explode 1, 1, 1.
    void ResetCoord(CFigFile* doc);
    // Moves the children apart from the scene centre by the factors
    // (relative to the last explode); nothing for a factor <= 0.
    void Explode(double fx, double fy, double fz, CFigFile* doc);
    // All triangles of the scene as one welded mesh; false when some child
    // gives none or nothing is left.
    bool GetMesh(CMesh<float>* mesh) const;
    // Bytes of the binary STL that SaveSTL writes: 84 + 50 x triangles.
    unsigned GetSTLFileSize() const;

    // The children's OBJ lines after "# VOQ++".
    bool SaveOBJ(const wchar_t* path) const override;
    // Binary STL of every child; false without creating a file when the scene
    // has no triangle.
    bool SaveSTL(const wchar_t* path) const override;
    // The EPS body of the scene for a window of the given size: frame, grids
    // and labels of the last draw, then the children's primitives from the
    // software feedback buffer, farthest first.
    void WriteEPS(std::ofstream& out, const CSize2D<int>& size) override;
    void WriteEPS_Axis(std::ofstream& out) const;
    void WriteEPS_X_Grid(std::ofstream& out) const;
    void WriteEPS_Y_Grid(std::ofstream& out) const;
    void WriteEPS_Z_Grid(std::ofstream& out) const;
    // Writes the depth-sorted records of a feedback token list.
    static void WriteEPS_Tokens(std::ostream& out, const std::vector<float>& tokens);

    // The axis limits as a cube.
    CCube<float> BoundingCube() const override;
    // Every child's points; the count.
    int GetPtc(std::vector<CPt3D<float>>* pts) const override;
    // The DXF layers the children write (plates only).
    void GetDXFLayer(std::vector<SLayer>* layers);

    // ------------------------------------------------------------ settings

    bool orthoProj = true;
    bool fixedAspect = false;
    bool showAxis = true;
    bool lighting = false;
    bool grid[3] = {true, true, true};
    bool autoTick[3] = {true, true, true};
    bool autoLimit[3] = {true, true, true};
    float bkColor[3] = {1, 1, 1};
    float axisColor[3] = {1, 1, 1};
    float viewAngle[3] = {0, 0, 0};
    float lightAngle[2];
    float lightDir[4] = {0, 0, 1, 0};
    float ambientLight[4] = {0.1f, 0.1f, 0.1f, 1};
    float xMin = -1, xMax = 1, yMin = -1, yMax = 1, zMin = -1, zMax = 1;
    float mvMatrix[16];
    float projMatrix[16];
    float viewportPixels[4];
    CRect<float> viewport = CRect<float>(0, 0, 1, 1);
    SFontInfo tickFont;
    CTextDisp xTitle, yTitle, zTitle;
    std::vector<std::string> xTicks, yTicks, zTicks;
    std::vector<CTextDisp> xTickLabels, yTickLabels, zTickLabels;
    double explode[3] = {1, 1, 1};

private:
    void CopySettings(const CAxis& other);
    // Limits of axis k (0 x, 1 y, 2 z).
    float Lower(int k) const;
    float Upper(int k) const;
    // The four corners of the frame for the viewing angles; false when the
    // angle about y lies outside (-pi, pi].
    bool FrameCorners(CPt3D<float>* corners) const;
    // Start and end of every grid segment of axis k, two points a segment.
    void GridSegments(int k, std::vector<CPt3D<float>>* ends) const;
    // Window position of a figure point with the kept matrices.
    CPt3D<float> WinCoord(float x, float y, float z) const;
    void WriteEPS_Grid(std::ofstream& out, int k) const;
};

} // namespace VOQ
