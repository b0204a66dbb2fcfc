// CMeshHash<float>: a triangle mesh turned into an interlocking grid of flat
// slices, a family of horizontal slices crossed by vertical slices, slotted
// where they cross so that they slide into each other like an egg crate. In
// the orthogonal model (GenOrtho) the vertical slices are parallel planes,
// in the radial model (GenRadial) planes through one vertical axis.
//
// Slicing frame: with a = m_dAngle and s = m_dScale a model point (x, y, z)
// has U = s (x cos a + z sin a), Y = s y, V = s (-x sin a + z cos a).
// Horizontal regions are in (U, Y), orthogonal vertical ones in (Y, V),
// radial ones of plane angle t in (W, V) with
// W = s (-(x cos a + z sin a) sin t + y cos t). Slot points are (U, Y, V).
// Region labels are (plane index, region index in the plane, piece number or
// -1 for a region never divided); levels are s x the plane's signed distance
// from the origin.
//
// A generator stores pointers to the caller's outputs and uses them only
// during its run. The class owns its lists and the k-d tree over the slot
// points; copying an object copies the mesh only, with the own fields at
// their defaults. Allocation failures reach the caller.
//
// Sections live in MeshHashSection.cpp, slots in MeshHashSlot.cpp, the
// generators and their cut, hollowing and breaking steps in MeshHashGen.cpp.
#pragma once

#include <vector>

#include "voq/foundation/KDTree.h"
#include "voq/geometry2d/Intsec.h"
#include "voq/geometry2d/Pt2D.h"
#include "voq/geometry3d/Pt3D.h"
#include "voq/mesh/Mesh.h"
#include "voq/region2d/Ring2D.h"

namespace VOQ {

template <class T> class CMeshHash;

template <> class CMeshHash<float> : public CMesh<float> {
public:
    using Loops = std::vector<std::vector<CPt3D<float>>>;
    using XList = std::vector<SIntsec<float>>;

    CMeshHash() = default;
    CMeshHash(const float* soup, int count) : CMesh<float>(soup, count) {}
    // The mesh is copied; the own fields take their defaults (the k-d tree is
    // never shared).
    CMeshHash(const CMeshHash& other) : CMesh<float>(other) {}
    CMeshHash& operator=(const CMeshHash& other);
    CMeshHash& operator=(const CMesh<float>& m);
    ~CMeshHash();

    // Own fields to their defaults, lists emptied, the k-d tree deleted; the
    // mesh and the stored angle stay.
    void Reset();

    // ---- generators
    // False with empty outputs when dWall <= 0, dScale <= 0, the mesh is
    // empty or a sheet side is <= 0. Counts below 1 count as 1, the angle is
    // clamped to [-pi/4, pi/4], a fit of at least half the thickness becomes
    // 0.49 cz with its sign.
    bool GenOrtho(bool bHollow, int nHSlice, int nVSlice, double dAngle, double dScale, double dWall,
                  double dFit, const CSize3D<double>& szSheet, std::vector<CRing2D<float>>* vRing,
                  std::vector<CPt3D<int>>* vLabel, std::vector<float>* vLevel,
                  std::vector<CRing2D<float>>* hRing, std::vector<CPt3D<int>>* hLabel,
                  std::vector<float>* hLevel);
    bool GenRadial(bool bHollow, int nHSlice, int nVSlice, double dAngle, double dScale, double dWall,
                   double dFit, const CSize3D<double>& szSheet, const CPt2D<double>& ptCenter,
                   std::vector<CRing2D<float>>* vRing, std::vector<CPt3D<int>>* vLabel,
                   std::vector<float>* vLevel, std::vector<double>* vAngle,
                   std::vector<CRing2D<float>>* hRing, std::vector<CPt3D<int>>* hLabel,
                   std::vector<float>* hLevel);

    // ---- stand-alone sections (polylines as IntsecPlane gives them)
    int ContourOrtho(int nX, int nY, int nZ, double angle, Loops* out) const;
    // centre in model units.
    int ContourRadial(int nH, int nR, double angle, const CPt2D<double>& centre, Loops* out) const;

    // ---- steps of the generators; they read the stored parameters
    void HConto();
    void VContoOrtho();
    void VContoRadial();
    void CutVIRimForAsm();
    void CutVContoRadial();
    void VSlot();
    void VSlot_ORim();
    void VSlot_Z(float ref, XList* upper, XList* lower, XList* middle, CRing2D<float>* region);
    void HSlotOrtho();
    void HSlotOrtho_ORim();
    void HSlotOrtho_X(XList* right, XList* left, XList* middle, CRing2D<float>* region);
    void HSlotRadial();
    void HSlotRadial_A(XList* right, XList* left, XList* middle, CRing2D<float>* region, double t);
    void HIRim();
    void BreakHConto();
    void BreakVConto();

    // Index of the slot point nearer than 0.01 cz to pt, else -1; builds the
    // k-d tree on first use.
    int FindSurfIntsec(const CPt3D<float>& pt);
    // Pairs face and middle crossings by rim and index parity, drops the
    // unpaired ones (face ones go to discard); returns the middle count.
    int PairIntsec(const CRing2D<float>& region, XList* face, XList* middle, XList* discard) const;

    bool m_bHollow = true;
    bool m_bRadial = false;
    int m_nHSlice = 0;
    int m_nVSlice = 0;
    double m_dAngle = 0;
    double m_dScale = 0;
    double m_dWall = 0;
    double m_dFit = 0;
    CSize3D<double> m_szSheet;
    CPt2D<double> m_ptCenter{0, 0};
    std::vector<CRing2D<float>>* m_pVRing = nullptr;
    std::vector<CRing2D<float>>* m_pHRing = nullptr;
    std::vector<CPt3D<int>>* m_pVLabel = nullptr;
    std::vector<CPt3D<int>>* m_pHLabel = nullptr;
    std::vector<float>* m_pVLevel = nullptr;
    std::vector<float>* m_pHLevel = nullptr;
    std::vector<double>* m_pVAngle = nullptr;
    std::vector<float> m_vVRef;
    std::vector<float> m_vVPlane;
    std::vector<float> m_vHPlane;
    std::vector<double> m_vPlaneAngle;
    std::vector<CPt3D<float>> m_vSlotPt;
    std::vector<float> m_vSlotLen;
    CKDNode<float, 3>* m_pKDTree = nullptr;

private:
    // What both generators do first: the outputs emptied, the arguments
    // checked and brought into range, Reset, and everything stored.
    bool StartGen(bool bRadial, bool bHollow, int nHSlice, int nVSlice, double dAngle, double dScale,
                  double dWall, double dFit, const CSize3D<double>& szSheet,
                  std::vector<CRing2D<float>>* vRing, std::vector<CPt3D<int>>* vLabel,
                  std::vector<float>* vLevel, std::vector<CRing2D<float>>* hRing,
                  std::vector<CPt3D<int>>* hLabel, std::vector<float>* hLevel);

    // Section of one plane as nested regions, with the closed flag of each
    // region's outer polyline; project maps a model point into the slice.
    // lo and hi (may be null) track the smallest and largest first
    // coordinate of the kept polylines.
    template <class F>
    void Section(const CPt3D<double>& normal, const CPt3D<double>& point, F project,
                 std::vector<CRing2D<float>>* regions, std::vector<char>* closed, float* lo, float* hi) const;
    void BreakConto(bool vertical);
    void DeleteTree();
};

} // namespace VOQ
