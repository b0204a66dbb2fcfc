// The correlation sums of template matching, several candidates side by side.
#pragma once

namespace VOQ {
namespace detail {

// For candidates i = 0, 1, ... of one row, the sum over template rows b of
// (s0 + s1) + (s2 + s3), where sk sums rows[b][i + a] * t[b * nx + a] over the
// columns a = k mod 4 (with a below nx rounded down to a multiple of 4), and
// s0 also takes the remaining columns; each sum starts at 0 and adds in
// ascending a, rows in ascending b. Writes sit[i] for as many candidates of
// [0, count) as the vector width allows and returns that number; the caller
// sums the rest. Uses AVX2 where SimdLevel() and the processor allow it.
int MatchCorrRow(const double* const* rows, const double* t, int nx, int ny, int count, double* sit);

} // namespace detail
} // namespace VOQ
