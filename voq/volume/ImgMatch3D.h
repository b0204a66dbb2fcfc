// Coarse-to-fine 3D template matching by normalised cross-correlation.
#pragma once

#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

// Finds where the template region tmplCube of volume B best fits inside the
// search region srcCube of volume A (both clipped to their volumes). The
// first level samples the template and the candidate corners with steps
// nStepX, nStepY, nStepZ (each at least 1); each further level halves the
// steps as (s + 1) / 2 and searches the box of +-s' around the best corner so
// far, until a level with all steps 1 has run. Writes the best corner (in A's
// coordinates, where the template's corner lands) and its Pearson score in
// [-1, 1]; a constant template or window scores 0, ties keep the first
// candidate in z, y, x order. A search region smaller than the template, or
// an empty template, writes nothing. Instance: <unsigned char>.
template <class T>
void ImgMatch3D(T const* pSrc, int nW, int nH, int nD, CCube<int> const& srcCube, T const* pTmpl, int nTmplW,
                int nTmplH, int nTmplD, CCube<int> const& tmplCube, int nStepX, int nStepY, int nStepZ,
                CPt3D<int>* pBest, float* pScore);

} // namespace VOQ
