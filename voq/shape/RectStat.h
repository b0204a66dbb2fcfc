// CRectStat, the measuring rectangle: a rectangle on a float image that
// reports the position, size, range, mean and sample standard deviation of
// the values inside it in its info label, measured at construction and again
// after every drag and key event; a mode adds a further computation. The
// image is referenced, not owned: its owner keeps it alive while the shape
// refers to it.
#pragma once

#include "voq/image/FltImg.h"
#include "voq/shape/RectDisp.h"

namespace VOQ {

class CRectStat : public CRectDisp {
public:
    // What follows each measurement: nothing, a histogram of the values, the
    // histograms of the display image's red, green and blue bytes, or the
    // height-map data of the region.
    enum ERectStatMode : int32_t { RS_STAT = 0, RS_HISTO = 1, RS_RGBHISTO = 2, RS_HEIMAP = 3 };

    CFltImg* m_pImg;      // image measured, not owned; may be null
    ERectStatMode m_mode; // stored without a range check

    // Both colours c, no solid background, solid line, width 1, drag, move,
    // resize and rotate on, layer 0, idle; the rectangle's sides as doubles,
    // corner radius 0; then the first measurement.
    CRectStat(CFltImg* img, const CRect<int>& r, const SColor& c, ERectStatMode mode);
    CRectStat(const CRectStat&) = default;
    CRectStat& operator=(const CRectStat&) = default;

    // Measures the rectangle's rounded sides clipped to the image and sets
    // the info label "Left, Top = l, t\nW * H = w * h\nRange = [min, max]\n
    // Mean = m\nStd Dev = s" (numbers %.3g; font 5 below an image height of
    // 240, else height / 40); extends *dirty (may be null) by the label's old
    // rectangle. The mode's data are not gathered (nothing receives them);
    // for the RGB histogram, and the height map of a true-colour image, a
    // stale display image is rebuilt as their gathering would. Nothing
    // (label kept) for a null or empty image, a side that is not a number or
    // an empty region.
    void GetRectStatistics(CRect<double>* dirty);

    // The mode computations, for a caller that wants them run: they gather
    // their data and release it on return. Each returns false when it had
    // nothing to gather.
    // 256-bin histogram of the values of region between min and max (min -
    // 0.5 and max + 0.5 when they are equal).
    bool GetHisto(const CRect<int>& region, float min, float max);
    // The display image's red, green and blue bytes inside region, each
    // counted into 256 bins, with three curve figure headers. Rebuilds a
    // stale display image.
    bool GetRGBHisto(const CRect<int>& region);
    // The column and row positions, a float copy of region and, with true
    // colour, the display colour of every region pixel (which rebuilds a
    // stale display image).
    bool GetHeiMap(const CRect<int>& region);

    CShape* Clone() const override;
    void OnKeyDown(CRect<double>* dirty) override { GetRectStatistics(dirty); }
    // The rectangle's own drag, then a new measurement.
    void OnMouseDrag(const CPt2D<double>& now, const CPt2D<double>& last, EMSMode* mode,
                     CRect<double>* dirty) override;
};

} // namespace VOQ
