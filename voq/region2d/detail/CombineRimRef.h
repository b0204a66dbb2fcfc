// The straightforward forms of the two rim-joining methods. The first: every pass
// gathers the rims not joined yet, builds a k-d tree for the closest pair,
// searches the bridge against every rim and splices a vector. It costs a pass
// over the whole region per inner rim; CRing2D<T>::CombineRim_Algo1 gives the
// same results faster and runs this form only for coordinates that are not
// finite. The second casts its ray against every polygon edge and looks at
// every polygon vertex for the visible one in each pass;
// CRing2D<T>::CombineRim_Algo2 gives the same results faster and runs this
// form only where the coordinates leave its arithmetic too little precision
// (not finite, near overflow, or products among the subnormals). Kept callable so that
// tests can hold each pair against each other.
#pragma once

#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ::detail {

// Same contract as CRing2D<T>::CombineRim_Algo1. Instances: int, float, double.
template <class T>
bool CombineRimAlgo1Plain(const CRing2D<T>& rg, std::vector<CPt2D<T>>* pts, std::vector<CPt2D<int>>* origin);

// Same contract as CRing2D<T>::CombineRim_Algo2. Instances: int, float, double.
template <class T>
void CombineRimAlgo2Plain(const CRing2D<T>& rg, std::vector<CPt2D<T>>* pts, std::vector<CPt2D<int>>* origin);

} // namespace VOQ::detail
