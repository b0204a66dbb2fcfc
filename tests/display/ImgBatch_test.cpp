// CImgBatch: list rules, files removed and renamed in a temporary folder, and
// the volume build with a scripted and with the real progress display.
#include <gtest/gtest.h>
#include <vector>
#include <wx/image.h>

#include "image/ImageTestUtil.h"
#include "support/GLFixture.h"
#include "voq/display/DispMgr.h"
#include "voq/display/ImgBatch.h"
#include "voq/display/ShapeFile.h"

using VOQ::CImgBatch;

namespace {

// Converts test strings as UTF-8 so that paths built by std::filesystem reach wxString unchanged.
wxString W(const std::string& s) { return wxString::FromUTF8(s); }

// Three paths in a fixed order; the tests below rely on the first Add selecting index 0.
CImgBatch Abc()
{
    CImgBatch b;
    for (const char* p : {"/x/a.png", "/x/b.png", "/x/c.png"}) b.Add(W(p));
    return b;
}

// A UTF-8 snapshot of the list in order, so it can be compared with vector literals.
std::vector<std::string> List(const CImgBatch& b)
{
    std::vector<std::string> out;
    for (int i = 0; i < b.GetCount(); ++i) out.push_back(b.GetAt(i).utf8_string());
    return out;
}

TEST(ImgBatch, AddInsertClearSetSel)
{
    CImgBatch b;
    EXPECT_EQ(b.GetSel(), -1);
    EXPECT_TRUE(b.GetFullPath().empty());
    b.Add(W("/x/a.png"));
    EXPECT_EQ(b.GetSel(), 0);
    // Four adds leave only two entries, and the count at the end fixes which of these inputs the
    // list accepts.
    b.Add(W("/x/a.png"));
    b.Add(W("/x/A.png"));
    b.Add(wxString());
    EXPECT_EQ(b.GetCount(), 2);

    CImgBatch e;
    // Index 1 lies past the end of an empty list, so nothing is inserted; index 0 is allowed and
    // selects the new entry.
    e.Insert(1, W("/x/q.png"));
    EXPECT_EQ(e.GetCount(), 0);
    e.Insert(0, W("/x/q.png"));
    EXPECT_EQ(e.GetSel(), 0);

    CImgBatch c = Abc();
    ASSERT_TRUE(c.SetSel(2));
    // With c.png selected at 2, removing index 0 moves the selection down to 1, so it still names
    // c.png.
    c.Clear(0);
    EXPECT_EQ(List(c), (std::vector<std::string>{"/x/b.png", "/x/c.png"}));
    EXPECT_EQ(c.GetSel(), 1);
    // A negative argument other than -1 leaves the list as it is; -1 empties it and resets the
    // selection to -1.
    c.Clear(-2);
    EXPECT_EQ(c.GetCount(), 2);
    c.Clear(-1);
    EXPECT_EQ(c.GetSel(), -1);

    CImgBatch s = Abc();
    // An index past the end is clamped to the last entry, 2. The call returns true when the
    // selection moves and false once it is already there.
    EXPECT_TRUE(s.SetSel(10));
    EXPECT_EQ(s.GetSel(), 2);
    EXPECT_FALSE(s.SetSel(10));
    EXPECT_EQ(s.GetFullName().utf8_string(), "c.png");
    EXPECT_EQ(s.GetName().utf8_string(), "c");
    EXPECT_EQ(s.GetPath().utf8_string(), "/x/");

    CImgBatch empty;
    empty.Append(Abc());
    EXPECT_EQ(empty.GetSel(), 0);
    EXPECT_EQ(empty.GetCount(), 3);
}

TEST(ImgBatch, ShiftSortReplace)
{
    CImgBatch b = Abc();
    // The moved entry is taken out and put in at the target, so a,b,c becomes b,c,a. Equal indices
    // or a target past the end return false.
    ASSERT_TRUE(b.Shift(0, 2));
    EXPECT_EQ(List(b), (std::vector<std::string>{"/x/b.png", "/x/c.png", "/x/a.png"}));
    b = Abc();
    ASSERT_TRUE(b.Shift(2, 0));
    EXPECT_EQ(List(b), (std::vector<std::string>{"/x/c.png", "/x/a.png", "/x/b.png"}));
    EXPECT_FALSE(b.Shift(1, 1));
    EXPECT_FALSE(b.Shift(0, 3));
    b.Add(W("/x/B.png"));
    // B.png sorting ahead of a.png shows the sort tells case apart ('B' comes before 'a').
    b.Sort();
    EXPECT_EQ(List(b)[0], "/x/B.png");
    b.Replace(0, W("/y/z.png"));
    // An index past the end is ignored, so only entry 0 changes.
    b.Replace(9, W("/y/w.png"));
    EXPECT_EQ(List(b)[0], "/y/z.png");
}

TEST(ImgBatch, DeleteEveryOtherFile)
{
    imgtest::TempDir dir;
    CImgBatch b;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "f" + std::to_string(i) + ".png";
        imgtest::WriteBytes(dir.Path(name), "x");
        b.Add(W(dir.Path(name).string()));
    }
    // A start past the end removes nothing. From 0 with step 2, entries 0, 2 and 4 go from the
    // list and from disk, leaving f1 and f3 with the selection at 0.
    b.Delete(7, 1);
    EXPECT_EQ(b.GetCount(), 5);
    b.Delete(0, 2);
    ASSERT_EQ(b.GetCount(), 2);
    EXPECT_EQ(b.GetAt(0).utf8_string(), dir.Path("f1.png").string());
    EXPECT_EQ(b.GetAt(1).utf8_string(), dir.Path("f3.png").string());
    EXPECT_FALSE(std::filesystem::exists(dir.Path("f0.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("f4.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("f3.png")));
    EXPECT_EQ(b.GetSel(), 0);
}

TEST(ImgBatch, RenameFileStaysInFolder)
{
    imgtest::TempDir dir;
    imgtest::WriteBytes(dir.Path("old.png"), "x");
    imgtest::WriteBytes(dir.Path("taken.png"), "y");
    CImgBatch b;
    b.Add(W(dir.Path("old.png").string()));
    // Renaming keeps the folder and extension. A stem that is already taken, one holding a
    // separator or "..", and an empty batch all return false without touching files.
    EXPECT_FALSE(b.RenameFile(W("taken")));
    EXPECT_FALSE(b.RenameFile(W("../escape")));
    EXPECT_FALSE(b.RenameFile(W("sub/new")));
    EXPECT_FALSE(b.RenameFile(W("..")));
    ASSERT_TRUE(b.RenameFile(W("new")));
    EXPECT_EQ(b.GetFullPath().utf8_string(), dir.Path("new.png").string());
    EXPECT_TRUE(std::filesystem::exists(dir.Path("new.png")));
    EXPECT_EQ(imgtest::ReadBytes(dir.Path("taken.png")), "y");
    CImgBatch empty;
    EXPECT_FALSE(empty.RenameFile(W("x")));
}

class Script : public CImgBatch::IProgress {
public:
    explicit Script(int cancelAt) : m_cancelAt(cancelAt) {}
    // Progress stub: each value below m_cancelAt lets the build go on, so 0 cancels at the first
    // update.
    bool Update(int value, const wxString&) override { return value < m_cancelAt; }

private:
    int m_cancelAt;
};

class ImgBatchFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Image handlers are registered once per process; checking for the PNG handler first
        // avoids adding them again.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    }
    void WritePng(const std::filesystem::path& p, int w, int h, unsigned char v)
    {
        wxImage img(w, h);
        // Fills every RGB byte with v; the size_t cast keeps w * h * 3 out of int arithmetic.
        memset(img.GetData(), v, static_cast<size_t>(w) * h * 3);
        ASSERT_TRUE(img.SaveFile(W(p.string()), wxBITMAP_TYPE_PNG));
    }
};

TEST_F(ImgBatchFiles, Create3DImgSkipsOtherSizes)
{
    imgtest::TempDir dir;
    CImgBatch b;
    // The first image fixes the size at 4x3, so the 5x5 image and the missing file are skipped and
    // the depth is 3. Voxel 12 is the first one of the second slice (4 * 3 = 12), which is i2 with
    // value 50 * 2 = 100.
    const int sizes[4][2] = {{4, 3}, {5, 5}, {4, 3}, {4, 3}};
    for (int i = 0; i < 4; ++i) {
        const auto p = dir.Path("i" + std::to_string(i) + ".png");
        WritePng(p, sizes[i][0], sizes[i][1], static_cast<unsigned char>(50 * i));
        b.Add(W(p.string()));
    }
    b.Add(W(dir.Path("missing.png").string()));
    b.SetSel(1);
    VOQ::CImg3D<unsigned char> vol;
    Script all(100);
    ASSERT_TRUE(b.Create3DImg(0.0f, 255.0f, &vol, &all));
    EXPECT_EQ(vol.Width(), 4);
    EXPECT_EQ(vol.Height(), 3);
    EXPECT_EQ(vol.Depth(), 3);
    EXPECT_EQ(vol.Ptr()[12], 100);
    EXPECT_EQ(b.GetSel(), 1);

    VOQ::CImg3D<unsigned char> none;
    Script cancel(0);
    // Cancelling at the first update returns false and leaves the output volume empty.
    EXPECT_FALSE(b.Create3DImg(0.0f, 255.0f, &none, &cancel));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(ImgBatchFiles, GetFltImgDropsTheShapes)
{
    imgtest::TempDir dir;
    CImgBatch b;
    VOQ::CFltImg img;
    VOQ::CDispMgr mgr;
    EXPECT_EQ(b.GetFltImg(&img, &mgr, nullptr), 0); // empty list

    // Refills the manager with two shapes, so each case below starts from the same count.
    auto withShapes = [&mgr]() {
        mgr.Clear(-1);
        mgr.AddRect(VOQ::CRect<double>(0, 0, 1, 1), VOQ::SColor(1, 2, 3), true);
        mgr.AddCircle(VOQ::CCircle<double>(0, 0, 1), VOQ::SColor(1, 2, 3), true);
    };
    WritePng(dir.Path("a.png"), 4, 3, 60);
    b.Add(W(dir.Path("a.png").string()));
    withShapes();
    wxString name = "kept";
    EXPECT_EQ(b.GetFltImg(&img, &mgr, &name), 1);
    EXPECT_EQ(img.Width(), 4);
    EXPECT_NEAR(img.Data()[0], 60.f, 1e-3);
    EXPECT_EQ(mgr.Count(), 0); // no image-bound shape among them

    // A file that does not load: the shapes are gone all the same.
    b.Add(W(dir.Path("missing.png").string()));
    b.SetSel(1);
    withShapes();
    EXPECT_EQ(b.GetFltImg(&img, &mgr, nullptr), 0);
    EXPECT_EQ(mgr.Count(), 0);

    // A shape file that does not open: both outputs are cleared, result 0.
    b.Add(W(dir.Path("drawing.SHP").string()));
    b.SetSel(2);
    withShapes();
    EXPECT_EQ(b.GetFltImg(&img, &mgr, &name), 0);
    EXPECT_EQ(mgr.Count(), 0);
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_TRUE(name.empty());
}

TEST_F(ImgBatchFiles, ShapeFiles)
{
    imgtest::TempDir dir;
    VOQ::CDispMgr shapes;
    shapes.AddRect(VOQ::CRect<double>(0, 0, 1, 1), VOQ::SColor(1, 2, 3), true);
    VOQ::CFltImg pic;
    // A 5x2 picture of 9s, stored in the second file so that loading it can be told apart by its
    // width.
    pic.Alloc(5, 2, 9.0f);
    const std::string plain = dir.Path("plain.shp").string(), withPic = dir.Path("pic.Shp").string();
    // The path is widened byte by byte, which keeps it intact only while the temporary path is
    // ASCII.
    ASSERT_TRUE(VOQ::SaveSHP(std::wstring(plain.begin(), plain.end()).c_str(), &shapes));
    ASSERT_TRUE(
        VOQ::SaveSHP(std::wstring(withPic.begin(), withPic.end()).c_str(), L"pic.png", &pic, &shapes));

    CImgBatch b;
    VOQ::CFltImg img;
    VOQ::CDispMgr mgr;
    EXPECT_FALSE(b.GetShp(&mgr)); // empty list
    b.Add(W(plain));
    b.Add(W(withPic));
    WritePng(dir.Path("a.png"), 4, 3, 60);
    b.Add(W(dir.Path("a.png").string()));

    wxString name = "x";
    b.SetSel(0);
    // Result 2 means shapes but no picture; the name is cleared because no picture came with them.
    EXPECT_EQ(b.GetFltImg(&img, &mgr, &name), 2); // shapes, no picture
    EXPECT_EQ(mgr.Count(), 1);
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(b.GetShp(&mgr));
    b.SetSel(1);
    // The stored picture comes back as the image, with its width of 5 and its stored name.
    EXPECT_EQ(b.GetFltImg(&img, &mgr, &name), 1);
    EXPECT_EQ(img.Width(), 5);
    EXPECT_EQ(name, "pic.png");
    EXPECT_EQ(mgr.Count(), 1);
    // A shape file that names a picture is refused here, and the manager is emptied as well.
    EXPECT_FALSE(b.GetShp(&mgr)); // names a picture
    EXPECT_EQ(mgr.Count(), 0);
    b.SetSel(2);
    EXPECT_FALSE(b.GetShp(&mgr)); // not a shape file
}

// The real modal progress dialog, under the display of the test run.
TEST_F(ImgBatchFiles, Create3DImgWithDialog)
{
    // The modal dialog needs the display that this environment sets up for the test run.
    voqtest::GLEnvironment& env = voqtest::GLEnvironment::Get();
    ASSERT_TRUE(env.Ok()) << env.Error();
    imgtest::TempDir dir;
    CImgBatch b;
    WritePng(dir.Path("a.png"), 4, 3, 10);
    b.Add(W(dir.Path("a.png").string()));
    VOQ::CImg3D<unsigned char> vol;
    // Leaving out the progress argument makes the build use the real dialog.
    ASSERT_TRUE(b.Create3DImg(0.0f, 255.0f, &vol));
    EXPECT_EQ(vol.Depth(), 1);
}

} // namespace
