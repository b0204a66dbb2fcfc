// The one door through which the application's commands talk to the user:
// every question (text, files, folder, choice, message box, yes/no) and every
// progress dialog. The main window holds one; the default shows the GUI
// library's modal dialogs, tests install a scripted one, so a command's work
// runs the same either way.
#pragma once

#include <memory>
#include <wx/arrstr.h>
#include <wx/string.h>

class wxSingleChoiceDialog;
class wxWindow;

// A running progress dialog with a Cancel button.
class IProgress {
public:
    virtual ~IProgress() = default;
    // Shows value and message; false once the user has cancelled (and on
    // every later update).
    virtual bool Update(int value, const wxString& message) = 0;
    // Between the stages of one long step: lets the dialog repaint (its
    // elapsed time) and the user cancel, without moving the bar. False once
    // the user has cancelled.
    virtual bool Tick() = 0;
};

class IPrompt {
public:
    virtual ~IPrompt() = default;

    // Text entry, centred on parent. False on Cancel; *answer is then empty.
    virtual bool GetText(wxWindow* parent, const wxString& message, const wxString& caption,
                         const wxString& defaultValue, wxString* answer) = 0;
    // File selector opening existing files. False on Cancel or no file; the
    // full paths in the dialog's order.
    virtual bool GetOpenFiles(wxWindow* parent, const wxString& message, const wxString& filter,
                              bool multiple, wxArrayString* paths) = 0;
    // Folder selector; empty on Cancel.
    virtual wxString GetFolder(wxWindow* parent, const wxString& message) = 0;
    // Single choice; the chosen position or -1 on Cancel.
    virtual int GetChoice(wxWindow* parent, const wxString& message, const wxString& caption,
                          const wxArrayString& choices, int selection) = 0;
    // Message box with the GUI library's style bits (wxOK, wxYES_NO, icons);
    // returns wxOK, wxYES, wxNO or wxCANCEL.
    virtual int Message(wxWindow* parent, const wxString& message, const wxString& caption, long style) = 0;
    // A Yes/No question whose buttons carry the given labels (with their
    // mnemonics); returns wxYES, wxNO or wxCANCEL.
    virtual int YesNo(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& yes,
                      const wxString& no) = 0;
    // Application-modal progress dialog with Cancel and the elapsed time,
    // hidden at its maximum; gone when the object is destroyed.
    virtual std::unique_ptr<IProgress> StartProgress(wxWindow* parent, const wxString& title,
                                                     const wxString& message, int maximum) = 0;
};

// The GUI library's dialogs. A file or folder selector asked with no default
// folder opens in the folder used last (that of a chosen file, or a chosen
// folder), at first in the home folder, rather than in a list of recent files
// where a typed path selects nothing.
class CWxPrompt : public IPrompt {
public:
    // The folder a selector opens in, and the record of a chosen path.
    const wxString& StartFolder() const { return m_last; }
    void RememberFile(const wxString& path);
    void RememberFolder(const wxString& folder);

    bool GetText(wxWindow* parent, const wxString& message, const wxString& caption,
                 const wxString& defaultValue, wxString* answer) override;
    bool GetOpenFiles(wxWindow* parent, const wxString& message, const wxString& filter, bool multiple,
                      wxArrayString* paths) override;
    wxString GetFolder(wxWindow* parent, const wxString& message) override;
    int GetChoice(wxWindow* parent, const wxString& message, const wxString& caption,
                  const wxArrayString& choices, int selection) override;
    int Message(wxWindow* parent, const wxString& message, const wxString& caption, long style) override;
    int YesNo(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& yes,
              const wxString& no) override;
    std::unique_ptr<IProgress> StartProgress(wxWindow* parent, const wxString& title, const wxString& message,
                                             int maximum) override;

private:
    wxString m_last;
};

// Gives a choice dialog its size of 200 x 150, grown to what its message,
// list and buttons need so that no entry is cut off.
void SizeChoiceDialog(wxSingleChoiceDialog* dlg);
