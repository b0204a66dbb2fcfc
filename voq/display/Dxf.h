// CDxf, the reader of ASCII DXF drawings: it turns the 2D entities (arcs,
// circles, ellipses, lines, polylines, texts and the inserts of blocks) and
// the layer table into annotation shapes, and holds the static operations that
// join loose segments into polylines and gather closed outlines into parts.
// The layer-name rules of DXF output live here as well.
//
// DXF y points up and the canvas y down: every y read is negated. Degrees
// become radians as value * pi / 180.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/foundation/Records.h"
#include "voq/geometry2d/Line2D.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/shape/Layer.h"

namespace VOQ {

class CShape;
class CGroupDisp;

class CDxf {
public:
    // A block of the BLOCKS section: its shapes in a group it owns.
    struct SBlock {
        std::string name;
        CPt2D<double> base;
        CGroupDisp* group = nullptr;

        SBlock() = default;
        SBlock(const SBlock& b);
        SBlock(SBlock&& b) noexcept;
        SBlock& operator=(const SBlock& b);
        SBlock& operator=(SBlock&& b) noexcept;
        ~SBlock();
    };

    // Inserts stop producing shapes beyond this many in one read.
    static constexpr size_t kMaxInsertShapes = 500000;
    // Points one read may make: what the shapes it makes hold (a polyline
    // its vertices with its sampled bulges, an elliptical arc its sampled
    // points, a line 2; a circle or an arc, kept by its centre and radius,
    // counts as a line does; an ellipse, written to DXF as its points, as
    // drawn), a text kGlyphPoints a character and, in a copy an insert
    // scales, kTextPoints more, inserted copies and the shapes of blocks
    // included. Where the post-processing turns curves into points (arcs
    // joined into polylines; every curve, closed outline and region with
    // parts or texts grouped), they count as drawn: one point a degree or a
    // 100 units of length, up to 10,000 a turn; joining counts the loose
    // segments it copies as well. A few bytes of file can ask for a
    // 10,000-point circle, and nested blocks double with each level. At the
    // limit a read without grouping takes about a second and 250 MB beyond
    // the program's own (polylines copied by inserts, or half as many
    // vertices joined).
    static constexpr size_t kMaxReadPoints = 16000000;
    // The limit with parts or texts grouped, part regions counted as well:
    // real drawings of parts make far less, 50,000 points for the largest
    // of a CAD program's part library, 3 million for 20,000 entities
    // (squares, circles, arcs, texts) with their parts. At the limit a read
    // with every option takes about half a second and, beyond the program's
    // own, 70 MB (circles) to 250 MB (polylines, whose vertices are kept).
    static constexpr size_t kMaxGroupedPoints = 8000000;
    // Points a text counts per character: measuring a glyph costs about as
    // much as a dozen points of a part's region.
    static constexpr size_t kGlyphPoints = 16;
    // Points a text counts besides its characters where an insert scales
    // it: the label is measured again with a font and a drawing context of
    // its own, about 20 us, as much as 300 points of a part's region. (A
    // label is measured once as the file holds it; an unscaled copy is not
    // measured.)
    static constexpr size_t kTextPoints = 256;
    // Comparisons the part and text grouping may make, counted in vertex
    // visits of their containment tests as they are made (an index read
    // counts the steps it takes): outlines whose boxes hold one another
    // (nested copies of a block, each a little larger) need every pair
    // tested, which grows with the square of their number. The most a
    // drawing of a CAD program's part library needs is 2.4 million, 50,000
    // entities (squares, circles, arcs) with their parts 60,000, a detail
    // sheet of 4,700 entities whose 120 cams (splines of 2,000 points) lie
    // inside their chamfers 32 million; the limit is about half a second.
    static constexpr double kMaxGroupingWork = 5e7;

    int m_nSection = 0; // 0 none, 1 HEADER, 2 CLASSES, 3 TABLES, 4 BLOCKS, 5 ENTITIES, 6 OBJECTS
    bool m_bInBlock = false;
    bool m_bAcceptVertex = false; // groups 10, 20, 42 feed the vertex list
    int m_nEntity = 0;            // what the following groups belong to
    int m_nCode = 0;
    std::string m_strValue;
    bool m_bClosed = false;
    int m_nColor = 0;
    int m_nLayer = 0;
    double m_dRadius = 0;
    double m_dRatio = 1.0;
    double m_dRotation = 0;
    double m_dStart = 0, m_dEnd = 0;
    double m_dScaleX = 1.0, m_dScaleY = 1.0;
    std::string m_strLayer;
    std::string m_strBlock;
    std::string m_strText;
    SFontInfo m_font;
    CPt2D<double> m_pt;
    CLine2D<double> m_seg;
    std::vector<CPt2D<double>> m_vVertex;
    std::vector<double> m_vBulge;
    std::vector<SLayer> m_vLayer;
    std::vector<SBlock> m_vBlock;

    CDxf();
    CDxf(const CDxf&) = delete;
    CDxf& operator=(const CDxf&) = delete;
    ~CDxf() = default;

    // Appends the shapes of the drawing to *shapes (not emptied first; the
    // caller owns them) and fills the layer table; true when the list is not
    // empty afterwards. Entities the reader does not take (MTEXT, SPLINE,
    // HATCH, POINT, meshes, ...) are passed over and counted by kind on one
    // line of the error stream; a binary DXF, or a drawing that holds
    // nothing the reader takes, fails with a line that says so. A file cut off before its EOF group, or one whose
    // inserts would produce more than kMaxInsertShapes shapes, whose shapes
    // would make more than kMaxReadPoints points (kMaxGroupedPoints with their
    // parts when parts or texts are grouped), or whose part and text
    // grouping would need more than kMaxGroupingWork, fails with
    // nothing appended and the list as it was, and "[CDxf::Read] Too many
    // entities: " with the step that ran out on the error stream. With parts
    // or texts grouped, a successful read replaces the shapes the list held
    // before by copies.
    // Inserts are placed once every block is read, so that a block may
    // insert one defined after it (and the drawing blocks of a later
    // section); an insert of a block that is nowhere defined, or of one that
    // holds the insert itself (a cycle), is passed over and named on that
    // line. An insert's columns and rows make one
    // copy a cell. Circles, arcs, texts, inserts and 2D polylines lie in the
    // plane their extrusion direction gives (an ellipse turns about it): a
    // mirrored one is drawn mirrored (a direction off +z or -z by rounding
    // alone is that plane), and in a tilted plane a circle is
    // drawn as the ellipse it is seen as, an arc or an arc of a polyline as
    // its points.
    bool Read(const wchar_t* path, bool connect, bool close, bool partsByLayer, bool groupTexts,
              std::vector<CShape*>* shapes);

    // Entity readers: each handles the current group; at group 0 the entity
    // ends (state 0) and, with an output list, the shape made is appended.
    void Read_ARC(std::vector<CShape*>* output);
    void Read_CIRCLE(std::vector<CShape*>* output);
    void Read_ELLIPSE(std::vector<CShape*>* output);
    void Read_INSERT(std::vector<CShape*>* output);
    void Read_LINE(std::vector<CShape*>* output);
    void Read_LWPOLYLINE(std::vector<CShape*>* output);
    void Read_TEXT(std::vector<CShape*>* output);
    void Read_Unsupport();
    void Read_LAYER();
    void Read_BLOCK(bool connect, bool close);

    // Index of the first layer named name, 0 when none; an empty table first
    // gets the layer "0" (colour 255).
    int Find_LAYER(const std::string& name);
    // Index of the first block named name, the block count when none.
    int Find_BLOCK(const std::string& name) const;
    // The entity colour: its own number 1..255, else its layer's, else white.
    SColor LookupColor() const;
    // Whether that colour is the drawing's foreground (white on a dark
    // canvas, black on a light one): DXF colour 7, the entity's own or its
    // layer's, and the white given to an entity on the drawing's default
    // layer (layer "0" of colour 255, which the reader makes for a file
    // without a layer table and the writers put in a table) or without any
    // colour of the palette. The shapes made are marked so.
    bool ForegroundColor() const;

    // Rewrites a name in place into a DXF R12 layer name: '.' becomes '-',
    // ' ' becomes '_', ASCII letters and digits, '$', '-', '_' and every byte
    // from 128 up stay, every other byte is removed; a result of 32 bytes or
    // more is cut to its first 31, or fewer where the cut would split a UTF-8
    // character. Null does nothing.
    static void EnforceR12LayerName(std::string* name);
    // Makes every layer visible and rewrites its name by EnforceR12LayerName;
    // GR code and thickness are not derived again. Null does nothing.
    static void ProcessLayer(std::vector<SLayer>* layers);
    // Gives every layer whose name another before it already has (compared
    // as DXF readers do, without case) a name of its own: the name with
    // "_2", "_3", ... (the first such name that no layer has), cut so that
    // it stays within 31 bytes. Names that are R12 names stay R12 names.
    // The work grows about linearly with the layers, whatever their names;
    // *tried (may be null) receives the number of names tried. A null list
    // does nothing.
    static void DistinctLayerNames(std::vector<SLayer>* layers, size_t* tried = nullptr);

    // Joins runs of consecutive loose segments (lines, arcs, open polylines)
    // end to end into polylines; joined segments are destroyed and the new
    // polylines appended at the end of the list.
    static void ConnectSegment(std::vector<CShape*>* shapes);
    // Closes open polylines whose ends nearly meet (1 % of the box's mean side).
    static void ClosePolyline(std::vector<CShape*>* shapes);
    // Nests the closed outlines of one layer into regions and wraps each into
    // a part appended at the end; members on markLayer are marked. Outlines
    // through the same points (drawn twice) bound a region once: the copies
    // become members of the first one's part. An outline inside another up
    // to the rounding of their coordinates (touching its sides from within)
    // is inside it, and one on top of an earlier one up to rounding is its
    // copy.
    static void GenPartOneLayer(std::vector<CShape*>* shapes, int layer, int markLayer);
    // GenPartOneLayer on every selected layer that carries shapes.
    static void GenPartAllLayer(std::vector<CShape*>* shapes, const std::vector<SLayer>& layers);
    // One part of every single closed outline of the selected layers; groups
    // are dissolved.
    static void ConvertToPart(std::vector<CShape*>* shapes, const std::vector<SLayer>& layers);
    // Moves every text into the first part whose region holds its centre.
    static void GroupPartText(std::vector<CShape*>* shapes);
    // Line width 0 and no resizing for every shape.
    static void SetLineWidth(std::vector<CShape*>* shapes);

private:
    // Groups of one entity once it is read.
    void Dispatch(std::vector<CShape*>* output);
    void StartEntity(const std::string& name);
    void OpenBlock();
    void Append(std::vector<CShape*>* output, CShape* s);
    // Counts n more points against the read's limit (kMaxReadPoints, or
    // kMaxGroupedPoints with grouping); false (and the read ends as too many
    // entities, m_nStage having run out) when they do not fit.
    bool TakePoints(double n);
    // The steps of a read that may run out of points or work, for the
    // line that refuses it.
    enum EStep {
        kStepNone,
        kStepReadPoints,
        kStepInserts,
        kStepPartPoints,
        kStepJoinPoints,
        kStepParts,
        kStepTexts
    };
    // The line that says which step ran out.
    static const char* TooManyLine(int step);
    // Appends s when its points fit, destroys it otherwise.
    void AppendCounted(std::vector<CShape*>* output, CShape* s);
    // The joining, closing and grouping that Read asks for, bounded: false,
    // the list then fit only to be destroyed, when the grouping would make
    // more than the points left or need more than kMaxGroupingWork.
    bool PostProcess(std::vector<CShape*>* shapes, bool connect, bool close, bool partsByLayer,
                     bool groupTexts);

    // Points a shape counts in this read (see kMaxReadPoints), members of
    // groups included: curves as drawn where the read's options turn them
    // into points.
    double MadePoints(const CShape& s) const;
    // Points a shape makes, members of groups included: arcs as drawn when
    // arcsDrawn is set, circles when circlesDrawn is, and as a line
    // otherwise; ellipses always as drawn.
    static double ShapePoints(const CShape& s, bool arcsDrawn, bool circlesDrawn);
    // At most the points that part regions made from the list would hold:
    // every closed outline's, and with joining or closing every loose
    // segment's, groups' members included.
    static double PartPoints(const std::vector<CShape*>& shapes, bool joined);
    // Points of the loose segments (lines, arcs as drawn, open polylines)
    // that ConnectSegment copies.
    static double SegmentPoints(const std::vector<CShape*>& shapes);
    // GenPartAllLayer and GroupPartText with their comparisons taken from
    // *work: false when it runs out, every shape then still in the list or
    // in one of its parts, but the grouping half done.
    static bool GenPartAllLayer(std::vector<CShape*>* shapes, const std::vector<SLayer>& layers,
                                double* work);
    static bool GroupPartText(std::vector<CShape*>* shapes, double* work);

    // Counts an entity of this kind as passed over (see Read).
    void PassOver(const std::string& kind);
    // The line on the error stream that counts what the read passed over.
    void ReportPassedOver() const;

    // Reads a group of the HEADER section: the release and code page that
    // say how the drawing's strings are stored.
    void Read_HEADER();
    // A string of the drawing as UTF-8 (in its coding, escapes decoded) into
    // *out, which may be raw itself; a layer name an entity gives is looked
    // up among the table's first.
    void Decode(const std::string& raw, std::string* out, bool layerName) const;

    // Where an insert puts the copies of its block.
    struct SPlacement {
        CPt2D<double> pt; // in the plane of ext, y negated as every point read
        double z = 0;
        double scaleX = 1, scaleY = 1, rotation = 0;
        int columns = 1, rows = 1;
        double columnSpacing = 0, rowSpacing = 0;
        double ext[3] = {0, 0, 1};
    };
    // An insert waiting for every block to be read: its copies go into the
    // list of block owner (kCallerList: the caller's) before entry at.
    static constexpr size_t kCallerList = static_cast<size_t>(-1);
    struct SInsert {
        std::string block;
        size_t owner = kCallerList;
        size_t at = 0;
        SPlacement place;
    };
    // The insert just read (its groups in the members), for list output:
    // placed at once where its block is complete (a block of its name
    // defined later is never the one found), else recorded, counting a
    // point.
    void Insert(std::vector<CShape*>* output);
    // Places every recorded insert, blocks first, each once every block it
    // inserts is complete, then joins, closes and moves to its base point
    // every block that waited for one (as its end does for the others), and
    // last the caller's list. Iterative: a chain of blocks as long as the
    // file can hold ends. False (the read then too many entities) when the
    // copies do not fit the budgets; every shape made is then in a list.
    bool PlaceInserts(bool connect, bool close);
    // The inserts m_vInsert[from, to), all of one list, spliced into it;
    // target gives each insert's block (Find_BLOCK), onPath marks the blocks
    // that may not be inserted now (a cycle).
    bool SpliceCopies(std::vector<CShape*>* list, size_t from, size_t to, const std::vector<size_t>& target,
                      const std::vector<char>& onPath);
    // The copies one insert makes of group, appended to *out.
    bool PlaceCopies(const SPlacement& in, const CGroupDisp& group, std::vector<CShape*>* out);
    // The shape made in the plane of the entity being read, moved into the
    // drawing's plane (the shape itself when the plane is the drawing's); null
    // and destroyed when the points it would make do not fit.
    CShape* InPlane(CShape* s);
    // Groups of an entity's plane: extrusion direction (210, 220, 230) and
    // the height elevationCode gives.
    void Read_Plane(int elevationCode);
    // That height, 0 when none is given.
    double Elevation() const;

    std::vector<CShape*>* m_pOutput = nullptr;
    // The header variable whose value groups follow, the drawing's $ACADVER
    // and $DWGCODEPAGE, and the coding they give (detail::EDxfCoding).
    std::string m_strHeaderVar;
    std::string m_strVersion;
    std::string m_strCodePage;
    int m_nCoding = 1;
    // The layer table's names that decoding changed, as the file gives them
    // and decoded, while a file is read. This and the indexes below are
    // ordered: their keys are the file's names, and a file can give many
    // names one value of the standard library's string hash, which would
    // make each look-up of a hash table walk them all.
    std::map<std::string, std::string> m_decodedLayerNames;
    // The polyline being read is a polygon or polyface mesh.
    bool m_bMesh = false;
    // The open block's own groups (name, base point) are still being read.
    bool m_bBlockHead = false;
    // Entities passed over in this read, by kind (at most kPassedKinds
    // names; m_nPassedOther counts the rest).
    std::map<std::string, size_t> m_passed;
    size_t m_nPassedOther = 0;
    std::vector<CShape*>* m_pCaller = nullptr;
    size_t m_nInserted = 0;
    size_t m_nPoints = 0;
    size_t m_nPointLimit = kMaxReadPoints;
    // Whether the read's post-processing turns arcs (joining) or circles as
    // well (grouping) into points.
    bool m_bArcsDrawn = false;
    bool m_bCirclesDrawn = false;
    bool m_bTooMany = false;
    // What TakePoints counts for now, and the step that ran out (an
    // insert that would copy too many shapes ends the read with none set).
    int m_nStage = kStepReadPoints;
    int m_nTooMany = kStepNone;
    // Layer names to their first index in m_vLayer, for Find_LAYER while a
    // file is read (when the table only grows); the first m_nLayerIndexed
    // layers are in it.
    std::map<std::string, int> m_layerIndex;
    size_t m_nLayerIndexed = 0;
    bool m_bLayersGrowOnly = false;
    // Block names to their first index, for Find_BLOCK while a file is read:
    // only the last block is still named or dropped then, so every one
    // before it keeps its name and place; the first m_nBlockIndexed are in.
    mutable std::map<std::string, int> m_blockIndex;
    mutable size_t m_nBlockIndexed = 0;
    // The entity's plane: its extrusion direction and its height along it;
    // an insert's columns and rows; whether a polyline is a 3D one (whose
    // points are the drawing's own); the z of an ellipse's major axis.
    // (The height is kept as read: only an entity in another plane needs
    // its number.)
    double m_ext[3] = {0, 0, 1};
    std::string m_strElevation;
    int m_nColumns = 1, m_nRows = 1;
    double m_dColumnSpacing = 0, m_dRowSpacing = 0;
    bool m_bPoly3D = false;
    double m_dMajorZ = 0;
    // Inserts recorded in this read; those of the open block begin at
    // m_nBlockInserts.
    std::vector<SInsert> m_vInsert;
    size_t m_nBlockInserts = 0;
    // Per block of m_vBlock while a file is read: whether it is complete
    // (ended, and waiting for no insert).
    std::vector<char> m_vBlockDone;
    // Names of blocks that hold nothing the reader takes: their inserts
    // make nothing, and are no inserts of missing blocks.
    std::set<std::string> m_emptyBlocks;
    // Inserts passed over for blocks nowhere defined, by name (at most
    // kPassedKinds names, the others summed up), and for cycles.
    std::map<std::string, size_t> m_missingBlocks;
    size_t m_nMissingOther = 0;
    size_t m_nCyclic = 0;
};

} // namespace VOQ
