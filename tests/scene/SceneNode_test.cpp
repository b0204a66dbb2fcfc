/*
 * Tests the scene-node base class: the bounds and ownership rules of its child list, copying and
 * assignment, forwarding of calls to children with their own indices, and the two draw passes with
 * the GL state each one sets. TNode records each call it gets in a shared SLog, so the tests
 * compare the order of calls and the state seen during each draw. TRemover changes the child list
 * while a forwarded update is running. TRoot and TMesh only make their abstract bases concrete.
 * The draw tests use the GLTest fixture for a live context.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "support/GLFixture.h"
#include "voq/figure/FigFile.h"
#include "voq/scene/GLObject.h"
#include "voq/scene/MeshObject.h"
#include "voq/shape/GLEnv.h"

using namespace VOQ;

namespace {

// A leaf that records every call it receives, with the GL state of its
// draw, into a log shared by the test.
struct SLog {
    // Calls are kept in the order they arrive, each entry being the node name plus the event. The
    // destroyed field counts TNode destructors, so tests can tell which nodes a parent deleted.
    std::vector<std::string> calls;
    int destroyed = 0;
};

class TNode : public CGLObject {
public:
    // The log is not owned and must outlive the node; opaque alone decides which draw pass the
    // node belongs to.
    TNode(SLog* log, std::string name, bool opaque) : log(log), name(std::move(name)), opaque(opaque) {}
    ~TNode() override { ++log->destroyed; }
    // The apostrophe marks clones, so the copy test can tell a cloned child ("b'") from the
    // original "b".
    CGLObject* Clone() const override { return new TNode(log, name + "'", opaque); }
    bool IsOpaque() const override { return opaque; }
    bool Update(int i, const CFigFile&) override
    {
        log->calls.push_back(name + " update " + std::to_string(i));
        return true;
    }
    void Draw(const CSize2D<int>&) override
    {
        GLboolean mask = GL_TRUE;
        // The state is read at draw time, so the log shows which pass drew the node and with what
        // blend, depth-mask and cull state.
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        log->calls.push_back(name + " draw blend=" + std::to_string(glIsEnabled(GL_BLEND)) + " mask=" +
                             std::to_string(mask) + " cull=" + std::to_string(glIsEnabled(GL_CULL_FACE)));
        // A quad is drawn only when a test sets the quad flag; by default it is opaque black and
        // not drawn.
        if (quad) {
            glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
            glBegin(GL_QUADS); // clockwise as seen: the front face while the translucent pass runs
            glVertex3f(0, 0, 0);
            glVertex3f(0, 1, 0);
            glVertex3f(1, 1, 0);
            glVertex3f(1, 0, 0);
            glEnd();
        }
    }
    void WriteOBJ(std::ofstream&) const override { log->calls.push_back(name + " obj"); }

    SLog* log;
    std::string name;
    bool opaque;
    bool quad = false;
    float rgba[4] = {0, 0, 0, 1};
};

// A node that removes its next sibling while it is updated: the forwarding
// loop must re-read the child count.
class TRemover : public TNode {
public:
    using TNode::TNode;
    // i is the index the parent's forwarding loop passes for this child, so i + 1 is the next
    // sibling. The node must have a parent, because GetParent is dereferenced without a check.
    bool Update(int i, const CFigFile& doc) override
    {
        TNode::Update(i, doc);
        GetParent()->RemoveChild(i + 1);
        return true;
    }
};

// The destructor removes every child, and the tests show that a removed child is deleted.
class TRoot : public CGLObject {
public:
    // Clone goes through the copy constructor, which the copy test shows clones each child.
    CGLObject* Clone() const override { return new TRoot(*this); }
    bool IsOpaque() const override { return true; }
    ~TRoot() override { RemoveAllChildren(); }
};

class TMesh : public CMeshObject {
public:
    // Exists only so the alpha opacity threshold of CMeshObject can be tried on a real object.
    CGLObject* Clone() const override { return new TMesh(*this); }
};

} // namespace

TEST(SceneNode, ChildListEdgeCases)
{
    SLog log;
    TRoot root;
    TNode* a = new TNode(&log, "a", true);
    // AddChild returns the node it was given and sets that node's parent.
    EXPECT_EQ(root.AddChild(a), a);
    EXPECT_EQ(a->GetParent(), &root);
    TNode* b = new TNode(&log, "b", true);
    root.InsertChild(1, b); // at the count: appends
    EXPECT_EQ(root.GetChild(1), b);
    std::unique_ptr<TNode> stray(new TNode(&log, "x", true));
    // With two children, index 3 and index -1 are both rejected. The stray node gets no parent and
    // stays owned by the unique_ptr.
    root.InsertChild(3, stray.get());
    root.InsertChild(-1, stray.get());
    EXPECT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(stray->GetParent(), nullptr);
    // Out-of-range reads return nullptr instead of failing.
    EXPECT_EQ(root.GetChild(-1), nullptr);
    EXPECT_EQ(root.GetChild(2), nullptr);
    root.InsertChild(0, new TNode(&log, "c", true));
    EXPECT_EQ(static_cast<TNode*>(root.GetChild(0))->name, "c");
    // Out-of-range removals leave the count at 3.
    root.RemoveChild(5);
    root.RemoveChild(-1);
    EXPECT_EQ(root.ChildCount(), 3);
    root.RemoveChild(0);
    // Removing index 0 deletes "c", so exactly one destructor has run.
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(root.GetChild(0), a);

    // Copies clone the children; assignment replaces the own ones.
    TRoot copy(root);
    // The copy holds clones whose parent is the copy, not the source root.
    EXPECT_EQ(copy.ChildCount(), 2);
    EXPECT_EQ(static_cast<TNode*>(copy.GetChild(1))->name, "b'");
    EXPECT_EQ(copy.GetChild(1)->GetParent(), &copy);
    TRoot other;
    other.AddChild(new TNode(&log, "z", true));
    // Assignment deletes the one child "z" before cloning the two children of root.
    const int before = log.destroyed;
    other = root;
    EXPECT_EQ(log.destroyed, before + 1);
    EXPECT_EQ(other.ChildCount(), 2);
    // Self-assignment must not free the children it is about to copy.
    other = other;
    EXPECT_EQ(other.ChildCount(), 2);

    // The base destructor frees only the list.
    {
        SLog leafLog;
        TNode* kept = new TNode(&leafLog, "k", true);
        {
            // The holder is destroyed at the end of this scope, but its child is not, so the count
            // is 1 and kept has to be deleted by hand.
            TNode holder(&leafLog, "h", true);
            holder.AddChild(kept);
        }
        EXPECT_EQ(leafLog.destroyed, 1);
        delete kept;
    }
}

TEST(SceneNode, ForwardingPassesChildIndicesAndRereadsTheCount)
{
    SLog log;
    TRoot root;
    root.AddChild(new TNode(&log, "a", true));
    root.AddChild(new TRemover(&log, "r", true));
    root.AddChild(new TNode(&log, "gone", true));
    root.AddChild(new TNode(&log, "c", true));
    CFigFile doc;
    // The 7 passed in is not forwarded: children get their own indices. r removes "gone" at index
    // 2, so "c" moves down to 2 and is still visited because the loop reads the count again.
    EXPECT_TRUE(root.Update(7, doc));
    const std::vector<std::string> expect = {"a update 0", "r update 1", "c update 2"};
    EXPECT_EQ(log.calls, expect);
    float lo = -1, hi = -1;
    // No child adds a range here, so the -1 inputs come back as 0 and 1.
    root.GetMinMax(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
    std::vector<float> tri = {1};
    std::vector<SColor> colours(2);
    // The caller's vectors are cleared even though they held data, and the count is 0.
    EXPECT_EQ(root.GetTri(&tri, &colours), 0);
    EXPECT_TRUE(tri.empty() && colours.empty());
    // Saving to a path that cannot be opened reports failure.
    EXPECT_FALSE(root.SaveOBJ(L"/nonexistent"));
    // GetNumTri agrees with GetTri that the tree holds no triangles.
    EXPECT_EQ(root.GetNumTri(), 0);
}

class SceneDraw : public voqtest::GLTest {};

TEST_F(SceneDraw, PassesRunInOrderWithTheirState)
{
    SLog log;
    TRoot root;
    root.AddChild(new TNode(&log, "t", false));
    root.AddChild(new TNode(&log, "o", true));
    TMesh* edge = new TMesh;
    // 0.99 counts as opaque and 0.989 does not, so the threshold lies between the two.
    edge->alpha = 0.99f;
    TMesh* below = new TMesh;
    below->alpha = 0.989f;
    EXPECT_TRUE(edge->IsOpaque());
    EXPECT_FALSE(below->IsOpaque());
    delete edge;
    delete below;

    // Setting counter-clockwise first lets the later check show that Draw changed the winding.
    glFrontFace(GL_CCW);
    root.Draw(CSize2D<int>(160, 120));
    // "o" was added second but is drawn first, with blending and culling off and depth writes on.
    // The translucent "t" follows with blending and culling on and depth writes off.
    const std::vector<std::string> expect = {"o draw blend=0 mask=1 cull=0", "t draw blend=1 mask=0 cull=1"};
    EXPECT_EQ(log.calls, expect);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    // After the passes, depth writes are back on and blend and cull are off, but the winding stays
    // clockwise.
    EXPECT_EQ(mask, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW); // left clockwise
    // The winding is reset so tests that run later start from counter-clockwise.
    glFrontFace(GL_CCW);
}

TEST_F(SceneDraw, TranslucentObjectBlendsOverOpaqueOne)
{
    SLog log;
    TRoot root;
    // Red at alpha 0.5 is added first, yet it has to end up over the opaque blue quad.
    TNode* over = new TNode(&log, "t", false);
    over->quad = true;
    const float red[4] = {1, 0, 0, 0.5f};
    std::copy(red, red + 4, over->rgba);
    TNode* under = new TNode(&log, "o", true);
    under->quad = true;
    under->rgba[2] = 1;
    root.AddChild(over);
    root.AddChild(under);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With no depth test, only the order of the passes and blending decide the pixel.
    glDisable(GL_DEPTH_TEST);
    // The unit quads cover the whole viewport, so the centre pixel (80, 60) of the 160 by 120
    // target lies under both.
    SetOrthoProjection(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    root.Draw(CSize2D<int>(160, 120));
    const std::vector<unsigned char> px = Env().ReadPixels(80, 60, 1, 1);
    // Blue is drawn first and red at alpha 0.5 is blended over it: red ≈ 0.5·255 ≈ 128, blue ≈
    // 0.5·255 ≈ 128, green stays 0. The tolerance of 3 allows for rounding.
    EXPECT_NEAR(px[0], 128, 3);
    EXPECT_EQ(px[1], 0);
    EXPECT_NEAR(px[2], 128, 3);
    glFrontFace(GL_CCW);
}
