/*
 * Checks the binary headers and small records of the foundation layer. SImgHeader and SFigHeader
 * each write a fixed 48-byte little-endian record whose first field holds 48, read it back field
 * for field and refuse short input. SImgHeader::SetVitalInfo derives dataSize as a product and
 * rejects results that do not fit 32 bits. SFontInfo prints as space-separated numbers followed by
 * its face name, and SPrinter is checked for validity, volume and equality.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <locale>
#include <sstream>
#include <string>

#include "voq/foundation/Records.h"

using VOQ::SFigHeader;
using VOQ::SFontInfo;
using VOQ::SImgHeader;
using VOQ::SPrinter;

namespace {

// Encodes v as four bytes, least significant first, matching how both headers store their integer
// fields; Le32(48) gives the bytes 0x30, 0, 0, 0.
std::string Le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// Eight bytes compared with each of the three spacing fields of a default image header, which
// follow its six integer fields.
const std::string kDoubleOne("\0\0\0\0\0\0\xF0\x3F", 8);

} // namespace

TEST(ImgHeader, DefaultBytesAndRoundTrip)
{
    std::ostringstream os;
    ASSERT_TRUE(SImgHeader().Write(os));
    // Six 4-byte integers then three 8-byte spacings make the 48 bytes; only the third integer of
    // a default header is nonzero, holding 1.
    EXPECT_EQ(os.str(), Le32(48) + Le32(0) + Le32(1) + Le32(0) + Le32(0) + Le32(0) + kDoubleOne + kDoubleOne +
                            kDoubleOne);

    SImgHeader h;
    ASSERT_TRUE(h.SetVitalInfo(2, 640, 480, 1));
    h.xSpacing = 0.25;
    h.zSpacing = -3.5;
    unsigned char bytes[SImgHeader::kBytes];
    h.Pack(bytes);
    // dataSize sits at byte offset 4; 2 x 640 x 480 x 1 = 614400 fits in the low three bytes, so
    // the fourth is not read.
    EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16, 614400);
    SImgHeader back;
    back.Unpack(bytes);
    EXPECT_EQ(back.dataSize, 614400u);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
    EXPECT_EQ(back.xSpacing, 0.25);
    EXPECT_EQ(back.ySpacing, 1.0);
    EXPECT_EQ(back.zSpacing, -3.5);
}

TEST(ImgHeader, TruncatedReadLeavesHeaderUnchanged)
{
    std::ostringstream os;
    SImgHeader src;
    src.SetVitalInfo(1, 3, 3, 1);
    src.Write(os);
    // Cuts the record to 47 bytes so Read fails with one byte missing; the header must then keep
    // its default width and dataSize of 0.
    std::istringstream is(os.str().substr(0, 47));
    SImgHeader h;
    EXPECT_FALSE(h.Read(is));
    EXPECT_EQ(h.width, 0);
    EXPECT_EQ(h.dataSize, 0u);
    std::istringstream full(os.str());
    EXPECT_TRUE(h.Read(full));
    // The full record read into the same header shows a failed Read leaves nothing that blocks a
    // later one; 1 x 3 x 3 x 1 = 9.
    EXPECT_EQ(h.dataSize, 9u);
}

TEST(ImgHeader, SetVitalInfoChecksTheDataSize)
{
    // dataSize is elemSize x width x height x depth in 32 bits: 65535 x 65537 = 4294967295 is the
    // largest that fits, a zero extent gives 0 even beside huge ones, and any negative extent is
    // refused.
    const struct {
        int e, w, h, d;
        bool ok;
        uint32_t size;
    } cases[] = {
        {4, 8, 5, 2, true, 320},
        {1, 65535, 65537, 1, true, 4294967295u},
        {1, 65536, 65536, 1, false, 0}, // 2^32 wraps to 0 in 32 bits
        {8, 2147483647, 2147483647, 2147483647, false, 0},
        {4, 0, 2147483647, 2147483647, true, 0},
        {1, -2, 3, 1, false, 0},
        {1, -2, -3, 1, false, 0}, // two negative extents are no size either
    };
    for (const auto& c : cases) {
        SImgHeader h;
        h.ySpacing = 0.5;
        // Values SetVitalInfo must not touch: ySpacing on every call, and dataSize when the call
        // fails.
        h.dataSize = 77;
        testing::internal::CaptureStderr();
        EXPECT_EQ(h.SetVitalInfo(c.e, c.w, c.h, c.d), c.ok) << c.w << " x " << c.h;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(h.ySpacing, 0.5);
        if (c.ok) {
            EXPECT_EQ(h.dataSize, c.size);
            EXPECT_EQ(h.elemSize, c.e);
            EXPECT_EQ(h.depth, c.d);
            EXPECT_TRUE(err.empty());
        } else {
            EXPECT_EQ(h.dataSize, 77u);
            EXPECT_EQ(h.width, 0);
            // A refused size writes a message starting with the method's tag to stderr and leaves
            // width at 0; a success writes nothing.
            EXPECT_EQ(err.rfind("[SImgHeader::SetVitalInfo]", 0), 0u) << err;
        }
    }
}

TEST(FigHeader, LayoutAndValidity)
{
    SFigHeader h;
    EXPECT_TRUE(h.IsValid());
    std::ostringstream os;
    ASSERT_TRUE(h.Write(os));
    // Twelve 4-byte fields make 48 bytes, the first being 48; the default header holds 7 in the
    // three fields before the last.
    EXPECT_EQ(os.str(), Le32(48) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                            Le32(7) + Le32(7) + Le32(7) + Le32(0));

    // Type values 0, 9 and -1 are each refused in zType and in xType, while 1 and 8 pass below.
    for (int t : {0, 9, -1}) {
        SFigHeader bad;
        bad.zType = t;
        EXPECT_FALSE(bad.IsValid()) << t;
        bad = SFigHeader();
        bad.xType = t;
        EXPECT_FALSE(bad.IsValid()) << t;
    }
    SFigHeader ok;
    ok.xType = 1;
    ok.yType = 8;
    EXPECT_TRUE(ok.IsValid());

    SFigHeader src;
    src.dataSize = 1234;
    src.figCount = 3;
    src.figType = 5;
    src.xCount = -1;
    src.colorCount = 17;
    std::ostringstream bytes;
    src.Write(bytes);
    // colorCount is the last field, bytes 44 to 47.
    EXPECT_EQ(bytes.str().substr(44, 4), Le32(17));
    std::istringstream is(bytes.str());
    SFigHeader back;
    ASSERT_TRUE(back.Read(is));
    // Comparing raw memory shows every field, the negative xCount included, survives the round
    // trip.
    EXPECT_EQ(std::memcmp(&back, &src, sizeof src), 0);
    std::istringstream shortIs(bytes.str().substr(0, 10));
    // Ten bytes are fewer than the 48 Read needs, so it fails.
    EXPECT_FALSE(back.Read(shortIs));
}

TEST(FontInfo, TextFormAndFaceName)
{
    std::ostringstream os;
    os << SFontInfo();
    // The text form is five integers, the last being the underline flag, then the face name after
    // a single space.
    EXPECT_EQ(os.str(), "12 0 0 0 0 Arial");

    SFontInfo times(12, 70, 90, 400, "Times New Roman");
    std::ostringstream t;
    t << times << '|';
    EXPECT_EQ(t.str(), "12 70 90 400 0 Times New Roman|");

    times.underline = 1;
    SFontInfo copy = times;
    std::ostringstream u;
    u << copy;
    EXPECT_EQ(u.str(), "12 70 90 400 1 Times New Roman");

    // Digits are never grouped, whatever the stream's locale.
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
    };
    std::ostringstream g;
    // A locale that would print 1200 as 1,200 shows the numbers are written without digit
    // grouping.
    g.imbue(std::locale(std::locale::classic(), new Grouping));
    g << SFontInfo(1200, 70, 90, 4000, "Arial");
    EXPECT_EQ(g.str(), "1200 70 90 4000 0 Arial");

    const std::string longName(40, 'F');
    // A 40-character name keeps its first 31 characters, with a terminator at index 31.
    SFontInfo cut(9, 70, 93, 700, longName.c_str());
    EXPECT_EQ(std::string(cut.faceName), longName.substr(0, 31));
    EXPECT_EQ(cut.faceName[31], '\0');
}

TEST(Printer, ValidityVolumeAndEquality)
{
    SPrinter def;
    EXPECT_TRUE(def.IsValid());
    // 1e6 matches 100 x 100 x 100, the extents of the printer it is found equal to below.
    EXPECT_EQ(def.Volume(), 1e6);

    // In these cases kinds 0 and 1 with positive extents and speed are valid, while kinds 2 and -1
    // and each zero field are refused.
    const struct {
        SPrinter p;
        bool valid;
    } cases[] = {
        {SPrinter(1, 200, 200, 150, 2.5), true}, {SPrinter(2, 100, 100, 100, 1), false},
        {SPrinter(-1, 100, 100, 100, 1), false}, {SPrinter(0, 0, 100, 100, 1), false},
        {SPrinter(0, 100, 0, 100, 1), false},    {SPrinter(0, 100, 100, 0, 1), false},
        {SPrinter(0, 100, 100, 100, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.p.IsValid(), c.valid) << c.p.kind << " " << c.p.x << " " << c.p.speed;

    SPrinter a(0, 100, 100, 100, 1.0);
    SPrinter b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // Changing only the speed makes the printers unequal, so speed takes part in the comparison.
    b.Set(0, 100, 100, 100, 2.0);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}
