/*
 * Interlaces frames into vertical strips after first bringing them to one size. Each frame is
 * centre-cropped to the mean aspect ratio e and then linearly resized to W x H, both in place
 * through Swap. Only after that are strips copied, so every strip rectangle lies inside every
 * frame. A Crop or Resize that fails returns false, leaving the frames before it already changed.
 */
#include "voq/image/Moire.h"

#include <algorithm>
#include <cmath>

#include "voq/imgproc/ImgFill.h"
#include "voq/imgwarp/ImgResize.h"

namespace VOQ {

namespace {

// For v >= 0 this rounds to the nearest integer with halves going up, so 2.5 gives 3.
int RoundHalf(float v) { return static_cast<int>(static_cast<double>(v) + 0.5); }

} // namespace

bool Moire(CFltImg* frames, int count, int stripWidth, CFltImg* out, CFltImg* mask)
{
    const int s = stripWidth > 0 ? stripWidth : 1;
    if (out == nullptr || mask == nullptr || out == mask) return false;
    out->Free();
    mask->Free();
    if (count <= 0) return true;
    if (frames == nullptr) return false;
    for (int i = 0; i < count; ++i)
        if (frames[i].IsEmpty() || &frames[i] == out || &frames[i] == mask) return false;

    float sum = 0.0f;
    int H = frames[0].Height();
    for (int i = 0; i < count; ++i) {
        sum += static_cast<float>(frames[i].Width()) / static_cast<float>(frames[i].Height());
        H = std::min(H, frames[i].Height());
    }
    const float e = sum / static_cast<float>(count);

    for (int i = 0; i < count; ++i) {
        const int w = frames[i].Width(), h = frames[i].Height();
        CRect<int> r(0, 0, w, h);
        // A frame wider than e keeps its full height and loses columns. For example, a 400x200
        // frame with e = 1.5 gets left 50 and right 350, which is 300 columns.
        if (e >= static_cast<float>(w) / static_cast<float>(h)) {
            r.top = RoundHalf((static_cast<float>(h) - static_cast<float>(w) / e) * 0.5f);
            r.bottom = RoundHalf((static_cast<float>(w) / e + static_cast<float>(h)) * 0.5f);
        } else {
            r.left = RoundHalf((static_cast<float>(w) - static_cast<float>(h) * e) * 0.5f);
            r.right = RoundHalf((static_cast<float>(h) * e + static_cast<float>(w)) * 0.5f);
        }
        if (r != CRect<int>(0, 0, w, h)) {
            CFltImg cut;
            if (!frames[i].Crop(&cut, r)) return false;
            frames[i].Swap(cut);
        }
    }

    // With e = 1.5 and the smallest height H = 200, W is 300.
    const int W = RoundHalf(e * static_cast<float>(H));
    if (W < 1 || H < 1) return false;
    for (int i = 0; i < count; ++i) {
        if (frames[i].Width() == W && frames[i].Height() == H) continue;
        CFltImg sized;
        if (!frames[i].Resize(&sized, W, H, ResizeLinear)) return false;
        frames[i].Swap(sized);
    }

    out->Alloc(W, H);
    mask->Alloc(W, H);
    if (out->IsEmpty() || mask->IsEmpty()) return false;
    for (int x = 0; x < W; x += s) {
        // With s = 4 and count = 3, x = 12 is strip 3, which comes from frame 0.
        const int n = (x / s) % count;
        const CRect<int> strip =
            CRect<int>(x, 0, static_cast<int>(std::min<long long>(static_cast<long long>(x) + s, W)), H) &
            CRect<int>(0, 0, W, H);
        CFltImg piece;
        if (frames[n].Crop(&piece, strip)) out->Insert(piece, x, 0);
        ImgAssign<float>(mask->Data().Ptr(), W, H, strip, n == 0 ? 255.0f : 0.0f);
        // Ends at the strip that reaches the right edge, before x could step past W.
        if (s > W - x) break;
    }
    mask->FloatDataChanged();
    out->FloatDataChanged();
    return true;
}

} // namespace VOQ
