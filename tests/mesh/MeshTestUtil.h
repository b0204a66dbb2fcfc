// Helpers shared by the mesh tests: a view of a mesh's records, a check of
// every link invariant, a scratch folder, and a soup reader's result.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "voq/mesh/Mesh.h"

namespace meshtest {

using Mesh = VOQ::CMesh<float>;
using Pt = VOQ::CPt3D<float>;

// Read access to the records and settings a mesh keeps to itself (through
// member pointers, so any mesh can be inspected).
struct Access : Mesh {
    static const std::vector<SVertex>& Vtx(const Mesh& m) { return m.*(&Access::m_vVtx); }
    static const std::vector<SEdge>& Edges(const Mesh& m) { return m.*(&Access::m_vEdge); }
    static const std::vector<SFace>& Faces(const Mesh& m) { return m.*(&Access::m_vFace); }
    static const VOQ::SConnectorSettings& Conn(const Mesh& m) { return m.*(&Access::m_conn); }
    static bool Outward(const Mesh& m) { return m.*(&Access::m_bOutward); }
    static int PairedEdges(const Mesh& m)
    {
        const auto& E = Edges(m);
        return static_cast<int>(
            std::count_if(E.begin(), E.end(), [](const SEdge& e) { return e.pAcross != nullptr; }));
    }
};

// Every link points into the mesh's own vectors and agrees with the others.
inline void ExpectLinksValid(const Mesh& mesh)
{
    const auto& V = Access::Vtx(mesh);
    const auto& E = Access::Edges(mesh);
    const auto& F = Access::Faces(mesh);
    auto inV = [&](const Mesh::SVertex* p) { return p >= V.data() && p < V.data() + V.size(); };
    auto inE = [&](const Mesh::SEdge* p) { return p >= E.data() && p < E.data() + E.size(); };
    auto inF = [&](const Mesh::SFace* p) { return p >= F.data() && p < F.data() + F.size(); };
    ASSERT_EQ(E.size(), 3 * F.size());
    for (const auto& f : F) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(inV(f.pVtx[k]));
            ASSERT_TRUE(inE(f.pEdge[k]));
            EXPECT_EQ(f.pEdge[k]->pStart, f.pVtx[k]);
            EXPECT_EQ(f.pEdge[k]->pEnd, f.pVtx[(k + 1) % 3]);
            EXPECT_EQ(f.pEdge[k]->pFace, &f);
            EXPECT_EQ(std::count(f.pVtx[k]->faces.begin(), f.pVtx[k]->faces.end(), &f), 1);
        }
    }
    for (size_t i = 0; i < E.size(); ++i) {
        const auto& e = E[i];
        ASSERT_TRUE(inV(e.pStart) && inV(e.pEnd) && inF(e.pFace));
        if (i > 0) { EXPECT_FALSE(Mesh::CmpEdge()(e, E[i - 1])); }
        if (e.pAcross) {
            ASSERT_TRUE(inF(e.pAcross));
            // The twin is the neighbouring edge of the other face on this side.
            const auto& g = *e.pAcross;
            int twins = 0;
            for (int k = 0; k < 3; ++k)
                if (*g.pEdge[k] == e && g.pEdge[k]->pAcross == e.pFace) ++twins;
            EXPECT_GE(twins, 1);
        }
    }
    size_t listed = 0;
    for (const auto& v : V) {
        for (const auto* f : v.faces) {
            ASSERT_TRUE(inF(f));
            EXPECT_TRUE(f->pVtx[0] == &v || f->pVtx[1] == &v || f->pVtx[2] == &v);
        }
        listed += v.faces.size();
    }
    EXPECT_EQ(listed, 3 * F.size());
}

// Two meshes hold the same records in the same order, linked alike (links
// compared as indices), with the same flags, cube, colours and connector
// settings.
inline void ExpectSameMesh(const Mesh& a, const Mesh& b)
{
    const auto &VA = Access::Vtx(a), &VB = Access::Vtx(b);
    const auto &EA = Access::Edges(a), &EB = Access::Edges(b);
    const auto &FA = Access::Faces(a), &FB = Access::Faces(b);
    ASSERT_EQ(VA.size(), VB.size());
    ASSERT_EQ(EA.size(), EB.size());
    ASSERT_EQ(FA.size(), FB.size());
    EXPECT_EQ(a.HasColor(), b.HasColor());
    EXPECT_EQ(Access::Outward(a), Access::Outward(b));
    const VOQ::CCube<float> ca = a.BoundingCube(), cb = b.BoundingCube();
    EXPECT_TRUE(ca.left == cb.left && ca.top == cb.top && ca.front == cb.front && ca.right == cb.right &&
                ca.bottom == cb.bottom && ca.back == cb.back);
    const VOQ::SConnectorSettings &na = Access::Conn(a), &nb = Access::Conn(b);
    EXPECT_TRUE(na.type == nb.type && na.shape == nb.shape && na.maxCount == nb.maxCount &&
                na.size == nb.size && na.depthRatio == nb.depthRatio && na.fitOffset == nb.fitOffset &&
                na.taper == nb.taper && na.spacing == nb.spacing);
    auto vi = [](const std::vector<Mesh::SVertex>& V, const Mesh::SVertex* p) { return p - V.data(); };
    auto fi = [](const std::vector<Mesh::SFace>& F, const Mesh::SFace* p) { return p ? p - F.data() : -1; };
    auto ei = [](const std::vector<Mesh::SEdge>& E, const Mesh::SEdge* p) { return p - E.data(); };
    int differ = 0;
    for (size_t i = 0; i < VA.size(); ++i) {
        const auto &x = VA[i], &y = VB[i];
        bool same = std::memcmp(&x.pt, &y.pt, sizeof x.pt) == 0 && x.color == y.color &&
                    x.faces.size() == y.faces.size();
        for (size_t k = 0; same && k < x.faces.size(); ++k) same = fi(FA, x.faces[k]) == fi(FB, y.faces[k]);
        differ += same ? 0 : 1;
    }
    for (size_t i = 0; i < FA.size(); ++i)
        for (int k = 0; k < 3; ++k)
            differ += vi(VA, FA[i].pVtx[k]) == vi(VB, FB[i].pVtx[k]) &&
                              ei(EA, FA[i].pEdge[k]) == ei(EB, FB[i].pEdge[k])
                          ? 0
                          : 1;
    for (size_t i = 0; i < EA.size(); ++i) {
        const auto &x = EA[i], &y = EB[i];
        differ += vi(VA, x.pStart) == vi(VB, y.pStart) && vi(VA, x.pEnd) == vi(VB, y.pEnd) &&
                          fi(FA, x.pFace) == fi(FB, y.pFace) && fi(FA, x.pAcross) == fi(FB, y.pAcross)
                      ? 0
                      : 1;
    }
    EXPECT_EQ(differ, 0);
}

// A folder of its own under the temp directory for one test.
class TempDir {
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("voq_mesh_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() { std::filesystem::remove_all(dir_); }
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    std::wstring WPath(const std::string& name) const { return Path(name).wstring(); }

private:
    std::filesystem::path dir_;
};

inline std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream is(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream os(p, std::ios::binary);
    os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a soup reader (ReadSTL and its halves) gave: result, soup and the
// lines it wrote to std::cerr.
struct ReadResult {
    bool ok;
    std::vector<float> soup;
    std::string err;
};

template <class Fn> ReadResult Read(Fn fn, const std::wstring& path)
{
    ReadResult r;
    r.soup = {42.0f}; // readers empty the soup first
    ::testing::internal::CaptureStderr();
    r.ok = fn(path.c_str(), &r.soup);
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
}

// A row of a table of texts read into soups.
struct SoupCase {
    const char* name;
    std::string text;
    bool ok;
    std::vector<float> soup;
    std::string err;
};

// A closed tetrahedron whose faces are wound outward.
inline std::vector<float> Tetrahedron()
{
    return {0, 0, 0, 0, 1, 0, 1, 0, 0,  // bottom (z = 0), normal -z
            0, 0, 0, 1, 0, 0, 0, 0, 1,  // y = 0, normal -y
            0, 0, 0, 0, 0, 1, 0, 1, 0,  // x = 0, normal -x
            1, 0, 0, 0, 1, 0, 0, 0, 1}; // slanted, normal (1, 1, 1)
}

} // namespace meshtest
