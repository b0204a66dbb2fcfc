// Fuzz target: the figure document's socket messages, CFigFile::ReadSocket,
// ReadSocket_Data, ReadSocket_Setting and PeekSocket, over a loopback
// connection (127.0.0.1 only; a client thread sends the bytes, then ends
// its side, so every read that wants more ends at once).
//
// Byte 0 picks the call (ReadSocket; ReadSocket_Data; ReadSocket_Setting;
// PeekSocket, then ReadSocket on the same connection) and how many figures
// (0 to 3, of three kinds) the document holds before; the rest is the
// message. The message is decoded a second time here, by the documented
// layout and the reader's bounds (1 to 10,000 figures, 1 GiB a message,
// 16 MiB of command text):
// - the peek and the result codes follow word 0 and word 2 of the first
//   header, and a peek leaves the message whole for the reader after it;
// - a data message that reads through replaces figures 0 to N - 1 with the
//   headers and blocks sent, drops those whose size word disagrees, keeps
//   the figures beyond N, keeps a replaced figure's name when the type
//   stays, and resets the view exactly when a type changed or a figure was
//   appended; a failing one keeps the figures read whole, in order;
// - a data message after which the document's shape figures (those it
//   keeps included) would make more solid points than the budget, and more
//   than before, is refused with the document as it was; whatever a data
//   message does, the solids the scene builds from the document (which held
//   none before) stay within that budget;
// - a settings message changes the document exactly as ReadCmd on the same
//   text does to a copy of it (both saved as token files and compared);
// - whatever the headers announce, a reader holds at most twice the bytes
//   that came, 1 KiB a header for the document's records of its figures,
//   and 1 MiB (checked where the sanitizer allocator counts).
#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/socket.h>

#include "fuzz/support/FuzzUtil.h"
#include "fuzz/support/ShapeBudget.h"
#include "tests/support/AllocWatch.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/FigInfo.h"

using VOQ::CFigFile;
using VOQ::SFigHeader;

namespace {

constexpr int kMaxFigures = 10000;
constexpr int64_t kMaxMessage = int64_t(1) << 30;
constexpr int64_t kMaxText = int64_t(1) << 24;

using fuzz::ChannelElemSize;
using fuzz::I32;

struct SServer {
    std::unique_ptr<wxSocketServer> server;
    unsigned short port = 0;
};

SServer& Server()
{
    static SServer s = [] {
        SServer r;
        static wxInitializer* init = new wxInitializer();
        FUZZ_CHECK(init->IsOk());
        FUZZ_CHECK(wxSocketBase::Initialize());
        wxIPV4address addr;
        addr.Hostname("127.0.0.1");
        addr.Service(0);
        r.server = std::make_unique<wxSocketServer>(addr, wxSOCKET_BLOCK | wxSOCKET_REUSEADDR);
        FUZZ_CHECK(r.server->IsOk());
        r.server->SetTimeout(30);
        wxIPV4address local;
        FUZZ_CHECK(r.server->GetLocal(local));
        r.port = local.Service();
        return r;
    }();
    return s;
}

const std::filesystem::path& Folder()
{
    static const fuzz::STempFolder folder("socket");
    static const bool sides = [] {
        std::filesystem::create_directories(folder.dir / "a");
        std::filesystem::create_directories(folder.dir / "b");
        return true;
    }();
    (void)sides;
    return folder.dir;
}

// Sends the bytes from a client thread and hands the accepted connection to
// the reader; the client ends its side after the last byte and then waits
// for the reader to close.
template <class F> auto Exchange(const std::string& bytes, F reader)
{
    SServer& s = Server();
    const unsigned short port = s.port;
    const bool counted = alloc_watch::Available(); // before the client thread starts
    std::thread client([port, &bytes]() {
        // A signal (libFuzzer's timer) may interrupt a connect: a new one then.
        int fd = -1;
        for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) {
            size_t sent = 0;
            while (sent < bytes.size()) {
                const ssize_t k = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (k <= 0) break;
                sent += static_cast<size_t>(k);
            }
            ::shutdown(fd, SHUT_WR);
            char sink[256];
            while (::recv(fd, sink, sizeof sink, 0) > 0) {}
            ::close(fd);
        }
    });
    // The same for a waiting accept: it is tried again.
    wxSocketBase* sock = nullptr;
    for (int attempt = 0; attempt < 5 && sock == nullptr; ++attempt) sock = s.server->Accept(true);
    FUZZ_CHECK(sock != nullptr);
    decltype(reader(sock)) result{};
    const alloc_watch::SResult used = alloc_watch::Watch([&] { result = reader(sock); });
    // The blocks, twice over while a buffer grows, and the document's own
    // record of each figure (its header and settings) that a header sent.
    const int64_t sent = static_cast<int64_t>(bytes.size());
    if (counted) FUZZ_CHECK(used.peak <= 2 * sent + 1024 * (sent / 48) + (int64_t(1) << 20));
    client.join();
    // Destroyed sockets wait for the application's idle time to be deleted.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) app->ProcessIdle();
    return result;
}

SFigHeader Fig(int type, int x, int y, int z)
{
    SFigHeader h;
    h.figType = type;
    h.xCount = x;
    h.yCount = y;
    h.zCount = z;
    h.dataSize = 4 * (x + y + z);
    return h;
}

// The document before the message: k figures of a shape, a curve and a
// height map, named, with data, and a title that a view reset replaces.
void Initial(CFigFile* doc, int k)
{
    const SFigHeader kinds[3] = {Fig(5, 3, 1, 1), Fig(2, 0, 2, 0), Fig(3, 2, 2, 4)};
    for (int i = 0; i < k; ++i) {
        const int at = doc->AddFig(kinds[i]);
        FUZZ_CHECK(at == i);
        auto* f = static_cast<float*>(doc->XPtr(i));
        for (int j = 0; j < doc->DataByteSize(i) / 4; ++j) f[j] = static_cast<float>(10 * i + j);
        doc->SetFigName(i, "old" + std::to_string(i));
    }
    doc->SetTitle(0, "kept title");
}

struct SFig {
    SFigHeader h;
    std::string data; // the block, for a figure read whole
    std::string name;
    bool whole = false; // header and block read, sizes agreeing
};

std::vector<SFig> Figures(const CFigFile& doc)
{
    std::vector<SFig> out;
    for (int i = 0; i < doc.FigCount(); ++i) {
        SFig f;
        f.h = *doc.GetHeader(i);
        f.data.assign(static_cast<const char*>(doc.XPtr(i)), static_cast<size_t>(doc.DataByteSize(i)));
        f.name = doc.GetFigName(i);
        out.push_back(f);
    }
    return out;
}

// count: the figure-count word the document must keep, or -1 for any.
bool SameFigure(const CFigFile& doc, int i, const SFig& f, int count)
{
    const SFigHeader* h = doc.GetHeader(i);
    if (h == nullptr) return false;
    const SFigHeader& w = f.h;
    return h->headerSize == w.headerSize && h->dataSize == w.dataSize &&
           (count < 0 || h->figCount == count) && h->reserved == w.reserved && h->figType == w.figType &&
           h->xCount == w.xCount && h->yCount == w.yCount && h->zCount == w.zCount && h->xType == w.xType &&
           h->yType == w.yType && h->zType == w.zType && h->colorCount == w.colorCount &&
           doc.DataByteSize(i) == static_cast<int>(f.data.size()) &&
           (f.data.empty() || std::memcmp(doc.XPtr(i), f.data.data(), f.data.size()) == 0);
}

// A data message walked by its layout. On success, model holds the
// document afterwards (marked figures removed) and reset whether the view
// was reset; on failure, whole holds the figures read whole, in order. A
// message refused for the budget of solid points leaves before as it was.
struct SDataWalk {
    bool ok = false;
    bool reset = false;
    bool refused = false;
    std::vector<SFig> model;
    std::vector<SFig> whole;
    std::vector<SFig> before;
};

// The solid points of the figures; one whose data were not read makes none.
int64_t SolidPoints(const std::vector<SFig>& figs)
{
    int64_t points = 0;
    for (const SFig& f : figs) points += fuzz::ShapePoints(f.h, f.data);
    return points;
}

// Walks the message over r->model, which it leaves as the message leaves
// the document, on failure too.
void WalkLayout(const std::string& msg, SDataWalk* r);

SDataWalk WalkData(const std::string& msg, const std::vector<SFig>& before)
{
    SDataWalk r;
    r.before = before;
    r.model = before;
    WalkLayout(msg, &r);
    const int64_t after = SolidPoints(r.model);
    if (after > fuzz::kDocSolidBudget && after > SolidPoints(before)) {
        r.ok = false;
        r.refused = true;
    }
    return r;
}

void WalkLayout(const std::string& msg, SDataWalk* walk)
{
    SDataWalk& r = *walk;
    std::vector<SFig>& model = r.model;
    const auto* d = reinterpret_cast<const std::uint8_t*>(msg.data());
    const size_t n = msg.size();
    size_t pos = 0;
    int64_t total = 0;
    std::vector<size_t> marked;
    int count = 1;
    for (int i = 0; i < count; ++i) {
        if (n - pos < 48) return;
        SFigHeader h;
        h.Unpack(d + pos);
        pos += 48;
        if (!h.IsValid() || h.figCount < 1 || h.figCount > kMaxFigures) return;
        count = h.figCount;
        if (h.xCount < 0 || h.yCount < 0 || h.zCount < 0 || h.colorCount < 0 || h.dataSize < 0) return;
        const int64_t block = int64_t(h.xCount) * ChannelElemSize(h.xType) +
                              int64_t(h.yCount) * ChannelElemSize(h.yType) +
                              int64_t(h.zCount) * ChannelElemSize(h.zType) + int64_t(h.colorCount) * 3;
        const int64_t sent = h.dataSize;
        total += 48 + std::max(sent, block);
        if (block > INT_MAX || total > kMaxMessage) return;
        // A figure without elements is not placed: the figure there stays.
        const bool placed = h.xCount != 0 || h.yCount != 0 || h.zCount != 0;
        size_t at = 0;
        if (static_cast<size_t>(i) < model.size()) {
            if (model[i].h.figType != h.figType) r.reset = true;
            if (placed) {
                SFig f;
                f.h = h;
                VOQ::SFigInfo info;
                info.Reset(h.figType);
                f.name = model[i].h.figType == h.figType ? model[i].name : info.name;
                model[i] = f;
                at = static_cast<size_t>(i);
            }
        } else {
            r.reset = true;
            if (placed) {
                SFig f;
                f.h = h;
                VOQ::SFigInfo info;
                info.Reset(h.figType);
                f.name = info.name;
                model.push_back(f);
                at = model.size() - 1;
            }
        }
        if (placed && sent == block) {
            if (static_cast<int64_t>(n - pos) < block) return;
            model[at].data.assign(msg, pos, static_cast<size_t>(block));
            model[at].whole = true;
            r.whole.push_back(model[at]);
            pos += static_cast<size_t>(block);
        } else {
            // Its data (zeros) are never compared: it is removed.
            if (placed) marked.push_back(at);
            if (static_cast<int64_t>(n - pos) < sent) return;
            pos += static_cast<size_t>(sent);
        }
    }
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) model.erase(model.begin() + *it);
    r.ok = true;
}

void CheckData(const CFigFile& doc, const SDataWalk& want, bool ok)
{
    FUZZ_CHECK(ok == want.ok);
    // The document before holds no solid: whatever the message did, the
    // scene built from the document stays within the budget.
    FUZZ_CHECK(fuzz::SceneSolidPoints(doc) <= fuzz::kDocSolidBudget);
    const int n = doc.FigCount();
    if (want.refused) {
        FUZZ_CHECK(n == static_cast<int>(want.before.size()));
        for (int i = 0; i < n; ++i) {
            FUZZ_CHECK(SameFigure(doc, i, want.before[i], n));
            FUZZ_CHECK(doc.GetFigName(i) == want.before[i].name);
        }
        if (n > 0) FUZZ_CHECK(doc.GetTitle(0) == "kept title");
        return;
    }
    if (ok) {
        FUZZ_CHECK(n == static_cast<int>(want.model.size()));
        for (int i = 0; i < n; ++i) {
            FUZZ_CHECK(SameFigure(doc, i, want.model[i], n));
            FUZZ_CHECK(doc.GetFigName(i) == want.model[i].name);
        }
        if (n > 0) FUZZ_CHECK(doc.GetTitle(0) == (want.reset ? "X" : "kept title"));
        return;
    }
    // The figures read whole stay, in order; nothing else was added.
    size_t k = 0;
    for (int i = 0; i < n && k < want.whole.size(); ++i)
        if (SameFigure(doc, i, want.whole[k], -1)) ++k;
    FUZZ_CHECK(k == want.whole.size());
    // No reset of the view (an emptied document is cleared whole).
    if (n > 0) FUZZ_CHECK(doc.GetTitle(0) == "kept title");
}

std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream is(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// The settings of two documents agree: both saved as token files (one
// figure added to each when they hold none) read the same.
void CheckSameSettings(CFigFile* got, CFigFile* want)
{
    FUZZ_CHECK(got->FigCount() == want->FigCount());
    if (got->FigCount() == 0) {
        got->AddFig(Fig(2, 0, 2, 0));
        want->AddFig(Fig(2, 0, 2, 0));
    }
    const std::filesystem::path a = Folder() / "a" / "doc.txt", b = Folder() / "b" / "doc.txt";
    FUZZ_CHECK(got->Save(a.wstring().c_str()) && want->Save(b.wstring().c_str()));
    FUZZ_CHECK(Slurp(a) == Slurp(b));
    FUZZ_CHECK(Slurp(Folder() / "a" / "doc.fgd") == Slurp(Folder() / "b" / "doc.fgd"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int call = data[0] & 3;
    const int figures = (data[0] >> 2) % 4;
    const std::string msg(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto* m = reinterpret_cast<const std::uint8_t*>(msg.data());
    const bool whole = msg.size() >= 48;
    const uint32_t word0 = whole ? static_cast<uint32_t>(I32(m)) : 0;
    const int32_t word1 = whole ? I32(m + 4) : 0, word2 = whole ? I32(m + 8) : 0;

    CFigFile doc;
    Initial(&doc, figures);
    const std::vector<SFig> before = Figures(doc);

    // The settings message as a command text applied to a copy.
    const bool textOk =
        whole && word1 >= 0 && word1 <= kMaxText && msg.size() - 48 >= static_cast<size_t>(word1);
    auto checkSettings = [&](bool ok) {
        FUZZ_CHECK(ok == textOk);
        CFigFile twin;
        Initial(&twin, figures);
        if (ok) twin.ReadCmd(msg.substr(48, static_cast<size_t>(word1)));
        CheckSameSettings(&doc, &twin);
    };

    const int plus = (word0 & 1u) ? 0 : 1;
    switch (call) {
    case 0:
    case 3: {
        int r = 0;
        if (call == 3) {
            // Two peeks agree and leave the message whole for the reader.
            const std::pair<int, int> got = Exchange(msg, [&](wxSocketBase* s) {
                const int p = doc.PeekSocket(s);
                FUZZ_CHECK(doc.PeekSocket(s) == p);
                return std::make_pair(p, doc.ReadSocket(s));
            });
            FUZZ_CHECK(got.first == (!whole || (word0 & 0x8000u) ? -1 : static_cast<int>(word0 >> 1)));
            r = got.second;
        } else {
            r = Exchange(msg, [&](wxSocketBase* s) { return doc.ReadSocket(s); });
        }
        if (!whole) {
            FUZZ_CHECK(r == 0 && doc.FigCount() == figures);
        } else if (word2 == 0) {
            FUZZ_CHECK(r == (textOk ? 3 + plus : 0));
            checkSettings(r != 0);
        } else {
            const SDataWalk want = WalkData(msg, before);
            FUZZ_CHECK(r == (want.ok ? 1 + plus : 0));
            CheckData(doc, want, r != 0);
        }
        break;
    }
    case 1: {
        const bool ok = Exchange(msg, [&](wxSocketBase* s) { return doc.ReadSocket_Data(s); });
        CheckData(doc, WalkData(msg, before), ok);
        break;
    }
    default: {
        const bool ok = Exchange(msg, [&](wxSocketBase* s) { return doc.ReadSocket_Setting(s); });
        checkSettings(ok);
        break;
    }
    }
    return 0;
}
