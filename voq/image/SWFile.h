// sw ultrasound recordings (read only): a text header and a headerless data
// file beside it. The header holds seven keys, each the first token of a line
// with its value as the second token (the data file name: the rest of the
// line): RES_BUF_WIDTH, RES_BUF_HEIGHT, RES_BUF_FRAMES, RES_RF_SAMPLES,
// RES_RF_VECTORS (integers >= 1), RES_BIN_IM_FILENAME (a file name in the
// header's folder; a name with a path separator is refused) and RES_BUF_RF
// ("true" in any letter case: RF frames; otherwise 8-bit frames).
//
// 8-bit frames are width x height bytes; RF frames are vectors x samples
// little-endian signed 16-bit samples, demodulated per scan line with two
// 31-tap filters (in phase and quadrature) into (ln P)^2 of the power P
// (0 for P <= 1) at height depths, then resampled to width x height. An RF
// recording needs at least 31 samples a vector.
//
// Counts and offsets are checked in 64 bits against the data file's length
// before anything is sized; products beyond INT_MAX are refused. An RF image
// is resampled, not read pixel for pixel, so its size is tied to the data:
// width x height, and vectors x height, may not exceed the bytes of one RF
// frame (2 x samples x vectors); a larger one is a file length error.
// CFltImg::OpenSW reads the middle frame (frames / 2) into a float image.
#pragma once

#include "voq/image/Img3D.h"

namespace VOQ {

// Reads every frame into vol (width x height x frames; RF values mapped from
// 0..400 onto 0..255). False when the header fails (vol untouched; an
// unopenable header reported by the token reader) and, after a message,
// when the data file is missing or short (vol then emptied), or on
// "[ImgReadSW] Insufficient memory.\n" (vol untouched).
bool ImgReadSW(const wchar_t* path, CImg3D<unsigned char>* vol);

} // namespace VOQ
