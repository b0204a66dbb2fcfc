// model_oracle: independent readers of model files, beside which the
// real-file test holds ours. assimp reads STL, OBJ and PLY; Coin's scene
// graph reads VRML (the packaged assimp reads no VRML).
//
// Reads file paths from standard input, one a line, and answers one line for
// each on standard output:
//   read <triangles> <xmin> <ymin> <zmin> <xmax> <ymax> <zmax> <area> <perimeter> <faces> <face area>
//   refused <the reader's message>
// Polygons are triangulated by the reader; points and lines are left out.
// <faces> counts the faces of three corners or more as the reader lists them
// before its triangulation, and <face area> sums their areas (FaceMeasure.h),
// which no cut into triangles changes.
// VRML triangles stay in the frame of their point list (no transform is
// applied) and only indexed face sets count, which is what our reader gives.
//
// A program of its own, built without the sanitizers: the readers allocate
// large buffers for every file, which under AddressSanitizer costs a tenth
// of a second each.
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "realmodels/FaceMeasure.h"
#include "realmodels/SoupMeasure.h"

namespace {

// The faces as a reader lists them, summed before any triangulation.
struct SFaces {
    long long count = 0;
    double area = 0;

    template <class P> void Add(int n, P&& p)
    {
        if (n < 3) return;
        ++count;
        area += realmodels::Length(realmodels::FaceVector(n, p));
    }
};

realmodels::SVec Vec(const aiVector3D& v) { return {v.x, v.y, v.z}; }
realmodels::SVec Vec(const SbVec3f& v) { return {v[0], v[1], v[2]}; }

bool ReadAssimp(Assimp::Importer& importer, const std::string& path, std::vector<float>* soup, SFaces* faces,
                std::string* why)
{
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene) {
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh* mesh = scene->mMeshes[m];
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                faces->Add(static_cast<int>(face.mNumIndices),
                           [&](int k) { return Vec(mesh->mVertices[face.mIndices[k]]); });
            }
        }
        scene = importer.ApplyPostProcessing(aiProcess_Triangulate);
    }
    if (!scene) {
        *why = importer.GetErrorString();
        return false;
    }
    // The STL, OBJ and PLY importers hang every mesh once below an identity
    // root, so the meshes themselves are the model.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            for (unsigned k = 0; k < 3; ++k) {
                const aiVector3D& v = mesh->mVertices[face.mIndices[k]];
                soup->insert(soup->end(), {v.x, v.y, v.z});
            }
        }
    }
    importer.FreeScene();
    return true;
}

void AddTriangle(void* data, SoCallbackAction*, const SoPrimitiveVertex* a, const SoPrimitiveVertex* b,
                 const SoPrimitiveVertex* c)
{
    auto* soup = static_cast<std::vector<float>*>(data);
    for (const SoPrimitiveVertex* v : {a, b, c}) {
        const SbVec3f& p = v->getPoint();
        soup->insert(soup->end(), {p[0], p[1], p[2]});
    }
}

// Lists the faces of an indexed face set: coordIndex splits them at -1, and
// corner(i) is point i of the set's points.
template <class C> void AddFaces(const SoMFInt32& coordIndex, int points, C&& corner, SFaces* faces)
{
    const int32_t* index = coordIndex.getValues(0);
    const int count = coordIndex.getNum();
    for (int i = 0; i < count;) {
        int end = i;
        while (end < count && index[end] >= 0) ++end;
        bool inRange = true;
        for (int k = i; k < end; ++k) inRange = inRange && index[k] < points;
        if (inRange) faces->Add(end - i, [&](int k) { return Vec(corner(index[i + k])); });
        i = end + 1;
    }
}

SoCallbackAction::Response ListVrml2Faces(void* data, SoCallbackAction*, const SoNode* node)
{
    const auto* set = static_cast<const SoVRMLIndexedFaceSet*>(node);
    const auto* coord = static_cast<const SoVRMLCoordinate*>(set->coord.getValue());
    if (coord) {
        const SbVec3f* points = coord->point.getValues(0);
        AddFaces(
            set->coordIndex, coord->point.getNum(), [points](int k) { return points[k]; },
            static_cast<SFaces*>(data));
    }
    return SoCallbackAction::CONTINUE;
}

// A VRML 1.0 face set takes its points from the Coordinate3 in force.
SoCallbackAction::Response ListVrml1Faces(void* data, SoCallbackAction* action, const SoNode* node)
{
    const auto* set = static_cast<const SoIndexedFaceSet*>(node);
    AddFaces(
        set->coordIndex, action->getNumCoordinates(), [action](int k) { return action->getCoordinate3(k); },
        static_cast<SFaces*>(data));
    return SoCallbackAction::CONTINUE;
}

void KeepReadError(const SoError* error, void* data)
{
    auto* why = static_cast<std::string*>(data);
    if (why->empty()) *why = error->getDebugString().getString();
}

bool ReadCoin(const std::string& path, std::vector<float>* soup, SFaces* faces, std::string* why)
{
    SoReadError::setHandlerCallback(KeepReadError, why);
    SoInput in;
    SoSeparator* root = in.openFile(path.c_str(), TRUE) ? SoDB::readAll(&in) : nullptr;
    if (!root) {
        if (why->empty()) *why = "not read";
        return false;
    }
    root->ref();
    SoCallbackAction action;
    action.addTriangleCallback(SoVRMLIndexedFaceSet::getClassTypeId(), AddTriangle, soup);
    action.addTriangleCallback(SoIndexedFaceSet::getClassTypeId(), AddTriangle, soup);
    action.addPreCallback(SoVRMLIndexedFaceSet::getClassTypeId(), ListVrml2Faces, faces);
    action.addPreCallback(SoIndexedFaceSet::getClassTypeId(), ListVrml1Faces, faces);
    action.apply(root);
    root->unref();
    return true;
}

std::string OneLine(std::string s)
{
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return s;
}

} // namespace

int main()
{
    SoDB::init();
    Assimp::Importer importer;
    for (std::string path; std::getline(std::cin, path);) {
        std::string ext = path.substr(std::min(path.size(), path.rfind('.')));
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        std::vector<float> soup;
        SFaces faces;
        std::string why;
        const bool ok = ext == ".wrl" ? ReadCoin(path, &soup, &faces, &why)
                                      : ReadAssimp(importer, path, &soup, &faces, &why);
        if (!ok) {
            std::printf("refused %s\n", OneLine(why).c_str());
            continue;
        }
        const realmodels::SMeasure m = realmodels::Measure(soup);
        std::printf("read %lld %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %lld %.17g\n",
                    static_cast<long long>(m.tris), m.lo[0], m.lo[1], m.lo[2], m.hi[0], m.hi[1], m.hi[2],
                    m.area, m.perimeter, faces.count, faces.area);
    }
    SoDB::finish();
    return 0;
}
