/*
 * Packs the shared header records into little-endian bytes by shifts, so the bytes in a file do
 * not depend on the host's byte order, and moves each record through a stream as one 48-byte
 * buffer. Integers go out low byte first; a double goes out as its 64-bit pattern, low half first.
 * WritePacked and ReadPacked call a record's Pack or Unpack around that buffer, and Unpack runs
 * only after all the bytes have arrived. The font and printer records get their value checks,
 * face-name copying and text form here.
 */
#include "voq/foundation/Records.h"

#include <cstring>
#include <iostream>
#include <string>

namespace VOQ {

namespace {

void PutU32(unsigned char* b, uint32_t v)
{
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetU32(const unsigned char* b)
{
    // Each byte is widened to uint32_t before its shift; shifted as the int it promotes to, a byte
    // of 0x80 or more moved by 24 would leave int's range.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Negative values pass through uint32_t modulo 2^32: -1 is written as four 0xFF bytes and reads
// back as -1.
void PutI32(unsigned char* b, int32_t v) { PutU32(b, static_cast<uint32_t>(v)); }

int32_t GetI32(const unsigned char* b) { return static_cast<int32_t>(GetU32(b)); }

void PutF64(unsigned char* b, double v)
{
    uint64_t u;
    // memcpy moves the bit pattern without reading the double through an integer type; 1.0 is
    // written as the bytes 00 00 00 00 00 00 F0 3F.
    std::memcpy(&u, &v, 8);
    PutU32(b, static_cast<uint32_t>(u));
    PutU32(b + 4, static_cast<uint32_t>(u >> 32));
}

double GetF64(const unsigned char* b)
{
    const uint64_t u = static_cast<uint64_t>(GetU32(b)) | static_cast<uint64_t>(GetU32(b + 4)) << 32;
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

bool WriteBytes(std::ostream& os, const unsigned char* b, int n)
{
    os.write(reinterpret_cast<const char*>(b), n);
    // The result also reflects any earlier failure of os.
    return static_cast<bool>(os);
}

bool ReadBytes(std::istream& is, unsigned char* b, int n)
{
    is.read(reinterpret_cast<char*>(b), n);
    // gcount catches a stream that ended early, and bad catches a read error.
    return is.gcount() == n && !is.bad();
}

// A fixed-size header written and read through its Pack/Unpack buffer.
template <class R> bool WritePacked(std::ostream& os, const R& r)
{
    unsigned char b[R::kBytes];
    r.Pack(b);
    return WriteBytes(os, b, R::kBytes);
}

template <class R> bool ReadPacked(std::istream& is, R& r)
{
    unsigned char b[R::kBytes];
    // Unpack runs only after a full read, so a short read leaves r as it was.
    if (!ReadBytes(is, b, R::kBytes)) return false;
    r.Unpack(b);
    return true;
}

} // namespace

// ---------------------------------------------------------------- SImgHeader

SImgHeader::SImgHeader()
    : headerSize(kBytes), dataSize(0), elemSize(1), width(0), height(0), depth(0), xSpacing(1.0),
      ySpacing(1.0), zSpacing(1.0)
{}

bool SImgHeader::SetVitalInfo(int elemSize_, int width_, int height_, int depth_)
{
    // Magnitudes are checked factor by factor, so that no partial product can
    // leave 64 bits before it is known to exceed the 32-bit field.
    const int f[4] = {elemSize_, width_, height_, depth_};
    bool negative = false;
    bool zero = false;
    uint64_t size = 1;
    bool tooLarge = false;
    for (int v : f) {
        if (v == 0) zero = true;
        // A negative extent is never a size, even when two of them would
        // multiply to a positive product.
        if (v < 0) negative = true;
        // The negation is done in int64_t, so INT_MIN gives 2^31 instead of overflowing int.
        const uint64_t m = v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
        // Before each product, size is at most UINT32_MAX and m at most 2^31, so size never passes
        // 2^63; once tooLarge is set, multiplying stops.
        if (!tooLarge) {
            size *= m;
            // For example, (4, 65536, 65536, 1) reaches 2^34 at the third factor and fails.
            if (size > UINT32_MAX) tooLarge = true;
        }
    }
    // A zero factor wins: the size is 0 and the call succeeds even when another factor is negative
    // or the product so far was too large.
    if (zero) {
        size = 0;
    } else if (negative || tooLarge) {
        std::cerr << "[SImgHeader::SetVitalInfo] Data size out of range: " << elemSize_ << " x " << width_
                  << " x " << height_ << " x " << depth_ << '\n';
        return false;
    }
    // Fields change only here, after every check, so a failed call leaves the header unchanged.
    headerSize = kBytes;
    dataSize = static_cast<uint32_t>(size);
    elemSize = elemSize_;
    width = width_;
    height = height_;
    depth = depth_;
    return true;
}

void SImgHeader::Pack(unsigned char* b) const
{
    PutU32(b, headerSize);
    PutU32(b + 4, dataSize);
    PutI32(b + 8, elemSize);
    PutI32(b + 12, width);
    PutI32(b + 16, height);
    PutI32(b + 20, depth);
    PutF64(b + 24, xSpacing);
    PutF64(b + 32, ySpacing);
    PutF64(b + 40, zSpacing);
}

void SImgHeader::Unpack(const unsigned char* b)
{
    // Values are taken as read; nothing here checks headerSize or dataSize against the other
    // fields.
    headerSize = GetU32(b);
    dataSize = GetU32(b + 4);
    elemSize = GetI32(b + 8);
    width = GetI32(b + 12);
    height = GetI32(b + 16);
    depth = GetI32(b + 20);
    xSpacing = GetF64(b + 24);
    ySpacing = GetF64(b + 32);
    zSpacing = GetF64(b + 40);
}

bool SImgHeader::Write(std::ostream& os) const { return WritePacked(os, *this); }

bool SImgHeader::Read(std::istream& is) { return ReadPacked(is, *this); }

// ---------------------------------------------------------------- SFigHeader

SFigHeader::SFigHeader()
    : headerSize(kBytes), dataSize(0), figCount(0), reserved(0), figType(0), xCount(0), yCount(0), zCount(0),
      xType(7), yType(7), zType(7), colorCount(0)
{}

bool SFigHeader::IsValid() const
{
    // Only the three type codes are checked, not the counts or sizes.
    auto ok = [](int32_t t) { return t >= 1 && t <= 8; };
    return ok(xType) && ok(yType) && ok(zType);
}

void SFigHeader::Pack(unsigned char* b) const
{
    // Word i goes at offset 4 i in declaration order; Pack's and Unpack's tables must keep the
    // same order.
    const int32_t w[12] = {headerSize, dataSize, figCount, reserved, figType, xCount,
                           yCount,     zCount,   xType,    yType,    zType,   colorCount};
    for (int i = 0; i < 12; ++i) PutI32(b + 4 * i, w[i]);
}

void SFigHeader::Unpack(const unsigned char* b)
{
    int32_t* w[12] = {&headerSize, &dataSize, &figCount, &reserved, &figType, &xCount,
                      &yCount,     &zCount,   &xType,    &yType,    &zType,   &colorCount};
    for (int i = 0; i < 12; ++i) *w[i] = GetI32(b + 4 * i);
}

bool SFigHeader::Write(std::ostream& os) const { return WritePacked(os, *this); }

bool SFigHeader::Read(std::istream& is) { return ReadPacked(is, *this); }

// ---------------------------------------------------------------- SFontInfo

SFontInfo::SFontInfo() : pointSize(12), family(0), style(0), weight(0), underline(0), faceName()
{
    SetFaceName("Arial");
}

SFontInfo::SFontInfo(int pointSize_, int family_, int style_, int weight_, const char* faceName_)
    : pointSize(pointSize_), family(family_), style(style_), weight(weight_), underline(0), faceName()
{
    SetFaceName(faceName_);
}

void SFontInfo::SetFaceName(const char* name)
{
    // The whole buffer is cleared and at most kFaceSize - 1 = 31 bytes are copied, so byte 31 and
    // every byte after the name stay zero; a null name leaves the name empty.
    std::memset(faceName, 0, sizeof(faceName));
    if (!name) return;
    const size_t n = strnlen(name, kFaceSize - 1);
    std::memcpy(faceName, name, n);
}

std::ostream& operator<<(std::ostream& os, const SFontInfo& font)
{
    // The bound is kFaceSize, so a faceName filled directly without a terminator is not read past
    // its end.
    const size_t n = strnlen(font.faceName, SFontInfo::kFaceSize);
    // Formatted apart from the stream so that its locale cannot group digits.
    std::string s = std::to_string(font.pointSize) + ' ' + std::to_string(font.family) + ' ' +
                    std::to_string(font.style) + ' ' + std::to_string(font.weight) + ' ' +
                    std::to_string(static_cast<int>(font.underline)) + ' ';
    // underline was widened to int above, so it prints as 0 or 1 and not as a character; the
    // default font gives "12 0 0 0 0 Arial".
    s.append(font.faceName, n);
    // One unformatted write, so the stream's width and fill do not apply.
    os.write(s.data(), static_cast<std::streamsize>(s.size()));
    return os;
}

// ---------------------------------------------------------------- SPrinter

SPrinter::SPrinter() : kind(0), x(100.0), y(100.0), z(100.0), speed(1.0) {}

SPrinter::SPrinter(int kind_, double x_, double y_, double z_, double speed_)
    : kind(kind_), x(x_), y(y_), z(z_), speed(speed_)
{}

void SPrinter::Set(int kind_, double x_, double y_, double z_, double speed_)
{
    kind = kind_;
    x = x_;
    y = y_;
    z = z_;
    speed = speed_;
}

// Comparisons with a NaN are false, so a NaN size or speed is invalid.
bool SPrinter::IsValid() const { return (kind == 0 || kind == 1) && x > 0 && y > 0 && z > 0 && speed > 0; }

double SPrinter::Volume() const { return x * y * z; }

bool SPrinter::operator==(const SPrinter& p) const
{
    // The comparisons are exact, and a NaN field makes a printer unequal to itself.
    return kind == p.kind && x == p.x && y == p.y && z == p.z && speed == p.speed;
}

} // namespace VOQ
