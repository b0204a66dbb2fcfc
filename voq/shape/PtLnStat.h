// The measuring point and the measuring line: shapes that report statistics
// of the image data under them in their info label, measured at construction
// and again after every drag and key event.
//
// CPtLnStat, a point marker on a volume: the depth profile at its pixel (the
// values of that pixel through all slices) as range, mean and sample
// standard deviation. CLineStat, a line on a float image: the samples along
// its pixel line. Both refer to their image without owning it (the owner
// keeps it alive and unchanged in size); only the float volumes handed to the
// measuring point are taken over, by exchanging contents.
//
// Info label font size: 5 below an image (volume) height of 240, else
// height / 40. A measurement that finds nothing keeps the last text.
#pragma once

#include "voq/image/FltImg.h"
#include "voq/image/Img3D.h"
#include "voq/shape/LineDisp.h"
#include "voq/shape/PtDisp.h"

namespace VOQ {

class CPtLnStat : public CPtDisp {
public:
    const CImg3D<unsigned char>* m_pVol; // byte volume measured, not owned; may be null
    CImg3D<float> m_vol1;                // first float volume (two-volume form), kept but not measured
    CImg3D<float> m_vol2;                // float volume measured when there is no byte volume

    // Every form: both colours c, solid line, width 1, drag, move, resize and
    // rotate on, layer 0, idle; style 1 (diagonal cross) at pt; marker size
    // height / 100 when above 4, else 4; then the first measurement.
    CPtLnStat(const CImg3D<unsigned char>* vol, const CPt2D<int>& pt, const SColor& c);
    // Takes a non-empty volume over (the caller's is left empty). A null or
    // empty volume is left alone: the shape keeps size 4, a solid background
    // and no info label.
    CPtLnStat(CImg3D<float>* vol, const CPt2D<int>& pt, const SColor& c);
    // Takes both over when neither is null, the first holds data and both
    // have one size; otherwise as a refused volume above. The second one is
    // measured.
    CPtLnStat(CImg3D<float>* first, CImg3D<float>* second, const CPt2D<int>& pt, const SColor& c);
    // The point marker, the byte-volume pointer and the second float volume;
    // a copy starts with an empty first volume.
    CPtLnStat(const CPtLnStat& s);
    // As the copy; the target keeps its own first volume.
    CPtLnStat& operator=(const CPtLnStat& s);

    // Measures the profile at the rounded position and sets the info label
    // "(x, y)\nRange = [min, max]\nMean = m\nStd Dev = s" (numbers %.3g);
    // extends *dirty (may be null) by the label's old rectangle. Nothing for
    // a position off the volume or not a number.
    void GetPtLnStatistics(CRect<double>* dirty);

    CShape* Clone() const override;
    // A circle of radius (int)(max(sx, sy) size + 0.5) pixels about the
    // rounded position, then the marker; returns false.
    bool Draw(wxDC* dc, const CPt2D<int>& origin, double sx, double sy) override;
    void OnKeyDown(CRect<double>* dirty) override { GetPtLnStatistics(dirty); }
    // Mode 2 puts the position at the pointer; every mode measures again.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;

private:
    // Marker size from the height, solid background off, first measurement.
    void Start(int height);
};

class CLineStat : public CLineDisp {
public:
    const CFltImg* m_pImg; // image measured, not owned; may be null

    // Both colours c, solid background, solid line, width 1, drag, move,
    // resize and rotate on, layer 0, idle; the segment with its start placed,
    // no arrow heads, arrow size 30, angle 40 degrees; then the first
    // measurement.
    CLineStat(const CFltImg* img, const CLine2D<double>& seg, const SColor& c);
    CLineStat(const CLineStat&) = default;
    CLineStat& operator=(const CLineStat&) = default;

    // Samples the pixel line between the rounded end points (ImgLineData) and
    // sets the info label "Start = x, y\nEnd = x, y\nRange = [min, max]\n
    // Mean = m\nStd Dev = s"; extends *dirty (may be null) by the label's old
    // rectangle. Nothing for a null or empty image, an end point that is not
    // a number or a line without samples.
    void GetLineStatistics(CRect<double>* dirty);

    CShape* Clone() const override;
    void OnKeyDown(CRect<double>* dirty) override { GetLineStatistics(dirty); }
    // The line's own drag, then a new measurement.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;
};

} // namespace VOQ
