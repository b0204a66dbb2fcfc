#include "voq/foundation/FileStream.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "voq/foundation/detail/SaveSync.h"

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
    std::string narrow;
    if (!WcharToUtf8(path, &narrow)) return false;
    std::ios_base::openmode m = static_cast<std::ios_base::openmode>(mode) | std::ios_base::out;
    // With the read flag the file buffer would neither create nor truncate.
    if ((m & std::ios_base::app) == 0) m |= std::ios_base::trunc;
    if (fs.rdbuf()->open(narrow.c_str(), m))
        fs.clear();
    else
        fs.setstate(std::ios_base::failbit);
    return fs.rdbuf()->is_open();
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

namespace {

// The last failed saves of this thread, newest first, for WriteFailureReason:
// the path as the caller named it and the system's error number (0: unknown).
// More than one, as files saved together fail together: the one that failed
// first keeps its reason when the others are dropped after it.
struct SSaveFailure {
    std::string path;
    int err = 0;
};
constexpr size_t kFailuresKept = 8;
thread_local std::deque<SSaveFailure> t_failures;

void ForgetFailure(const std::string& path)
{
    for (auto it = t_failures.begin(); it != t_failures.end(); ++it)
        if (it->path == path) {
            t_failures.erase(it);
            return;
        }
}

// Runs from destructors too: a record that cannot be made is left out.
void NoteFailure(const std::string& path, int err) noexcept
{
    try {
        ForgetFailure(path);
        t_failures.push_front(SSaveFailure{path, err});
        if (t_failures.size() > kFailuresKept) t_failures.pop_back();
    } catch (...) {}
}

const SSaveFailure* FindFailure(const std::string& path)
{
    for (const SSaveFailure& f : t_failures)
        if (f.path == path) return &f;
    return nullptr;
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names that stand for open descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, /proc/<pid>/fd/N) and everything else below /proc: their
// link texts are no names that a file could be made beside.
bool IsDescriptorName(const std::string& path)
{
    return path == "/dev/stdin" || path == "/dev/stdout" || path == "/dev/stderr" || path == "/dev/fd" ||
           path.compare(0, 8, "/dev/fd/") == 0 || path == "/proc" || path.compare(0, 6, "/proc/") == 0;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder of path as the system finds it, its links and ".." resolved;
// the folder as written where it cannot be found (a missing folder).
std::string RealFolder(const std::string& path)
{
    const std::string folder = Folder(path);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) return folder;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

// Follows symbolic links from path to the name the content belongs at, in
// its folder as the system finds it; a dangling link leads to the name it
// points to. Returns false where the chain cannot be followed (a loop, an
// unreadable link) or passes through the name of an open descriptor, also by
// way of a linked folder (/dev/fd is a link into /proc): the caller then
// writes the path directly, as the open would.
bool FollowLinks(std::string path, std::string* target)
{
    for (int hop = 0; hop < 40; ++hop) {
        if (IsDescriptorName(path)) return false;
        const std::string folder = RealFolder(path);
        if (IsDescriptorName(folder)) return false;
        path = Join(folder, BaseName(path));
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = path;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), &link[0], link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return false;
        link.resize(static_cast<size_t>(n));
        path = link[0] == '/' ? link : Join(folder, link);
    }
    return false;
}

// Whether path is the root of a mount (a file bind-mounted over another):
// nothing can be renamed over it.
bool IsMountRoot(const std::string& path)
{
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, 0, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
    (void)path;
    return false;
}

bool HasNoRenameFlags(int fd)
{
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

// Whether the folder would refuse to let a name be replaced or removed once
// made there: the append-only and immutable attributes, or a sticky folder
// where the file belongs to somebody else.
bool FolderRefusesRename(const std::string& folder, bool existed, unsigned fileUid)
{
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (dfd < 0) return false;
    bool refuses = !HasNoRenameFlags(dfd);
    struct stat dst;
    if (!refuses && existed && ::fstat(dfd, &dst) == 0 && (dst.st_mode & S_ISVTX) != 0) {
        const uid_t me = ::geteuid();
        refuses = me != 0 && fileUid != me && dst.st_uid != me;
    }
    ::close(dfd);
    return refuses;
}

// Whether the file itself may not be replaced by a rename (it is append-only
// or immutable). False where that cannot be asked.
bool FileRefusesRename(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool refuses = !HasNoRenameFlags(fd);
    ::close(fd);
    return refuses;
}

// Makes a new, empty file beside target under a name nobody else uses, and
// returns the open descriptor (or -1 with errno set).
int MakeNewName(const std::string& target, unsigned mode, std::string* name)
{
    // Seeded anew in a child process, whose copy of its parent's generator
    // would try the names its parent tries.
    static thread_local pid_t seededFor = 0;
    static thread_local std::minstd_rand gen;
    if (seededFor != ::getpid()) {
        seededFor = ::getpid();
        gen.seed(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                       (static_cast<unsigned>(seededFor) << 16)));
    }
    // Hidden, and ending in neither the target's name nor its kind, so that a
    // folder listing by extension never takes it for a finished file.
    std::string base = BaseName(target);
    if (base.size() > 200) base.resize(200);
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(8, 'x');
        for (char& c : suffix) c = digits[gen() % (sizeof(digits) - 1)];
        *name = Folder(target) + "/." + base + "." + suffix + ".part";
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // A file system of short names (or a path near the longest one)
        // takes the new name without the target's.
        if (fd < 0 && errno == ENAMETOOLONG && !base.empty()) {
            base.clear();
            continue;
        }
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether err, met making a new name in folder, means that no name can be
// made there at all, so that the target is written in place: the folder
// lets its files be written but no name be made, the new name would be
// longer than a path may be, the file system has no free inode left. A full
// disk or a missing folder is the save's failure.
bool NoNameBeside(int err, const std::string& folder)
{
    if (err == EACCES || err == EPERM || err == ENAMETOOLONG) return true;
    struct statvfs vfs;
    return err == ENOSPC && ::statvfs(folder.c_str(), &vfs) == 0 &&
           (vfs.f_ffree == 0 || (::geteuid() != 0 && vfs.f_favail == 0));
}

// Copies what is left to read at from to the end of what was written at to.
// Returns 0, or the system's error number of the failing call.
int CopyBytes(int from, int to)
{
    bool byKernel = true;
    std::vector<char> buf;
    for (;;) {
        ssize_t n = -1;
        if (byKernel) {
            n = ::copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF)) {
                byKernel = false;
                continue;
            }
        } else {
            if (buf.empty()) buf.resize(size_t(1) << 16);
            n = ::read(from, buf.data(), buf.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(to, buf.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return w < 0 ? errno : EIO;
                done += w;
            }
        }
        if (n == 0) return 0;
        if (n < 0 && errno != EINTR) return errno;
    }
}

constexpr char kAccessList[] = "system.posix_acl_access";

// The names of the extended attributes of the file at path, each ended by a
// NUL; false, with errno set, where they cannot be listed.
bool ListAttributes(const std::string& path, std::string* names)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0) return false;
        names->assign(static_cast<size_t>(size), '\0');
        if (size == 0) return true;
        const ssize_t got = ::listxattr(path.c_str(), &(*names)[0], names->size());
        if (got >= 0) {
            names->resize(static_cast<size_t>(got));
            return true;
        }
        // Grown meanwhile: asked again.
        if (errno != ERANGE) return false;
    }
    errno = ERANGE;
    return false;
}

// The value of the attribute name of the file at path. Returns 0, or the
// system's error number (ENODATA: the file has no such attribute).
int GetAttribute(const std::string& path, const char* name, std::string* value)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) return errno;
        value->assign(static_cast<size_t>(size), '\0');
        if (size == 0) return 0;
        const ssize_t got = ::getxattr(path.c_str(), name, &(*value)[0], value->size());
        if (got >= 0) {
            value->resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
    return ERANGE;
}

bool HasAttribute(int fd, const std::string& name, const std::string& value)
{
    std::string got(value.size() + 1, '\0');
    const ssize_t n = ::fgetxattr(fd, name.c_str(), &got[0], got.size());
    return n >= 0 && got.compare(0, static_cast<size_t>(n), value) == 0 &&
           static_cast<size_t>(n) == value.size();
}

// Gives the file open at fd the extended attributes of the file at path, its
// access list among them, and takes away an access list that fd's file got
// from its folder's default where the file at path has none. False where
// either cannot be done: the new file would not grant what the old one did.
// *copied receives what was given.
bool CopyAttributes(const std::string& path, int fd, std::vector<std::pair<std::string, std::string>>* copied)
{
    copied->clear();
    std::string names;
    if (!ListAttributes(path, &names)) {
        // A file system without attributes has none to lose.
        if (errno != ENOTSUP) return false;
        names.clear();
    }
    bool hadAccessList = false;
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.empty()) continue;
        std::string value;
        const int err = GetAttribute(path, name.c_str(), &value);
        // Gone since it was listed: another save replaced the file with one
        // that has no such attribute.
        if (err == ENODATA) continue;
        if (err != 0) return false;
        // One that the system gave the new file already (a security label)
        // need not be given again.
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 &&
            !HasAttribute(fd, name, value))
            return false;
        if (name == kAccessList) hadAccessList = true;
        copied->emplace_back(name, value);
    }
    if (!hadAccessList && ::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    return true;
}

bool IsIoError(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case EROFS:
    case EPIPE:
    case ENXIO:
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return true;
    default: return false;
    }
}

thread_local unsigned long t_synced = 0;

} // namespace

namespace detail {

unsigned long SavesSynced() { return t_synced; }

} // namespace detail

CFileSave::~CFileSave()
{
    if (m_open) Commit(false, 0);
    if (m_fd >= 0) ::close(m_fd);
}

void CFileSave::Reset()
{
    m_given.clear();
    m_target.clear();
    m_write.clear();
    m_copy.clear();
    m_attributes.clear();
    m_direct = false;
    m_open = false;
    m_existed = false;
    m_replaced = false;
    m_placedNew = false;
    m_mode = 0;
    m_uid = m_gid = 0;
    m_error = 0;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool CFileSave::Begin(const wchar_t* path)
{
    std::string narrow;
    if (!WcharToUtf8(path, &narrow)) {
        if (m_open) Commit(false, 0);
        Reset();
        m_error = EINVAL;
        return false;
    }
    return BeginUtf8(narrow.c_str());
}

bool CFileSave::Fail(int err)
{
    m_error = err;
    m_open = false;
    NoteFailure(m_given, m_error);
    return false;
}

bool CFileSave::BeginUtf8(const char* path)
{
    if (m_open) Commit(false, 0);
    Reset();
    m_given = path ? path : "";
    if (m_given.empty()) {
        m_error = ENOENT;
        NoteFailure(m_given, m_error);
        return false;
    }
    ForgetFailure(m_given);
    m_write = m_given;
    m_open = true;
    // The name the content belongs at, and what is there, from one look at
    // that name: another program's save may replace the file at any moment,
    // which changes the file but not the way it is to be saved. Only a link
    // put there meanwhile is followed anew.
    struct stat st;
    bool exists = false;
    for (int look = 0;; ++look) {
        if (look == 8 || !FollowLinks(m_given, &m_target)) {
            m_direct = true;
            return true;
        }
        exists = ::lstat(m_target.c_str(), &st) == 0;
        if (!exists || !S_ISLNK(st.st_mode)) break;
    }
    // Anything but a regular file (a pipe, a device, a socket) is written
    // directly.
    if (exists && !S_ISREG(st.st_mode)) {
        m_direct = true;
        return true;
    }
    if (exists) {
        // Replacing by rename would not ask the file's own permission, which
        // writing over it always did.
        if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
        m_existed = true;
        m_mode = st.st_mode & 07777;
        m_uid = st.st_uid;
        m_gid = st.st_gid;
    }
    if (FolderRefusesRename(Folder(m_target), m_existed, m_uid)) {
        m_direct = true;
        return true;
    }
    // A new file under the name would split a file of several names (hard
    // links) into two, and nothing can be renamed over a file mounted over
    // another: both are written in place.
    if (m_existed && (st.st_nlink > 1 || IsMountRoot(m_target))) return BeginInPlace();
    std::string name;
    // Only the owner may read a file that replaces another while it is being
    // written; a new file gets what the open would have given it.
    const int fd = MakeNewName(m_target, m_existed ? 0600 : 0666, &name);
    if (fd < 0) {
        const int err = errno;
        // Where no name can be made beside the file, it is written in place,
        // as it was before saves made one.
        if (NoNameBeside(err, Folder(m_target))) {
            m_direct = true;
            return true;
        }
        return Fail(err);
    }
    // Where the new file cannot have what the replaced one has (another
    // user's file in a folder we may write, an attribute only a privileged
    // program may set), the file is written in place rather than given
    // other rights.
    if (m_existed && !TakeOver(fd)) {
        ::close(fd);
        ::unlink(name.c_str());
        return BeginInPlace();
    }
    m_fd = fd;
    m_write = name;
    return true;
}

bool CFileSave::TakeOver(int fd)
{
    if ((m_uid != ::geteuid() || m_gid != ::getegid()) && ::fchown(fd, m_uid, m_gid) != 0) return false;
    if (!CopyAttributes(m_target, fd, &m_attributes)) return false;
    // An access list sets the group bits from its mask: the file goes back
    // to its owner alone until the end.
    return m_attributes.empty() || ::fchmod(fd, 0600) == 0;
}

bool CFileSave::BeginInPlace()
{
    m_direct = true;
    m_write = m_target;
    std::string name;
    const int fd = MakeNewName(m_target, 0600, &name);
    if (fd < 0) {
        const int err = errno;
        return NoNameBeside(err, Folder(m_target)) || Fail(err);
    }
    const int from = ::open(m_target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int err = from < 0 ? 0 : CopyBytes(from, fd);
    if (from >= 0) ::close(from);
    if (::close(fd) != 0 && err == 0) err = errno;
    // A file that may be written but not read is written in place without
    // a copy, as before; one whose copy finds no room is not touched.
    if (from < 0 || err != 0) ::unlink(name.c_str());
    if (err != 0) return Fail(err);
    if (from >= 0) m_copy = name;
    return true;
}

// Asks the new file itself why writing failed: one more byte at its end, in
// the file that goes anyway, meets the same full disk or size limit. A file
// written in place whose old bytes go back from their kept copy is asked the
// same way.
int CFileSave::WhyWriteFailed(int err) const
{
    if ((!m_direct || !m_copy.empty()) && !m_write.empty()) {
        const int fd = ::open(m_write.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            const char byte = 0;
            const bool wrote = ::write(fd, &byte, 1) == 1;
            const int probe = errno;
            ::close(fd);
            // The new file takes more after all: the writer's errno may
            // well be from another call, so the reason is not known.
            return wrote ? 0 : probe;
        }
    }
    return IsIoError(err) ? err : 0;
}

bool CFileSave::Ready()
{
    if (m_direct || m_fd < 0) return true;
    bool ok = true;
    if (m_existed) {
        // A written file loses its capabilities: they are given again.
        for (const auto& a : m_attributes)
            if (ok && ::fgetxattr(m_fd, a.first.c_str(), nullptr, 0) < 0 && errno == ENODATA)
                ok = ::fsetxattr(m_fd, a.first.c_str(), a.second.data(), a.second.size(), 0) == 0;
        // After the writes, which may clear set-id bits, and on the file
        // itself rather than on its name.
        ok = ok && ::fchmod(m_fd, m_mode) == 0;
        // Synced before its name is given to it: a rename may reach the disk
        // before the bytes it names, and a power cut would leave the name on
        // an empty file, with the old one gone.
        ok = ok && ::fsync(m_fd) == 0;
        if (ok) ++t_synced;
        if (!ok) m_error = errno;
    }
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        m_error = errno;
    }
    m_fd = -1;
    return ok;
}

bool CFileSave::PutInPlace(bool keepReplaced)
{
    if (m_direct) return true;
    m_placedNew = false;
    if (keepReplaced) {
        // Exchanged with the file it replaces rather than renamed over it:
        // the new name then holds the replaced file, which can be put back.
        // Whatever is there now counts, not what was there at the start: a
        // file removed meanwhile leaves a new one to place, and one made
        // meanwhile is another program's, to be put back as well.
        if (::renameat2(AT_FDCWD, m_write.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) == 0) {
            m_replaced = true;
            return true;
        }
        if (errno == ENOENT && ::access(m_write.c_str(), F_OK) == 0) {
            if (::renameat2(AT_FDCWD, m_write.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) == 0) {
                m_placedNew = true;
                return true;
            }
        }
        // A file system that cannot exchange names renames over the file,
        // which then cannot be put back.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
            m_error = errno;
            return false;
        }
    }
    if (::rename(m_write.c_str(), m_target.c_str()) == 0) {
        m_placedNew = !m_existed;
        return true;
    }
    m_error = errno;
    return false;
}

void CFileSave::PutBack()
{
    if (m_direct) return;
    if (m_replaced) {
        if (::rename(m_write.c_str(), m_target.c_str()) == 0) m_replaced = false;
    } else if (m_placedNew) {
        ::unlink(m_target.c_str());
    }
    m_placedNew = false;
}

void CFileSave::Finish()
{
    if (m_replaced) ::unlink(m_write.c_str());
    if (!m_copy.empty()) ::unlink(m_copy.c_str());
    m_replaced = false;
    m_copy.clear();
    m_open = false;
    m_error = 0;
    ForgetFailure(m_given);
}

bool CFileSave::Commit(bool written, int err)
{
    if (!m_open) return m_error == 0 && written;
    m_open = false;
    if (!written) {
        m_error = WhyWriteFailed(err);
        Drop(true);
        return false;
    }
    if (!Ready() || !PutInPlace(false)) {
        Drop(true);
        return false;
    }
    Finish();
    return true;
}

bool CFileSave::CommitAll(const std::vector<CFileSave*>& saves)
{
    int err = 0;
    for (CFileSave* s : saves)
        if (err == 0 && !s->m_open) err = s->m_error != 0 ? s->m_error : EINVAL;
    for (CFileSave* s : saves)
        if (err == 0 && !s->Ready()) err = s->m_error;
    // A file that a rename may not replace is found before the first one is
    // replaced; anything else that fails on the way is put back.
    for (CFileSave* s : saves)
        if (err == 0 && !s->m_direct && s->m_existed && FileRefusesRename(s->m_target)) err = EPERM;
    size_t placed = 0;
    for (; err == 0 && placed < saves.size(); ++placed)
        if (!saves[placed]->PutInPlace(true)) {
            err = saves[placed]->m_error;
            break;
        }
    if (err == 0) {
        for (CFileSave* s : saves) s->Finish();
        return true;
    }
    while (placed > 0) saves[--placed]->PutBack();
    for (CFileSave* s : saves) {
        if (!s->m_open) continue;
        s->m_open = false;
        s->m_error = err;
        // A file written in place without a kept copy holds the whole new
        // content, better than a part of it.
        s->Drop(!s->m_direct || !s->m_copy.empty());
    }
    return false;
}

void CFileSave::Abandon(int err)
{
    if (!m_open) return;
    m_open = false;
    m_error = err;
    Drop(false);
}

bool CFileSave::RestoreCopy()
{
    const int from = ::open(m_copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    const int to = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    bool ok = to >= 0 && CopyBytes(from, to) == 0;
    if (to >= 0 && ::close(to) != 0) ok = false;
    ::close(from);
    return ok;
}

void CFileSave::Drop(bool wroteTarget)
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_copy.empty()) {
        // The old bytes go back in place; where they cannot, their copy
        // stays beside the file, the one place they are left.
        if (!wroteTarget || RestoreCopy()) ::unlink(m_copy.c_str());
        m_copy.clear();
    } else if (!m_replaced) {
        // A target written in place holds only what was written of it by
        // now; one that was never opened is the user's file as it was. A new
        // name that holds the replaced file (it could not be put back) stays.
        const std::string partial = m_direct ? (wroteTarget ? m_target : std::string()) : m_write;
        struct stat st;
        if (!partial.empty() && ::lstat(partial.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(partial.c_str());
    }
    NoteFailure(m_given, m_error);
}

COutFile::~COutFile()
{
    // The save is abandoned by m_save's destructor; close first so that the
    // new name is removed with no descriptor still writing into it. A close
    // may throw (a caller's exception mask, a file buffer that lost its
    // conversion facet); the file is closed all the same.
    try {
        exceptions(std::ios_base::goodbit);
        if (is_open()) close();
    } catch (...) {}
}

bool OpenFileStream(COutFile& fs, const wchar_t* path, unsigned mode)
{
    if (fs.is_open()) fs.close();
    CFileSave& save = fs.Save();
    if (!save.Begin(path)) {
        fs.setstate(std::ios_base::failbit);
        return false;
    }
    const std::ios_base::openmode m = (static_cast<std::ios_base::openmode>(mode) & ~std::ios_base::app) |
                                      std::ios_base::out | std::ios_base::trunc;
    errno = 0;
    if (fs.rdbuf()->open(save.WritePath().c_str(), m)) {
        fs.clear();
        return true;
    }
    const int err = errno;
    fs.setstate(std::ios_base::failbit);
    save.Abandon(err != 0 ? err : EIO);
    return false;
}

bool OpenFileStream(COutFile& fs, const std::wstring& path, unsigned mode)
{
    return OpenFileStream(fs, path.c_str(), mode);
}

std::string WriteFailureReason(const wchar_t* path)
{
    std::string narrow;
    if (!WcharToUtf8(path, &narrow) || narrow.empty()) return std::strerror(ENOENT);
    if (const SSaveFailure* f = FindFailure(narrow))
        return f->err != 0 ? std::strerror(f->err) : std::string();
    struct stat st;
    if (::stat(narrow.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        // Only asked, never opened: opening a pipe or a device for writing
        // does things to its other end.
        if (::faccessat(AT_FDCWD, narrow.c_str(), W_OK, AT_EACCESS) != 0) return std::strerror(errno);
    } else if (errno != ENOENT) {
        return std::strerror(errno);
    }
    const std::string folder = Folder(narrow);
    if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return std::strerror(errno);
    struct statvfs vfs;
    if (::statvfs(folder.c_str(), &vfs) == 0 && vfs.f_bavail == 0 && ::geteuid() != 0)
        return std::strerror(ENOSPC);
    if (::statvfs(folder.c_str(), &vfs) == 0 && vfs.f_bfree == 0) return std::strerror(ENOSPC);
    return std::string();
}

bool CloseFileWrite(COutFile& os, int* err)
{
    // A stream that failed earlier tells no reason: a writer may have marked
    // it bad itself. The commit asks the file.
    *err = 0;
    bool ok = true;
    try {
        // A failure is this function's result, never a throw: a caller's
        // exception mask would otherwise turn it into one.
        os.exceptions(std::ios_base::goodbit);
        ok = !os.fail();
        if (ok) {
            errno = 0;
            os.flush();
            ok = !os.fail();
            *err = errno;
        }
        os.close();
        if (ok && os.fail()) {
            ok = false;
            *err = errno;
        }
    } catch (...) {
        // A file buffer that lost its conversion facet throws from its
        // close, having closed the file; whatever else throws, the file is
        // closed here and the save counts as failed.
        ok = false;
        *err = 0;
        try {
            if (os.is_open()) os.close();
        } catch (...) {}
    }
    if (ok) *err = 0;
    return ok;
}

bool FinishFileWrite(COutFile& os, const wchar_t* path, const char* who)
{
    int err = 0;
    const bool ok = CloseFileWrite(os, &err);
    bool saved = false;
    try {
        saved = os.Save().Commit(ok, err);
    } catch (...) {
        saved = false;
    }
    if (!saved) {
        try {
            OutWchar(std::cerr << who << " Failed to save: ", path) << '\n';
        } catch (...) {}
        return false;
    }
    return true;
}

} // namespace VOQ
