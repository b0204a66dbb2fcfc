#pragma once
// Palette approximation of 3-byte colour pixels.

namespace VOQ {

// Assigns every pixel (count x 3 bytes) to one of size palette entries and
// writes the entry index of each pixel to indices. With build the palette is
// made here: the most frequent cells of a 32 x 32 x 32 colour histogram,
// refined by repeated averaging (at most 100 passes) while it changes; an
// entry that no pixel chose keeps its colour. Otherwise the caller's palette
// is only assigned to (one pass). Either way the palette comes back ordered by
// use, most used first (equal counts keep their order), with indices to
// match; a tie in distance goes to the higher entry. Size 0 does nothing; a
// negative size, or building more than 32768 entries, throws
// std::length_error with nothing written.
void ColorApprox(const unsigned char* pixels, int* indices, int count, bool build, unsigned char* palette,
                 int size);

} // namespace VOQ
