// Shared plain records that reach files:
//  - SImgHeader: the 48-byte header of every 2D image and volume;
//  - SFigHeader: the 48-byte header of one figure of the figure document;
//  - SFontInfo: a font description with a one-line text form;
//  - SPrinter: the build volume of a 3D printer.
// The binary headers are read and written field by field, little-endian,
// whatever the host's byte order: Pack/Unpack work on 48-byte buffers,
// Write/Read on streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

namespace VOQ {

// Header of an image or volume; its 48-byte form begins every raw image file.
// Offsets: 0 header size, 4 data size (u32), 8 element size, 12 width (also
// the row stride), 16 height, 20 depth (i32), 24/32/40 x/y/z spacing (double).
struct SImgHeader {
    static constexpr int kBytes = 48;

    uint32_t headerSize; // bytes in front of the pixel data
    uint32_t dataSize;   // bytes of pixel data
    int32_t elemSize;    // bytes per pixel or voxel
    int32_t width;       // in elements
    int32_t height;      // in rows
    int32_t depth;       // in slices, 1 for a 2D image
    double xSpacing;
    double ySpacing;
    double zSpacing;

    // 48, 0, 1, 0, 0, 0, spacings 1.0.
    SImgHeader();

    // Sets header size 48, the four sizes and data size = their product,
    // formed in 64 bits; leaves the spacings. When the product is negative or
    // does not fit the 32-bit field, prints a message, changes nothing and
    // returns false.
    bool SetVitalInfo(int elemSize, int width, int height, int depth);

    // Little-endian 48-byte form.
    void Pack(unsigned char* bytes) const;
    void Unpack(const unsigned char* bytes);
    // Writes or reads the 48 bytes; false when the stream fails or, for Read,
    // ends early (the header then stays unchanged).
    bool Write(std::ostream& os) const;
    bool Read(std::istream& is);
};

static_assert(sizeof(uint32_t) == 4 && sizeof(int32_t) == 4 && sizeof(double) == 8,
              "header fields have fixed widths");
static_assert(sizeof(SImgHeader) == SImgHeader::kBytes, "SImgHeader is 48 bytes without gaps");
static_assert(offsetof(SImgHeader, dataSize) == 4 && offsetof(SImgHeader, elemSize) == 8 &&
                  offsetof(SImgHeader, width) == 12 && offsetof(SImgHeader, height) == 16 &&
                  offsetof(SImgHeader, depth) == 20 && offsetof(SImgHeader, xSpacing) == 24 &&
                  offsetof(SImgHeader, ySpacing) == 32 && offsetof(SImgHeader, zSpacing) == 40,
              "SImgHeader's memory image is its file layout");

// Header of one figure: twelve signed 32-bit words (file layout, 48 bytes).
struct SFigHeader {
    static constexpr int kBytes = 48;

    int32_t headerSize; // 48
    int32_t dataSize;   // bytes of the figure's buffer: X, Y, Z channels, then 3 per colour
    int32_t figCount;   // figures of the document (1 in a single-figure buffer)
    int32_t reserved;   // 0
    int32_t figType;    // an EFigType code
    int32_t xCount;     // element counts of the X, Y and Z channels
    int32_t yCount;
    int32_t zCount;
    int32_t xType; // EDataType codes 1..8 of the channels (7 float32)
    int32_t yType;
    int32_t zType;
    int32_t colorCount; // RGB byte triples after the channels

    // 48, then zeros, element types 7.
    SFigHeader();

    // True when each of the three element type codes lies in 1..8.
    bool IsValid() const;

    void Pack(unsigned char* bytes) const;
    void Unpack(const unsigned char* bytes);
    bool Write(std::ostream& os) const;
    bool Read(std::istream& is);
};

static_assert(sizeof(SFigHeader) == SFigHeader::kBytes, "SFigHeader is twelve 32-bit words");
static_assert(offsetof(SFigHeader, figType) == 16 && offsetof(SFigHeader, xType) == 32 &&
                  offsetof(SFigHeader, colorCount) == 44,
              "SFigHeader's memory image is its file layout");

// A font: point size, the GUI library's family, style and weight codes
// (70 default family, 90 normal, 93 italic, 400 normal, 700 bold), an
// underline flag and a face name of at most 31 characters.
struct SFontInfo {
    static constexpr int kFaceSize = 32;

    int32_t pointSize;
    int32_t family;
    int32_t style;
    int32_t weight;
    unsigned char underline;  // 0 or 1
    char faceName[kFaceSize]; // NUL-terminated

    // 12, 0, 0, 0, not underlined, "Arial".
    SFontInfo();
    // Underline 0; a face name longer than 31 characters is cut (null gives "").
    SFontInfo(int pointSize, int family, int style, int weight, const char* faceName);

    // Copies a face name, cut to 31 characters.
    void SetFaceName(const char* name);
};

// Text form: "size family style weight underline face", one blank between the
// items, nothing before or after; the face name runs to the end, blanks
// included, so it is always the last item on its line.
std::ostream& operator<<(std::ostream& os, const SFontInfo& font);

// Build volume of a 3D printer: kind 0 or 1 (the mesh's modular cut measures
// parts by it), sizes x, y, z and a positive speed, the volume printed in a
// unit of time, that the modular cut divides part volumes by.
struct SPrinter {
    int32_t kind;
    double x;
    double y;
    double z;
    double speed;

    // Kind 0, sizes 100, speed 1.
    SPrinter();
    SPrinter(int kind, double x, double y, double z, double speed);
    void Set(int kind, double x, double y, double z, double speed);

    // Kind 0 or 1 and all four values greater than 0.
    bool IsValid() const;
    // x * y * z.
    double Volume() const;

    bool operator==(const SPrinter& p) const;
    bool operator!=(const SPrinter& p) const { return !(*this == p); }
};

} // namespace VOQ
