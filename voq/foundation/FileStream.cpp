#include "voq/foundation/FileStream.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace VOQ {

namespace {

void AppendUtf8(std::string* out, char32_t c)
{
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool ToUtf8(const wchar_t* s, size_t n, std::string* out)
{
    out->clear();
    out->reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = static_cast<char32_t>(s[i]);
        if (sizeof(wchar_t) == 2) {
            c &= 0xFFFF;
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
                char32_t lo = static_cast<char32_t>(s[i + 1]) & 0xFFFF;
                if (lo >= 0xDC00 && lo < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
        }
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            out->clear();
            return false;
        }
        AppendUtf8(out, c);
    }
    return true;
}

template <class Stream> bool OpenStream(Stream& fs, const wchar_t* path, std::ios_base::openmode mode)
{
    std::string narrow;
    if (!WcharToUtf8(path, &narrow)) {
        // A stream that was never opened must not look usable to a caller
        // that only checks its state.
        fs.setstate(std::ios_base::failbit);
        return false;
    }
    if (fs.rdbuf()->open(narrow.c_str(), mode))
        fs.clear();
    else
        fs.setstate(std::ios_base::failbit);
    return fs.rdbuf()->is_open();
}

} // namespace

bool WcharToUtf8(const wchar_t* s, std::string* out)
{
    if (!s) {
        out->clear();
        return false;
    }
    return ToUtf8(s, std::wcslen(s), out);
}

bool WcharToUtf8(const std::wstring& s, std::string* out)
{
    // A wide path ends at its first NUL, as it does for the pointer form.
    return WcharToUtf8(s.c_str(), out);
}

bool OpenFileStream(std::ifstream& fs, const wchar_t* path, unsigned mode)
{
    return OpenStream(fs, path, static_cast<std::ios_base::openmode>(mode) | std::ios_base::in);
}

bool OpenFileStream(std::ifstream& fs, const std::wstring& path, unsigned mode)
{
    return OpenFileStream(fs, path.c_str(), mode);
}

bool OpenFileStream(std::ofstream& fs, const wchar_t* path, unsigned mode)
{
    return OpenStream(fs, path, static_cast<std::ios_base::openmode>(mode) | std::ios_base::out);
}

bool OpenFileStream(std::ofstream& fs, const std::wstring& path, unsigned mode)
{
    return OpenFileStream(fs, path.c_str(), mode);
}

CClassicLocale::CClassicLocale(std::ostream& out) noexcept : m_out(out)
{
    m_switched = Switch(std::locale::classic(), &m_old);
}

CClassicLocale::~CClassicLocale()
{
    std::locale unused;
    if (m_switched) Switch(m_old, &unused);
}

bool CClassicLocale::Switch(const std::locale& to, std::locale* from) noexcept
{
    try {
        if (!m_out.good()) return false;
        std::streambuf* buf = m_out.rdbuf();
        if (buf && buf->pubsync() != 0) {
            MarkBad();
            return false;
        }
        *from = m_out.imbue(to);
        return true;
    } catch (...) {
        MarkBad();
        return false;
    }
}

// The stream's exception mask may ask for a throw; the state is set all the
// same.
void CClassicLocale::MarkBad() noexcept
{
    try {
        m_out.setstate(std::ios::badbit);
    } catch (...) {}
}

std::ostream& OutWchar(std::ostream& os, const wchar_t* s)
{
    std::string narrow;
    if (WcharToUtf8(s, &narrow)) os.write(narrow.data(), static_cast<std::streamsize>(narrow.size()));
    return os;
}

std::ostream& OutWchar(std::ostream& os, const std::wstring& s) { return OutWchar(os, s.c_str()); }

int FindReplace(std::string* s, const std::string& find, const std::string& repl)
{
    if (!s || find.empty()) return 0;
    size_t p = s->find(find);
    if (p == std::string::npos) return 0;
    // Built anew in one pass: replacing in place moves the rest of the text
    // at every match, which a long line of matches makes quadratic.
    std::string out;
    out.reserve(s->size());
    int count = 0;
    size_t from = 0;
    for (; p != std::string::npos; p = s->find(find, from)) {
        out.append(*s, from, p - from);
        out += repl;
        from = p + find.size();
        ++count;
    }
    out.append(*s, from, std::string::npos);
    s->swap(out);
    return count;
}

void RemovePartialFileUtf8(const char* path)
{
    if (path == nullptr || *path == '\0') return;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
}

void RemovePartialFile(const wchar_t* path)
{
    std::string narrow;
    if (WcharToUtf8(path, &narrow)) RemovePartialFileUtf8(narrow.c_str());
}

std::string WriteFailureReason(const wchar_t* path)
{
    std::string narrow;
    if (!WcharToUtf8(path, &narrow) || narrow.empty()) return std::strerror(ENOENT);
    // Non-blocking, so that a pipe without a reader answers instead of
    // waiting; a file made here is new (O_EXCL) and goes again at once.
    int fd = ::open(narrow.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    bool made = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0600);
        made = fd >= 0;
    }
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    if (made) ::unlink(narrow.c_str());
    return std::string();
}

bool FinishFileWrite(std::ofstream& os, const wchar_t* path, const char* who)
{
    os.flush();
    bool ok = !os.fail();
    os.close();
    ok = ok && !os.fail();
    if (!ok) {
        OutWchar(std::cerr << who << " Failed to save: ", path) << '\n';
        RemovePartialFile(path);
    }
    return ok;
}

} // namespace VOQ
