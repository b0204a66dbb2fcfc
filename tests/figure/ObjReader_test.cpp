// OBJ and MTL reading: indices, vertex and face colours, textures, export
// order and hostile files.
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <wx/image.h>

#include "FigTestUtil.h"
#include "support/HandTiff.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/ObjReader.h"
#include "voq/image/PictureFile.h"

using figtest::TempFile;
using VOQ::CObj;
using VOQ::SColor;
using Pt = VOQ::CPt3D<float>;

namespace {

const SColor kWhite(255, 255, 255);

struct Exported {
    std::vector<Pt> pts;
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    std::vector<SColor> colors;
};

Exported Read(const std::string& text, bool expectOk = true)
{
    TempFile f("m.obj", text);
    CObj obj;
    EXPECT_EQ(obj.Open(f.W().c_str()), expectOk);
    Exported e;
    obj.Export(&e.pts, &e.tris, &e.polys, &e.colors);
    return e;
}

class ObjReader : public testing::Test {
protected:
    static void SetUpTestSuite() { wxInitAllImageHandlers(); }
};

} // namespace

TEST_F(ObjReader, FaceIndices)
{
    const std::string five = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\n";
    struct Case {
        const char* face;
        size_t tris, polys, pts;
        Pt first;
    } cases[] = {
        {"f 1 2 3", 1, 0, 2, Pt(0, 0, 0)},
        {"f -3 -2 -1", 1, 0, 2, Pt(1, 1, 0)},
        {"f 0 1 2", 0, 0, 5, Pt()},                  // index 0 dropped, face too short
        {"f 1/1/1 2//2 3/ 4", 0, 1, 1, Pt(0, 0, 0)}, // four corners: a polygon
        {"f 1 2 9999999999", 0, 0, 5, Pt()},         // beyond int: dropped
        {"f 1 -6 2 3", 1, 0, 2, Pt(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const Exported e = Read(five + c.face + "\n");
        EXPECT_EQ(e.tris.size(), c.tris) << c.face;
        EXPECT_EQ(e.polys.size(), c.polys) << c.face;
        EXPECT_EQ(e.pts.size(), c.pts) << c.face;
        if (!e.tris.empty()) EXPECT_EQ(e.tris[0].Vertex(0), c.first) << c.face;
        if (!e.polys.empty()) EXPECT_EQ(e.polys[0].Count(), 4);
        EXPECT_TRUE(e.colors.empty());
    }
}

TEST_F(ObjReader, VertexColoursClampedAndPadded)
{
    const Exported e = Read("# comment\n\nv 0 0 0\nv 1 0 0 1 0.5 0\nv 0 1 0 1.2 -0.5 nan\nv 5 5 5\n"
                            "g group\nvn 0 0 1\nf 1 2 3\n");
    ASSERT_EQ(e.pts.size(), 1u);
    ASSERT_EQ(e.colors.size(), 4u);
    EXPECT_EQ(e.colors[0], kWhite); // the loose point, padded white
    EXPECT_EQ(e.colors[1], kWhite);
    EXPECT_EQ(e.colors[2], SColor(255, 127, 0));
    EXPECT_EQ(e.colors[3], SColor(255, 0, 0));
}

TEST_F(ObjReader, MaterialsGiveFaceColours)
{
    TempFile mtl("a.mtl", "newmtl red\nKd 1 0 0\nnewmtl grey\nKd 0.5\nnewmtl over\nKd 2 -1 0.2\n");
    TempFile mtl2("b.mtl", "newmtl other\nKd 0 0 1\n");
    const std::string lib = "mtllib " + mtl.Path().filename().string() + "\n";
    const std::string lib2 = "mtllib " + mtl2.Path().filename().string() + "\n";
    TempFile obj("c.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 9 9 9\n"
                          "f 1 2 3\n" +
                              lib + "usemtl red\nf 1 2 3 4\nusemtl grey\nf 2 3 4\nusemtl over\nf 1 3 4\n" +
                              lib2 + "f 1 2 4\nusemtl red\nf 2 3 4\nusemtl other\nf 1 2 3\n");
    CObj o;
    ASSERT_TRUE(o.Open(obj.W().c_str()));
    Exported e;
    o.Export(&e.pts, &e.tris, &e.polys, &e.colors);
    ASSERT_EQ(e.pts.size(), 1u);
    ASSERT_EQ(e.tris.size(), 6u);
    ASSERT_EQ(e.polys.size(), 1u);
    ASSERT_EQ(e.colors.size(), 1u + 18 + 4);
    EXPECT_EQ(e.colors[0], kWhite); // loose point with face colours
    const SColor triColor[6] = {kWhite, SColor(127, 127, 127), SColor(255, 0, 51), SColor(255, 0, 51),
                                kWhite, SColor(0, 0, 255)};
    for (int t = 0; t < 6; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(e.colors[1 + 3 * t + k], triColor[t]) << t;
    // After the second library no material is current until "usemtl"; the
    // red of the first library is gone.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e.colors[19 + k], SColor(255, 0, 0));

    VOQ::CFigFile doc;
    ASSERT_TRUE(doc.ReadOBJ(obj.W().c_str()));
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 23);
}

TEST_F(ObjReader, TextureAverages)
{
    // 4 x 4 image: pixel (column 3, row 0) red, (0, 3) blue, rest grey.
    wxImage img(4, 4);
    img.SetRGB(wxRect(0, 0, 4, 4), 100, 100, 100);
    img.SetRGB(3, 0, 255, 0, 0);
    img.SetRGB(0, 3, 0, 0, 255);
    TempFile png("t.png");
    ASSERT_TRUE(img.SaveFile(wxString(png.W()), wxBITMAP_TYPE_PNG));
    TempFile mtl("t.mtl", "newmtl tex\nKd 0 1 0\nmap_Kd " + png.Path().filename().string() + "\n");
    TempFile obj("t.obj", "mtllib " + mtl.Path().filename().string() +
                              "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 1 1\nvt 0 0\nvt nan 0\nvt 1e30 0\nusemtl tex\n"
                              "f 1/1 2/1 3/1\nf 1/2 2/2 3/2\nf 1//1 2//1 3//1\nf 1/3 2/4 3/1\n");
    CObj o;
    ASSERT_TRUE(o.Open(obj.W().c_str()));
    Exported e;
    o.Export(&e.pts, &e.tris, &e.polys, &e.colors);
    ASSERT_EQ(e.colors.size(), 12u);
    EXPECT_EQ(e.colors[0], SColor(255, 0, 0));
    EXPECT_EQ(e.colors[3], SColor(0, 0, 255));
    EXPECT_EQ(e.colors[6], SColor(0, 0, 255)); // no texel: the last average
    // Two corners outside the image count but add nothing: red / 3.
    EXPECT_EQ(e.colors[9], SColor(85, 0, 0));
}

TEST_F(ObjReader, MissingFilesAndNonFiniteVertices)
{
    VOQ::CFigFile doc;
    doc.ReadTri(std::vector<float>(9, 1.0f).data(), 9, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.ReadOBJ(L"/nonexistent/m.obj"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[CObj::Open] Failed to open: /nonexistent/m.obj\n");
    EXPECT_EQ(doc.GetHeader(0)->xCount, 9);

    // A missing MTL: faces without materials, no colours.
    testing::internal::CaptureStderr();
    Exported e = Read("mtllib missing.mtl\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[CObj::OpenMTL] Failed to open: "), std::string::npos);
    EXPECT_EQ(e.tris.size(), 1u);
    EXPECT_TRUE(e.colors.empty());

    testing::internal::CaptureStderr();
    e = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nv inf 0 0\nv nan 0 0\nf 1 2 3\nf 1 2 4\nf 4 2 3 1\n");
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[CObj::Open] Dropped 2 faces with non-finite coordinates.\n");
    EXPECT_EQ(e.tris.size(), 1u);
    EXPECT_TRUE(e.polys.empty());
    EXPECT_TRUE(e.pts.empty()); // the loose NaN vertex is left out too
}

TEST_F(ObjReader, HostileText)
{
    const std::string cases[] = {
        std::string("\0\0\0v\0f", 6),
        "f 1 2 3\n",
        "v\nv 1\nf 1 1 1 1\n",
        "v 1 2 3\r\nv 1 1 1\rv 0 0 1\n\rf 1 2 3",
        std::string(200000, 'x') + "\nv 0 0 0\n",
        "f " + std::string(100000, '/') + "\n",
        "vt 1e999 -1e999\nv 0 0 0\n",
    };
    for (const std::string& c : cases) {
        const Exported e = Read(c);
        EXPECT_LE(e.tris.size(), 1u);
    }
    const Exported e = Read("v 1 2 3\r\nv 1 1 1\rv 0 0 1\n\rf 1 2 3");
    EXPECT_EQ(e.tris.size(), 1u);
}

TEST_F(ObjReader, RepeatedLibraryKeepsTheCurrentColour)
{
    TempFile mtl("r.mtl", "newmtl red\nKd 1 0 0\nnewmtl red\nKd 0 1 0\n");
    const std::string lib = "mtllib " + mtl.Path().filename().string() + "\n";
    const Exported e = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\n" + lib + "usemtl red\nf 1 2 3\n" + lib +
                            "f 1 2 3\nusemtl blue\nf 1 2 3\n");
    ASSERT_EQ(e.colors.size(), 9u);
    EXPECT_EQ(e.colors[0], SColor(255, 0, 0)); // the first material of a name
    EXPECT_EQ(e.colors[3], SColor(255, 0, 0)); // no material, the colour stays
    EXPECT_EQ(e.colors[6], kWhite);            // unknown name
}

TEST_F(ObjReader, UnloadableTextureLeavesTheDiffuseColour)
{
    TempFile bad("bad.png", "not an image");
    TempFile mtl("u.mtl",
                 "newmtl m\nKd 0 0 1\nmap_Kd " + bad.Path().filename().string() + "\nmap_Ka missing.png\n");
    std::vector<VOQ::SMtl> mtls;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(mtls.size(), 1u);
    EXPECT_FALSE(mtls[0].image.IsOk());
    EXPECT_EQ(mtls[0].color, SColor(0, 0, 255));
}

TEST_F(ObjReader, TexturesThatCannotBeDecodedSafelyAreLeftOut)
{
    // A PNM file of maximum value 0 would have the GUI library's decoder
    // divide by zero: a texture of such a type is no texture. A TGA file of
    // 24 bytes declaring 60000 x 60000 pixels would have it allocate 10 GB.
    std::string tga(18, '\0');
    tga[2] = 2; // uncompressed true colour
    tga[12] = tga[14] = static_cast<char>(60000 & 0xFF);
    tga[13] = tga[15] = static_cast<char>(60000 >> 8);
    tga[16] = 24;
    TempFile big("big.tga", tga + "abcdef");
    TempFile pnm("zero.pnm", "P6\n2 3\n0\n" + std::string(18, '\x01'));
    // Colour-mapped TGA images (plain and run-length coded) whose header
    // gives a map length but no map, or a map of no entries: the GUI
    // library's decoder reads the missing map through a null pointer. On
    // indices of 16 bits, or a colour map that starts past entry 0 (in a
    // true-colour image too), it writes past its buffers.
    auto mapped = [](char type, char mapType, char mapLength, char bits = 8, char first = 0) {
        std::string h(18, '\0');
        h[1] = mapType;
        h[2] = type;
        h[3] = first;
        h[5] = mapLength;
        h[7] = 24;
        h[12] = h[14] = 2;
        h[16] = bits;
        return h + std::string(static_cast<size_t>(3 * mapLength), '\x40') + std::string(12, '\x01');
    };
    TempFile noMap("nomap.tga", mapped(1, 0, 2)), noMapRle("nomaprle.tga", mapped(9, 0, 2));
    TempFile emptyMap("emptymap.tga", mapped(1, 1, 0)), wideIndex("wide.tga", mapped(1, 1, 2, 16));
    TempFile laterMap("later.tga", mapped(1, 1, 2, 8, 1)),
        laterMapRgb("laterrgb.tga", mapped(2, 1, 2, 24, 100));
    // A true-colour image of 16 bits a pixel with a colour map beside it
    // ends the program.
    TempFile mapRgb16("maprgb16.tga", mapped(2, 1, 2, 16));
    // A GIF of a 1 x 1 screen whose frame is 9000 x 9000 pixels: the image
    // decoded takes the frame's size.
    const std::string gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x28\x23\x28\x23\0\x02\x02"
                          "D\x01\0;",
                          35);
    TempFile wideFrame("frame.gif", gif);
    // The same GIF at 2 x 2 pixels with a starting code size of 20 bits:
    // the decoder writes past its code tables.
    std::string wideCodes = gif;
    wideCodes[24] = wideCodes[26] = 2;
    wideCodes[25] = wideCodes[27] = 0;
    wideCodes[29] = 20;
    wideCodes.insert(30, "\xff" + std::string(255, '\x5a'));
    TempFile codeSize("codes.gif", wideCodes);
    // And with a frame of 2 x 0 pixels: the decoder writes into a buffer of
    // no bytes.
    wideCodes[26] = 0;
    wideCodes[29] = 2;
    TempFile noRows("norows.gif", wideCodes);
    // The application has the BMP handler from the GUI library's start.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
    // Run-length coded BMP images of 3 x 2 pixels (8 and 4 bits a pixel,
    // two palette entries): pixels given one by one past the row's end, or
    // after a jump past the last row, are written past the decoder's buffer.
    auto rle = [](int bits, const std::string& runs) {
        std::string h(62, '\0');
        auto put = [&h](size_t at, uint32_t v, int bytes) {
            for (int k = 0; k < bytes; ++k) h[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
        };
        h[0] = 'B';
        h[1] = 'M';
        put(2, static_cast<uint32_t>(62 + runs.size()), 4);
        put(10, 62, 4);
        put(14, 40, 4);
        put(18, 3, 4);
        put(22, 2, 4);
        put(26, 1, 2);
        put(28, static_cast<uint32_t>(bits), 2);
        put(30, bits == 8 ? 1 : 2, 4);
        put(46, 2, 4);
        put(54, 0x00302010, 4); // entry 0
        put(58, 0x00605040, 4); // entry 1
        return h + runs;
    };
    TempFile pastRow("pastrow.bmp", rle(8, std::string("\0\4\1\1\1\1\0\1", 8)));
    TempFile pastRow4("pastrow4.bmp", rle(4, std::string("\0\4\x11\x11\0\1", 6)));
    TempFile jumpOut("jump.bmp", rle(8, std::string("\0\2\0\5\3\1\0\1", 8)));
    const char* tooLarge = "[CObj::OpenMTL] Texture image of more than 67108864 pixels left out: ";
    const char* malformed = "[CObj::OpenMTL] Texture image left out, its header is cut short or malformed: ";
    struct Case {
        const TempFile* image;
        const char* message;
    } cases[] = {
        {&pnm, "[CObj::OpenMTL] Texture image left out, it is no PNG, JPEG, BMP, GIF, TIFF or TGA image: "},
        {&big, tooLarge},
        {&noMap, malformed},
        {&noMapRle, malformed},
        {&emptyMap, malformed},
        {&wideIndex, malformed},
        {&laterMap, malformed},
        {&laterMapRgb, malformed},
        {&mapRgb16, malformed},
        {&pastRow, malformed},
        {&pastRow4, malformed},
        {&jumpOut, malformed},
        {&wideFrame, tooLarge},
        {&codeSize, malformed},
        {&noRows, malformed}};
    for (const Case& c : cases) {
        TempFile mtl("z.mtl", "newmtl m\nKd 0 0 1\nmap_Kd " + c.image->Path().filename().string() + "\n");
        std::vector<VOQ::SMtl> mtls;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos)
            << c.image->Path();
        ASSERT_EQ(mtls.size(), 1u);
        EXPECT_FALSE(mtls[0].image.IsOk()) << c.image->Path();
        EXPECT_EQ(mtls[0].color, SColor(0, 0, 255));
    }
    // A colour-mapped image with its map from entry 0 and indices of 8 bits
    // loads: index 1 is the second entry.
    std::string sound = mapped(1, 1, 2);
    sound[18 + 3] = 0x10;
    TempFile soundMap("sound.tga", sound);
    TempFile mtl("z.mtl", "newmtl m\nmap_Kd " + soundMap.Path().filename().string() + "\n");
    std::vector<VOQ::SMtl> mtls;
    ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
    ASSERT_TRUE(mtls[0].image.IsOk());
    EXPECT_EQ(mtls[0].image.GetRed(0, 0), 0x40);
    EXPECT_EQ(mtls[0].image.GetBlue(0, 0), 0x10);

    // Runs that stay inside the image load: a row of entry 1 given one by
    // one, a jump to the last row and a run of entry 0 there.
    TempFile inside("inside.bmp", rle(8, std::string("\0\3\1\1\1\0\0\2\0\1\3\0\0\1", 14)));
    mtl.Write("newmtl m\nmap_Kd " + inside.Path().filename().string() + "\n");
    ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
    ASSERT_TRUE(mtls[0].image.IsOk());
    EXPECT_EQ(mtls[0].image.GetRed(2, 1), 0x60); // the first row is the bottom one
    EXPECT_EQ(mtls[0].image.GetRed(2, 0), 0x30);

    // Rows coded with their padding to 4 pixels, a run past each row's end,
    // read as other readers read them: bottom row 1 1 0, top row 0 1 1.
    TempFile padded("padded.bmp", rle(8, std::string("\2\1\1\0\1\1\0\0\1\0\2\1\1\0\0\0\0\1", 18)));
    mtl.Write("newmtl m\nmap_Kd " + padded.Path().filename().string() + "\n");
    ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
    ASSERT_TRUE(mtls[0].image.IsOk());
    std::string reds;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) reds += mtls[0].image.GetRed(x, y) == 0x60 ? '1' : '0';
    EXPECT_EQ(reds, "011110");
}

namespace {

// Each texture type saved small loads; the same file with its header's sizes
// set to w x h is left out, and expect judges the standard error output of
// that read.
void SizedTexturesAreLeftOut(int w, int h,
                             const std::function<void(const std::string& err, const TempFile& file)>& expect)
{
    struct Case {
        wxBitmapType type;
        const char* ext;
        int at;    // of the width, the height after it; -1: in a JPEG's frame header
        bool big;  // big-endian
        int bytes; // of each size
    } cases[] = {
        {wxBITMAP_TYPE_PNG, "png", 16, true, 4},  {wxBITMAP_TYPE_JPEG, "jpg", -1, true, 2},
        {wxBITMAP_TYPE_GIF, "gif", 6, false, 2},  {wxBITMAP_TYPE_TGA, "tga", 12, false, 2},
        {wxBITMAP_TYPE_BMP, "bmp", 18, false, 4}, {wxBITMAP_TYPE_TIFF, "tif", 0, false, 0}, // loads only
    };
    // The application has the BMP handler from the GUI library's start.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
    wxImage img(3, 2);
    img.SetRGB(wxRect(0, 0, 3, 2), 40, 80, 120);
    // The GUI library saves no true-colour GIF: one of 1 x 1 pixels.
    const std::string gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02"
                          "D\x01\0;",
                          35);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        TempFile file(std::string("s.") + c.ext, gif);
        if (c.type != wxBITMAP_TYPE_GIF) ASSERT_TRUE(img.SaveFile(wxString(file.W()), c.type));
        std::string bytes;
        {
            std::ifstream is(file.Path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
        }
        TempFile mtl("s.mtl", "newmtl m\nmap_Kd " + file.Path().filename().string() + "\n");
        std::vector<VOQ::SMtl> mtls;
        ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
        ASSERT_EQ(mtls.size(), 1u);
        ASSERT_TRUE(mtls[0].image.IsOk());
        EXPECT_EQ(mtls[0].image.GetWidth(), c.type == wxBITMAP_TYPE_GIF ? 1 : 3);
        if (c.bytes == 0) continue;

        size_t at = static_cast<size_t>(c.at);
        if (c.at < 0) {
            at = std::string::npos;
            for (size_t k = 2; k + 9 <= bytes.size() && at == std::string::npos; ++k)
                if (static_cast<unsigned char>(bytes[k]) == 0xFF &&
                    (static_cast<unsigned char>(bytes[k + 1]) | 2) == 0xC2)
                    at = k + 5;
            ASSERT_NE(at, std::string::npos);
        }
        // A JPEG frame header gives the height first.
        const int sizes[2] = {c.at < 0 ? h : w, c.at < 0 ? w : h};
        for (int f = 0; f < 2; ++f)
            for (int b = 0; b < c.bytes; ++b) {
                const int shift = 8 * (c.big ? c.bytes - 1 - b : b);
                bytes[at + static_cast<size_t>(f * c.bytes + b)] =
                    static_cast<char>((sizes[f] >> shift) & 0xFF);
            }
        file.Write(bytes);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
        expect(testing::internal::GetCapturedStderr(), file);
        EXPECT_FALSE(mtls[0].image.IsOk());
    }
}

} // namespace

TEST_F(ObjReader, TextureSizesAreReadFromEachTypesHeader)
{
    // 9000 x 9000 pixels are left out before the GUI library allocates them.
    SizedTexturesAreLeftOut(9000, 9000, [](const std::string& err, const TempFile&) {
        EXPECT_NE(err.find("left out"), std::string::npos);
    });
}

TEST_F(ObjReader, TexturesRefusedByThePictureCheckGiveItsReason)
{
    // With the handlers as the application installs them, behind the
    // picture checks: a texture whose header declares a picture that its
    // file cannot plausibly hold (4000 x 3000, within the texture budget) is
    // left out with the check's reason, not as an image of no known type;
    // the same files whole load through the same readers.
    VOQ::InitImageHandlers();
    SizedTexturesAreLeftOut(4000, 3000, [](const std::string& err, const TempFile& file) {
        EXPECT_EQ(err, "[CObj::OpenMTL] Texture image left out, Picture size implausible for the file: " +
                           file.Path().string() + "\n");
    });
    // A run-length coded BMP alike: its rows are read by our own decoder,
    // which must not build what the check refuses.
    std::string runs(62, '\0');
    auto put = [&runs](size_t at, uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) runs[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    runs[0] = 'B';
    runs[1] = 'M';
    put(10, 62, 4);
    put(14, 40, 4);
    put(18, 4000, 4);
    put(22, 3000, 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(30, 1, 4);
    put(46, 2, 4);
    runs += std::string("\0\1", 2); // the end of the picture, all of colour 0
    TempFile blank("blank.bmp", runs);
    TempFile mtl("b.mtl", "newmtl m\nmap_Kd " + blank.Path().filename().string() + "\n");
    std::vector<VOQ::SMtl> mtls;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[CObj::OpenMTL] Texture image left out, Picture size implausible for the file: " +
                  blank.Path().string() + "\n");
    ASSERT_EQ(mtls.size(), 1u);
    EXPECT_FALSE(mtls[0].image.IsOk());

    // Textures whose data ends early, or is coded as no reader decodes:
    // each was read as a picture of up to 8192 x 7900 pixels, four of them
    // 1.35 GB for 4 KB of files. A fax page of 8 bytes of data padded to
    // 1,000 (what a whole blank page of its rows takes), 143 bytes of TIFF
    // of 1600 samples a pixel coded as none knows, and a GIF frame of
    // 16129 x 1 pixels with codes for one.
    TempFile fax("fax.tif", hand_tiff::HandTiff(8192, 7900, 4, 1, 1, std::string(8, '\xff'), 1000));
    TempFile samples("samples.tif", hand_tiff::HandTiff(16658, 35, 0, 1600, 8, "", 143));
    TempFile frame(
        "frame.gif",
        std::string("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\x3f\1\0\0\2\2\x44\1\0;", 35));
    for (const auto& [file, reason] : {std::pair<const TempFile*, const char*>{&fax, "Picture data error"},
                                       {&samples, "Picture compression not supported"},
                                       {&frame, "Truncated picture data"}}) {
        mtl.Write("newmtl m\nmap_Kd " + file->Path().filename().string() + "\n");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(CObj::OpenMTL(mtl.W().c_str(), &mtls));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CObj::OpenMTL] Texture image left out, " +
                                                              std::string(reason) + ": " +
                                                              file->Path().string() + "\n");
        ASSERT_EQ(mtls.size(), 1u);
        EXPECT_FALSE(mtls[0].image.IsOk());
    }
    // The other tests of the suite read through the GUI library's own handlers.
    wxImage::CleanUpHandlers();
    wxImage::AddHandler(new wxBMPHandler);
    wxInitAllImageHandlers();
}

TEST_F(ObjReader, TexturesOfOneModelShareOneBudget)
{
    // Two blank grey pictures of 8192 x 4097 pixels, some 33 KB each, whose
    // pixels together pass 8192 x 8192: the second is left out, whatever
    // library names it.
    TempFile a("budget_a.png"), b("budget_b.png");
    {
        wxImage blank(8192, 4097);
        blank.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY);
        ASSERT_TRUE(blank.SaveFile(wxString(a.W()), wxBITMAP_TYPE_PNG));
    }
    std::filesystem::copy_file(a.Path(), b.Path(), std::filesystem::copy_options::overwrite_existing);
    const std::string left = "[CObj::OpenMTL] Texture images of more than 67108864 pixels in all left out: ";
    TempFile both("budget.mtl", "newmtl a\nmap_Kd " + a.Path().filename().string() + "\nnewmtl b\nmap_Kd " +
                                    b.Path().filename().string() + "\n");
    std::vector<VOQ::SMtl> mtls;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CObj::OpenMTL(both.W().c_str(), &mtls));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), left + b.Path().string() + "\n");
    ASSERT_EQ(mtls.size(), 2u);
    EXPECT_TRUE(mtls[0].image.IsOk());
    EXPECT_FALSE(mtls[1].image.IsOk());

    TempFile libA("budget_la.mtl", "newmtl a\nmap_Kd " + a.Path().filename().string() + "\n");
    TempFile libB("budget_lb.mtl", "newmtl b\nmap_Kd " + b.Path().filename().string() + "\n");
    TempFile obj("budget.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nmtllib " + libA.Path().filename().string() +
                                   "\nmtllib " + libB.Path().filename().string() + "\nusemtl b\nf 1 2 3\n");
    CObj o;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(o.Open(obj.W().c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), left + b.Path().string() + "\n");
}

TEST_F(ObjReader, NamesFromTheFileOpenOnlyWhatTheyName)
{
    // A name cut short by a NUL byte would open another file than the one
    // the line names.
    TempFile mtl("n.mtl", "newmtl red\nKd 1 0 0\n");
    const std::string name = mtl.Path().filename().string();
    testing::internal::CaptureStderr();
    Exported e = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nmtllib " + name + std::string("\0.x", 3) +
                      "\nusemtl red\nf 1 2 3\n");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(e.tris.size(), 1u);
    EXPECT_TRUE(e.colors.empty());

    TempFile png("n.png");
    {
        wxImage img(2, 2);
        img.SetRGB(wxRect(0, 0, 2, 2), 10, 20, 30);
        ASSERT_TRUE(img.SaveFile(wxString(png.W()), wxBITMAP_TYPE_PNG));
    }
    TempFile mtl2("n2.mtl", "newmtl m\nKd 0 0 1\nmap_Kd " + png.Path().filename().string() +
                                std::string("\0.x", 3) + "\n");
    std::vector<VOQ::SMtl> mtls;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CObj::OpenMTL(mtl2.W().c_str(), &mtls));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(mtls.size(), 1u);
    EXPECT_FALSE(mtls[0].image.IsOk());

    // A device named as a library or texture is no file to read: it would
    // never end (or never start).
    const std::string up = "../../../../../../../../../../../../../../../..";
    testing::internal::CaptureStderr();
    e = Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nmtllib " + up + "/dev/zero\nf 1 2 3\n");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.tris.size(), 1u);
    TempFile mtl3("n3.mtl", "newmtl m\nmap_Kd " + up + "/dev/zero\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(CObj::OpenMTL(mtl3.W().c_str(), &mtls));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(mtls.size(), 1u);
    EXPECT_FALSE(mtls[0].image.IsOk());
}

TEST_F(ObjReader, LibrariesAndImagesNamedAgainAreReadOnce)
{
    TempFile png("once.png");
    {
        wxImage img(4, 4);
        img.SetRGB(wxRect(0, 0, 4, 4), 10, 20, 30);
        ASSERT_TRUE(img.SaveFile(wxString(png.W()), wxBITMAP_TYPE_PNG));
    }
    const std::string image = png.Path().filename().string();
    // Many materials on one texture atlas, and a second library naming it
    // under another spelling.
    std::string many;
    for (int k = 0; k < 40; ++k) many += "newmtl m" + std::to_string(k) + "\nmap_Kd " + image + "\n";
    TempFile a("a.mtl", many + "newmtl plain\nKd 1 0 0\n");
    TempFile b("b.mtl", "newmtl m0\nmap_Ka ./" + image + "\n");
    const std::string libA = a.Path().filename().string(), libB = b.Path().filename().string();

    std::vector<VOQ::SMtl> mtls;
    ASSERT_TRUE(CObj::OpenMTL(a.W().c_str(), &mtls));
    ASSERT_EQ(mtls.size(), 41u);
    for (size_t k = 0; k < 40; ++k) {
        ASSERT_TRUE(mtls[k].image.IsOk()) << k;
        EXPECT_EQ(mtls[k].image.GetData(), mtls[0].image.GetData()) << k; // one copy of the pixels
    }

    TempFile self("self.obj");
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n";
    const std::string textured = "usemtl m7\nf 1/1 2/1 3/1\n";
    std::string alternating, selfText = tri + "newmtl blue\nKd 0 0 1\n";
    for (int k = 0; k < 84; ++k) alternating += "mtllib " + libA + "\nmtllib missing.mtl\n";
    for (int k = 0; k < 500; ++k) selfText += "mtllib " + self.Path().filename().string() + "\nmtllib x\n";
    self.Write(selfText + "mtllib " + self.Path().filename().string() + "\nusemtl blue\nf 1 2 3\n");
    struct Case {
        const char* what;
        std::string text;
        int64_t reads, decodes;
        SColor color;
    } cases[] = {
        {"alternating with a missing name", tri + alternating + "mtllib " + libA + "\n" + textured, 2, 1,
         SColor(10, 20, 30)},
        {"spellings of one file",
         tri + "mtllib " + libA + "\nmtllib ./" + libA + "\nmtllib .//" + libA + "\n" + textured, 1, 1,
         SColor(10, 20, 30)},
        {"two libraries, one image",
         tri + "mtllib " + libA + "\nmtllib " + libB + "\nusemtl m0\nf 1/1 2/1 3/1\nmtllib " + libA + "\n" +
             textured,
         2, 1, SColor(10, 20, 30)},
        {"an untextured material", tri + "mtllib " + libA + "\nusemtl plain\nf 1 2 3\n", 1, 1,
         SColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        TempFile obj("o.obj", c.text);
        CObj o;
        VOQ::SObjReadCounts counts;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(o.Open(obj.W().c_str(), &counts)) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(counts.libraryReads, c.reads) << c.what;
        EXPECT_EQ(counts.imageDecodes, c.decodes) << c.what;
        ASSERT_EQ(o.FaceColors().size(), static_cast<size_t>(o.FaceCount())) << c.what;
        EXPECT_EQ(o.FaceColors().back(), c.color) << c.what;
        // A missing library is reported once, not at every line naming it.
        const size_t first = err.find("Failed to open");
        EXPECT_TRUE(first == std::string::npos || err.find("Failed to open", first + 1) == std::string::npos)
            << c.what;
    }

    // An OBJ naming itself as its library reads itself once (the MTL lines
    // in it are its materials), not once a line.
    CObj o;
    VOQ::SObjReadCounts counts;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(o.Open(self.W().c_str(), &counts));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(counts.libraryReads, 2);
    EXPECT_EQ(counts.imageDecodes, 0);
    ASSERT_EQ(o.FaceColors().size(), 1u);
    EXPECT_EQ(o.FaceColors()[0], SColor(0, 0, 255));
}
