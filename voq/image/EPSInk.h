// EPSInk: where the drawing bodies that the system's EPS writers make put
// ink, so that a document's %%BoundingBox can hold it.
//
// It reads what those bodies are made of: numbers, names, strings, arrays,
// the frame's abbreviations (see EPSFrame.h), arc, arcn, eofill, setdash,
// gsave, grestore, newpath, selectfont and show, and an image dictionary
// followed by the image's hexadecimal data. PostScript's initial state holds
// at the start: line width 1, miter joins up to a miter limit of 10, butt
// caps, the identity matrix. A stroke counts with half its width on either
// side, its joins' miter points (where the limit keeps them) and its caps; a
// dash pattern only takes ink away. A text counts with the boxes of its
// glyphs in the font that Ghostscript draws it with (for the font names the
// writers use for "Arial" and "Times New Roman", that font and the
// Liberation font of its widths; for any other name every font Ghostscript
// may substitute; see detail/EPSFontMetrics.h). An image counts as its unit
// square. Coordinates are those of the default user space (points, y up).
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace VOQ {

struct SEPSInk {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the box, when any
    bool any = false;                      // some ink was found
};

// Joins the ink of body into *ink. False when the body holds an operator
// the reader does not know, or operands that do not fit one it knows (what
// it took up to there and after still counts); the body is otherwise taken
// as a whole, its graphics state starting as PostScript's.
bool AddEPSInk(std::string_view body, SEPSInk* ink);

// The same reading of a body given piece by piece, as a writer streams it:
// the pieces may end anywhere, inside a token too. Between them the reader
// keeps the body's state (operands, path, saved graphics states) and the
// bytes of the token a piece ended inside, read again once as many bytes
// again have come. Finish ends the body, joins its ink into *ink and answers
// as AddEPSInk on the pieces joined; the reader then takes no more.
class CEPSInkReader {
public:
    CEPSInkReader();
    ~CEPSInkReader();
    CEPSInkReader(const CEPSInkReader&) = delete;
    CEPSInkReader& operator=(const CEPSInkReader&) = delete;

    void Add(std::string_view piece);
    // Text of whole tokens and white space that goes on from where the
    // last one ended, as CEPSOut hands it over: read at once.
    void AddTokens(std::string_view text);
    bool Finish(SEPSInk* ink);

private:
    struct SImpl;
    std::unique_ptr<SImpl> m;
};

// Attaches reader to out (nullptr: detaches it) while the shapes write
// their body there: what they write through CEPSOut goes to the reader as
// they write it, so that the body need not be read back.
void AttachEPSInk(std::ostream& out, CEPSInkReader* reader);

// Calls write(s) with a stream s that writes to out in out's format and
// hands what it writes to out's ink reader (if any) a block at a time, for
// text that is not written through CEPSOut; out is left in the format write
// leaves s in.
void WriteEPSPassingInk(std::ostream& out, const std::function<void(std::ostream&)>& write);

// The shape writers' EPS output: writes numbers and text to a stream as
// "out << value" writes them, and hands them, token by token, to the ink
// reader attached to the stream (see AttachEPSInk), if any. Text must hold
// whole tokens: a name or number never goes on in the next text or number.
class CEPSOut {
public:
    explicit CEPSOut(std::ostream& out);

    CEPSOut& operator<<(double v);
    // As the stream writes a float: the double it is.
    CEPSOut& operator<<(float v) { return *this << static_cast<double>(v); }
    CEPSOut& operator<<(int v);
    CEPSOut& operator<<(const char* text) { return Text(std::string_view(text)); }
    CEPSOut& operator<<(const std::string& text) { return Text(text); }
    // The stream writes a char as a character, a bool as it likes, a short
    // in hexadecimal in its own width: none of them is an int here.
    template <class T> CEPSOut& operator<<(const T&) = delete;

private:
    CEPSOut& Text(std::string_view text);

    std::ostream& m_out;
    CEPSInkReader* m_ink;
    bool m_plain; // the stream writes numbers as the "%.6g" of printf in the "C" locale
    bool m_upper; // with "%.6G"
};

} // namespace VOQ
