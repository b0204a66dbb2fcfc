// Lock and unlock: every model of the batch written as a locked mesh file
// carrying an identifier list, and locked files written back as OBJ (with
// vertex colours) or binary STL.
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "Fig/BatchNames.h"
#include "Fig/ErrorCapture.h"
#include "Fig/FIGFrame.h"
#include "Fig/QDApp.h"
#include "voq/foundation/Token.h"

void CFIGFrame::OnFileLock(wxCommandEvent&)
{
    Guarded("OnFileLock", [&] { DoFileLock(); });
}

// Reads the identifier list, then for each batch entry reads it into m_axis and writes its first
// child as a .qdk file carrying those identifiers. An entry that fails to read, to claim its name
// or to save sets skipped, and the loop goes on; a cancel in the progress dialog ends the loop.
void CFIGFrame::DoFileLock()
{
    const wxString caption = Tr(6);
    wxArrayString files;
    if (!m_pPrompt->GetOpenFiles(this, _("Select a text file of a list of identifiers"),
                                 _("Text file (*.txt)|*.txt;*.TXT|All files (*)|*"), false, &files))
        return;
    VOQ::CToken list;
    CErrorCapture why;
    if (!list.Open(files[0].wc_str())) {
        m_pPrompt->Message(this, why.Explain(Tr(1) + files[0]), caption, wxOK | wxICON_ERROR);
        return;
    }
    m_pPrompt->Message(this, _("Select a folder to store locked files."), caption, wxOK | wxICON_INFORMATION);
    const wxString out = m_pPrompt->GetFolder(this, _("Export locked mesh"));
    if (out.empty()) return;
    // Parsed only after the folder is chosen, so a list with no valid identifier stops the command
    // before the progress dialog opens or any file is written.
    std::vector<std::string> ids = ParseIdentifiers(list);
    if (ids.empty()) {
        m_pPrompt->Message(this, _("The file holds no valid identifier."), caption, wxOK | wxICON_ERROR);
        return;
    }
    std::unique_ptr<IProgress> progress =
        m_pPrompt->StartProgress(this, caption, _("Progress"), static_cast<int>(m_vBatch.size()));
    // Zero when the batch has no root, as after File > Open; OutputFolder then ignores it and
    // writes every file straight into out.
    const int rootParts = m_strBatchRoot.empty() ? 0 : FolderPartCount(m_strBatchRoot);
    bool skipped = false;
    // Cleared at the start and at the end so that ClaimOutput only catches clashes within this
    // run. For example, a.obj and a.stl in one folder both map to a.qdk, so the second is skipped.
    m_claimed.clear();
    for (size_t i = 0; i < m_vBatch.size(); ++i) {
        wxString folder, name, ext;
        wxFileName::SplitPath(m_vBatch[i], &folder, &name, &ext);
        // The index is shown before the read, and Tick after it, so a cancel during a slow read is
        // seen before anything is written.
        if (!progress->Update(static_cast<int>(i), _("Working on: ") + name)) break;
        // A file that cannot be read is not locked: it counts as skipped.
        if (!ReadBatchFile(static_cast<int>(i)) || m_axis.ChildCount() == 0) {
            skipped = true;
            continue;
        }
        if (!progress->Tick()) break;
        wxString dir;
        const bool haveDir = OutputFolder(out, folder, rootParts, &dir);
        const wxString full = wxFileName(dir, name, "qdk").GetFullPath();
        if (ClaimOutput(full)) {
            skipped = true;
            continue;
        }
        // When the mirrored folder could not be made, SaveQDK is not called and the entry is
        // logged as a save failure of full.
        if (!haveDir || !m_axis.GetChild(0)->SaveQDK(full.wc_str(), &ids)) {
            wxLogError("%s", SaveFailureLine(full));
            skipped = true;
        }
    }
    m_claimed.clear();
    // Each ReadBatchFile(i) replaced m_doc and m_axis, so the entry that was on show is read
    // again. With m_nCurIndex at -1 (an empty batch), this returns false and reads nothing.
    ReadBatchFile(m_nCurIndex);
    progress.reset(); // the work is over: no dialog stays behind the closing boxes
    if (skipped)
        m_pPrompt->Message(this, _("Some locked files are skipped."), caption, wxOK | wxICON_INFORMATION);
    m_pPrompt->Message(this, _("Process finished. Locked files are *.qdk."), caption,
                       wxOK | wxICON_INFORMATION);
}

void CFIGFrame::OnFileUnlock(wxCommandEvent&)
{
    Guarded("OnFileUnlock", [&] { DoFileUnlock(); });
}

// Writes each locked entry back as a mesh. Every entry is read, but only those whose extension is
// exactly qdk are written; other entries are passed over without counting as skipped.
void CFIGFrame::DoFileUnlock()
{
    const wxString caption = Tr(7);
    m_pPrompt->Message(this, _("Select a folder to store unlocked files."), caption,
                       wxOK | wxICON_INFORMATION);
    const wxString out = m_pPrompt->GetFolder(this, _("Export unlocked mesh"));
    if (out.empty()) return;
    std::unique_ptr<IProgress> progress =
        m_pPrompt->StartProgress(this, caption, _("Progress"), static_cast<int>(m_vBatch.size()));
    const int rootParts = m_strBatchRoot.empty() ? 0 : FolderPartCount(m_strBatchRoot);
    bool skipped = false;
    m_claimed.clear();
    for (size_t i = 0; i < m_vBatch.size(); ++i) {
        wxString folder, name, ext;
        wxFileName::SplitPath(m_vBatch[i], &folder, &name, &ext);
        if (!progress->Update(static_cast<int>(i), _("Working on: ") + name)) break;
        const bool read = ReadBatchFile(static_cast<int>(i));
        if (ext != "qdk") continue;
        if (!read || m_axis.ChildCount() == 0) {
            skipped = true;
            continue;
        }
        if (!progress->Tick()) break;
        wxString dir;
        const bool haveDir = OutputFolder(out, folder, rootParts, &dir);
        // Chooses OBJ when the read document has true colour, so the colours survive; otherwise it
        // chooses STL.
        const bool obj = m_doc.HasTrueColor();
        const wxString full = wxFileName(dir, name, obj ? "obj" : "stl").GetFullPath();
        if (ClaimOutput(full)) {
            skipped = true;
            continue;
        }
        const bool ok = haveDir && (obj ? m_axis.SaveOBJ(full.wc_str()) : m_axis.SaveSTL(full.wc_str()));
        if (!ok) {
            wxLogError("%s", SaveFailureLine(full));
            skipped = true;
        }
    }
    m_claimed.clear();
    ReadBatchFile(m_nCurIndex);
    progress.reset();
    if (skipped)
        m_pPrompt->Message(this, _("Some locked files are skipped."), caption, wxOK | wxICON_INFORMATION);
    m_pPrompt->Message(this, _("Process finished. Unlocked files are *.stl or *.obj."), caption,
                       wxOK | wxICON_INFORMATION);
}
