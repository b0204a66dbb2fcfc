// Uses a few library functions through the installed headers and library.
#include <cstdio>
#include <vector>

#include "voq/geometry2d/Pt2D.h"
#include "voq/region2d/RgBoolean.h"

int main()
{
    std::vector<std::vector<VOQ::CPt2D<double>>> polys = {
        {{0, 0}, {2, 0}, {2, 2}, {0, 2}},
        {{1, 1}, {3, 1}, {3, 3}, {1, 3}},
    };
    const int n = VOQ::UnionPolygon(&polys);
    std::printf("union of two overlapping squares: %d outline(s)\n", n);
    return n == 1 ? 0 : 1;
}
