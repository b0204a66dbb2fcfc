// CText3D, the plot object of a Text3D figure (type 10): short texts placed
// in the scene as extruded letters (CglText). X holds the characters of all
// texts, a code whose integer part is 0 ending each text (empty texts are
// dropped, characters after the last 0 belong to none); Y three floats of
// position and Z three floats of direction a text. Texts are scaled by
// textSize3D times the scene's axis box (its largest side with a fixed
// aspect) and coloured by the height of their positions. The plate object
// keeps one for its labels (SetDataArray). The sample step (below 1 counts
// as 1) thins the drawn texts.
#pragma once

#include <string>
#include <vector>

#include "voq/scene/GlText.h"
#include "voq/scene/MeshObject.h"

namespace VOQ {

class CText3D : public CMeshObject {
public:
    CText3D() = default;
    CText3D(const CText3D&) = default;
    CText3D& operator=(const CText3D&) = default;
    ~CText3D() override = default;
    CGLObject* Clone() const override { return new CText3D(*this); }

    // False for a bad index, a figure not of type 10, a failing base Read, an
    // empty X, fewer than 3 Y values, Y and Z of different counts, or a
    // failing Prepare.
    bool Read(int i, const CFigFile& doc) override;
    // fixedAspect from the document, then the base Update.
    bool Update(int i, const CFigFile& doc) override;
    void Draw(const CSize2D<int>& size) override;
    // texts, limits and colour indices from the channels; false when there
    // is no text, or the text count is not Y's count / 3, or Y and Z differ.
    bool Prepare();
    void DrawEdge() const;
    void DrawSurface() const;
    void GetTextArray(std::vector<std::string>* out) const;
    // Solid white surfaces, no edges; chars into X; positions and directions
    // exchanged with Y and Z (the caller gets the old channels back); Prepare.
    bool SetDataArray(const std::vector<float>& chars, std::vector<float>& positions,
                      std::vector<float>& directions);
    void SetFixedAspect(bool b) { fixedAspect = b; }
    void Set3DTextSize(float s) { textSize3D = s; }
    void SetAlpha(float a) { alpha = a; }
    // The scene node whose bounding cube scales the texts.
    void SetParent(CGLObject* p) { parent = p; }

    bool fixedAspect = false;
    std::vector<CglText> texts;

private:
    void Pass(int mode, const float* rgb) const;
};

} // namespace VOQ
