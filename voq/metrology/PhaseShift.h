// Phase-shifting evaluation of fringe frames I_i = A + B cos(phi + delta_i):
// a least-squares fit for known shifts, Carre's four-frame method and a
// five-frame method (both estimating a constant step alpha).
//
// Frames lie one after another in one buffer, width x height pixels each; roi
// applies to every frame. Outputs are float images; the walk covers only what
// the clipped source and every clipped output region hold. The phase is
// wrapped into [-pi, pi]. Instances: <float, float>.
#pragma once

#include "voq/geometry2d/Rect.h"

namespace VOQ {

// Dispatcher: useShifts runs the least-squares method (1 on success, 0 on
// failure); otherwise count 5 runs the five-frame method and count 4 Carre's,
// returning the mean step; any other count does nothing and returns 0.
template <class S, class D>
float ImgPhaseShifting(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                       int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi, bool useShifts,
                       const float* shifts, int count);
template <class S, class D>
float ImgPhaseShifting(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                       int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi, D* background, int bWidth,
                       int bHeight, const CRect<int>& bRoi, D* modulation, int mWidth, int mHeight,
                       const CRect<int>& mRoi, bool useShifts, const float* shifts, int count);

// Least squares over count >= 3 frames with shifts in radians; false (nothing
// written) for fewer frames or a singular set of shifts.
template <class S, class D>
bool ImgPhaseShifting(const S* frames, int width, int height, const CRect<int>& roi, D* phase, int phaseWidth,
                      int phaseHeight, const CRect<int>& phaseRoi, const float* shifts, int count);
template <class S, class D>
bool ImgPhaseShifting(const S* frames, int width, int height, const CRect<int>& roi, D* phase, int phaseWidth,
                      int phaseHeight, const CRect<int>& phaseRoi, D* background, int bWidth, int bHeight,
                      const CRect<int>& bRoi, D* modulation, int mWidth, int mHeight, const CRect<int>& mRoi,
                      const float* shifts, int count);

// Carre's method (phi midway between frames 1 and 2); returns the mean step
// over the clipped source region, 0 when it is empty.
template <class S, class D>
float ImgPhaseShifting_Carre(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                             int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi);
template <class S, class D>
float ImgPhaseShifting_Carre(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                             int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi, D* background,
                             int bWidth, int bHeight, const CRect<int>& bRoi, D* modulation, int mWidth,
                             int mHeight, const CRect<int>& mRoi);

// Five frames (phi of frame 2); returns the mean step as Carre's method does.
template <class S, class D>
float ImgPhaseShifting_5Frame(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                              int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi);
template <class S, class D>
float ImgPhaseShifting_5Frame(const S* frames, int width, int height, const CRect<int>& roi, D* phase,
                              int phaseWidth, int phaseHeight, const CRect<int>& phaseRoi, D* background,
                              int bWidth, int bHeight, const CRect<int>& bRoi, D* modulation, int mWidth,
                              int mHeight, const CRect<int>& mRoi);

} // namespace VOQ
