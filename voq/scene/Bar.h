// Bar charts: CBar2D (figure type 1) draws one flat rectangle a value of Y
// along x in the plane z = 0, with an optional narrower error box centred on
// its top (Z: error lengths, used when it holds one value a bar); CBar3D
// (figure type 8) one box a value on the x-z floor (X and Z the positions).
// Bars stand on y = 0. Their half width is barWidth times half the smallest
// distance between two positions (barWidth alone for a single bar). Table
// colours are indexed by height; the -2 mode sets no colour. No geometry is
// exported. The sample step (below 1 counts as 1) thins the drawn bars.
#pragma once

#include "voq/scene/MeshObject.h"

namespace VOQ {

class CBar2D : public CMeshObject {
public:
    CBar2D() = default;
    // Copies every member, the half gap and half width included.
    CBar2D(const CBar2D&) = default;
    CBar2D& operator=(const CBar2D&) = default;
    ~CBar2D() override = default;
    CGLObject* Clone() const override { return new CBar2D(*this); }

    // False for a bad index, a figure not of type 1, a failing base Read, an
    // empty Y, or an X that is neither empty nor of Y's count.
    bool Read(int i, const CFigFile& doc) override;
    // The half width (and the x limits) for the figure's bar width.
    bool Update(int i, const CFigFile& doc) override;
    void Draw(const CSize2D<int>& size) override;
    void DrawFB(const CSize2D<int>& size) override;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;

    float halfWidth = 0;
    float halfGap = 0;

private:
    bool HasErrors() const { return zData.size() == yData.size(); }
    // Corners of bar i (and of its error box into box when it has one).
    void Corners(size_t i, float* rect, float* box) const;
};

class CBar3D : public CMeshObject {
public:
    CBar3D() = default;
    CBar3D(const CBar3D&) = default;
    CBar3D& operator=(const CBar3D&) = default;
    ~CBar3D() override = default;
    CGLObject* Clone() const override { return new CBar3D(*this); }

    // False for a bad index, a figure not of type 8, a failing base Read, an
    // empty Y, or an X or Z that is neither empty nor of Y's count.
    bool Read(int i, const CFigFile& doc) override;
    bool Update(int i, const CFigFile& doc) override;
    void Draw(const CSize2D<int>& size) override;
    void DrawEdge() const;
    void DrawSurface() const;
    void DrawFB(const CSize2D<int>& size) override;
    void DrawEdgeFB() const;
    void DrawSurfaceFB() const;

    float halfWidth = 0;
    float halfGap = 0;
};

} // namespace VOQ
