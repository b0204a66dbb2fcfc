// The work of the region triangulation's ear clipping, for tests and
// benchmarks that compare it between inputs; nothing in the library reads
// it.
#pragma once

#include <cstdint>

namespace VOQ::detail {

// The ear tests that TriangulatePolygon (and so the region triangulation,
// every clipping it tries) has made on this thread since it began: a
// number that does not depend on the machine.
std::uint64_t EarTests();

} // namespace VOQ::detail
