/*
 * Puts the prompt interface onto the GUI library's modal dialogs, plus a progress dialog whose bar
 * moves between the caller's steps. CWxPrompt keeps m_last, the folder last chosen. GetOpenFiles
 * and GetFolder open in it, or in the home folder while it is empty, and update it after a choice.
 * CWxProgress multiplies the bar's range by a part count, so that Tick can nudge the bar inside
 * the current step. Once it is cancelled, every later call answers false.
 */
#include "Fig/Prompt.h"

#include <algorithm>
#include <climits>
#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>

namespace {

// Each step of the caller is split into kParts parts of the bar, so that the
// turns between the stages of one long step move the bar a little and the
// dialog shows the elapsed time (it shows none while the bar stands at 0).
class CWxProgress : public IProgress {
public:
    // m_parts is declared before m_dlg, so it is set first and the dialog's range can use it. It
    // is 8 unless maximum is not positive or maximum times 8 would overflow an int; then it is 1.
    // Example: maximum 10 gives a range of 80, and maximum 0 gives a range of 1.
    CWxProgress(wxWindow* parent, const wxString& title, const wxString& message, int maximum)
        : m_parts(maximum > 0 && maximum <= INT_MAX / kParts ? kParts : 1),
          m_dlg(title, message, (maximum > 0 ? maximum : 1) * m_parts, parent,
                wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_AUTO_HIDE)
    {}
    bool Update(int value, const wxString& message) override
    {
        if (m_cancelled) return false;
        // The value is clamped to 0 through range divided by parts, and the part count restarts.
        // Example: with range 80 and 8 parts, value 12 becomes step 10, which puts the bar at 80.
        m_step = std::max(0, std::min(value, m_dlg.GetRange() / m_parts));
        m_part = 0;
        // The dialog's Update returns false once Cancel has been pressed, and the flag then keeps
        // every later call false.
        if (!m_dlg.Update(m_step * m_parts, message)) m_cancelled = true;
        return !m_cancelled;
    }
    bool Tick() override
    {
        if (m_cancelled) return false;
        // At the maximum the dialog has finished (and hidden itself).
        if (m_step * m_parts >= m_dlg.GetRange()) return true;
        // The part stops at parts minus 1, so the bar never reaches the next step. Example: step 3
        // with 8 parts moves only through 24 to 31.
        if (m_part < m_parts - 1) ++m_part;
        if (!m_dlg.Update(m_step * m_parts + m_part)) m_cancelled = true;
        return !m_cancelled;
    }

private:
    static constexpr int kParts = 8;
    const int m_parts;
    wxProgressDialog m_dlg;
    int m_step = 0, m_part = 0;
    bool m_cancelled = false;
};

} // namespace

void CWxPrompt::RememberFile(const wxString& path) { RememberFolder(wxFileName(path).GetPath()); }

void CWxPrompt::RememberFolder(const wxString& folder)
{
    // An empty or missing folder, such as a cancelled selector's empty result, leaves the
    // remembered folder as it was.
    if (!folder.empty() && wxFileName::DirExists(folder)) m_last = folder;
}

namespace {

// This is the folder a selector starts in: the remembered one, else the home folder.
wxString OpenIn(const wxString& last) { return last.empty() ? wxGetHomeDir() : last; }

} // namespace

void SizeChoiceDialog(wxSingleChoiceDialog* dlg)
{
    // The list's own best height shows only a few rows: room for every entry
    // (the language list stays shorter than the screen).
    for (wxWindow* w : dlg->GetChildren())
        if (wxListBox* list = dynamic_cast<wxListBox*>(w)) {
            // The list is capped at 12 rows, and each row is the character height plus 8 DIP.
            // Example: 20 languages reserve 12 rows.
            const int rows = std::min(static_cast<int>(list->GetCount()), 12);
            const int row = list->GetCharHeight() + list->FromDIP(8);
            list->SetMinClientSize(wxSize(-1, rows * row));
            list->InvalidateBestSize();
        }
    dlg->InvalidateBestSize();
    // The dialog is at least 200 by 150 DIP, and larger where its best size needs it.
    const wxSize asked = dlg->FromDIP(wxSize(200, 150)), best = dlg->GetBestSize();
    dlg->SetSize(std::max(asked.x, best.x), std::max(asked.y, best.y));
    dlg->Layout();
}

bool CWxPrompt::GetText(wxWindow* parent, const wxString& message, const wxString& caption,
                        const wxString& defaultValue, wxString* answer)
{
    wxTextEntryDialog dlg(parent, message, caption, defaultValue, wxTextEntryDialogStyle);
    dlg.Centre();
    if (dlg.ShowModal() != wxID_OK) {
        // A cancelled entry leaves the answer empty rather than holding the default.
        answer->clear();
        return false;
    }
    *answer = dlg.GetValue();
    return true;
}

bool CWxPrompt::GetOpenFiles(wxWindow* parent, const wxString& message, const wxString& filter, bool multiple,
                             wxArrayString* paths)
{
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (multiple) style |= wxFD_MULTIPLE;
    wxFileDialog dlg(parent, message, OpenIn(m_last), wxEmptyString, filter, style, wxDefaultPosition,
                     wxDefaultSize, "filedlg");
    // The paths are cleared before the dialog shows, so a Cancel returns them empty.
    paths->Clear();
    if (dlg.ShowModal() != wxID_OK) return false;
    if (multiple)
        dlg.GetPaths(*paths);
    else
        paths->Add(dlg.GetPath());
    // Only the first path's folder is remembered.
    if (!paths->IsEmpty()) RememberFile((*paths)[0]);
    return !paths->IsEmpty();
}

wxString CWxPrompt::GetFolder(wxWindow* parent, const wxString& message)
{
    const wxString folder =
        wxDirSelector(message, OpenIn(m_last), wxDD_DEFAULT_STYLE, wxDefaultPosition, parent);
    RememberFolder(folder);
    return folder;
}

int CWxPrompt::GetChoice(wxWindow* parent, const wxString& message, const wxString& caption,
                         const wxArrayString& choices, int selection)
{
    wxSingleChoiceDialog dlg(parent, message, caption, choices);
    SizeChoiceDialog(&dlg);
    dlg.Centre();
    // A selection outside the list is ignored, and the dialog keeps its own default.
    if (selection >= 0 && selection < static_cast<int>(choices.size())) dlg.SetSelection(selection);
    if (dlg.ShowModal() != wxID_OK) return -1;
    return dlg.GetSelection();
}

int CWxPrompt::Message(wxWindow* parent, const wxString& message, const wxString& caption, long style)
{
    return wxMessageBox(message, caption, style, parent);
}

int CWxPrompt::YesNo(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& yes,
                     const wxString& no)
{
    wxMessageDialog dlg(parent, message, caption, wxYES_NO | wxICON_QUESTION);
    dlg.SetYesNoLabels(yes, no);
    switch (dlg.ShowModal()) {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    // Any other result, such as closing the box, counts as Cancel.
    default: return wxCANCEL;
    }
}

std::unique_ptr<IProgress> CWxPrompt::StartProgress(wxWindow* parent, const wxString& title,
                                                    const wxString& message, int maximum)
{
    return std::make_unique<CWxProgress>(parent, title, message, maximum);
}
