// SaveEPS: the level-2 EPS picture of a float image with the shapes of a
// display manager over it, checked byte for byte against its parts and
// rendered by Ghostscript.
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "image/ImageTestUtil.h"
#include "voq/display/DispMgr.h"
#include "voq/display/SaveEPS.h"
#include "voq/image/EPSFrame.h"
#include "voq/image/FltImg.h"

using namespace imgtest;
using VOQ::CDispMgr;
using VOQ::CFltImg;

namespace {

// The document without its creation-date line, which carries the clock.
std::string WithoutDate(const std::string& doc)
{
    const size_t a = doc.find("%%CreationDate: ");
    if (a == std::string::npos) return doc;
    return doc.substr(0, a) + doc.substr(doc.find('\n', a) + 1);
}

// The document SaveEPS should write, from the parts it is made of.
std::string Expected(int w, int h, CFltImg& img, CDispMgr& mgr)
{
    std::ostringstream os;
    VOQ::WriteEPSHeader(os, w, h, 2);
    img.WriteEPS(os, nullptr);
    mgr.WriteEPS(os);
    VOQ::WriteEPSTrailer(os);
    return WithoutDate(os.str());
}

// Runs Ghostscript's bounding-box device; empty when it ran clean, else its
// output.
std::string Ghostscript(const std::filesystem::path& eps)
{
    const std::string log = eps.string() + ".log";
    const std::string cmd =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + eps.string() + "' > '" + log + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string text = ReadBytes(log);
    if (rc != 0 || text.find("Error") != std::string::npos || text.find("%%BoundingBox") == std::string::npos)
        return "gs exit " + std::to_string(rc) + ": " + text;
    return std::string();
}

} // namespace

TEST(SaveEPS, EmptyImageAndEmptyManagerWriteNothing)
{
    TempDir dir;
    CFltImg img;
    CDispMgr mgr;
    mgr.SetCanvSize(100.0, 50.0);
    EXPECT_FALSE(VOQ::SaveEPS(dir.WPath("none.eps").c_str(), &img, &mgr));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("none.eps")));
}

TEST(SaveEPS, ShapesAloneTakeTheCanvasAsBox)
{
    const bool gs = std::system("gs --version > /dev/null 2>&1") == 0;
    TempDir dir;
    CFltImg img;
    CDispMgr mgr;
    mgr.SetCanvSize(99.5, 40.2);
    mgr.AddRect(VOQ::CRect<double>(10, 5, 60, 30), VOQ::SColor(255, 0, 0), true);
    ASSERT_TRUE(VOQ::SaveEPS(dir.WPath("shapes.eps").c_str(), &img, &mgr));
    const std::string doc = ReadBytes(dir.Path("shapes.eps"));
    EXPECT_NE(doc.find("%%BoundingBox: 0 0 100 40\n"), std::string::npos);
    EXPECT_NE(doc.find("%%LanguageLevel: 2\n"), std::string::npos);
    EXPECT_NE(doc.find("\ngsave\n0.5 39.7 tr\n1 -1 sl\n"), std::string::npos);
    EXPECT_EQ(doc.find("image\n"), std::string::npos); // no image body
    EXPECT_EQ(WithoutDate(doc), Expected(100, 40, img, mgr));
    if (gs) { EXPECT_EQ(Ghostscript(dir.Path("shapes.eps")), ""); }
}

TEST(SaveEPS, ImageWithAndWithoutShapes)
{
    const bool gs = std::system("gs --version > /dev/null 2>&1") == 0;
    TempDir dir;
    CFltImg img(2, 1);
    img.Data()[0] = 0;
    img.Data()[1] = 255;
    CDispMgr mgr;
    mgr.SetCanvSize(500.0, 500.0); // the image decides the box
    ASSERT_TRUE(VOQ::SaveEPS(dir.WPath("image.eps").c_str(), &img, &mgr));
    std::string doc = ReadBytes(dir.Path("image.eps"));
    EXPECT_NE(doc.find("%%BoundingBox: 0 0 2 1\n"), std::string::npos);
    EXPECT_EQ(doc.find("tr\n1 -1 sl"), std::string::npos); // no shape group
    EXPECT_EQ(WithoutDate(doc), Expected(2, 1, img, mgr));
    if (gs) { EXPECT_EQ(Ghostscript(dir.Path("image.eps")), ""); }

    mgr.AddLine(VOQ::CLine2D<double>(0, 0, 2, 1), VOQ::SColor(0, 0, 255), true);
    ASSERT_TRUE(VOQ::SaveEPS(dir.WPath("both.eps").c_str(), &img, &mgr));
    doc = ReadBytes(dir.Path("both.eps"));
    EXPECT_LT(doc.find("image\n"), doc.find("1 -1 sl\n")); // the shapes over the image
    EXPECT_EQ(WithoutDate(doc), Expected(2, 1, img, mgr));
    if (gs) { EXPECT_EQ(Ghostscript(dir.Path("both.eps")), ""); }
}

TEST(SaveEPS, FailuresAreReported)
{
    TempDir dir;
    CFltImg img(2, 2, 1.f);
    CDispMgr mgr;
    CerrCapture cap;
    EXPECT_FALSE(VOQ::SaveEPS(dir.WPath("missing/x.eps").c_str(), &img, &mgr));
    EXPECT_NE(cap.Text().find("[SaveEPS] Failed to save: "), std::string::npos);
    // A write that fails after opening is a failure too.
    EXPECT_FALSE(VOQ::SaveEPS(L"/dev/full", &img, &mgr));
    EXPECT_NE(cap.Text().find("[SaveEPS] Failed to save: /dev/full\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}
