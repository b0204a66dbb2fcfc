/*
 * Tests CheckIndexAndDim and the CGLS least-squares solver on small sparse matrices. The index
 * array starts with one entry count per row, followed by the column of each stored value in row
 * order. Each check case compares the returned flag and the exact stderr text, so the order in
 * which the checks run is tested too. Solver tests read back the iteration count and final error
 * written through the iter and tol pointers.
 */
#include <cfloat>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "voq/foundation/CGLS.h"

using VOQ::CGLS;
using VOQ::CheckIndexAndDim;

namespace {

struct CheckCase {
    const char* name;
    int nMatASize;
    std::vector<int> idx;
    int nRow, nCol, nB, nX;
    bool ok;
    const char* message;
};

TEST(CheckIndexAndDim, ReportsFirstInconsistency)
{
    // With {1, 1, 0, 1} and nRow 2, the rows hold one value each, in columns 0 and 1: total
    // elements is 2, so nMatASize must be 2 and nIdxSize 2 + 2 = 4. The "both vectors wrong" row
    // expects only the b message, so b is checked before x.
    const CheckCase cases[] = {
        {"consistent", 2, {1, 1, 0, 1}, 2, 2, 2, 2, true, ""},
        {"index past columns", 2, {1, 1, 0, 2}, 2, 2, 2, 2, false, "[CheckIndexAndDim] pnIdx[3] >= nCol.\n"},
        {"no rows", 0, {}, 0, 2, 0, 2, false, "[CheckIndexAndDim] nRow and/or nCol <= 0.\n"},
        {"both vectors wrong", 2, {1, 1, 0, 1}, 2, 2, 3, 3, false, "[CheckIndexAndDim] nVecBSize != nRow.\n"},
        {"x wrong", 2, {1, 1, 0, 1}, 2, 2, 2, 3, false, "[CheckIndexAndDim] nVecXSize != nCol.\n"},
        {"index too short", 2, {1}, 2, 2, 2, 2, false, "[CheckIndexAndDim] nIdxSize < nRow.\n"},
        {"value count",
         3,
         {1, 1, 0, 1},
         2,
         2,
         2,
         2,
         false,
         "[CheckIndexAndDim] nMatASize != total elements.\n"},
        {"index size",
         2,
         {1, 1, 0, 1, 0},
         2,
         2,
         2,
         2,
         false,
         "[CheckIndexAndDim] nIdxSize != nRow + total elements.\n"},
        {"negative row count", 0, {2, -2, 0, 1}, 2, 2, 2, 2, false, "[CheckIndexAndDim] pnIdx[1] < 0.\n"},
        {"negative column", 2, {1, 1, -1, 1}, 2, 2, 2, 2, false, "[CheckIndexAndDim] pnIdx[2] < 0.\n"},
    };
    for (const CheckCase& c : cases) {
        testing::internal::CaptureStderr();
        const bool ok = CheckIndexAndDim(c.nMatASize, c.idx.data(), static_cast<int>(c.idx.size()), c.nRow,
                                         c.nCol, c.nB, c.nX);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(err, c.message) << c.name;
    }
}

TEST(CGLS, IdentitySolvesInOneIteration)
{
    const float A[] = {1, 1};
    const int idx[] = {1, 1, 0, 1};
    const float b[] = {3, 4};
    // x starts at 9 yet ends equal to b; the zero-limit test shows x is set to zero before any
    // step.
    float x[2] = {9, 9};
    int iter = 10;
    float tol = 1e-6f;
    testing::internal::CaptureStdout();
    CGLS<float>(A, idx, 2, 2, b, x, &iter, &tol);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "iter = 1\terr = 0\n");
    EXPECT_FLOAT_EQ(x[0], 3);
    EXPECT_FLOAT_EQ(x[1], 4);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(tol, 0.f);

    // A negative limit counts by its absolute value, the most negative one too.
    iter = INT_MIN;
    tol = 1e-6f;
    testing::internal::CaptureStdout();
    CGLS<float>(A, idx, 2, 2, b, x, &iter, &tol);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(iter, 1);
    EXPECT_FLOAT_EQ(x[1], 4);
}

TEST(CGLS, ZeroLimitRunsNothing)
{
    const float A[] = {1, 1};
    const int idx[] = {1, 1, 0, 1};
    const float b[] = {3, 4};
    float x[2] = {9, 9};
    int iter = 0;
    // With no iteration run, tol comes back as FLT_MAX whatever it held, here -0.5.
    float tol = -0.5f;
    CGLS<float>(A, idx, 2, 2, b, x, &iter, &tol);
    EXPECT_EQ(iter, 0);
    EXPECT_EQ(x[0], 0.f);
    EXPECT_EQ(x[1], 0.f);
    EXPECT_EQ(tol, FLT_MAX);
}

TEST(CGLS, OverdeterminedFitAndLimitCount)
{
    // Fit y = a + b t to four points on y = 1 + 2 t: rows (1, t).
    const float A[] = {1, 0, 1, 1, 1, 2, 1, 3};
    // Four row counts of 2, then columns 0 and 1 for each row: 8 values and 4 + 8 = 12 index
    // entries, as the check below confirms.
    const int idx[] = {2, 2, 2, 2, 0, 1, 0, 1, 0, 1, 0, 1};
    ASSERT_TRUE(CheckIndexAndDim(8, idx, 12, 4, 2, 4, 2));
    const float b[] = {1, 3, 5, 7};
    float x[2];
    int iter = 50;
    float tol = 1e-5f;
    testing::internal::CaptureStdout();
    CGLS<float>(A, idx, 4, 2, b, x, &iter, &tol);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(x[0], 1.f, 1e-3);
    EXPECT_NEAR(x[1], 2.f, 1e-3);
    EXPECT_LE(iter, 50);

    int one = -1; // negative limit taken by its absolute value
    // A limit of 1 stops after one step from zero, and the error written back to tight is above
    // zero.
    float tight = 0;
    testing::internal::CaptureStdout();
    CGLS<float>(A, idx, 4, 2, b, x, &one, &tight);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(one, 1);
    EXPECT_GT(tight, 0.f);
}

} // namespace
