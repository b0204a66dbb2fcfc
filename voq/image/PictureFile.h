// The GUI library's picture files, handed to its readers only after a look
// of our own.
//
// wxWidgets' readers trust their headers: a colour-mapped TGA without a
// colour map makes the 3.2 reader read through a null pointer, an IFF of
// width 0 divides by zero, and a header of a few bytes sizes a picture of
// gigabytes. So a file goes to one reader only, of the kind its name says
// (or, for a name of no picture kind, its signature says), when its leading
// bytes are of that kind and the header fields that reader trusts are sound.
//
// Kinds (wxBitmapType): BMP, PNG, JPEG, GIF, PCX, PNM, TIFF, TGA, ICO, CUR,
// ANI, IFF, XPM.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <wx/ffile.h>
#include <wx/gdicmn.h>

class wxFFileInputStream;
class wxImage;
class wxInputStream;
class wxString;

namespace VOQ {

// The picture kind the file name's extension names, letter case ignored:
// bmp, png, jpg, jpeg, gif, pcx, pnm, pbm, pgm, ppm, tif, tiff, tga, ico,
// cur, ani, iff, xpm; wxBITMAP_TYPE_INVALID for any other.
wxBitmapType PictureTypeOfName(const wxString& path);

// The picture kind whose signature the stream starts with, from its current
// position (left there); wxBITMAP_TYPE_INVALID when none. TGA has no
// signature and is never found so.
wxBitmapType PictureTypeOfBytes(wxInputStream& stream);

// Decoded bytes that a file of this many bytes may plausibly make: deflate
// expands at most about a thousand times, so a header alone never sizes a
// huge picture. A picture of w × h pixels is plausible when w × h × 4 is
// at most this; plain grey or palette PNG and plain GIF pictures compress
// further, so a PNG is also plausible when its rows before deflate are at
// most 2048 bytes for each byte of the file, and a GIF when its pixels fit
// the file's bytes read as 12-bit codes of 4096 pixels each, and a bilevel
// TIFF when its rows of packed bits are at most 2048 bytes for each byte of
// the file, or, fax coded, its rows at most 8 for each byte; each only up to
// 8192 × 8192 pixels, since the reader builds 3 or 4 bytes a pixel.
uint64_t PlausiblePictureBytes(uint64_t fileBytes);

// Empty when the stream, from its current position to its end, is a file of
// the given kind that the GUI library's reader of that kind can be given:
// the kind's signature, header fields in the range that reader handles, a
// picture of at least one pixel that is plausible for the file's size
// (every frame of an animation counted), for data stored without
// compression all its bytes, for run-length coded BMP rows runs that stay
// inside the picture, for GIF frames codes that cover every pixel, and for
// TIFF samples and a coding that a reader decodes, whose strips or tiles
// decode to bytes plausible for the file and are each given an offset and
// (but plain strips, read a decoded strip at a time) a byte count in its
// directory, their data inside the file ("Truncated picture data": a
// picture of many strips whose file gives a few is not made up of the
// others); a bilevel TIFF page held to that
// only by its allowance, and any fax coded one, must decode to its end
// (Group 3 rows that do not decode fewer than half of them). A TIFF whose
// decoder reports data that ends early or does not decode while the reader
// runs is refused all the same ("Picture data error"), as is one whose JPEG
// data, decoded again when it warned (libjpeg passes on only the first
// warning of a stream), has a warning of data lost, or a restart marker
// that its decoder takes for one of the next or last two; warnings of data
// it recovers from (bytes out of place in a JPEG stream, a restart marker
// it skips, a later JFIF version, fax rows of another length than the
// page) do not refuse it. Otherwise the reason, such as "Not a PNG file" or
// "Colour-mapped TGA without a colour map". The stream must be seekable;
// it is left where it was.
std::string PictureFault(wxBitmapType type, wxInputStream& stream);

// One load of a picture file: the file opened once and checked once by
// PictureFault as a file of the given kind (wxBITMAP_TYPE_INVALID: of the
// kind its signature shows), then given to the GUI library's reader of that
// kind, which does not check it again.
class CPictureFile {
public:
    CPictureFile(const wxString& path, wxBitmapType type);
    ~CPictureFile();
    CPictureFile(const CPictureFile&) = delete;
    CPictureFile& operator=(const CPictureFile&) = delete;

    // Empty when the reader may be given the file; otherwise why not
    // ("Failed to open" when it cannot be opened). After a Read that failed,
    // why it failed: the reason the reader's data was refused for (a TIFF
    // whose decoder reports an error: "Picture data error"), else "Failed to
    // read the picture".
    const std::string& Fault() const { return m_fault; }
    // The picture, by the reader of the file's kind; false, with *picture
    // unchanged, when Fault() is not empty or the reader fails (with the GUI
    // library's message).
    bool Read(wxImage* picture);

private:
    wxFFile m_file;
    std::unique_ptr<wxFFileInputStream> m_stream;
    wxBitmapType m_type;
    std::string m_fault;
    std::vector<std::string> m_xpmLines; // an XPM file's strings, as checked
    bool m_gifOutside = false;           // a GIF's pixels of colours past their tables, as checked
};

// PictureFault of a file (wxBITMAP_TYPE_INVALID: of the kind its signature
// shows); "Failed to open" when it cannot be opened.
std::string PictureFileFault(const wxString& path, wxBitmapType type);

// Loads a picture file of the given kind (wxBITMAP_TYPE_INVALID: the kind
// its signature shows) into *picture, after PictureFault. On failure writes
// who, a space, the reason (or "Failed to read the picture"), ": " and the
// path to the standard error stream and returns false; *picture is then
// unchanged. A BMP of run-length coded rows, and a binary PNM of two bytes
// a sample, are read by our own decoders, here and behind the handlers of
// InitImageHandlers alike: the GUI library's loses rows of the one (see
// detail::BmpRunsDecode) and takes the other's samples a byte each. PNM
// samples of two bytes are scaled to 8 bits as that reader scales those of
// one, rounded down (65535 of 65535 is 255, 4660 is 18, 5 of 10 is 127);
// PNM samples above the file's maximum are the maximum (that reader
// wrapped them past 255: 32 of 10 gave 48). A TIFF's colour beside
// unassociated alpha is the colour as stored, not multiplied by its alpha
// on the way as libtiff's RGBA interface, which that reader uses, hands
// it on. An animated cursor opens at its first step, the icon it names
// read as an icon file (at its largest size), and a TGA as its descriptor
// places it (rows from the top or the bottom, from the left or the
// right), whatever image origin its header gives, here and behind those
// handlers alike.
bool LoadPicture(const wxString& path, wxBitmapType type, wxImage* picture, const char* who);

// Installs the GUI library's picture handlers, as wxInitAllImageHandlers
// does, each reader behind PictureFault: every wxImage::LoadFile of the
// process, of a given kind or of any kind, then refuses what that check
// refuses (with a wxLog error; a handler's LoadFile called without its
// CanRead also leaves the reason in the image's option
// detail::kPictureFaultOption). An animated cursor's picture count is that
// of its steps, found by the check's walk of its chunks (wxNOT_FOUND when
// the check refuses it), never by the GUI library's reader of the whole
// file. Replaces handlers of the same kinds that are already installed;
// calling it again changes nothing.
void InitImageHandlers();

} // namespace VOQ
