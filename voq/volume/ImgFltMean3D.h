// Box filters over volumes: the mean and the sample variance over a window of
// wx x wy x wz voxels, in time independent of the window size (running sums
// per plane, per row and along the row, all in double), and an in-place
// convolution of every voxel column along z.
//
// Windows: each size is first held to the clipped source cube's extent; the
// window of position x covers x - (s - 1) / 2 to x + s / 2 and is cut to the
// cube (only voxels of the cube take part). The result for source voxel
// (x, y, z) goes to the destination voxel at the same offset from the
// clipped destination cube's corner; the destination cube's far faces are
// not consulted, and the block is cut where the destination buffer ends.
// Source and destination must be separate buffers. A window size below 1 in
// any axis writes nothing.
#pragma once

#include "voq/geometry3d/Cube.h"

namespace VOQ {

// The truncated mean of the cut window. Instances: unsigned char,
// unsigned short, long (results held to long's range).
template <class T>
void ImgFltMean3D(T const* src, int w, int h, int d, CCube<int> const& srcCube, T* dst, int dw, int dh,
                  int dd, CCube<int> const& dstCube, int wx, int wy, int wz);

// The truncated unbiased sample variance of the cut window (0 for a window
// of one voxel). Instance: <unsigned char, unsigned short>.
template <class S, class D>
void ImgFltVariance3D(S const* src, int w, int h, int d, CCube<int> const& srcCube, D* dst, int dw, int dh,
                      int dd, CCube<int> const& dstCube, int wx, int wy, int wz);

// Replaces every slice z from front + c to back - 1 - n / 2 (c = (n - 1) / 2)
// by the sum over k of mask[k] * v(z - c + k), using the values from before
// the call; the sum is truncated to a 32-bit integer and its low eight bits
// stored. A mask of no taps or a cube shallower than n + c prints
// "[ImgConvZ] Mask array size error.\n" and changes nothing.
// Instance: <unsigned char, float>.
template <class T, class M>
void ImgConvZ(T* vol, int w, int h, int d, CCube<int> const& cube, M const* mask, int n);

} // namespace VOQ
