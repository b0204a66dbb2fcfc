/*
 * Base scene node: a parent pointer and a list of owned child pointers, with Update, drawing,
 * transforms and file writers forwarded to each child in list order, the child's position passed
 * as its figure index. Copying gives the copy its own clones of the children through Clone,
 * reattached to it, while the parent pointer is copied as is. Queries such as limits, points,
 * triangles, bounding cube and saving return empty defaults. Draw renders children in three
 * passes: opaque, volume, then other transparent ones, with blending and culling set around them.
 */
#include "voq/scene/GLObject.h"

#include <GL/gl.h>

namespace VOQ {

const float CGLObject::s_GLDepthUnit = 0.005f;

CGLObject::CGLObject(const CGLObject& other) : parent(other.parent) { CloneChildren(other); }

CGLObject& CGLObject::operator=(const CGLObject& other)
{
    // Without this guard RemoveAllChildren would delete the very children about to be cloned.
    if (this == &other) return *this;
    RemoveAllChildren();
    parent = other.parent;
    CloneChildren(other);
    return *this;
}

void CGLObject::CloneChildren(const CGLObject& other)
{
    for (const CGLObject* c : other.children) {
        // Null children are skipped, so a copy can hold fewer children than its source and later
        // indices shift.
        if (c) AddChild(c->Clone());
    }
}

CGLObject::~CGLObject() = default;

bool CGLObject::Read(int, const CFigFile&) { return true; }

bool CGLObject::Update(int, const CFigFile& doc)
{
    // Each child's list position serves as its figure index in doc; child results are ignored.
    for (size_t i = 0; i < children.size(); ++i) children[i]->Update(static_cast<int>(i), doc);
    return true;
}

void CGLObject::Draw(const CSize2D<int>& size)
{
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i]->IsOpaque()) children[i]->Draw(size);
    }
    // Volume objects blend while still writing depth.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    for (size_t i = 0; i < children.size(); ++i) {
        if (IsVolumeObject(children[i])) children[i]->Draw(size);
    }
    // Other transparent children draw with depth writes off and back faces culled, clockwise faces
    // counted as front; blending is then switched off whatever its earlier state.
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    for (size_t i = 0; i < children.size(); ++i) {
        if (!children[i]->IsOpaque() && !IsVolumeObject(children[i])) children[i]->Draw(size);
    }
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void CGLObject::DrawFB(const CSize2D<int>& size)
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->DrawFB(size);
}

void CGLObject::GetMinMax(float* min, float* max) const
{
    *min = 0;
    *max = 1;
}

int CGLObject::GetPtc(std::vector<CPt3D<float>>* pts) const
{
    pts->clear();
    return 0;
}

int CGLObject::GetTri(std::vector<float>* tri, std::vector<SColor>* colors) const
{
    tri->clear();
    if (colors) colors->clear();
    return 0;
}

CCube<float> CGLObject::BoundingCube() const { return CCube<float>(); }

void CGLObject::Offset(const CPt3D<float>& shift, CFigFile* doc, int)
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->Offset(shift, doc, static_cast<int>(i));
}

void CGLObject::Rescale(float sx, float sy, float sz, CFigFile* doc, int)
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->Rescale(sx, sy, sz, doc, static_cast<int>(i));
}

void CGLObject::Rotate(double ax, double ay, double az, const CPt3D<float>& centre, CFigFile* doc, int)
{
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->Rotate(ax, ay, az, centre, doc, static_cast<int>(i));
}

void CGLObject::Rotate(const float* matrix, const CPt3D<float>& centre, CFigFile* doc, int)
{
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->Rotate(matrix, centre, doc, static_cast<int>(i));
}

bool CGLObject::SaveQDK(const wchar_t*, std::vector<std::string>*) const { return false; }
bool CGLObject::SaveOBJ(const wchar_t*) const { return false; }
bool CGLObject::SaveSTL(const wchar_t*) const { return false; }

void CGLObject::WriteDXF(std::ofstream& out) const
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->WriteDXF(out);
}

void CGLObject::WriteEPS(std::ofstream& out, const CSize2D<int>& size)
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->WriteEPS(out, size);
}

void CGLObject::WriteOBJ(std::ofstream& out) const
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->WriteOBJ(out);
}

void CGLObject::WriteSTL(std::ofstream& out) const
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->WriteSTL(out);
}

void CGLObject::WritePtc(std::ofstream& out) const
{
    for (size_t i = 0; i < children.size(); ++i) children[i]->WritePtc(out);
}

int CGLObject::GetNumTri() const { return 0; }

CGLObject* CGLObject::AddChild(CGLObject* p)
{
    // A null pointer is still appended; only a real child gets its parent set.
    children.push_back(p);
    if (p) p->parent = this;
    return p;
}

void CGLObject::InsertChild(int i, CGLObject* p)
{
    // i equal to the count appends; anything further out is ignored.
    if (i < 0 || i > ChildCount()) return;
    children.insert(children.begin() + i, p);
    if (p) p->parent = this;
}

CGLObject* CGLObject::GetChild(int i) { return (i < 0 || i >= ChildCount()) ? nullptr : children[i]; }

const CGLObject* CGLObject::GetChild(int i) const
{
    return (i < 0 || i >= ChildCount()) ? nullptr : children[i];
}

void CGLObject::RemoveChild(int i)
{
    if (i < 0 || i >= ChildCount()) return;
    CGLObject* c = children[i];
    children.erase(children.begin() + i);
    // The list owns its children: a removed child is deleted after it leaves the list.
    delete c;
}

void CGLObject::RemoveAllChildren()
{
    for (CGLObject* c : children) delete c;
    children.clear();
}

} // namespace VOQ
