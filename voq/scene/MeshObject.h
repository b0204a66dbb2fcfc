// CMeshObject, the common base of the mesh-like plot objects (bar charts,
// curve, height and polar maps, shape, vector map, 3D text, plate): it
// copies one figure's channels, per-vertex colours and texture out of the
// document, takes the figure's display settings, keeps the data limits and
// sets the OpenGL clip planes of the figure's clip box. CClipBox is that box
// in figure coordinates with the axis along which the user moves it.
//
// Drawing order of every mesh object: clip box outline, EnableClip, edges,
// lighting on when the scene's lighting is on, surfaces, lighting off,
// DisableClip.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "voq/scene/GLObject.h"
#include "voq/scene/GlTex.h"

namespace VOQ {

class CClipBox {
public:
    CCube<float> box; // lower x, y, z, then upper x, y, z (figure coordinates)
    int clipDir = -1; // 0 x, 1 y, 2 z; anything else: no clip direction

    void SetClipDir(int dir) { clipDir = dir; }
    // The outline as seen along the viewing vector v (towards the viewer):
    // the far face across the clip axis and the four edges along it in grey,
    // the near face in red. Nothing without a clip direction.
    void Draw(const CPt3D<float>& v) const;
};

class CMeshObject : public CGLObject {
public:
    CMeshObject() = default;
    // Copies everything but glClipBox, which starts empty until the next
    // Update.
    CMeshObject(const CMeshObject& other);
    // Copies everything but glClipBox, which keeps the target's.
    CMeshObject& operator=(const CMeshObject& other);
    ~CMeshObject() override;

    bool IsOpaque() const override { return alpha >= 0.99f; }
    // False for a bad index or when the document cannot give a channel or
    // the colours; otherwise the result of this class's own Update.
    bool Read(int i, const CFigFile& doc) override;
    // Sets lighting from the document even for a bad index (then false).
    bool Update(int i, const CFigFile& doc) override;
    void GetMinMax(float* min, float* max) const override;
    CCube<float> BoundingCube() const override;

    // Widens empty limit ranges; an overflowing or non-finite limit becomes
    // 0 .. 1 with a message on the standard error stream.
    void ValidateLimits();
    // Sets and enables the clip planes whose fraction cuts something.
    void EnableClip() const;
    // Disables clip planes 0 to 5.
    void DisableClip() const;
    // The clip box outline as seen now, when there is a clip direction.
    void DrawClipOutline() const;
    // The drawing order above around the object's own edge and surface
    // drawing, each called only when shown.
    void DrawInOrder(const std::function<void()>& edges, const std::function<void()>& surfaces) const;
    // Forgets the per-vertex colours; every role set to them (-2) falls back
    // to its solid colour (-1).
    void DropColours();

    bool lighting = false;
    int sample = 1;
    int lineWidth = 1;
    int lineStyle = 1;
    int pointStyle = 1;
    float pointSize = 4.0f;
    float barWidth = 1.0f;
    float textSize3D = 0.05f;
    bool showPoint = false;
    bool showEdge = true;
    bool showSurf = true;
    bool showTex = false;
    int pointColorTable = 11;
    int edgeColorTable = 11;
    int surfColorTable = -1;
    float pointRGB[3] = {0, 0, 0};
    float edgeRGB[3] = {0, 0, 0};
    float surfRGB[3] = {0, 0, 0};
    float alpha = 1.0f;
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    CglTex tex;
    CCube<float> clipBox = CCube<float>(0, 0, 0, 1, 1, 1);
    CClipBox glClipBox;
    std::vector<float> xData;
    std::vector<float> yData;
    std::vector<float> zData;
    std::vector<SColor> colors;
    std::vector<uint8_t> colorIndex;

private:
    void CopyMembers(const CMeshObject& other);
    bool UpdateMesh(int i, const CFigFile& doc);
};

} // namespace VOQ
