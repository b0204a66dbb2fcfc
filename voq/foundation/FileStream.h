// Wide-path file streams, wide strings in messages, and text replacement.
//
// Paths travel through the library as wide strings; the standard streams take
// narrow ones. Every reader and writer opens its file with OpenFileStream and
// echoes a path in an error message with OutWchar.
//
// The narrow form of a wide string is always UTF-8, whatever the process's C
// locale says: the application keeps LC_NUMERIC at "C" but runs with a UTF-8
// LC_CTYPE, and a path must name the same file in both cases.
#pragma once

#include <fstream>
#include <locale>
#include <ostream>
#include <string>

namespace VOQ {

// Converts a NUL-terminated wide string (UTF-32 code points on this platform,
// UTF-16 where wchar_t has 16 bits) to UTF-8 into *out. Returns false, with
// *out empty, when the string holds a value that is no Unicode scalar value
// (a lone surrogate, above U+10FFFF) or when s is null. An empty string
// converts to an empty one.
bool WcharToUtf8(const wchar_t* s, std::string* out);
bool WcharToUtf8(const std::wstring& s, std::string* out);

// Opens fs on the file at path for reading. mode holds std::ios_base open-mode
// bits (pass std::ios::binary for binary files); the read flag is always added.
// Returns true when the stream is open afterwards, its state flags cleared; on
// failure (also when the path cannot be converted) the stream's fail flag is
// set. Writes no message: the caller names the path.
bool OpenFileStream(std::ifstream& fs, const wchar_t* path, unsigned mode = 0);
bool OpenFileStream(std::ifstream& fs, const std::wstring& path, unsigned mode = 0);

// Opens fs on the file at path for writing; the write flag is always added.
// Without std::ios::app the file is created or truncated. Result and failure as
// for the input form.
bool OpenFileStream(std::ofstream& fs, const wchar_t* path, unsigned mode = 0);
bool OpenFileStream(std::ofstream& fs, const std::wstring& path, unsigned mode = 0);

// Removes a partly written file. Only a regular file is removed: a writer
// pointed at a device or a pipe must never unlink it. Does nothing when the
// path cannot be converted.
void RemovePartialFile(const wchar_t* path);
// The same for a path already in UTF-8 (as libraries with narrow paths take it).
void RemovePartialFileUtf8(const char* path);

// Why a file cannot be written at path, in the system's words ("Read-only
// file system", "Permission denied", "No such file or directory"), found by
// opening it for writing again without truncating it (or, where there is no
// file, by creating one and removing it at once); empty when that succeeds,
// as when a disk filled up during the write. For the message of a save that
// failed, which otherwise names the file but not the cause.
std::string WriteFailureReason(const wchar_t* path);

// Ends a writer: flushes, checks the stream after the last write and after
// closing it. On failure writes who, " Failed to save: ", the path and a line
// end to the standard error stream, removes the partial file and returns
// false. who is the writer's bracketed name, e.g. "[CImg2D::Save]".
bool FinishFileWrite(std::ofstream& os, const wchar_t* path, const char* who);

// Holds a stream in the classic locale for the life of the guard and gives it
// its own locale back afterwards, so that numbers never depend on the user's
// locale. A file buffer that is handed a locale while it holds output it
// cannot write loses its conversion facet and throws from then on, at the
// latest from the stream's destructor. So the locale is switched only over an
// emptied buffer of a stream that has not failed; when the buffer cannot be
// emptied the stream is marked bad (and keeps the classic locale when that
// happens on the way back). Nothing here throws.
class CClassicLocale {
public:
    explicit CClassicLocale(std::ostream& out) noexcept;
    ~CClassicLocale();
    CClassicLocale(const CClassicLocale&) = delete;
    CClassicLocale& operator=(const CClassicLocale&) = delete;

private:
    bool Switch(const std::locale& to, std::locale* from) noexcept;
    void MarkBad() noexcept;

    std::ostream& m_out;
    std::locale m_old;
    bool m_switched = false;
};

// Writes the UTF-8 form of s into os, with no line end; writes nothing when s
// cannot be converted. Returns os so that calls chain:
//   OutWchar(std::cerr << "[CToken::Open] Failed to open: ", path) << '\n';
std::ostream& OutWchar(std::ostream& os, const wchar_t* s);
std::ostream& OutWchar(std::ostream& os, const std::wstring& s);

// Replaces every occurrence of find in *s by repl, left to right without
// overlap; the search resumes after each inserted replacement, so a
// replacement that contains find does not cascade. Returns the number of
// replacements; 0 and no change when find is empty or s is null.
int FindReplace(std::string* s, const std::string& find, const std::string& repl);

} // namespace VOQ
