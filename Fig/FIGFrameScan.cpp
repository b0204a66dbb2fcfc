// Signature scan: a signed copy measured against its master, scaled and
// aligned onto it by iterative closest points when the two are not in place
// already, and both shown overlaid (signed grey, master white) when they
// agree closely enough.
#include <cmath>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "Fig/ErrorCapture.h"
#include "Fig/FIGFrame.h"
#include "Fig/QDApp.h"
#include "voq/geometry3d/PtcRegister.h"

namespace {

const int kSampleLimit = 1000000;

// Thins a cloud in place to kSampleLimit points spread over it.
void Thin(std::vector<VOQ::CPt3D<float>>* cloud)
{
    const int n = static_cast<int>(cloud->size());
    if (n <= kSampleLimit) return;
    const float f = static_cast<float>(n) / kSampleLimit;
    for (int i = 1; i < kSampleLimit; ++i) {
        const int j = static_cast<int>(static_cast<double>(static_cast<float>(i) * f) + 0.5);
        if (j < n) std::swap((*cloud)[j], (*cloud)[i]);
    }
    cloud->resize(kSampleLimit);
}

float Volume(const VOQ::CCube<float>& c)
{
    return (c.right - c.left) * (c.bottom - c.top) * (c.back - c.front);
}

} // namespace

void CFIGFrame::OnFileScan(wxCommandEvent&)
{
    Guarded("OnFileScan", [&] { DoFileScan(); });
}

void CFIGFrame::DoFileScan()
{
    ClearBatch();
    const wxString filter =
        _("All supported format|*.obj;*.OBJ;*.ply;*.PLY;*.stl;*.STL;*wrl;*.WRL;|Wavefront OBJ "
          "file|*.obj;*.OBJ|Polygon file (PLY)|*.ply;*.PLY|STL file|*.stl;*.STL|VRML file "
          "(*.wrl)|*.wrl;*.WRL|All "
          "files (*)|*");
    wxArrayString files;
    wxString paths[2];
    if (!m_pPrompt->GetOpenFiles(this, _("Select master mesh"), filter, false, &files)) return;
    paths[0] = files[0];
    if (!m_pPrompt->GetOpenFiles(this, _("Select signed mesh"), filter, false, &files)) return;
    paths[1] = files[0];
    const wxString title = _("Scanning for signature");
    std::unique_ptr<IProgress> progress = m_pPrompt->StartProgress(this, title, _("Progress"), 7);

    // A cancel ends the command: nothing half read or half aligned is shown.
    auto cancelled = [&] {
        progress.reset();
        ClearBatch();
    };
    VOQ::CMesh<float> meshes[2]; // master, signed
    for (int k = 0; k < 2; ++k) {
        if (!progress->Update(k + 1, title)) return cancelled();
        wxString ext;
        wxFileName::SplitPath(paths[k], nullptr, nullptr, &ext);
        ext.MakeLower();
        const wchar_t* p = paths[k].wc_str();
        CErrorCapture why;
        bool ok = false;
        if (ext == "obj")
            ok = m_doc.ReadOBJ(p);
        else if (ext == "ply")
            ok = m_doc.ReadPLY(p);
        else if (ext == "stl")
            ok = m_doc.ReadSTL(p);
        else if (ext == "wrl")
            ok = m_doc.ReadVRML(p);
        if (!ok) {
            wxLogger(wxLOG_Error, "Fig/FIGFrame", __LINE__, "OnFileScan", wxLOG_COMPONENT)
                .Log("%s", why.Explain(Tr(1) + paths[k]));
            m_pApp->ShowLogWindow();
            return;
        }
        m_axis.SynFigFile(&m_doc);
        // A model of millions of triangles takes seconds to read and to
        // take apart: the dialog repaints and answers Cancel in between.
        if (!progress->Tick()) return cancelled();
        if (!GetMesh(&meshes[k])) return;
        m_axis.RemoveAllChildren();
        if (!progress->Tick()) return cancelled();
    }
    VOQ::CMesh<float>& master = meshes[0];
    VOQ::CMesh<float>& sig = meshes[1];

    const int step = (master.VertexCount() + sig.VertexCount()) / 20000 + 1;
    std::vector<double> dist, squares;
    const double d = master.DistToMesh(sig, step, &dist, &squares);
    const float M = master.BoundingCube().MaxDim();
    double e = d;
    bool failed = false;
    if (!(d >= 0 && M > 1000 * d)) {
        std::vector<VOQ::CPt3D<float>> mc, sc, all;
        for (int r = 0; r < 5 && !failed; ++r) {
            if (!progress->Update(r + 3, title)) return cancelled();
            if (master.BoundingCube().IsEmpty() || sig.BoundingCube().IsEmpty()) {
                failed = true;
                break;
            }
            const float q = Volume(master.BoundingCube()) / Volume(sig.BoundingCube());
            const float s = static_cast<float>(std::pow(static_cast<double>(q), 1.0 / 3));
            master.GetVtx(&mc);
            sig.GetVtx(&sc);
            Thin(&mc);
            Thin(&sc);
            for (VOQ::CPt3D<float>& pt : sc) {
                pt.x *= s;
                pt.y *= s;
                pt.z *= s;
            }
            float R[9], T[3];
            const double res = VOQ::PtcICP<float, float>(sc.data(), static_cast<int>(sc.size()), mc.data(),
                                                         static_cast<int>(mc.size()), false, 1.0, R, T);
            if (res < 0) {
                failed = true;
                break;
            }
            e = res;
            sig.GetVtx(&all);
            for (VOQ::CPt3D<float>& p : all) {
                const float x = p.x * s, y = p.y * s, z = p.z * s;
                p.x = R[0] * x + R[1] * y + R[2] * z + T[0];
                p.y = R[3] * x + R[4] * y + R[5] * z + T[1];
                p.z = R[6] * x + R[7] * y + R[8] * z + T[2];
            }
            sig.SetVtx(all.data(), static_cast<int>(all.size()));
        }
    }
    progress.reset(); // the work is over: no dialog behind the answer
    if (failed || 1000 * e > M) {
        m_pPrompt->Message(this, _("No signature found."), Tr(5), wxOK | wxICON_ERROR);
        ClearBatch();
        return;
    }
    m_doc.ReadMesh(sig, 1, 1, 1, false, true);
    m_doc.ReadMesh(master, 1, 1, 1, true, false);
    ColourPair();
    m_doc.EnableFixedAspect(true);
    m_doc.EnableLighting(true);
    m_axis.SynFigFile(&m_doc);
    // The title names what is on show: the signed copy over its master.
    if (m_doc.FigCount() > 0) {
        wxString master, signedName;
        wxFileName::SplitPath(paths[0], nullptr, &master, nullptr);
        wxFileName::SplitPath(paths[1], nullptr, &signedName, nullptr);
        SetTitle(wxString::Format(_("%s (signed) on %s (master)"), signedName, master));
    }
    UpdateDisp(0);
}
