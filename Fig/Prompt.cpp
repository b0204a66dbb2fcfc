#include "Fig/Prompt.h"

#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>

namespace {

class CWxProgress : public IProgress {
public:
    CWxProgress(wxWindow* parent, const wxString& title, const wxString& message, int maximum)
        : m_dlg(title, message, maximum > 0 ? maximum : 1, parent,
                wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_AUTO_HIDE)
    {}
    bool Update(int value, const wxString& message) override
    {
        if (m_cancelled) return false;
        if (value > m_dlg.GetRange()) value = m_dlg.GetRange();
        if (!m_dlg.Update(value, message)) m_cancelled = true;
        return !m_cancelled;
    }

private:
    wxProgressDialog m_dlg;
    bool m_cancelled = false;
};

} // namespace

bool CWxPrompt::GetText(wxWindow* parent, const wxString& message, const wxString& caption,
                        const wxString& defaultValue, wxString* answer)
{
    wxTextEntryDialog dlg(parent, message, caption, defaultValue, wxTextEntryDialogStyle);
    dlg.Centre();
    if (dlg.ShowModal() != wxID_OK) {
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
    wxFileDialog dlg(parent, message, wxEmptyString, wxEmptyString, filter, style, wxDefaultPosition,
                     wxDefaultSize, "filedlg");
    paths->Clear();
    if (dlg.ShowModal() != wxID_OK) return false;
    if (multiple)
        dlg.GetPaths(*paths);
    else
        paths->Add(dlg.GetPath());
    return !paths->IsEmpty();
}

wxString CWxPrompt::GetFolder(wxWindow* parent, const wxString& message)
{
    return wxDirSelector(message, wxEmptyString, wxDD_DEFAULT_STYLE, wxDefaultPosition, parent);
}

int CWxPrompt::GetChoice(wxWindow* parent, const wxString& message, const wxString& caption,
                         const wxArrayString& choices, int selection)
{
    wxSingleChoiceDialog dlg(parent, message, caption, choices);
    dlg.SetSize(200, 150);
    dlg.Centre();
    if (selection >= 0 && selection < static_cast<int>(choices.size())) dlg.SetSelection(selection);
    if (dlg.ShowModal() != wxID_OK) return -1;
    return dlg.GetSelection();
}

int CWxPrompt::Message(wxWindow* parent, const wxString& message, const wxString& caption, long style)
{
    return wxMessageBox(message, caption, style, parent);
}

std::unique_ptr<IProgress> CWxPrompt::StartProgress(wxWindow* parent, const wxString& title,
                                                    const wxString& message, int maximum)
{
    return std::make_unique<CWxProgress>(parent, title, message, maximum);
}
