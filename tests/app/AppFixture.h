// The application under test: an application object derived from CQDApp
// whose settings file and catalogue folder lie in a temporary folder, started
// once for the whole test program with its real main window, and a scripted
// prompt that checks every question a command asks and answers it.
#pragma once

#include <GL/glew.h>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/string.h>

#include "Fig/FIGFrame.h"
#include "Fig/Prompt.h"
#include "Fig/QDApp.h"

namespace apptest {

class CTestApp : public CQDApp {
public:
    wxString SettingPath() const override;
    wxString CatalogFolder() const override;
};

// A fresh temporary folder (removed with the object).
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    const wxString& Path() const { return m_path; }
    wxString operator/(const wxString& name) const;

private:
    wxString m_path;
};

// The folder holding the settings file and the catalogues of the test app.
const wxString& AppDataDir();

// Starts the application once (OnInit: settings, language, log window, one
// main window); false with a reason when there is no display.
bool StartApp(std::string* error);
CTestApp& App();
CFIGFrame* Frame();
// Runs pending GUI events.
void Yield();
// Paints the view until its GL drawable has the window's size; false when it
// never gets there.
bool SettleView();
// The lines of the application's log window.
wxString LogText();
void ClearLog();

// One expected question and its answer.
struct SAsk {
    enum EKind { Text, Files, Folder, Choice, Message, Progress };
    EKind kind;
    wxString message; // must be contained in the message shown (empty: not checked)
    wxString caption; // checked when not empty
    wxString def;     // default answer, checked for Text
    wxString answer;  // Text answer, Folder, or a path for Files
    wxArrayString files;
    int choice = 0;        // Choice position (-1 Cancel), Message result (wxYES, ...)
    int cancelAt = -1;     // Progress: the update that reports a cancel (-1 never)
    int cancelAtTick = -1; // Progress: the stage tick that reports a cancel (-1 never)
};

class CScriptedPrompt : public IPrompt {
public:
    std::deque<SAsk> script;
    std::vector<wxString> messages; // every message box text shown, in order
    std::vector<int> progressValues;
    int ticks = 0;                          // stage ticks of every progress dialog
    int openProgress = 0;                   // progress dialogs not yet destroyed
    std::vector<bool> messageOverProgress;  // per message box: a progress dialog was still up
    std::vector<wxArrayString> yesNoLabels; // button labels of every YesNo question

    bool GetText(wxWindow*, const wxString& message, const wxString& caption, const wxString& def,
                 wxString* answer) override;
    bool GetOpenFiles(wxWindow*, const wxString& message, const wxString& filter, bool multiple,
                      wxArrayString* paths) override;
    wxString GetFolder(wxWindow*, const wxString& message) override;
    int GetChoice(wxWindow*, const wxString& message, const wxString& caption, const wxArrayString& choices,
                  int selection) override;
    int Message(wxWindow*, const wxString& message, const wxString& caption, long style) override;
    int YesNo(wxWindow*, const wxString& message, const wxString& caption, const wxString& yes,
              const wxString& no) override;
    std::unique_ptr<IProgress> StartProgress(wxWindow*, const wxString& title, const wxString& message,
                                             int maximum) override;

private:
    SAsk Next(SAsk::EKind kind, const wxString& message, const wxString& caption);
};

// Installs a scripted prompt on the frame and returns it (owned by the frame).
CScriptedPrompt* Script(CFIGFrame* frame);
// Sends a menu command to the frame as the menu would.
void Command(CFIGFrame* frame, int id);

SAsk AskText(const wxString& message, const wxString& caption, const wxString& def, const wxString& answer);
SAsk AskFiles(const wxString& message, const wxArrayString& files);
SAsk AskFolder(const wxString& message, const wxString& answer);
SAsk AskChoice(const wxString& message, int choice);
SAsk AskMessage(const wxString& message, int result = wxOK);
SAsk AskProgress(int cancelAt = -1);
// A progress dialog whose Cancel is pressed at a stage tick.
SAsk AskProgressTick(int cancelAtTick);
// File > Scan signature answered: the master, the signed copy, a progress
// dialog that runs to its end.
void ScanScript(CScriptedPrompt* s, const wxString& master, const wxString& sig);
// The log window's frame (null without one).
wxFrame* LogFrame();

// The frame of the command tests: the application started, a scripted
// prompt installed on its window, the batch cleared, the log emptied and
// hidden, and a fresh folder holding an empty output folder "out".
class CCommandTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // File > Open mesh answered with the files.
    void Open(const wxArrayString& files);
    CFIGFrame* f = nullptr;
    CScriptedPrompt* s = nullptr;
    CTempDir dir;
    wxString out;
};

// Small models: a closed box of w x h x d made of 12 triangles, subdivided
// n times per face edge so the mesh has vertices to press a watermark into.
void WriteBoxSTL(const wxString& path, float w, float h, float d, int n, float scale = 1);

} // namespace apptest
