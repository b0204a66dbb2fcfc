// Opening models and batches: File > Open mesh, Batch > Load folder,
// navigation, reading one entry with its paired file, and clearing.
#include <algorithm>
#include <utility>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "Fig/BatchNames.h"
#include "Fig/ErrorCapture.h"
#include "Fig/FIGFrame.h"
#include "Fig/FIGView.h"
#include "Fig/QDApp.h"

namespace {

// The mesh readers, chosen by file extension; None marks a file no reader takes.
enum class EReader { None, QDK, OBJ, PLY, STL, VRML };

// The extension is lower-cased, so "Part.STL" gives STL; a file with no extension, or any other
// extension, gives None.
EReader ReaderFor(const wxString& path)
{
    wxString ext;
    wxFileName::SplitPath(path, nullptr, nullptr, &ext);
    ext.MakeLower();
    if (ext == "qdk") return EReader::QDK;
    if (ext == "obj") return EReader::OBJ;
    if (ext == "ply") return EReader::PLY;
    if (ext == "stl") return EReader::STL;
    if (ext == "wrl") return EReader::VRML;
    return EReader::None;
}

// Only the QDK reader fills ids. None returns false and leaves doc as it was.
bool ReadWith(EReader r, const wxString& path, VOQ::CFigFile* doc, std::vector<std::string>* ids)
{
    const wchar_t* p = path.wc_str();
    switch (r) {
    case EReader::QDK: return doc->ReadQDK(p, ids);
    case EReader::OBJ: return doc->ReadOBJ(p);
    case EReader::PLY: return doc->ReadPLY(p);
    case EReader::STL: return doc->ReadSTL(p);
    case EReader::VRML: return doc->ReadVRML(p);
    case EReader::None: break;
    }
    return false;
}

// Every file below folder (hidden ones too) whose name matches pattern
// without regard to letter case: a folder's files first, then its
// sub-folders, each in listing order. Links to folders are not followed.
void ListFiles(const wxString& folder, const wxString& pattern, wxArrayString* out)
{
    wxDir dir(folder);
    if (!dir.IsOpened()) return;
    // Both the pattern and each name are lower-cased, so "*.obj" matches "MODEL.OBJ".
    const wxString lowPattern = pattern.Lower();
    wxString name;
    for (bool ok = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); ok;
         ok = dir.GetNext(&name))
        if (name.Lower().Matches(lowPattern)) out->Add(wxFileName(folder, name).GetFullPath());
    // Sub-folders are gathered first and searched after the loop, so each of a folder's files
    // comes before any file in its sub-folders.
    wxArrayString subs;
    for (bool ok = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS | wxDIR_HIDDEN); ok;
         ok = dir.GetNext(&name)) {
        const wxFileName sub = wxFileName::DirName(wxFileName(folder, name).GetFullPath());
        wxFileName link(folder, name);
        link.DontFollowLink();
        // Links to folders are skipped, so a link pointing back to an ancestor cannot make the
        // search recurse without end.
        if (link.Exists(wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW)) continue;
        subs.Add(sub.GetPath());
    }
    for (const wxString& s : subs) ListFiles(s, pattern, out);
}

} // namespace

void CFIGFrame::OnFileOpen(wxCommandEvent&)
{
    Guarded("OnFileOpen", [&] { DoFileOpen(); });
}

// Replaces the batch with the chosen files, several allowed. No batch root is set, so outputs go
// flat into the chosen folder. Files are not filtered here: one no reader takes fails in ReadFile
// and the log window is shown.
void CFIGFrame::DoFileOpen()
{
    wxArrayString paths;
    if (!m_pPrompt->GetOpenFiles(
            this, _("Open mesh"),
            _("All supported "
              "format|*.qdk;*.QDK;*.obj;*.OBJ;*.ply;*.PLY;*.stl;*.STL;*wrl;*.WRL;|Quandrel-Locked "
              "file|*.qdk;*.QDK|Wavefront OBJ file|*.obj;*.OBJ|Polygon file (PLY)|*.ply;*.PLY|STL "
              "file|*.stl;*.STL|VRML file (*.wrl)|*.wrl;*.WRL|All files (*)|*"),
            true, &paths))
        return;
    ClearBatch();
    for (const wxString& p : paths) m_vBatch.push_back(p);
    m_nCurIndex = 0;
    ReadBatchFile(0);
}

void CFIGFrame::OnBatchLoadFolder(wxCommandEvent&)
{
    Guarded("OnBatchLoadFolder", [&] { DoBatchLoadFolder(); });
}

void CFIGFrame::DoBatchLoadFolder()
{
    const wxString folder = m_pPrompt->GetFolder(this, _("Select an importing folder"));
    if (folder.empty()) return;
    wxArrayString kinds;
    kinds.Add(_("All supported format"));
    kinds.Add("QDK  *.qdk");
    kinds.Add("OBJ  *.obj");
    kinds.Add("PLY  *.ply");
    kinds.Add("STL  *.stl");
    kinds.Add("VRML *.wrl");
    const int kind = m_pPrompt->GetChoice(this, _("Select model format"), Tr(11), kinds, 0);
    // An answer outside the six kinds returns before ClearBatch, so the current batch stays
    // loaded.
    if (kind < 0 || kind > 5) return;
    static const char* const patterns[] = {"*", "*.qdk", "*.obj", "*.ply", "*.stl", "*.wrl"};
    ClearBatch();
    wxArrayString files;
    ListFiles(folder, patterns[kind], &files);
    if (files.empty()) return;
    // Even with the "*" pattern, only files with a supported extension enter the batch.
    for (const wxString& f : files)
        if (ReaderFor(f) != EReader::None) m_vBatch.push_back(f);
    m_nCurIndex = 0;
    // Sets the root that OutputFolder mirrors, so outputs keep the sub-folders found below it.
    m_strBatchRoot = folder;
    ReadBatchFile(0);
}

void CFIGFrame::OnBatchGoto(wxCommandEvent& e)
{
    Guarded("OnBatchGoto", [&] {
        if (m_vBatch.empty()) return;
        // After batch signing, m_vPaired can be longer than the batch, one entry per pass per
        // model, so navigation walks over all of them. For example, 3 models and 2 passes give n =
        // 6.
        const int n = static_cast<int>(std::max(m_vBatch.size(), m_vPaired.size()));
        const int c = m_nCurIndex;
        int t = c;
        switch (e.GetId()) {
        case ID_BATCH_FIRST: t = 0; break;
        case ID_BATCH_LAST: t = n - 1; break;
        case ID_BATCH_BACK5: t = c - 5; break;
        case ID_BATCH_FORWARD5: t = c + 5; break;
        case ID_BATCH_PREV: t = c - 1; break;
        case ID_BATCH_NEXT: t = c + 1; break;
        default: break;
        }
        if (t < 0) t = 0;
        if (t >= n) t = n - 1;
        // Nothing is read again when the target does not move, such as Next on the last entry.
        if (t == c) return;
        m_nCurIndex = t;
        ReadBatchFile(t);
    });
}

bool CFIGFrame::ReadBatchFile(int i)
{
    if (i < 0 || m_vBatch.empty()) return false;
    // The index wraps over the batch. With 3 models, index 4 reads model 1, paired with
    // m_vPaired[4].
    const wxString path = m_vBatch[static_cast<size_t>(i) % m_vBatch.size()];
    const wxString paired = static_cast<size_t>(i) < m_vPaired.size() ? m_vPaired[i] : wxString();
    if (ReadFile(path, paired)) return true;
    m_pApp->ShowLogWindow();
    return false;
}

// The paired file, if any, is read into m_doc first, and the main file is then read into temp and
// appended. The main model therefore comes after its pair, and both reads may add to m_vLockedIds.
bool CFIGFrame::ReadFile(const wxString& path, const wxString& pairedPath)
{
    VOQ::CFigFile temp;
    m_bUnlock = false;
    m_doc.Clear(true);
    m_vLockedIds.clear();
    const EReader pr = ReaderFor(pairedPath);
    // The result of the paired read is not checked; only the main file decides success.
    if (pr != EReader::None) ReadWith(pr, pairedPath, &m_doc, &m_vLockedIds);
    const EReader mr = ReaderFor(path);
    CErrorCapture why;
    const bool ok = mr != EReader::None && ReadWith(mr, path, &temp, &m_vLockedIds);
    if (!ok) {
        wxLogError("%s", why.Explain(Tr(1) + path));
        // What was on show belongs to another file: do not leave it up.
        m_axis.RemoveAllChildren();
        SetTitle(wxEmptyString);
        if (m_pView) m_pView->Refresh(true);
        return false;
    }
    // Only a QDK file sets m_bUnlock.
    if (mr == EReader::QDK) m_bUnlock = true;
    if (m_pView) m_pView->ChangeScale(0);
    m_doc.Append(std::move(temp));
    // A single figure gets its own display settings; a main file shown with its pair goes through
    // ColourPair instead.
    if (m_doc.FigCount() < 2) {
        m_axis.SetBackLast(false);
        m_doc.SetSel(0);
        m_doc.EnableEdge(false);
        m_doc.SetSurfColorTable(m_doc.HasTrueColor() ? -2 : 11);
    } else {
        ColourPair();
    }
    m_doc.EnableFixedAspect(true);
    m_doc.EnableLighting(true);
    m_axis.SynFigFile(&m_doc);
    const VOQ::CSharedInfo& si = m_doc.GetSharedInfo();
    // The window takes the maximized state and client size stored in the document's shared info.
    if (si.maximized) {
        Maximize(true);
    } else {
        if (IsMaximized()) Maximize(false);
        if (GetClientSize() != wxSize(si.winSize.cx, si.winSize.cy))
            SetClientSize(si.winSize.cx, si.winSize.cy);
    }
    wxString name;
    wxFileName::SplitPath(path, nullptr, &name, nullptr);
    SetTitle(name);
    UpdateDisp(0);
    return true;
}

void CFIGFrame::ClearBatch()
{
    m_bUnlock = false;
    // Set to -1 so that a later ReadBatchFile(m_nCurIndex) returns false without reading.
    m_nCurIndex = -1;
    m_doc.Clear(true);
    m_strBatchRoot.clear();
    m_vBatch.clear();
    m_vPaired.clear();
    m_vLockedIds.clear();
    m_axis.RemoveAllChildren();
    m_axis.SetBackLast(false);
    m_dispMgr.Clear(-1);
    if (m_pView) m_pView->ChangeScale(0);
    UpdateDisp(0);
}

bool CFIGFrame::GetMesh(VOQ::CMesh<float>* mesh)
{
    if (m_axis.GetMesh(mesh)) return true;
    m_pPrompt->Message(this, _("Failed to get mesh data."), "Quandrel", wxOK | wxICON_INFORMATION);
    return false;
}

// With no batch root, every output goes straight into out. Otherwise the source folder's parts
// below the root are appended to out and the folder is made; for example, a source in root/a/b
// writes into out/a/b. Returns false when the folder cannot be made.
bool CFIGFrame::OutputFolder(const wxString& out, const wxString& sourceFolder, int rootParts,
                             wxString* folder)
{
    if (m_strBatchRoot.empty()) {
        *folder = out;
        return true;
    }
    *folder = AppendFolders(out, PartsBelowRoot(sourceFolder, rootParts));
    return MakeFolder(*folder);
}

// Returns true when the path is already taken in this run, so the caller skips the entry; the
// first claim returns false. The key is the full path as wxFileName gives it.
bool CFIGFrame::ClaimOutput(const wxString& path)
{
    const wxString key = wxFileName(path).GetFullPath();
    if (m_claimed.insert(key).second) return false;
    wxLogError("%s", _("Skipped, the output was already written in this run: ") + path);
    return true;
}
