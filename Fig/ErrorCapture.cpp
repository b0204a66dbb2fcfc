/*
 * Captures what is written to std::cerr for the object's lifetime. The constructor installs a tee
 * buffer that copies each write into a bounded string and passes it on to the stream's previous
 * buffer, and the destructor puts that buffer back. Text flattens the copy into one line, and
 * Explain appends it to a caller's message.
 */
#include "Fig/ErrorCapture.h"

#include <algorithm>
#include <iostream>

namespace {

// A reader that complains about every line of a huge file must not fill the
// memory with the copy: the start says what went wrong.
const size_t kKeepLimit = 2000;

} // namespace

// m_tee is declared before m_old, so it is built around cerr's current buffer before rdbuf(&m_tee)
// swaps it in and returns that buffer for m_old.
CErrorCapture::CErrorCapture() : m_tee(std::cerr.rdbuf()), m_old(std::cerr.rdbuf(&m_tee)) {}

CErrorCapture::~CErrorCapture()
{
    // Flushing first passes pending output through the tee before the old buffer is restored.
    std::cerr.flush();
    std::cerr.rdbuf(m_old);
}

wxString CErrorCapture::Text() const
{
    // The flush moves anything still buffered into the copy before it is read.
    std::cerr.flush();
    wxString all = wxString::FromUTF8(m_tee.Text().data(), m_tee.Text().size());
    // FromUTF8 yields empty text for invalid bytes; the Latin-1 fallback maps each byte to one
    // character, so invalid UTF-8 is still shown.
    if (all.empty() && !m_tee.Text().empty()) all = wxString(m_tee.Text().data(), wxConvISO8859_1);
    // "bad face\nbad edge\n" becomes "bad face; bad edge": outer whitespace is trimmed first, so
    // no trailing "; " is left.
    all.Trim(true).Trim(false);
    all.Replace("\r", "");
    all.Replace("\n", "; ");
    return all;
}

wxString CErrorCapture::Explain(const wxString& line) const
{
    const wxString why = Text();
    return why.empty() ? line : line + " (" + why + ")";
}

CErrorCapture::CTee::int_type CErrorCapture::CTee::overflow(int_type c)
{
    // EOF is no character; returning not_eof reports success without storing anything.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    Keep(&ch, 1);
    if (m_next) m_next->sputc(ch);
    return c;
}

std::streamsize CErrorCapture::CTee::xsputn(const char* s, std::streamsize n)
{
    Keep(s, n);
    if (m_next) m_next->sputn(s, n);
    return n;
}

int CErrorCapture::CTee::sync() { return m_next ? m_next->pubsync() : 0; }

void CErrorCapture::CTee::Keep(const char* s, std::streamsize n)
{
    if (m_text.size() >= kKeepLimit || n <= 0) return;
    // The copy stops at kKeepLimit: with 1990 bytes kept and 30 arriving, only the first 10 are
    // stored, while all 30 still reach the next buffer.
    m_text.append(s, std::min(static_cast<size_t>(n), kKeepLimit - m_text.size()));
}
