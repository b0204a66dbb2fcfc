// Settings command texts, and messages over a socket: a wxSocketServer on
// 127.0.0.1 in the test, a client thread that sends crafted bytes.
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/init.h>
#include <wx/socket.h>

#include "FigTestUtil.h"
#include "support/AllocWatch.h"
#include "voq/figure/FigFile.h"

using figtest::Header;
using figtest::XFloats;
using VOQ::CFigFile;
using VOQ::SFigHeader;

// ---------------------------------------------------------------- command text

TEST(FigCmd, FigureKeysFollowFigType)
{
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    doc.AddFig(Header(5, 3, 1, 1, 1));
    EXPECT_TRUE(doc.ReadCmd("FigType 1\r\nShowEdge 0\nSurfColorTable -5\nName a b\n"));
    EXPECT_FALSE(doc.GetFigInfo(1)->showEdge);
    EXPECT_EQ(doc.GetFigInfo(1)->surfColorTable, -2);
    EXPECT_EQ(doc.GetFigInfo(1)->name, "a b");
    EXPECT_TRUE(doc.GetFigInfo(0)->showEdge);

    // No figure 5: the figure keys after it are ignored.
    EXPECT_TRUE(doc.ReadCmd("FigType 5\nShowEdge 0\nFigType -1\nSample 9"));
    EXPECT_TRUE(doc.GetFigInfo(0)->showEdge);
    EXPECT_EQ(doc.GetFigInfo(0)->sample, 1);
    EXPECT_EQ(doc.GetFigInfo(1)->sample, 1);
}

TEST(FigCmd, ViewKeysSetOnlyFlagsAndFontsAreIgnored)
{
    CFigFile doc;
    const VOQ::CSharedInfo before = doc.GetSharedInfo();
    const VOQ::SFontInfo font = doc.GetTitleFontInfo(0);
    EXPECT_TRUE(
        doc.ReadCmd("Legend 1 0.1 0.9\nLighting 1 45 45 1 1 1 1\nXTitleFont 30 70 90 400 0 Mono\n"
                    "TickFont 30 70 90 400 0 Mono\nXLim 5 5\nBKRGB 255 0 0\nTexFile x.png\nCANVASRGB\n"
                    "XTitle after\n"));
    const VOQ::CSharedInfo& s = doc.GetSharedInfo();
    EXPECT_TRUE(s.showLegend);
    EXPECT_EQ(s.legendPos.x, before.legendPos.x);
    EXPECT_TRUE(s.lighting);
    EXPECT_EQ(s.lightAngle[0], before.lightAngle[0]);
    EXPECT_EQ(doc.GetTitleFontInfo(0).pointSize, font.pointSize);
    EXPECT_EQ(doc.GetTickFontInfo(2).pointSize, 14);
    float lo, hi;
    doc.GetLimits(0, &lo, &hi);
    EXPECT_EQ(lo, 4.0f);
    EXPECT_EQ(s.bkColor[0], 1.0f);
    EXPECT_EQ(doc.GetTitle(0), "after"); // no stop line in a command text
}

TEST(FigCmd, AxisAccessorsCheckTheIndex)
{
    CFigFile doc;
    for (int k : {-1, 3, 1000}) {
        doc.EnableGrid(k, false);
        doc.SetTitle(k, "t");
        doc.SetLimits(k, 1, 2);
        doc.SetTicks(k, "a;b");
        EXPECT_FALSE(doc.IsGridEnabled(k));
        EXPECT_EQ(doc.GetTitle(k), "");
        EXPECT_EQ(doc.GetTicks(k), ";");
        float lo = 7, hi = 7;
        doc.GetLimits(k, &lo, &hi);
        EXPECT_EQ(lo, 7.0f);
    }
    EXPECT_TRUE(doc.IsGridEnabled());
}

// ---------------------------------------------------------------- socket

namespace {

std::string Packed(const SFigHeader& h)
{
    unsigned char b[48];
    h.Pack(b);
    return std::string(reinterpret_cast<char*>(b), 48);
}

std::string Floats(const std::vector<float>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
}

// A figure header of a data message: float channels, word 1 the block size.
SFigHeader DataHeader(int type, int x, int y, int z, int n, int word0 = 48)
{
    SFigHeader h = Header(type, x, y, z);
    h.headerSize = word0;
    h.dataSize = 4 * (x + y + z);
    h.figCount = n;
    return h;
}

std::string SettingsMessage(const std::string& text, int word0 = 48)
{
    SFigHeader h;
    h.headerSize = word0;
    h.figCount = 0;
    h.dataSize = static_cast<int>(text.size());
    return Packed(h) + text;
}

class SocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The console application and the socket layer, once for the program.
        static wxInitializer* init = new wxInitializer();
        ASSERT_TRUE(init->IsOk());
        static const bool sockets = wxSocketBase::Initialize();
        ASSERT_TRUE(sockets);
    }

    void SetUp() override
    {
        wxIPV4address addr;
        addr.Hostname("127.0.0.1");
        addr.Service(0);
        m_server = std::make_unique<wxSocketServer>(addr, wxSOCKET_BLOCK | wxSOCKET_REUSEADDR);
        ASSERT_TRUE(m_server->IsOk());
        m_server->SetTimeout(30);
        wxIPV4address local;
        ASSERT_TRUE(m_server->GetLocal(local));
        m_port = local.Service();
    }

    // Sends the bytes from a client thread (then closes, or keeps the
    // connection open until the reader is done with stall) and accepts the
    // connection; the accepted socket goes to the reader.
    template <class F> auto Exchange(const std::string& bytes, F reader)
    {
        const unsigned short port = m_port;
        std::thread client([port, bytes]() {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                size_t sent = 0;
                while (sent < bytes.size()) {
                    const ssize_t k = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                    if (k <= 0) break;
                    sent += static_cast<size_t>(k);
                }
                ::shutdown(fd, SHUT_WR);
                char sink[256];
                while (::recv(fd, sink, sizeof sink, 0) > 0) {}
            }
            ::close(fd);
        });
        wxSocketBase* sock = m_server->Accept(true);
        EXPECT_NE(sock, nullptr);
        auto result = reader(sock);
        client.join();
        return result;
    }

    std::unique_ptr<wxSocketServer> m_server;
    unsigned short m_port = 0;
};

} // namespace

TEST_F(SocketTest, PeekAndKinds)
{
    CFigFile doc;
    EXPECT_EQ(Exchange(SettingsMessage(""),
                       [&](wxSocketBase* s) {
                           const int peek = doc.PeekSocket(s);
                           s->Destroy();
                           return peek;
                       }),
              24);
    EXPECT_EQ(Exchange(SettingsMessage("", 0x8030),
                       [&](wxSocketBase* s) {
                           const int peek = doc.PeekSocket(s);
                           s->Destroy();
                           return peek;
                       }),
              -1);
    // The readers wait for whole reads, but a stalled peer only for 10 s
    // (the socket's own default is ten minutes).
    EXPECT_EQ(Exchange(SettingsMessage(""),
                       [&](wxSocketBase* s) {
                           doc.PeekSocket(s);
                           const long wait = s->GetTimeout();
                           const bool whole = (s->GetFlags() & wxSOCKET_WAITALL) != 0;
                           s->Destroy();
                           return whole ? wait : -1L;
                       }),
              10L);
    // A peek that leaves the message to the reader.
    EXPECT_EQ(Exchange(SettingsMessage("XTitle peeked"),
                       [&](wxSocketBase* s) {
                           doc.PeekSocket(s);
                           return doc.ReadSocket(s);
                       }),
              4);
    EXPECT_EQ(doc.GetTitle(0), "peeked");

    const std::string data = Packed(DataHeader(2, 0, 2, 0, 1, 49)) + Floats({3, 4});
    EXPECT_EQ(Exchange(data, [&](wxSocketBase* s) { return doc.ReadSocket(s); }), 1);
    ASSERT_EQ(doc.FigCount(), 1);
    EXPECT_EQ(doc.GetFigType(0), VOQ::FIG_CURVE);
    // A header cut short.
    EXPECT_EQ(Exchange(std::string(20, '\0'), [&](wxSocketBase* s) { return doc.ReadSocket(s); }), 0);
}

TEST_F(SocketTest, SettingsMessages)
{
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    auto read = [&](wxSocketBase* s) { return doc.ReadSocket(s); };
    EXPECT_EQ(Exchange(SettingsMessage("FigType 1\nShowEdge 0"), read), 4);
    EXPECT_TRUE(doc.GetFigInfo(0)->showEdge);
    doc.AddFig(Header(5, 3, 1, 1));
    EXPECT_EQ(Exchange(SettingsMessage("FigType 1\nShowEdge 0", 49), read), 3);
    EXPECT_FALSE(doc.GetFigInfo(1)->showEdge);

    // Exactly word 1 bytes are applied.
    EXPECT_EQ(Exchange(SettingsMessage("XTitle ab").substr(0, 48) + "XTitle abc\nXTitle zzz", read), 4);
    EXPECT_EQ(doc.GetTitle(0), "ab");

    // Lengths outside 0 .. 16 MiB are refused unread; a short text applies nothing.
    SFigHeader h;
    h.figCount = 0;
    for (int bad : {-1, (16 << 20) + 1, 0x7fffffff}) {
        h.dataSize = bad;
        EXPECT_EQ(Exchange(Packed(h) + "XTitle no", read), 0) << bad;
    }
    h.dataSize = 100;
    EXPECT_EQ(Exchange(Packed(h) + "XTitle short", read), 0);
    EXPECT_EQ(doc.GetTitle(0), "ab");
}

TEST_F(SocketTest, DataMessagesReplaceLeadingFigures)
{
    CFigFile doc;
    doc.AddFig(Header(5, 3, 1, 1));
    doc.AddFig(Header(3, 2, 2, 2));
    doc.AddFig(Header(2, 0, 2, 0));
    doc.SetFigName(0, "kept name");
    doc.SetFigName(2, "third");
    doc.SetTitle(0, "custom");
    auto read = [&](wxSocketBase* s) { return doc.ReadSocket(s); };

    // Figure 0 keeps its type (settings stay), figure 1 changes type 3 to 5
    // (view reset).
    std::string msg = Packed(DataHeader(5, 3, 1, 1, 2)) + Floats({1, 2, 3, 0, 4}) +
                      Packed(DataHeader(5, 6, 1, 1, 2)) + Floats({1, 2, 3, 4, 5, 6, 0, 4});
    EXPECT_EQ(Exchange(msg, read), 2);
    ASSERT_EQ(doc.FigCount(), 3);
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(doc.GetFigName(0), "kept name");
    EXPECT_EQ(doc.GetFigName(1), "BasicShape");
    EXPECT_EQ(doc.GetFigName(2), "third");
    EXPECT_EQ(doc.GetTitle(0), "X");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.GetHeader(i)->figCount, 3);

    // Only data change: no view reset.
    doc.SetTitle(0, "custom");
    EXPECT_EQ(Exchange(Packed(DataHeader(5, 3, 1, 1, 1)) + Floats({7, 8, 9, 0, 4}), read), 2);
    EXPECT_EQ(doc.GetTitle(0), "custom");
    EXPECT_EQ(XFloats(doc, 0), (std::vector<float>{7, 8, 9}));
}

TEST_F(SocketTest, SizeWordThatDisagreesIsSkippedInStep)
{
    CFigFile doc;
    auto read = [&](wxSocketBase* s) { return doc.ReadSocket(s); };
    SFigHeader odd = DataHeader(2, 0, 2, 0, 2);
    odd.dataSize = 12; // the counts say 8; the sender sends 12
    const std::string msg =
        Packed(odd) + Floats({1, 2, 3}) + Packed(DataHeader(2, 0, 3, 0, 2)) + Floats({5, 6, 7});
    EXPECT_EQ(Exchange(msg, read), 2);
    ASSERT_EQ(doc.FigCount(), 1);
    std::vector<float> y;
    doc.OutputData<float>(0, 1, &y);
    EXPECT_EQ(y, (std::vector<float>{5, 6, 7}));
}

// Figures whose size words disagree are removed together at the end; the
// others keep their order and the selection moves as single removals would
// move it.
TEST_F(SocketTest, MarkedFiguresGoInOnePass)
{
    CFigFile doc;
    for (int i = 0; i < 6; ++i) doc.AddFig(Header(2, 0, 2, 0));
    doc.SetSel(5);
    std::string msg;
    for (int i = 0; i < 6; ++i) {
        SFigHeader h = DataHeader(2, 0, 2, 0, 6);
        if (i % 2 == 1) {
            h.dataSize = 4;
            msg += Packed(h) + "abcd";
        } else {
            msg += Packed(h) + Floats({static_cast<float>(i), static_cast<float>(i + 1)});
        }
    }
    EXPECT_EQ(Exchange(msg, [&](wxSocketBase* s) { return doc.ReadSocket(s); }), 2);
    ASSERT_EQ(doc.FigCount(), 3);
    for (int i = 0; i < 3; ++i) {
        std::vector<float> y;
        doc.OutputData<float>(i, 1, &y);
        EXPECT_EQ(y, (std::vector<float>{2.0f * i, 2.0f * i + 1})) << i;
        EXPECT_EQ(doc.GetHeader(i)->figCount, 3);
    }
    EXPECT_EQ(doc.GetSel(), 2);
}

TEST_F(SocketTest, HostileDataMessagesFail)
{
    auto with = [](SFigHeader h, auto change) {
        change(h);
        return h;
    };
    const SFigHeader ok2 = DataHeader(2, 0, 2, 0, 2);
    const std::string block = Floats({1, 2});
    struct Case {
        const char* what;
        std::string bytes;
        int left; // figures the document holds afterwards
    };
    const Case cases[] = {
        {"second header invalid", Packed(ok2) + block + Packed(with(ok2, [](SFigHeader& h) { h.xType = 0; })),
         2},
        {"block cut short", Packed(ok2) + block + Packed(ok2) + block.substr(0, 5), 1},
        {"more than 10,000 figures", Packed(with(ok2, [](SFigHeader& h) { h.figCount = 10001; })) + block, 2},
        {"negative figure count", Packed(with(ok2, [](SFigHeader& h) { h.figCount = -3; })) + block, 2},
        {"block above 1 GiB",
         Packed(with(ok2, [](SFigHeader& h) { h.yCount = (1 << 28) + 16, h.dataSize = h.yCount * 4; })) +
             block,
         2},
        {"size word above 1 GiB", Packed(with(ok2, [](SFigHeader& h) { h.dataSize = 0x7fffffff; })) + block,
         2},
        {"negative size word", Packed(with(ok2, [](SFigHeader& h) { h.dataSize = -8; })) + block, 2},
        {"negative count", Packed(with(ok2, [](SFigHeader& h) { h.xCount = -1; })) + block, 2},
        // Figure 0 was marked (size word disagrees), figure 1 fails: both
        // go, with the old figures they replaced.
        {"marked then failed",
         Packed(with(ok2, [](SFigHeader& h) { h.dataSize = 4; })) + "abcd" + Packed(ok2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFigFile doc;
        doc.AddFig(Header(5, 3, 1, 1));
        doc.AddFig(Header(5, 3, 1, 1));
        doc.SetTitle(0, "custom");
        EXPECT_EQ(Exchange(c.bytes, [&](wxSocketBase* s) { return doc.ReadSocket(s); }), 0);
        EXPECT_EQ(doc.FigCount(), c.left);
        for (int i = 0; i < doc.FigCount(); ++i) EXPECT_EQ(doc.GetHeader(i)->figCount, doc.FigCount());
        if (doc.FigCount() > 0) { EXPECT_EQ(doc.GetTitle(0), "custom"); }
    }
}

// What a data message reserves follows the bytes it carries, not the counts
// its headers announce: a short message that claims a gigabyte takes next to
// nothing, and a long one is read whole.
TEST_F(SocketTest, MessagesReserveWhatTheyCarry)
{
    if (!alloc_watch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    auto with = [](SFigHeader h, auto change) {
        change(h);
        return h;
    };
    const SFigHeader one = DataHeader(2, 0, 2, 0, 1);
    const std::string half =
        Packed(with(one, [](SFigHeader& h) { h.figCount = 2, h.yCount = (1 << 27) - 16, h.dataSize = 0; }));
    struct Case {
        const char* what;
        std::string bytes;
        int result;
    };
    const Case cases[] = {
        // 357,913,922 colours (1 GiB) and a size word that disagrees.
        {"colours against the size word",
         Packed(with(one, [](SFigHeader& h) { h.colorCount = 357913922, h.dataSize = 0; })), 2},
        // Two figures of 512 MiB each whose size words disagree.
        {"two figures of 512 MiB", half + half, 2},
        // A float channel of nearly 2^28 values, announced right, cut short.
        {"channel of 2^28 floats",
         Packed(with(one, [](SFigHeader& h) { h.yCount = (1 << 28) - 12, h.dataSize = h.yCount * 4; })) +
             Floats({1, 2, 3, 4}),
         0},
        // 2^27 colours (384 MiB) with a size word of 768 MiB, then 8 bytes.
        {"colours and a longer size word",
         Packed(with(
             one, [](SFigHeader& h) { h.figCount = 96, h.colorCount = 1 << 27, h.dataSize = 805306936; })) +
             Floats({0, 1}),
         0},
        // A command text announced as 16 MiB, cut short.
        {"text of 16 MiB", SettingsMessage(std::string(1 << 24, ' ')).substr(0, 60), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFigFile doc;
        doc.AddFig(Header(5, 3, 1, 1));
        int result = -1;
        const alloc_watch::SResult used = Exchange(c.bytes, [&](wxSocketBase* s) {
            return alloc_watch::Watch([&] { result = doc.ReadSocket(s); });
        });
        EXPECT_EQ(result, c.result);
        EXPECT_LT(used.peak, int64_t(1) << 20);
        EXPECT_LT(used.largest, int64_t(1) << 20);
    }

    // A figure of 3 MiB and a few bytes arrives whole, its buffer grown as
    // the bytes come.
    const int n = (3 << 18) + 5;
    std::vector<float> y(n);
    for (int k = 0; k < n; ++k) y[k] = static_cast<float>(k % 9973);
    CFigFile doc;
    int result = -1;
    const alloc_watch::SResult used =
        Exchange(Packed(DataHeader(2, 0, n, 0, 1)) + Floats(y),
                 [&](wxSocketBase* s) { return alloc_watch::Watch([&] { result = doc.ReadSocket(s); }); });
    EXPECT_EQ(result, 2);
    ASSERT_EQ(doc.FigCount(), 1);
    std::vector<float> got;
    doc.OutputData<float>(0, 1, &got);
    EXPECT_EQ(got, y);
    EXPECT_LT(used.peak, 2 * int64_t(n) * 4 + (int64_t(1) << 20));
}

// The shape figures of the document as a data message leaves it share one
// budget: the figures it keeps count, those it replaces or removes do not,
// and a message past the budget leaves the document as it was.
TEST_F(SocketTest, ShapeFiguresOfTheDocumentShareOneBudget)
{
    using figtest::Copies;
    using figtest::SolidsFig;
    using figtest::SShapeFig;
    const SShapeFig million = SolidsFig({1000, 1000}), small = SolidsFig({3}), capped = SolidsFig({1414});
    // The document: a curve, then `shapes` figures of a million points each.
    auto document = [](CFigFile* doc, int shapes) {
        doc->AddFig(Header(2, 0, 2, 0));
        for (int k = 0; k < shapes; ++k) {
            const SShapeFig f = SolidsFig({1000, 1000});
            const int at = doc->AddFig(f.h);
            std::memcpy(doc->XPtr(at), f.block.data(), f.block.size());
        }
        doc->SetTitle(0, "custom");
    };
    auto message = [](std::vector<SShapeFig> figs) { return figtest::DataFileBytes(figs, true); };
    const SShapeFig none = SolidsFig({});
    std::vector<SShapeFig> noneThen4 = Copies(million, 5);
    noneThen4[0] = none;
    std::string cut = message(Copies(capped, 16));
    cut.resize(cut.size() - 4);
    struct Case {
        const char* what;
        int shapes; // figures of a million points in the document before
        std::string bytes;
        int figures; // afterwards, when it reads
    };
    const Case cases[] = {
        {"16 figures of one capped sphere", 0, message(Copies(capped, 16)), -1},
        {"the same cut short in its last block", 0, cut, -1},
        {"four replaced and one appended, at the budget", 3, message(noneThen4), 5},
        {"a small sphere beside four million kept", 4, message({small}), -1},
        {"two replaced, three kept", 4, message({small, small}), 5},
        // Only an open document can be past the budget; a message that
        // adds nothing to it still reads.
        {"past the budget, growing", 5, message({small}), -1},
        {"past the budget, shrinking", 5, message({none, small}), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFigFile doc;
        document(&doc, c.shapes);
        const CFigFile was(doc);
        testing::internal::CaptureStderr();
        const int result = Exchange(c.bytes, [&](wxSocketBase* s) { return doc.ReadSocket(s); });
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.figures >= 0) {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(doc.FigCount(), c.figures);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_NE(
            err.find("[CFigFile::ReadSocket_Data] The solids of the document's shape figures would make "
                     "more than 4000000 surface points."),
            std::string::npos);
        ASSERT_EQ(doc.FigCount(), was.FigCount());
        EXPECT_EQ(doc.GetTitle(0), "custom");
        for (int i = 0; i < doc.FigCount(); ++i) {
            EXPECT_EQ(doc.GetFigType(i), was.GetFigType(i));
            ASSERT_EQ(doc.DataByteSize(i), was.DataByteSize(i));
            EXPECT_EQ(std::memcmp(doc.XPtr(i), was.XPtr(i), static_cast<size_t>(was.DataByteSize(i))), 0);
        }
    }
}
