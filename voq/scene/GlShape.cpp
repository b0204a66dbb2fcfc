#include "voq/scene/GlShape.h"

namespace VOQ {

CglShape::CglShape(const CglShape& other) : CMeshObject(other) {}
CglShape& CglShape::operator=(const CglShape& other)
{
    CMeshObject::operator=(other);
    return *this;
}
CglShape::~CglShape() = default;
CGLObject* CglShape::Clone() const { return new CglShape(*this); }
bool CglShape::Read(int, const CFigFile&) { return false; }
void CglShape::CalcLimitsAndColor() {}
void CglShape::CalcNormalVector() {}
void CglShape::Draw(const CSize2D<int>&) {}
void CglShape::DrawEdge() const {}
void CglShape::DrawSurface() const {}
void CglShape::Draw_ColorTable(int, bool) const {}
void CglShape::Draw_SolidColor(const float*, bool) const {}
void CglShape::Draw_TrueColor(bool) const {}
void CglShape::Draw_Polygon(int, int, const SColor*, const uint8_t*, const CPt3D<float>*, const SColor*) const
{}
void CglShape::DrawFB(const CSize2D<int>&) {}
void CglShape::DrawEdgeFB() const {}
void CglShape::DrawSurfaceFB() const {}
void CglShape::DrawEdgeFB_ColorTable() const {}
void CglShape::DrawEdgeFB_SolidColor() const {}
void CglShape::DrawEdgeFB_TrueColor() const {}
void CglShape::DrawSurfaceFB_ColorTable() const {}
void CglShape::DrawSurfaceFB_SolidColor() const {}
void CglShape::DrawSurfaceFB_TrueColor() const {}
int CglShape::GetPtc(std::vector<CPt3D<float>>* pts) const { return pts ? static_cast<int>(pts->size()) : 0; }
int CglShape::GetTri(std::vector<float>* tri, std::vector<SColor>* colors) const
{
    if (tri) tri->clear();
    if (colors) colors->clear();
    return 0;
}
void CglShape::Offset(const CPt3D<float>&, CFigFile*, int) {}
void CglShape::Rescale(float, float, float, CFigFile*, int) {}
void CglShape::Rotate(double, double, double, const CPt3D<float>&, CFigFile*, int) {}
void CglShape::Rotate(const float*, const CPt3D<float>&, CFigFile*, int) {}
void CglShape::ReverseVtxSeq() {}
bool CglShape::SaveQDK(const wchar_t*, std::vector<std::string>*) const { return false; }
bool CglShape::SaveOBJ(const wchar_t*) const { return false; }
bool CglShape::SaveSTL(const wchar_t*) const { return false; }
void CglShape::WriteDXF(std::ofstream&) const {}
void CglShape::WriteOBJ(std::ofstream&) const {}
void CglShape::WriteSTL(std::ofstream&) const {}
void CglShape::WritePtc(std::ofstream&) const {}
int CglShape::GetNumTri() const { return 0; }
void CglShape::WriteDXF_ColorTable(std::ofstream&) const {}
void CglShape::WriteDXF_SolidColor(std::ofstream&) const {}
void CglShape::WriteDXF_TrueColor(std::ofstream&) const {}
void CglShape::WriteOBJ_ColorTable(std::ofstream&) const {}
void CglShape::WriteOBJ_SolidColor(std::ofstream&) const {}
void CglShape::WriteOBJ_TrueColor(std::ofstream&) const {}

} // namespace VOQ
