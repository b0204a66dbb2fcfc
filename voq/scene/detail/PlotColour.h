// Colour modes of the plot objects' roles (points, edges, surface), shared
// by the grid, bar, text, plate and curve objects: 0 .. 13 a built-in colour
// table indexed by a colour index byte, -1 the role's solid RGB with the
// opacity, -2 the per-vertex colours. Any other setting, or a table that is
// not built, sets no colour at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "voq/foundation/Color.h"

namespace VOQ {

class CMeshObject;

namespace detail {

// The sample step of a plot object: steps below 1 count as 1, so every
// sampling loop advances.
inline int SampleStep(int sample) { return sample > 1 ? sample : 1; }

// The alpha byte of an opacity: alpha x 255 truncated, kept within 0 .. 255.
uint8_t AlphaByte(float alpha);
// A float 0 .. 1 as a byte: v x 255 + 0.5 truncated, kept within 0 .. 255.
uint8_t ColourByte(float v);
SColor RgbColour(const float* rgb);
// The least and the greatest of the values (the range a colour index spans).
void ValueRange(const std::vector<float>& v, float* lo, float* hi);
// The colour index of v in lo .. hi: (v - lo) x 255 / (hi - lo) + 0.5
// truncated, kept within 0 .. 255 (a NaN gives 0).
uint8_t ScaledIndex(float v, float lo, float hi);

class CRoleColour {
public:
    // mode: the role's colour-table setting; rgb: its solid colour.
    CRoleColour(const CMeshObject& o, int mode, const float* rgb);

    // The table of a mode 0 .. 13 when it is built, else null.
    const SColor* Table() const { return table; }
    bool IsTable() const { return table != nullptr; }
    bool IsSolid() const { return mode == -1; }
    bool IsTrue() const { return mode == -2 && !colors->empty(); }

    // Solid mode: glColor4f(rgb, alpha) once.
    void BeginGL() const;
    // Table and true-colour modes: glColor4ub of element k (colour index k
    // of the table, or colour k), with the alpha byte.
    void VertexGL(size_t k) const;
    // The same colours for the feedback buffer (components / 255), no alpha.
    void BeginFB() const;
    void VertexFB(size_t k) const;
    // The colour of element k in table and true-colour modes; false otherwise.
    bool ColourOf(size_t k, SColor* c) const;

private:
    int mode;
    const float* rgb;
    float alpha;
    uint8_t alphaByte;
    const SColor* table = nullptr;
    const std::vector<SColor>* colors;
    const std::vector<uint8_t>* index;
};

} // namespace detail
} // namespace VOQ
