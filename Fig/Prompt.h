// The one door through which the application's commands talk to the user:
// every question (text, files, folder, choice, message box, yes/no) and every
// progress dialog. The main window holds one; the default shows the GUI
// library's modal dialogs, tests install a scripted one, so a command's work
// runs the same either way.
#pragma once

#include <memory>
#include <wx/arrstr.h>
#include <wx/string.h>

class wxWindow;

// A running progress dialog with a Cancel button.
class IProgress {
public:
    virtual ~IProgress() = default;
    // Shows value and message; false once the user has cancelled (and on
    // every later update).
    virtual bool Update(int value, const wxString& message) = 0;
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
    // Application-modal progress dialog with Cancel and the elapsed time,
    // hidden at its maximum; gone when the object is destroyed.
    virtual std::unique_ptr<IProgress> StartProgress(wxWindow* parent, const wxString& title,
                                                     const wxString& message, int maximum) = 0;
};

// The GUI library's dialogs.
class CWxPrompt : public IPrompt {
public:
    bool GetText(wxWindow* parent, const wxString& message, const wxString& caption,
                 const wxString& defaultValue, wxString* answer) override;
    bool GetOpenFiles(wxWindow* parent, const wxString& message, const wxString& filter, bool multiple,
                      wxArrayString* paths) override;
    wxString GetFolder(wxWindow* parent, const wxString& message) override;
    int GetChoice(wxWindow* parent, const wxString& message, const wxString& caption,
                  const wxArrayString& choices, int selection) override;
    int Message(wxWindow* parent, const wxString& message, const wxString& caption, long style) override;
    std::unique_ptr<IProgress> StartProgress(wxWindow* parent, const wxString& title, const wxString& message,
                                             int maximum) override;
};
