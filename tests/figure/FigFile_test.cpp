// The figure document: figure list, byte sizes, selection, copies and
// channel conversion.
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <utility>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"

using figtest::Header;
using VOQ::CFigFile;

// A new document has no figures, so the selection is -1 and every per-figure lookup (header, info,
// pointers, byte size) yields null or zero. The axis titles start in the 3D order X, Z, Y, and
// axis index 3 is past the three axes.
TEST(FigFile, NewDocumentIsEmptyWith3DAxisTitles)
{
    CFigFile doc;
    EXPECT_EQ(doc.FigCount(), 0);
    EXPECT_EQ(doc.GetSel(), -1);
    EXPECT_EQ(doc.GetFigType(), VOQ::FIG_NONE);
    EXPECT_EQ(doc.GetHeader(0), nullptr);
    EXPECT_EQ(doc.GetFigInfo(-1), nullptr);
    EXPECT_EQ(doc.GetTitle(0), "X");
    EXPECT_EQ(doc.GetTitle(1), "Z");
    EXPECT_EQ(doc.GetTitle(2), "Y");
    EXPECT_EQ(doc.GetAxisInfo(3), nullptr);
    EXPECT_EQ(doc.XPtr(0), nullptr);
    EXPECT_EQ(doc.DataByteSize(0), 0);
}

TEST(FigFile, ByteSizesAndChannelStarts)
{
    CFigFile doc;
    // The expected sizes add up: 40 + 3 + 0 + 12 = 55 bytes in one buffer. Because the Z channel
    // is empty, the C channel starts right after Y, at 40 + 3 = 43.
    ASSERT_EQ(doc.AddFig(Header(5, 10, 3, 0, 4, 7, 2, 7)), 0);
    EXPECT_EQ(doc.XByteSize(0), 40);
    EXPECT_EQ(doc.YByteSize(0), 3);
    EXPECT_EQ(doc.ZByteSize(0), 0);
    EXPECT_EQ(doc.CByteSize(0), 12);
    EXPECT_EQ(doc.DataByteSize(0), 55);
    const auto* base = static_cast<const unsigned char*>(doc.XPtr(0));
    EXPECT_EQ(static_cast<const unsigned char*>(doc.YPtr(0)) - base, 40);
    EXPECT_EQ(static_cast<const unsigned char*>(doc.CPtr(0)) - base, 43);
    // The new buffer is zero-filled.
    for (int k = 0; k < 55; ++k) ASSERT_EQ(base[k], 0) << k;

    // Invalid element codes count one byte and cannot be converted.
    ASSERT_EQ(doc.AddFig(Header(5, 4, 2, 0, 0, 0, 9, 7)), 1);
    // Each channel comes out at one byte per element: 4 X values give 4 bytes and 2 Y values give
    // 2.
    EXPECT_EQ(doc.XByteSize(1), 4);
    EXPECT_EQ(doc.YByteSize(1), 2);
    std::vector<int> out;
    // The conversion reports failure, yet the output vector has already been sized to the
    // channel's 4 elements.
    EXPECT_FALSE(doc.OutputData<int>(1, 0, &out));
    EXPECT_EQ(out.size(), 4u);
}

TEST(FigFile, InsertRefusalsAndFigureCountWord)
{
    CFigFile doc;
    // On an empty document only index 0 is a valid insertion point, so 1 and -1 are refused. The
    // third header is refused as well, and none of the three changes the count.
    EXPECT_EQ(doc.InsertFig(1, Header(5, 3, 1, 1)), -1);
    EXPECT_EQ(doc.InsertFig(-1, Header(5, 3, 1, 1)), -1);
    EXPECT_EQ(doc.InsertFig(0, Header(5, 0, 0, 0, 5)), -1);
    EXPECT_EQ(doc.FigCount(), 0);

    // Inserting into an empty document selects the new figure.
    ASSERT_EQ(doc.InsertFig(0, Header(2, 3, 3, 0)), 0);
    EXPECT_EQ(doc.GetSel(), 0);
    // The selection index stays 0, so it now names the newly inserted figure, which is of type 5,
    // a basic shape.
    ASSERT_EQ(doc.InsertFig(0, Header(5, 3, 1, 1)), 0); // the selection is not shifted
    EXPECT_EQ(doc.GetSel(), 0);
    EXPECT_EQ(doc.GetFigType(), VOQ::FIG_BASICSHAPE);
    ASSERT_EQ(doc.AddFig(Header(3, 4, 4, 4)), 2);
    // Every header's figCount is rewritten to the document's count after each insertion and
    // removal.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.GetHeader(i)->figCount, 3);
    doc.RemoveFig(1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(doc.GetHeader(i)->figCount, 2);

    // Negative counts and buffers beyond INT_MAX bytes take the
    // insufficient-memory path; the document keeps its figures.
    const VOQ::SFigHeader bad[] = {Header(5, -3, 1, 1),
                                   Header(5, 3, -1, 1),
                                   Header(5, 3, 1, 1, -1),
                                   Header(5, INT_MAX / 4 + 1, 1, 1),
                                   Header(5, INT_MAX, 1, 1, 0, 8),
                                   Header(5, 3, 1, 1, INT_MAX / 3 + 1)};
    testing::internal::CaptureStderr();
    // Each header either has a negative count or needs more than INT_MAX bytes. Each one is
    // refused at index 1 with the message captured from stderr, and the two existing figures and
    // their counts are left as they were.
    for (const VOQ::SFigHeader& h : bad) EXPECT_EQ(doc.InsertFig(1, h), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[CFigFile::InsertFig] Insufficient memory. Fig type No. 1 skipped.\n"),
              std::string::npos);
    EXPECT_EQ(doc.FigCount(), 2);
    EXPECT_EQ(doc.GetHeader(1)->figCount, 2);
}

TEST(FigFile, RemoveMovesTheSelectionOnlyOffTheEnd)
{
    // Each case gives count figures, the selected index, the removed index and the selection
    // expected afterwards. The selection moves only when it would point past the end, as in {2, 1,
    // 0, 0}; in {3, 1, 0, 1} index 1 is kept and now names the former figure 2.
    struct Case {
        int count, sel, removed, expectSel;
    } cases[] = {{2, 1, 0, 0}, {3, 2, 0, 1}, {3, 1, 0, 1}, {3, 0, 2, 0}};
    for (const Case& c : cases) {
        CFigFile doc;
        for (int i = 0; i < c.count; ++i) doc.AddFig(Header(5, 3, 1, 1));
        doc.SetSel(c.sel);
        doc.RemoveFig(c.removed);
        EXPECT_EQ(doc.GetSel(), c.expectSel) << c.count << " " << c.sel;
    }

    // Removing the only figure resets the view and axis settings.
    CFigFile doc;
    doc.AddFig(Header(2, 3, 3, 0));
    // With a single curve in the document, the axis reset gives axis 1 the title "Y".
    doc.ResetSharedInfoAxis();
    EXPECT_EQ(doc.GetTitle(1), "Y");
    doc.SetXAngle(1.0f);
    // An index past the end removes nothing.
    doc.RemoveFig(5);
    EXPECT_EQ(doc.FigCount(), 1);
    doc.RemoveFig(0);
    EXPECT_EQ(doc.FigCount(), 0);
    EXPECT_EQ(doc.GetSel(), -1);
    // Emptying the document restores a new document's view angle and its 3D axis titles.
    EXPECT_FLOAT_EQ(doc.GetSharedInfo().viewAngle[0], 0.5235988f);
    EXPECT_EQ(doc.GetTitle(1), "Z");
}

TEST(FigFile, ReplaceKeepsSettingsOfTheSameType)
{
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    doc.AddFig(Header(5, 3, 1, 1));
    doc.SetSel(1);
    doc.SetAlpha(0.25f);
    // Replacing with a header of the same type keeps the figure's alpha while taking the new x
    // count.
    EXPECT_EQ(doc.ReplaceFig(1, Header(5, 6, 1, 1)), 1);
    EXPECT_EQ(doc.FigCount(), 2);
    EXPECT_FLOAT_EQ(doc.GetAlpha(), 0.25f);
    EXPECT_EQ(doc.GetHeader(1)->xCount, 6);
    // A header of another type resets the settings to that type's defaults: alpha 1 and the name
    // "Curve".
    EXPECT_EQ(doc.ReplaceFig(1, Header(2, 3, 3, 0)), 1);
    EXPECT_FLOAT_EQ(doc.GetAlpha(), 1.0f);
    EXPECT_EQ(doc.GetFigName(1), "Curve");
    // Index 2 is past the two figures, so the replacement is refused with -1.
    EXPECT_EQ(doc.ReplaceFig(2, Header(2, 3, 3, 0)), -1);

    // A figure replaced by its own header (the document's list moves under
    // the insertion) keeps its settings.
    CFigFile self;
    self.AddFig(Header(5, 3, 1, 1));
    self.SetSel(0);
    self.SetAlpha(0.5f);
    // The argument refers into the document's own header list.
    EXPECT_EQ(self.ReplaceFig(0, *self.GetHeader(0)), 0);
    EXPECT_EQ(self.FigCount(), 1);
    EXPECT_FLOAT_EQ(self.GetAlpha(), 0.5f);
}

TEST(FigFile, SetSelClearsEveryOtherClipDirection)
{
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    doc.AddFig(Header(5, 3, 1, 1));
    for (int i = 0; i < 2; ++i) {
        doc.SetSel(i);
        doc.SetClipDir(i);
    }
    // SetSel on an index outside 0..count-1 keeps the selection but still sets every figure's clip
    // direction to -1.
    doc.SetSel(5); // out of range: selection stays, every clip plane goes
    EXPECT_EQ(doc.GetSel(), 1);
    EXPECT_EQ(doc.GetFigInfo(0)->clipDir, -1);
    EXPECT_EQ(doc.GetFigInfo(1)->clipDir, -1);
    // Re-selecting the figure that is already selected keeps its clip direction of 2, since only
    // the other figures are cleared.
    doc.SetClipDir(2);
    doc.SetSel(1);
    EXPECT_EQ(doc.GetClipDir(), 2);
    // -1 is handled like any other out-of-range index.
    doc.SetSel(-1);
    EXPECT_EQ(doc.GetSel(), 1);
    EXPECT_EQ(doc.GetClipDir(), -1);
}

TEST(FigFile, CopiesAppendAndSwap)
{
    CFigFile doc;
    for (int i = 0; i < 3; ++i) {
        doc.AddFig(Header(5, 3, 1, 1, 1));
        static_cast<float*>(doc.XPtr(i))[0] = static_cast<float>(i + 1);
    }
    doc.SetSel(2);
    doc.SetXAngle(0.5f);

    // The copy gets its own data buffers, selection and shared view settings.
    CFigFile copy(doc);
    EXPECT_EQ(copy.FigCount(), 3);
    EXPECT_EQ(copy.GetSel(), 2);
    EXPECT_NE(copy.XPtr(0), doc.XPtr(0));
    EXPECT_EQ(static_cast<const float*>(copy.XPtr(2))[0], 3.0f);
    EXPECT_FLOAT_EQ(copy.GetSharedInfo().viewAngle[0], 0.5f);

    CFigFile assigned;
    assigned = doc;
    EXPECT_EQ(assigned.FigCount(), 3);
    // Self-assignment leaves all three figures in place.
    assigned = assigned;
    EXPECT_EQ(assigned.FigCount(), 3);

    // Appending the document to itself copies each figure once.
    doc.Append(doc);
    ASSERT_EQ(doc.FigCount(), 6);
    EXPECT_EQ(doc.GetSel(), 2);
    EXPECT_FLOAT_EQ(doc.GetSharedInfo().viewAngle[0], 0.5f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(doc.GetHeader(i)->figCount, 6);
        EXPECT_EQ(static_cast<const float*>(doc.XPtr(i))[0], static_cast<float>(i % 3 + 1));
    }

    const void* a = doc.XPtr(0);
    const void* b = copy.XPtr(0);
    // Swap exchanges the buffers themselves, so each document ends up with the other's data
    // pointers.
    doc.Swap(copy);
    EXPECT_EQ(doc.XPtr(0), b);
    EXPECT_EQ(copy.XPtr(0), a);
    EXPECT_EQ(doc.FigCount(), 3);

    // Appending a document given up takes its figures over: same data and
    // settings as a copying append, the other document left empty.
    CFigFile target, given(doc), expected;
    given.SetLineWidth(4);
    expected.Append(given);
    const void* data = given.XPtr(1);
    target.Append(std::move(given));
    EXPECT_EQ(given.FigCount(), 0);
    EXPECT_EQ(given.GetSel(), -1);
    ASSERT_EQ(target.FigCount(), 3);
    EXPECT_EQ(target.GetSel(), expected.GetSel());
    // The moved-in figure keeps the very buffer it had in given, so no data is copied.
    EXPECT_EQ(target.XPtr(1), data);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(target.GetHeader(i)->figCount, 3);
        EXPECT_EQ(std::memcmp(target.GetHeader(i), expected.GetHeader(i), sizeof(VOQ::SFigHeader)), 0);
        EXPECT_EQ(target.GetFigInfo(i)->lineWidth, expected.GetFigInfo(i)->lineWidth);
        EXPECT_EQ(static_cast<const float*>(target.XPtr(i))[0], static_cast<float>(i + 1));
    }
    CFigFile* self = &target;
    // Moving a document into itself behaves like a copying self-append and doubles three figures
    // to six.
    target.Append(std::move(*self));
    EXPECT_EQ(target.FigCount(), 6);
    // Onto a document that has figures: appended after them, its selection kept.
    target.SetSel(4);
    CFigFile more(doc);
    target.Append(std::move(more));
    EXPECT_EQ(target.FigCount(), 9);
    EXPECT_EQ(target.GetSel(), 4);
    EXPECT_EQ(target.GetHeader(0)->figCount, 9);
}

// The header lays out 3 float X values (12 bytes), 2 doubles for Y and 6 colour bytes.
TEST(FigFile, OutputDataConverts)
{
    CFigFile doc;
    ASSERT_EQ(doc.AddFig(Header(5, 3, 2, 0, 2, 7, 8, 7)), 0);
    float* x = static_cast<float*>(doc.XPtr(0));
    x[0] = -1.7f;
    x[1] = std::numeric_limits<float>::quiet_NaN();
    x[2] = 1e20f;
    // The Y channel starts 12 bytes in: not aligned for doubles.
    const double y[2] = {0.1, -2.5};
    std::memcpy(doc.YPtr(0), y, sizeof y);
    unsigned char* c = static_cast<unsigned char*>(doc.CPtr(0));
    for (int k = 0; k < 6; ++k) c[k] = static_cast<unsigned char>(10 * k);

    std::vector<int> vi;
    // Float-to-int conversion truncates toward zero (-1.7 becomes -1), maps NaN to 0 and saturates
    // 1e20 at INT_MAX.
    ASSERT_TRUE(doc.OutputData<int>(0, 0, &vi));
    EXPECT_EQ(vi, (std::vector<int>{-1, 0, INT_MAX}));
    std::vector<float> vf;
    ASSERT_TRUE(doc.OutputData<float>(0, 1, &vf));
    EXPECT_EQ(vf, (std::vector<float>{0.1f, -2.5f}));
    // The empty Z channel converts successfully to an empty vector. Channel 3 does not exist and
    // figure 1 does not exist, so both of those calls fail.
    EXPECT_TRUE(doc.OutputData<float>(0, 2, &vf));
    EXPECT_TRUE(vf.empty());
    EXPECT_FALSE(doc.OutputData<float>(0, 3, &vf));
    EXPECT_FALSE(doc.OutputData<float>(1, 0, &vf));

    std::vector<VOQ::SColor> col;
    // The 6 colour bytes form two RGB triples, so colour 1 is made of bytes 3 to 5: 30, 40, 50.
    ASSERT_TRUE(doc.OutputTrueColor(0, &col));
    ASSERT_EQ(col.size(), 2u);
    EXPECT_EQ(col[1], VOQ::SColor(30, 40, 50));
    // A failed colour output leaves the vector empty.
    EXPECT_FALSE(doc.OutputTrueColor(3, &col));
    EXPECT_TRUE(col.empty());
}
