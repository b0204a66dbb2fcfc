// VRML IndexedFaceSet scanning: offsets per version, face splitting and
// hostile files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

#include "FigTestUtil.h"
#include "voq/figure/FigFile.h"
#include "voq/figure/VrmlReader.h"
#include "voq/foundation/NumberText.h"

using figtest::TempFile;
using VOQ::CVrml;
using Pt = VOQ::CPt3D<float>;

namespace {

// The outcome of reading one text: whether Open succeeded, what Export then produced, and
// everything Open wrote to stderr. The test compares that text against exact warning and error
// messages.
struct Result {
    bool ok;
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    std::string err;
};

// Writes the text to a temporary .wrl file, opens it with a fresh CVrml and captures stderr only
// around Open. Export runs even when Open fails, so the tests can check that a refused file yields
// no triangles.
Result Read(const std::string& text)
{
    TempFile f("m.wrl", text);
    CVrml v;
    Result r;
    testing::internal::CaptureStderr();
    r.ok = v.Open(f.W().c_str());
    r.err = testing::internal::GetCapturedStderr();
    v.Export(&r.tris, &r.polys);
    return r;
}

// One version 2 face set: the four corners of a unit square at z 0, split by two -1 terminators
// into the triangles 0 1 2 and 0 2 3.
const char kNode[] = "Shape { geometry IndexedFaceSet {\n coord Coordinate { point [\n"
                     "  0 0 0, 1 0 0,\n  1 1 0, 0 1 0 ]\n }\n coordIndex [ 0 1 2 -1 0 2 3 -1 ]\n} }\n";

} // namespace

TEST(VrmlReader, Version2OffsetsPerNode)
{
    // The two nodes each index their own four points from 0. The reader must add an offset of 4 to
    // the second node's indices, or its triangles would repeat the first node's corners by
    // accident of equal data.
    const Result r = Read(std::string("#VRML V2.0 utf8\n") + kNode + kNode);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.tris.size(), 4u);
    EXPECT_EQ(r.tris[2].Vertex(1), Pt(1, 0, 0)); // point 5: the second node's own points
    EXPECT_EQ(r.tris[3].Vertex(2), Pt(0, 1, 0));

    VOQ::CFigFile doc;
    TempFile f("d.wrl", std::string("#VRML V2.0 utf8\n") + kNode);
    ASSERT_TRUE(doc.ReadVRML(f.W().c_str()));
    EXPECT_EQ(doc.GetHeader(0)->xCount, 18);
    EXPECT_EQ(doc.GetHeader(0)->colorCount, 0);
}

TEST(VrmlReader, Version1PointListThenFaces)
{
    const Result r = Read("#VRML V1.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                          "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.polys.size(), 1u);
    EXPECT_EQ(r.polys[0].Count(), 4);
    EXPECT_TRUE(r.tris.empty());
}

TEST(VrmlReader, FaceRules)
{
    // The point field sits directly in the face set. "0 0" on its own line and "5" on the next do
    // not join into a fourth point, so the set has exactly three points, indices 0 to 2.
    const std::string head = "#VRML V2.0\nIndexedFaceSet {\npoint [ 0 0 0 1 0 0 0 1 0\n0 0\n5 ]\n";
    struct Case {
        const char* index;
        size_t tris, polys;
    } cases[] = {
        {"coordIndex [ 0 1 2 ]", 1, 0},          // last face without -1
        {"coordIndex [ -1 -1 0 1 2 -1 ]", 1, 0}, // empty faces skipped
        {"coordIndex [ 0 1 3 -1 ]", 0, 0},       // index equal to the point count
        {"coordIndex [ 0 1 -1 ]", 0, 0},
        {"coordIndex [ 0 1 2 2147483647 -1 ]", 0, 0},
        {"coordIndex [ 0 1 2 2 # note 7\n -1 ]", 0, 1},
    };
    // Every case still opens successfully. A face that breaks a rule is dropped, not fatal. Index
    // 3 equals the point count and is out of range. Two indices make no face. 2147483647 is out of
    // range. The "7" after "#" is comment text, so 0 1 2 2 is a four-index polygon even with its
    // repeated index.
    for (const Case& c : cases) {
        const Result r = Read(head + c.index + "\n}\n");
        EXPECT_TRUE(r.ok) << c.index;
        EXPECT_EQ(r.tris.size(), c.tris) << c.index;
        EXPECT_EQ(r.polys.size(), c.polys) << c.index;
    }
    // The point split over two lines is lost with its z: three points.
    const Result split = Read(head + "coordIndex [ 0 1 2 3 -1 ]\n}\n");
    EXPECT_TRUE(split.polys.empty());
}

TEST(VrmlReader, HeaderWarningAndHostileFiles)
{
    // A header without a version still opens and warns, and kNode's two triangles are read as
    // version 2.
    Result r = Read(std::string("#VRML\n") + kNode);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err, "[CVrml::Open] Unknown VRML version. Treated as V2.0\n");
    EXPECT_EQ(r.tris.size(), 2u);

    // Each text is cut at a different depth: inside the point list, inside the index list, after
    // the index list but before the closing brace, and before the point list's bracket.
    const std::string cut[] = {
        "#VRML V2.0\nIndexedFaceSet { point [ 0 0 0 1 0 0",
        "#VRML V2.0\nIndexedFaceSet { point [ 0 0 0 1 0 0 0 1 0 ] coordIndex [ 0 1 2",
        "#VRML V2.0\nIndexedFaceSet { point [ 0 0 0 1 0 0 0 1 0 ] coordIndex [ 0 1 2 ]",
        "#VRML V2.0\nIndexedFaceSet { point",
    };
    for (const std::string& c : cut) {
        r = Read(c);
        EXPECT_FALSE(r.ok) << c;
        EXPECT_TRUE(r.tris.empty()) << c;
    }

    // Only point 1 is non-finite. Face 0 1 2 uses it and is dropped, while 0 2 3 does not and
    // survives. That gives one triangle and a count of 1 in the warning.
    r = Read("#VRML V2.0\nIndexedFaceSet { point [ 0 0 0 nan 0 0 0 1 0 1 1 1 ]\n"
             "coordIndex [ 0 1 2 -1 0 2 3 -1 ] }\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err, "[CVrml::Open] Dropped 1 faces with non-finite coordinates.\n");
    EXPECT_EQ(r.tris.size(), 1u);

    VOQ::CFigFile doc;
    testing::internal::CaptureStderr();
    // The error message repeats the path it could not open.
    EXPECT_FALSE(doc.ReadVRML(L"/nonexistent/a.wrl"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CVrml::Open] Failed to open: /nonexistent/a.wrl\n");
    // Empty text has no header and no nodes, yet it is accepted and yields nothing.
    r = Read("");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.tris.empty());
}

namespace {

// A model of several IndexedFaceSet nodes and the text of it in one of many
// layouts, brackets standing alone.
struct SModel {
    std::vector<std::vector<Pt>> points;              // a list a node
    std::vector<std::vector<std::vector<int>>> faces; // local indices a node
};

// Builds 1 to 3 nodes. Each has 3 to 10 points in [-300, 300) and 1 to 6 faces of 3 to 5 indices
// drawn with repetition, so a face may name one point twice. All indices stay below the node's
// point count, so every face is valid.
SModel RandomModel(std::mt19937& rng)
{
    SModel m;
    const int nodes = 1 + static_cast<int>(rng() % 3);
    std::uniform_real_distribution<float> coord(-300.0f, 300.0f);
    for (int n = 0; n < nodes; ++n) {
        const int np = 3 + static_cast<int>(rng() % 8);
        m.points.emplace_back();
        for (int k = 0; k < np; ++k) m.points.back().emplace_back(coord(rng), coord(rng), coord(rng));
        m.faces.emplace_back();
        const int nf = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < nf; ++f) {
            const int size = 3 + static_cast<int>(rng() % 3);
            std::vector<int> face;
            for (int c = 0; c < size; ++c) face.push_back(static_cast<int>(rng() % np));
            m.faces.back().push_back(face);
        }
    }
    return m;
}

// Writes the model with random but structurally valid spacing. Version 1 puts each node in a
// Separator, with Coordinate3 before the IndexedFaceSet. Version 2 puts Shapes in a Transform's
// children, with coord and coordIndex in either order.
std::string VrmlText(const SModel& m, int version, std::mt19937& rng)
{
    // Picks one choice from the list, uniformly up to the modulo bias of rng().
    auto pick = [&rng](std::initializer_list<const char*> l) { return *(l.begin() + rng() % l.size()); };
    std::ostringstream os;
    os << (version == 1 ? "#VRML V1.0 ascii\n" : "#VRML V2.0 utf8\n");
    if (rng() % 2) os << "# exported for a test\n";
    if (version == 2) os << "Transform { children [\n";
    for (size_t n = 0; n < m.points.size(); ++n) {
        std::ostringstream pts, idx;
        pts << "point [" << pick({" ", "\n  "});
        for (size_t k = 0; k < m.points[n].size(); ++k) {
            const Pt& p = m.points[n][k];
            const char* gap = pick({" ", "\t", "  "});
            // ExpectSame compares coordinates with exact equality, so each float written here must
            // read back to the same value.
            pts << VOQ::Exact(p.x) << gap << VOQ::Exact(p.y) << gap << VOQ::Exact(p.z);
            // After the last point the choices include a trailing comma and a bare newline, so the
            // closing bracket may follow either.
            pts << (k + 1 == m.points[n].size() ? pick({" ", ", ", ",\n", "\n"})
                                                : pick({", ", " ", ",\n", "\n"}));
            // A comment follows a separator about one time in seven. When the separator is a
            // space, the comment shares the line with the numbers.
            if (rng() % 7 == 0) pts << "# a note\n";
        }
        pts << "]";
        idx << "coordIndex [" << pick({" ", "\n"});
        for (size_t f = 0; f < m.faces[n].size(); ++f) {
            // A bare comma with no blank after it makes the reader split "0,1" style runs.
            for (int c : m.faces[n][f]) idx << c << pick({" ", ", ", "\n", ","});
            // The last face may end at the bracket without its -1.
            if (f + 1 < m.faces[n].size() || rng() % 2) idx << "-1" << pick({" ", ",\n", "\n", ", "});
        }
        idx << "]";
        if (version == 1) {
            os << "Separator {\n Coordinate3 { " << pts.str() << " }\n";
            os << " IndexedFaceSet { " << idx.str() << " }\n}\n";
        } else {
            os << "Shape {\n appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } }\n";
            os << " geometry IndexedFaceSet {\n  solid FALSE\n";
            const std::string coord = "  coord Coordinate { " + pts.str() + " }\n";
            const std::string index = "  " + idx.str() + "\n";
            // rng() % 3 is nonzero two times in three, so the coordinates usually come first.
            // Index-first layouts test that the node offset does not depend on field order.
            os << (rng() % 3 ? coord + index : index + coord) << " }\n}\n";
        }
    }
    // Closes the Transform's children list and the Transform opened after the header.
    if (version == 2) os << "] }\n";
    return os.str();
}

// The triangles and polygons the model holds, in file order.
void Expected(const SModel& m, std::vector<VOQ::CTri3D<float>>* tris, std::vector<VOQ::CPoly3D<float>>* polys)
{
    // Walks the nodes and faces in the order VrmlText wrote them and resolves node-local indices
    // against that node's own points. A face of exactly 3 indices is a triangle. A face of 4 or 5
    // indices is a polygon.
    for (size_t n = 0; n < m.points.size(); ++n)
        for (const std::vector<int>& f : m.faces[n]) {
            if (f.size() == 3) {
                tris->emplace_back();
                for (int c = 0; c < 3; ++c) tris->back()[c] = m.points[n][f[c]];
            } else {
                polys->emplace_back();
                for (int c : f) polys->back().AddVertex(m.points[n][c]);
            }
        }
}

// The text with the blanks beside brackets and braces taken away at random:
// "point[", "0.5]", "]}", "-1]".
std::string Glued(const std::string& text, std::mt19937& rng)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool bracket = c == '[' || c == ']' || c == '{' || c == '}';
        // Three times in four, trailing spaces and tabs already written before a bracket or brace
        // are removed. Newlines are kept, so a line structure still separates tokens.
        if (bracket && rng() % 4 != 0)
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        out.push_back(c);
        // Three times in four, the blanks after a bracket or brace are skipped in the input. This
        // produces forms such as "[0.5" and "]}".
        if (bracket && rng() % 4 != 0)
            while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) ++i;
    }
    return out;
}

// ASSERT returns from this helper at the first mismatch. The failing text goes into each message
// so the exact file can be rebuilt from it.
void ExpectSame(const Result& r, const SModel& m, const std::string& text)
{
    std::vector<VOQ::CTri3D<float>> tris;
    std::vector<VOQ::CPoly3D<float>> polys;
    Expected(m, &tris, &polys);
    ASSERT_TRUE(r.ok) << text << r.err;
    ASSERT_EQ(r.tris.size(), tris.size()) << text;
    ASSERT_EQ(r.polys.size(), polys.size()) << text;
    for (size_t t = 0; t < tris.size(); ++t)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(r.tris[t].Vertex(c), tris[t].Vertex(c)) << text;
    for (size_t p = 0; p < polys.size(); ++p) {
        ASSERT_EQ(r.polys[p].Count(), polys[p].Count()) << text;
        for (int c = 0; c < polys[p].Count(); ++c)
            ASSERT_EQ(r.polys[p].Vertex(c), polys[p].Vertex(c)) << text;
    }
}

} // namespace

TEST(VrmlReader, GeneratedFilesReadTheirModelWithBracketsGluedOrNot)
{
    // Fixed seeds make every generated file reproducible. Each seed gives 60 models, with odd k
    // written as version 1 and even k as version 2.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        for (int k = 0; k < 60; ++k) {
            const SModel m = RandomModel(rng);
            const std::string text = VrmlText(m, k % 2 ? 1 : 2, rng);
            ExpectSame(Read(text), m, text);
            const std::string glued = Glued(text, rng);
            // The glued text draws further numbers from the same rng, so it depends on everything
            // generated before it for this seed.
            ExpectSame(Read(glued), m, glued);
        }
    }
}

TEST(VrmlReader, CorpusFilesReadAsBefore)
{
    struct Case {
        const char* file;
        bool ok;
        size_t tris, polys;
    } cases[] = {
        {"v1.wrl", true, 0, 1},
        {"v2_two_nodes.wrl", true, 4, 0},
        // "5 ] # c" once read "5", "]" and "#" as a point, so that the list
        // swallowed the index list: no faces.
        {"unknown_header.wrl", true, 1, 0},
        {"cut_in_list.wrl", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The fuzz target's seeds, beside the tests' folder.
        const std::filesystem::path corpus =
            std::filesystem::path(VOQ_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "fuzz" /
            "corpus" / "vrml";
        // Binary mode passes the bytes to Read unchanged, including any carriage returns.
        std::ifstream in(corpus / c.file, std::ios::binary);
        ASSERT_TRUE(in) << c.file;
        std::ostringstream text;
        text << in.rdbuf();
        const Result r = Read(text.str());
        EXPECT_EQ(r.ok, c.ok) << c.file;
        EXPECT_EQ(r.tris.size(), c.tris) << c.file << r.err;
        EXPECT_EQ(r.polys.size(), c.polys) << c.file;
    }
}

TEST(VrmlReader, PointListClosedByAGluedBracket)
{
    // As a mainstream exporter writes it: brackets glued to the numbers, the
    // normals' list between the points and the faces.
    const std::string text = "#VRML V2.0 utf8\n"
                             "Shape { geometry IndexedFaceSet {\n"
                             " coord Coordinate { point [\n"
                             "  0 0 0, 1 0 0,\n  1 1 0, 0.2653 0 0.000417]\n"
                             " }\n"
                             " normal Normal { vector [\n  0 0 1, 0 0 1, ] }\n"
                             " coordIndex [\n  0, 1, 2, -1, 0, 2, 3, -1]\n"
                             " normalIndex [\n  0, 0, 0, -1, 1, 1, 1, -1, ]\n"
                             "} }\n";
    // The fourth point ends in "0.000417]". The reader must take the glued bracket as the list's
    // end without losing that last number. It must also ignore the Normal vectors and the
    // normalIndex list, whose trailing commas precede their brackets.
    const Result r = Read(text);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.tris.size(), 2u);
    EXPECT_TRUE(r.polys.empty());
    // Vertex 2 of each triangle is coordinate point 2 or 3. If the normals were read as points,
    // these would not match.
    EXPECT_EQ(r.tris[0].Vertex(2), Pt(1, 1, 0));
    EXPECT_EQ(r.tris[1].Vertex(2), Pt(0.2653f, 0, 0.000417f));
}

TEST(VrmlReader, LostStructureIsRefusedWithItsReason)
{
    const std::string head = "#VRML V2.0\nIndexedFaceSet {\n";
    struct Case {
        std::string text;
        const char* err; // the message before the path
    } cases[] = {
        // A list closed by nothing the scanner knows runs into the next field.
        {head + "point [ 0 0 0 1 0 0 0 1 0\ncoordIndex [ 0 1 2 ] }\n",
         "[CVrml::Open] \"coordIndex\" in a point list (line 4): "},
        {head + "point [ 0 0 0 1 0 0 0 1 0 ] coordIndex [ 0 1 2 -1\n} }\n",
         "[CVrml::Open] \"}\" in an index list (line 4): "},
        {head + "point [ 0 0 0 { 1 0 0 ] }\n", "[CVrml::Open] \"{\" in a point list (line 3): "},
        {head + "point [ 0 0 0 1 0 0 0 1 0 ]\n", "[CVrml::Open] File ends inside an IndexedFaceSet: "},
        {head + "point [ 0 0 0", "[CVrml::Open] File ends inside a point list: "},
        {head + "point [ 0 0 0 ] coordIndex [ 0", "[CVrml::Open] File ends inside an index list: "},
        {head + "point", "[CVrml::Open] File ends inside a point list that never opens: "},
    };
    // A refused file leaves the reader empty: no points and no faces survive the part read before
    // the error. Each message ends with the file's path.
    for (const Case& c : cases) {
        TempFile f("bad.wrl", c.text);
        CVrml v;
        testing::internal::CaptureStderr();
        // The head takes three text lines, so the stray tokens of the first two cases sit on the
        // fourth line, and the "{" of the third case sits on the third.
        EXPECT_FALSE(v.Open(f.W().c_str())) << c.text;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.err + f.Path().string() + "\n") << c.text;
        EXPECT_EQ(v.PointCount(), 0);
        EXPECT_EQ(v.FaceCount(), 0);
    }
    // Brackets in a quoted string are text, not structure.
    const Result r = Read("#VRML V2.0\nWorldInfo { info [ \"a]b\" \"c [d\" ] }\n" + std::string(kNode));
    EXPECT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.tris.size(), 2u);
    // So is a "#" there: it starts no comment, and the face set after it on
    // the same line is read.
    const Result h =
        Read("#VRML V2.0\nWorldInfo { info [ \"part #1\" ] } Shape { geometry IndexedFaceSet {"
             " coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } coordIndex [ 0 1 2 -1 ] } }\n");
    EXPECT_TRUE(h.ok) << h.err;
    EXPECT_EQ(h.tris.size(), 1u);
}

TEST(VrmlReader, OnlyTheFaceSetsCoordinatesAreTheirs)
{
    const std::string v2 = "#VRML V2.0 utf8\n";
    const std::string v1 = "#VRML V1.0 ascii\n";
    // Wraps fields in a Shape's face set. coord0 lies at z 0 and coord1 at z 1, so every expected
    // triangle shows which point list it came from.
    auto faceSet = [](const std::string& fields) {
        return "Shape { geometry IndexedFaceSet { " + fields + " } }\n";
    };
    const std::string coord0 = "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } ";
    const std::string coord1 = "coord Coordinate { point [ 0 0 1, 1 0 1, 0 1 1 ] } ";
    const std::string index = "coordIndex [ 0, 1, 2, -1 ] ";
    // Points of a line set, and of a point set below, must not be counted into any face set's
    // offset.
    const std::string lineSet =
        "Shape { geometry IndexedLineSet { coord Coordinate { point [ 5 5 5, 6 6 6 ] }"
        " coordIndex [ 0, 1, -1 ] } }\n";
    // Texture coordinates also use a "point" field, with two numbers each. They must not be taken
    // for the face set's coordinates, whether they come before or after coord.
    const std::string texCoord = "texCoord TextureCoordinate { point [ 0 0, 1 0, 0 1 ] } ";
    const std::vector<Pt> first = {Pt(0, 0, 0), Pt(1, 0, 0), Pt(0, 1, 0)};
    const std::vector<Pt> second = {Pt(0, 0, 1), Pt(1, 0, 1), Pt(0, 1, 1)};
    struct Case {
        const char* name;
        std::string text;
        // Index 3 in the first set exceeds its three points and drops that face instead of
        // reaching into the next set's points. -2 in the last set drops its only face.
        std::vector<std::vector<Pt>> tris; // empty and no polygon: refused
    } cases[] = {
        {"a line set between face sets",
         v2 + faceSet(coord0 + index) + lineSet + faceSet(coord1 + index),
         {first, second}},
        {"a point set between face sets",
         v2 + faceSet(coord0 + index) +
             "Shape { geometry PointSet { coord Coordinate { point [ 5 5 5 ] } } }\n" +
             faceSet(coord1 + index),
         {first, second}},
        {"texture points before the coordinates",
         v2 + lineSet + faceSet(index + texCoord + coord0) + faceSet(texCoord + coord1 + index),
         {first, second}},
        {"an index beyond the set's points names none of the next set's",
         v2 + faceSet(coord0 + "coordIndex [ 0, 1, 3, -1, 0, 1, 2, -1 ]") + faceSet(coord1 + index),
         {first, second}},
        {"a negative index names no point",
         v2 + faceSet(coord0 + index) + faceSet(coord1 + "coordIndex [ 0 1 -2 ]"),
         {first}},
        {"coordinates shared by USE",
         v2 + faceSet("coord DEF shared Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } " + index) + lineSet +
             faceSet(coord1 + index) + faceSet("coordIndex [ 2, 1, 0, -1 ] coord USE shared"),
         {first, second, {first[2], first[1], first[0]}}},
        {"coordinates of a line set serve a face set by USE",
         v2 + faceSet(coord1 + index) +
             "Shape { geometry IndexedLineSet { coord DEF edges Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 "
             "] }\n coordIndex [ 0, 1, 2, 0, -1 ] } }\n" +
             faceSet("coord USE edges " + index) + faceSet(coord1 + index),
         {second, first, second}},
        {"coordinates that nothing before defines",
         v2 + faceSet(coord0 + index) + faceSet("coord USE c " + index) +
             "Shape { geometry IndexedLineSet { coord DEF c Coordinate { point [ 0 0 0 ] } } }\n",
         {}},
        {"version 1: texture points do not move the offset",
         v1 + "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
              " TextureCoordinate2 { point [ 0 0, 1 0, 0 1 ] }\n IndexedLineSet { coordIndex [ 0, 1, -1 ] }\n"
              " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n"
              " Coordinate3 { point [ 0 0 1, 1 0 1, 0 1 1 ] }\n IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] "
              "} }\n",
         {first, second}},
        {"version 1: USE brings named points back",
         v1 + "Separator { DEF a Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
              " Coordinate3 { point [ 0 0 1, 1 0 1, 0 1 1 ] }\n IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] "
              "}\n"
              " USE a\n IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n",
         {second, first}},
    };
    // SCOPED_TRACE labels every failure in the loop with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Read(c.text);
        EXPECT_TRUE(r.polys.empty());
        // The only refused case uses "c" before it is defined, on the third text line. The
        // expectation checks just that message.
        if (c.tris.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.err.find("[CVrml::Open] A face set uses coordinates \"c\" that no Coordinate node "
                                 "before it defines (line 3): "),
                      std::string::npos)
                << r.err;
            continue;
        }
        EXPECT_TRUE(r.ok) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.tris.size(), c.tris.size());
        // Bounded by the smaller count because EXPECT_EQ on the size does not stop the loop, and
        // indexing past either vector would be undefined.
        for (size_t k = 0; k < std::min(c.tris.size(), r.tris.size()); ++k)
            for (int v = 0; v < 3; ++v) EXPECT_EQ(r.tris[k].Vertex(v), c.tris[k][v]) << "triangle " << k;
    }
}
