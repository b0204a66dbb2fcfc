#include "voq/image/RawFile.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <locale>
#include <string>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/NumberText.h"

namespace VOQ {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "raw pixels are written in their memory form");

namespace {

struct Clip {
    int left = 0, top = 0, cols = 0, rows = 0; // cols and rows both 0 when empty
};

Clip ClipRegion(int width, int height, const CRect<int>& region)
{
    const CRect<int> r = CRect<int>(0, 0, width, height) & region;
    Clip c;
    if (r.right <= r.left || r.bottom <= r.top) return c;
    c.left = r.left;
    c.top = r.top;
    c.cols = r.right - r.left;
    c.rows = r.bottom - r.top;
    return c;
}

void Report(const char* what, const wchar_t* path)
{
    OutWchar(std::cerr << what, path) << '\n';
    std::cerr.flush();
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// "-infinity", the longest word IsNonFiniteWord takes.
constexpr size_t kLongestNonFinite = 9;

// A word that strtod reads whole as an infinity or a NaN: an optional sign,
// then "inf", "infinity" or "nan" in any letter case.
bool IsNonFiniteWord(const std::string& word)
{
    std::string w = word;
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.erase(0, 1);
    for (char& c : w)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return w == "inf" || w == "infinity" || w == "nan";
}

} // namespace

template <class T>
bool ImgReadRaw(T* data, int width, int height, const CRect<int>& region, const wchar_t* path, int offset)
{
    const Clip c = ClipRegion(width, height, region);
    std::ifstream is;
    if (!OpenFileStream(is, path, std::ios::binary)) {
        Report("[ImgReadRaw] Failed to open: ", path);
        return false;
    }
    is.seekg(0, std::ios::end);
    const int64_t length = static_cast<int64_t>(is.tellg());
    const int64_t bytes = static_cast<int64_t>(c.cols) * c.rows * static_cast<int64_t>(sizeof(T));
    if (offset < 0 || length < 0 || offset + bytes > length) {
        Report("[ImgReadRaw] File length error: ", path);
        return false;
    }
    if (bytes == 0) return true;
    is.seekg(offset, std::ios::beg);
    T* first = data + static_cast<int64_t>(c.top) * width + c.left;
    bool ok = true;
    if (c.cols == width) {
        is.read(reinterpret_cast<char*>(first), static_cast<std::streamsize>(bytes));
        ok = is.gcount() == static_cast<std::streamsize>(bytes);
    } else {
        const std::streamsize rowBytes = static_cast<std::streamsize>(c.cols) * sizeof(T);
        for (int y = 0; y < c.rows && ok; ++y) {
            is.read(reinterpret_cast<char*>(first + static_cast<int64_t>(y) * width), rowBytes);
            ok = is.gcount() == rowBytes;
        }
    }
    if (!ok) {
        // The file shrank after its length was measured.
        Report("[ImgReadRaw] File length error: ", path);
        return false;
    }
    return true;
}

template <class T>
bool ImgSaveRaw(const T* data, int width, int height, const CRect<int>& region, const wchar_t* path)
{
    const Clip c = ClipRegion(width, height, region);
    COutFile os;
    if (!OpenFileStream(os, path, std::ios::binary)) {
        Report("[ImgSaveRaw] Failed to save: ", path);
        return false;
    }
    if (c.cols > 0) {
        const T* first = data + static_cast<int64_t>(c.top) * width + c.left;
        const std::streamsize rowBytes = static_cast<std::streamsize>(c.cols) * sizeof(T);
        if (c.cols == width)
            os.write(reinterpret_cast<const char*>(first), rowBytes * c.rows);
        else
            for (int y = 0; y < c.rows && os; ++y)
                os.write(reinterpret_cast<const char*>(first + static_cast<int64_t>(y) * width), rowBytes);
    }
    return FinishFileWrite(os, path, "[ImgSaveRaw]");
}

template <class T>
bool ImgSaveASCII(const T* data, int width, int height, const CRect<int>& region, const wchar_t* path)
{
    const Clip c = ClipRegion(width, height, region);
    COutFile os;
    if (!OpenFileStream(os, path)) {
        Report("[ImgSaveASCII] Failed to save: ", path);
        return false;
    }
    os.imbue(std::locale::classic());
    for (int y = 0; y < c.rows && os; ++y) {
        const T* row = data + static_cast<int64_t>(c.top + y) * width + c.left;
        // Six digits would move most values on a save and read again.
        for (int x = 0; x < c.cols; ++x) os << Exact(row[x]) << ' ';
        os << '\n';
    }
    return FinishFileWrite(os, path, "[ImgSaveASCII]");
}

template <class T> bool ImgReadASCII(const wchar_t* path, std::vector<T>* values, int* width, int* height)
{
    values->clear();
    *width = 0;
    *height = 0;
    std::ifstream is;
    if (!OpenFileStream(is, path)) {
        Report("[ImgReadASCII] Failed to open: ", path);
        return false;
    }
    std::streambuf* sb = is.rdbuf();
    const int eof = std::char_traits<char>::eof();

    // Up to the first value: the first decimal digit, with a sign and/or
    // point right before it, or a word that is a whole infinity or NaN as
    // the writer spells them (a depth map's first pixel is often missing)
    // at the start of a line of values only. Any other text, such as a
    // heading ("NaN marks missing pixels"), is skipped.
    std::string pending; // the rest of a line looked at ahead, read before the file
    size_t pendingAt = 0;
    auto next = [&]() -> int {
        if (pendingAt < pending.size()) return static_cast<unsigned char>(pending[pendingAt++]);
        return sb->sbumpc();
    };
    // Whether the rest of the line after a word (from ch, a white space)
    // holds only values; looked at ahead and kept for reading again.
    auto restIsValues = [&](int ch) {
        std::string rest(1, static_cast<char>(ch));
        for (int c = ch; c != '\n';) {
            c = next();
            if (c == eof) break;
            rest.push_back(static_cast<char>(c));
        }
        pending = rest.substr(1);
        pendingAt = 0;
        bool values = true;
        for (size_t i = 0; i < rest.size() && values;) {
            size_t end = i;
            while (end < rest.size() && !IsSpace(rest[end])) ++end;
            if (end > i) {
                const std::string t = rest.substr(i, end - i);
                char* stop = nullptr;
                std::strtod(t.c_str(), &stop);
                values = stop != t.c_str(); // as the reader takes "1,5"
            }
            i = end + 1;
        }
        return values;
    };
    std::string token;
    std::string word; // the skipped characters since the last white space, up to a few
    bool longWord = false;
    bool textOnLine = false;      // skipped text before the word on its line
    int prev1 = eof, prev2 = eof; // the last and the second-to-last skipped characters
    int ch = next();
    for (; ch != eof && !(ch >= '0' && ch <= '9'); ch = next()) {
        if (IsSpace(ch)) {
            if (!longWord && !textOnLine && IsNonFiniteWord(word) && restIsValues(ch)) break;
            if (!word.empty() || longWord) textOnLine = true;
            if (ch == '\n') textOnLine = false;
            word.clear();
            longWord = false;
        } else if (word.size() < kLongestNonFinite) {
            word.push_back(static_cast<char>(ch));
        } else {
            longWord = true;
        }
        prev2 = prev1;
        prev1 = ch;
    }
    const bool wordIsValue = !longWord && !textOnLine && IsNonFiniteWord(word) && (ch == eof || IsSpace(ch));
    if (wordIsValue) {
        token = word;
    } else if (ch == eof) {
        std::cerr << "[ImgReadASCII] No data detected.\n";
        std::cerr.flush();
        return false;
    } else {
        if (prev1 == '.' && (prev2 == '-' || prev2 == '+')) token.push_back(static_cast<char>(prev2));
        if (prev1 == '.' || prev1 == '-' || prev1 == '+') token.push_back(static_cast<char>(prev1));
    }

    int lines = 0;     // lines that hold a value
    int onLine = 0;    // values on the current line
    int firstLine = 0; // values on the first line
    auto endLine = [&]() {
        if (onLine == 0) return true;
        if (lines == 1) firstLine = onLine;
        if (onLine != firstLine) {
            std::cerr << "[ImgReadASCII] Line " << lines << " has different "
                      << "number of elements from previous lines.\n";
            std::cerr.flush();
            values->clear();
            return false;
        }
        onLine = 0;
        return true;
    };
    auto endToken = [&]() {
        if (token.empty()) return;
        values->push_back(static_cast<T>(std::strtod(token.c_str(), nullptr)));
        token.clear();
        if (onLine++ == 0) ++lines;
    };

    for (; ch != eof; ch = next()) {
        if (!IsSpace(ch)) {
            token.push_back(static_cast<char>(ch));
            continue;
        }
        endToken();
        if (ch == '\n' && !endLine()) return false;
    }
    endToken();
    if (!endLine()) return false;
    if (values->empty()) {
        std::cerr << "[ImgReadASCII] No data detected.\n";
        std::cerr.flush();
        return false;
    }
    *width = firstLine;
    *height = lines;
    return true;
}

#define VOQ_RAWFILE(T)                                                                                       \
    template bool ImgReadRaw<T>(T*, int, int, const CRect<int>&, const wchar_t*, int);                       \
    template bool ImgSaveRaw<T>(const T*, int, int, const CRect<int>&, const wchar_t*);
VOQ_RAWFILE(char)
VOQ_RAWFILE(unsigned char)
VOQ_RAWFILE(short)
VOQ_RAWFILE(unsigned short)
VOQ_RAWFILE(int)
VOQ_RAWFILE(unsigned int)
VOQ_RAWFILE(float)
VOQ_RAWFILE(double)
#undef VOQ_RAWFILE

template bool ImgSaveASCII<float>(const float*, int, int, const CRect<int>&, const wchar_t*);
template bool ImgReadASCII<float>(const wchar_t*, std::vector<float>*, int*, int*);

} // namespace VOQ
