// CGLObject, the abstract node of the 3D scene. Every plot object (one per
// figure of the document) and the scene root derive from it; the view draws,
// the exporters write and the editing commands move the scene only through
// its virtual operations, declared here in the order every scene class
// keeps.
//
// A node owns its children (only the scene root has any; child i shows
// figure i of the document). Every forwarding operation calls child i with i
// as its figure index and re-reads the child count after each call. The base
// destructor frees only the child list: the scene root deletes its children.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "voq/foundation/Color.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Cube.h"
#include "voq/geometry3d/Pt3D.h"

namespace VOQ {

class CFigFile;

class CGLObject {
public:
    // One depth unit of the scene.
    static const float s_GLDepthUnit;

    CGLObject() = default;
    // Copies parent (the copy is not entered into its list) and clones every
    // child of the source, in order, with its parent set to the copy.
    CGLObject(const CGLObject& other);
    // Nothing on self-assignment; otherwise deletes the own children, copies
    // parent and clones the source's children.
    CGLObject& operator=(const CGLObject& other);

    virtual ~CGLObject();
    virtual CGLObject* Clone() const = 0;
    // Drawn in the opaque pass.
    virtual bool IsOpaque() const = 0;
    virtual bool Read(int i, const CFigFile& doc);
    virtual bool Update(int i, const CFigFile& doc);
    // Opaque children, volumes, then translucent children with blending,
    // without depth writes and with back faces culled.
    virtual void Draw(const CSize2D<int>& size);
    // Draws into the software feedback buffer (CVertexFB).
    virtual void DrawFB(const CSize2D<int>& size);
    // The value range the colour tables span.
    virtual void GetMinMax(float* min, float* max) const;
    virtual int GetPtc(std::vector<CPt3D<float>>* pts) const;
    // Triangle soup (nine floats a triangle); returns the float count.
    virtual int GetTri(std::vector<float>* tri, std::vector<SColor>* colors) const;
    virtual CCube<float> BoundingCube() const;
    virtual void Offset(const CPt3D<float>& shift, CFigFile* doc, int i);
    virtual void Rescale(float sx, float sy, float sz, CFigFile* doc, int i);
    virtual void Rotate(double ax, double ay, double az, const CPt3D<float>& centre, CFigFile* doc, int i);
    virtual void Rotate(const float* matrix, const CPt3D<float>& centre, CFigFile* doc, int i);
    virtual bool SaveQDK(const wchar_t* path, std::vector<std::string>* ids) const;
    virtual bool SaveOBJ(const wchar_t* path) const;
    virtual bool SaveSTL(const wchar_t* path) const;
    virtual void WriteDXF(std::ofstream& out) const;
    virtual void WriteEPS(std::ofstream& out, const CSize2D<int>& size);
    virtual void WriteOBJ(std::ofstream& out) const;
    virtual void WriteSTL(std::ofstream& out) const;
    virtual void WritePtc(std::ofstream& out) const;
    virtual int GetNumTri() const;

    // Appends p, sets its parent; returns p.
    CGLObject* AddChild(CGLObject* p);
    // Inserts p before position i (0..count) and sets its parent; any other
    // i does nothing and p stays with the caller.
    void InsertChild(int i, CGLObject* p);
    // Child i, or null when out of range.
    CGLObject* GetChild(int i);
    const CGLObject* GetChild(int i) const;
    int ChildCount() const { return static_cast<int>(children.size()); }
    // Deletes child i and closes the gap; any other i does nothing.
    void RemoveChild(int i);
    // Deletes every child in order and empties the list.
    void RemoveAllChildren();

    CGLObject* GetParent() const { return parent; }

protected:
    CGLObject* parent = nullptr;
    std::vector<CGLObject*> children;

private:
    void CloneChildren(const CGLObject& other);
};

// True when the node is a volume object: volumes are drawn in their own
// pass between the opaque and the translucent objects.
bool IsVolumeObject(const CGLObject* node);

} // namespace VOQ
