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
#include <utility>
#include <vector>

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

// Opens fs on the file at path for writing, directly, with the caller's mode:
// std::ios_base open-mode bits (binary, app, ate, trunc); the write flag is
// always added, and without the append flag the file is created or truncated.
// Returns true when the stream is open afterwards, its state flags cleared;
// when the file cannot be opened the stream's fail flag is set, and a path
// that cannot be converted gives false with the stream untouched. Writes no
// message. No new name and no rename: the file is written where it is, so a
// write that fails leaves what was written. The library's own writers save
// through COutFile (below), which the COutFile form picks.
bool OpenFileStream(std::ofstream& fs, const wchar_t* path, unsigned mode = 0);
bool OpenFileStream(std::ofstream& fs, const std::wstring& path, unsigned mode = 0);

// Saving a file. A failed save leaves the file it was to replace byte for
// byte as it was (or still absent), save where a file is written in place
// with no copy, as below. How the bytes get there depends on what the path
// names:
// - A regular file, or a path where none exists yet, is written under a new
//   hidden name in the same folder, synced when it replaces a file, and
//   renamed over the target only after the last write, the flush and the
//   close have succeeded; a failed save removes the new name. The new file
//   has the replaced one's owner, group, permission bits, access list and
//   extended attributes, and only its owner may read it while it is written.
//   A symbolic link keeps pointing where it did; its target gets the new
//   content. A save that another program's save of the same file overtakes
//   still replaces it whole: a reader sees one content or the other.
// - A file with more than one name (hard links), a file mounted over
//   another, and a file whose owner, group, access list or attributes a new
//   file could not be given, are written in place, keeping the file itself,
//   with a copy of their old bytes kept beside them under a hidden name until
//   the save is over: a failed save copies them back. Where the copy finds no
//   room the save fails, the file untouched.
// - Where no name can be made beside the file (a folder that lets the file be
//   written but no name be made, a path too long for the new name, a file
//   system out of inodes), and in a folder that would refuse the rename (an
//   append-only or immutable folder, a sticky folder whose file belongs to
//   someone else), the file is written in place with no copy, as it always
//   was, and so is a file to be written in place that may not be read: a
//   failed save removes what it wrote.
// - A path that is not a regular file (a pipe, /dev/null, a device) or that
//   names an open descriptor (/dev/stdout, /dev/stdin, /dev/stderr,
//   /dev/fd/N, /proc/self/fd/N, /proc/<pid>/fd/N, also by way of a link) is
//   written directly, and so is everything else below /proc.
// Writing an existing file needs write permission on it, as it always did.
class CFileSave {
public:
    CFileSave() = default;
    // An unfinished save is abandoned: the new name goes, a file written in
    // place gets its old bytes back.
    ~CFileSave();
    CFileSave(const CFileSave&) = delete;
    CFileSave& operator=(const CFileSave&) = delete;

    // Prepares the save of path: decides whether it is written under a new
    // name or directly, and makes the new name (an empty file). Returns false
    // when path cannot be written at all (the reason as Error()); writes no
    // message. A save begun earlier and not committed is abandoned first.
    bool Begin(const wchar_t* path);
    bool Begin(const std::wstring& path) { return Begin(path.c_str()); }
    // The same for a path in UTF-8.
    bool BeginUtf8(const char* path);

    // Where the writer writes, in UTF-8: the new name, or the path itself
    // when it is written directly. Empty before Begin.
    const std::string& WritePath() const { return m_write; }
    // True when the target is written directly or in place (no rename
    // follows).
    bool Direct() const { return m_direct; }

    // Ends the save. written says whether every write, the flush and the
    // close succeeded (err: the system's error number of the failing call,
    // where the writer knows it, else 0). When it did, the new name is
    // renamed over the target; otherwise, or when the rename fails, the new
    // name is removed, the target is left as it was, and false is returned
    // with the reason as Error(). A file written in place gets its kept old
    // bytes back; a direct write without them removes the partial file when
    // it is a regular one, as nothing of the old file is left to keep.
    // Either way the save is over afterwards. A failure is remembered for
    // WriteFailureReason.
    bool Commit(bool written = true, int err = 0);
    // Ends the save as failed for the reason err, known for sure (the open
    // that failed): the new name is removed, the target left as it was.
    void Abandon(int err);

    // Ends saves that belong together (a file and the files it names), each
    // begun and completely written, putting them in place in the given order.
    // Either all of them are put in place, or none is: a file that a rename
    // may not replace is found before the first one is replaced, and when
    // one cannot be put in place after all, those put in place before it get
    // back the files they replaced (one that was new goes again). False, with
    // the reason as the failing save's Error() and every other's, when any
    // save in saves had failed before or fails now; every save is over
    // afterwards. Writes no message.
    static bool CommitAll(const std::vector<CFileSave*>& saves);

    // The system's error number of the failure, 0 when none (or unknown).
    int Error() const { return m_error; }

private:
    void Reset();
    bool Fail(int err);
    // Gives the new file fd what the replaced file has beside its bytes.
    bool TakeOver(int fd);
    // Sets the existing target up to be written in place, its old bytes
    // copied to a new name beside it.
    bool BeginInPlace();
    // The steps of a commit: the new file given its mode and synced; put in
    // place, with the replaced file kept under the new name where asked;
    // that undone; the save ended well.
    bool Ready();
    bool PutInPlace(bool keepReplaced);
    void PutBack();
    void Finish();
    // Copies the kept old bytes back into the target.
    bool RestoreCopy();
    // Ends a failed save: removes the new name (or, wroteTarget, puts the
    // kept old bytes back, or else removes the partly written target of a
    // direct write) and remembers the failure.
    void Drop(bool wroteTarget);
    int WhyWriteFailed(int err) const;

    std::string m_given;  // the path as the caller named it, in UTF-8
    std::string m_target; // the file the content ends up in (links followed)
    std::string m_write;  // where it is written
    std::string m_copy;   // the old bytes of a target written in place
    // The replaced file's extended attributes, as given to the new file.
    std::vector<std::pair<std::string, std::string>> m_attributes;
    bool m_direct = false;
    bool m_open = false; // begun and not yet committed
    bool m_existed = false;
    bool m_replaced = false;  // the new name holds the replaced file
    bool m_placedNew = false; // put in place where no file was, to go again
    int m_fd = -1;            // the new file, kept open for its owner and mode
    unsigned m_mode = 0;
    unsigned m_uid = 0, m_gid = 0;
    int m_error = 0;
};

// An output file stream that saves through CFileSave: open it with
// OpenFileStream, write through it (it is a std::ofstream), and end it with
// FinishFileWrite. Destroyed without FinishFileWrite (an early return), it
// abandons the save and leaves the target as it was; its destructor throws
// nothing, whatever the close meets.
class COutFile : public std::ofstream {
public:
    COutFile() = default;
    ~COutFile() override;
    CFileSave& Save() { return m_save; }

private:
    CFileSave m_save;
};

// Opens fs for saving the file at path; the write flag is always added and
// the content replaces the file's (std::ios::app is not supported). Returns
// true when the stream is open afterwards, its state flags cleared; on failure
// (also when the path cannot be converted) the stream's fail flag is set and
// the reason is remembered for WriteFailureReason. Writes no message: the
// caller names the path.
bool OpenFileStream(COutFile& fs, const wchar_t* path, unsigned mode = 0);
bool OpenFileStream(COutFile& fs, const std::wstring& path, unsigned mode = 0);

// Why the last save of path on this thread failed, in the system's words ("No
// space left on device", "File too large", "Read-only file system",
// "Permission denied"), taken from the failing call itself. Where this thread
// has no failed save of path on record, the path and its folder are asked,
// without making, opening for writing or removing any file: a missing folder,
// a directory, a read-only file or folder, a full disk. Empty when nothing
// tells why. For the message of a save that failed, which otherwise names the
// file but not the cause.
std::string WriteFailureReason(const wchar_t* path);

// Flushes and closes a stream whose save is committed later, with the other
// files saved together with it (os.Save().Commit(ok, *err)). False when a
// write, the flush or the close failed; *err is then the system's error number
// of the failing call, where known, else 0. Never throws: a close that throws
// (a caller's exception mask, which this clears) is a failure, the file closed.
bool CloseFileWrite(COutFile& os, int* err);

// Ends a writer: flushes, checks the stream after the last write and after
// closing it, then puts the file in place (CFileSave::Commit). On failure
// writes who, " Failed to save: ", the path and a line end to the standard
// error stream, leaves the target as it was and returns false. who is the
// writer's bracketed name, e.g. "[CImg2D::Save]". Never throws.
bool FinishFileWrite(COutFile& os, const wchar_t* path, const char* who);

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
