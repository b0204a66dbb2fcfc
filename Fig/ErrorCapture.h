// Keeps a copy of what the library writes to the standard error stream while
// an object of CErrorCapture lives, so that a command can show the reason of a
// failure next to its own message. The lines still reach the stream.
#pragma once

#include <iosfwd>
#include <streambuf>
#include <string>
#include <wx/string.h>

class CErrorCapture {
public:
    CErrorCapture();
    ~CErrorCapture();
    CErrorCapture(const CErrorCapture&) = delete;
    CErrorCapture& operator=(const CErrorCapture&) = delete;

    // The captured lines, joined by "; " and without their line ends; empty
    // when nothing was written.
    wxString Text() const;
    // line followed by " (" Text() ")", or line alone when nothing was
    // captured.
    wxString Explain(const wxString& line) const;

private:
    class CTee : public std::streambuf {
    public:
        explicit CTee(std::streambuf* next) : m_next(next) {}
        const std::string& Text() const { return m_text; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        void Keep(const char* s, std::streamsize n);
        std::streambuf* m_next;
        std::string m_text;
    };
    CTee m_tee;
    std::streambuf* m_old;
};
