// CFIGFrame, the program's main window: menus, tool bar, status bar and the
// OpenGL view in a splitter. It owns the figure document, the 3D scene built
// from it and the 2D overlay, keeps the batch of model files being browsed
// and runs the commands open, load folder, sign, batch sign, scan, lock and
// unlock. Every question of a command goes through the window's prompt
// (Prompt.h); no exception leaves a command handler.
#pragma once

#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/string.h>

#include "Fig/Prompt.h"
#include "Fig/SceneRoot.h"
#include "voq/display/DispMgr.h"
#include "voq/figure/FigFile.h"
#include "voq/mesh/Mesh.h"
#include "voq/scene/Axis.h"

class wxMenuItem;
class wxSplitterWindow;
class CQDApp;
class CFIGApp;
class CFIGView;

namespace VOQ {
template <class T> class CImg2D;
}

enum {
    ID_FILE_SIGN = 6000,
    ID_FILE_SCAN = 6001,
    ID_FILE_LOCK = 6002,
    ID_FILE_UNLOCK = 6003,
    ID_BATCH_LOAD_FOLDER = 6004,
    ID_BATCH_SIGN = 6005,
    ID_BATCH_FIRST = 6006,
    ID_BATCH_LAST = 6007,
    ID_BATCH_BACK5 = 6008,
    ID_BATCH_FORWARD5 = 6009,
    ID_BATCH_PREV = 6010,
    ID_BATCH_NEXT = 6011,
    ID_VIEW_MAXIMIZE = 6012,
    ID_VIEW_ANGLE_ARBITRARY = 6013,
    ID_VIEW_ANGLE_NORMAL = 6014,
    ID_VIEW_ANGLE_X = 6015,
    ID_VIEW_ANGLE_Y = 6016,
    ID_VIEW_ANGLE_Z = 6017,
    ID_VIEW_SHIFT = 6018,
    ID_VIEW_ROTATE = 6019,
    ID_HELP_LANGUAGE = 6020,
    ID_HELP_ABOUT = 6021,
};

class CFIGFrame : public wxFrame {
public:
    CFIGFrame();
    ~CFIGFrame() override;

    void SetupMenu();
    void SetupToolBar();
    // Refreshes scene, title, mouse mode and window; every caller passes 0.
    void UpdateDisp(int code);
    // No figure and no shape.
    bool IsEmpty() const;
    void SetMessage(const wxString& text);

    // ------------------------------------------------------------ batch
    bool ReadBatchFile(int i);
    bool ReadFile(const wxString& path, const wxString& pairedPath);
    void ClearBatch();
    // Takes the scene's triangles as one mesh; tells the user when it fails.
    bool GetMesh(VOQ::CMesh<float>* mesh);
    // One signing pass over the batch with one bitmap (see FIGFrameSign.cpp).
    void Sign(const VOQ::CImg2D<char>& bitmap, int option, int pass, int passCount, const wxString& outFolder,
              const wxString& archive, const wxString& label, IProgress& progress, int offset);

    // ------------------------------------------------------------ state read by tests
    const std::vector<wxString>& BatchList() const { return m_vBatch; }
    const std::vector<wxString>& PairedList() const { return m_vPaired; }
    const wxString& BatchRoot() const { return m_strBatchRoot; }
    int CurrentIndex() const { return m_nCurIndex; }
    bool UnlockFlag() const { return m_bUnlock; }
    const std::vector<std::string>& LockedIds() const { return m_vLockedIds; }
    VOQ::CFigFile& Doc() { return m_doc; }
    CSceneRoot& Scene() { return m_axis; }
    VOQ::CDispMgr& Overlay() { return m_dispMgr; }
    CFIGView* View() const { return m_pView; }
    // The menu command a key pressed in the view stands for: the enabled
    // menu item whose accelerator is that key with those modifiers
    // (wxMOD_* bits); wxID_NONE when there is none.
    int MenuCommandForKey(int keyCode, int modifiers) const;
    // Whether a menu item's command may run now: its update rule asked at
    // once, else the item's last known state.
    bool IsCommandEnabled(const wxMenuItem* item) const;

    // The prompt every command asks through; the frame owns it.
    void SetPrompt(std::unique_ptr<IPrompt> prompt) { m_pPrompt = std::move(prompt); }
    IPrompt& Prompt() { return *m_pPrompt; }

    // Renders a signature text (line breaks between words) into a bitmap of
    // 127 (ink) and 0; false when it cannot be rendered.
    static bool RenderSignature(const wxString& text, VOQ::CImg2D<char>* bitmap);

    // Logs an error line (the message alone) and shows the log window.
    void LogError(const wxString& message);

    // ------------------------------------------------------------ handlers
    void OnClose(wxCloseEvent& e);
    void OnFileOpen(wxCommandEvent& e);
    void OnFileSign(wxCommandEvent& e);
    void OnUpdateFileSign(wxUpdateUIEvent& e);
    void OnFileScan(wxCommandEvent& e);
    void OnFileLock(wxCommandEvent& e);
    void OnUpdateFileLock(wxUpdateUIEvent& e);
    void OnFileUnlock(wxCommandEvent& e);
    void OnUpdateFileUnlock(wxUpdateUIEvent& e);
    void OnFileClose(wxCommandEvent& e);
    void OnUpdateFileClose(wxUpdateUIEvent& e);
    void OnFileExit(wxCommandEvent& e);
    void OnBatchLoadFolder(wxCommandEvent& e);
    void OnBatchSign(wxCommandEvent& e);
    void OnUpdateBatchSign(wxUpdateUIEvent& e);
    void OnBatchGoto(wxCommandEvent& e);
    void OnViewMaximize(wxCommandEvent& e);
    void OnUpdateViewMaximize(wxUpdateUIEvent& e);
    void OnViewZoom(wxCommandEvent& e);
    void OnUpdateViewZoom(wxUpdateUIEvent& e);
    void OnViewViewingAngle(wxCommandEvent& e);
    void OnUpdateViewViewingAngle(wxUpdateUIEvent& e);
    void OnViewMouseCode(wxCommandEvent& e);
    void OnUpdateViewMouseCode(wxUpdateUIEvent& e);
    void OnHelpLanguage(wxCommandEvent& e);
    void OnHelpAbout(wxCommandEvent& e);

private:
    // The work of the commands, run inside the guard of Guarded.
    void DoFileOpen();
    void DoFileSign();
    void DoFileScan();
    void DoFileLock();
    void DoFileUnlock();
    void DoBatchLoadFolder();
    void DoBatchSign();
    void DoViewViewingAngle(int id);
    void DoHelpLanguage();
    // Runs work; anything it throws is logged and told to the user.
    template <class F> void Guarded(const char* name, F&& work);
    // The output folder of a batch file: out, with the file's folder parts
    // below the batch root repeated (and created) when there is a root.
    bool OutputFolder(const wxString& out, const wxString& sourceFolder, int rootParts, wxString* folder);
    // True (and logged) when path was already written in this command run.
    bool ClaimOutput(const wxString& path);
    wxString Tr(int slot) const;
    // Asks for a text answer; false (nothing to do) when the user cancels or
    // answers nothing, and false with a message when the answer is no text.
    bool AskUtf8(const wxString& message, const wxString& caption, const wxString& initial,
                 std::string* utf8);
    // Asks for the labelling option of signed models (see ParseLabelAnswer).
    bool AskLabel(const wxString& caption, int* option, std::string* postfix);
    // Figures 0 and 1 (a model and its counterpart) in solid grey and white,
    // without edges, the white one drawn behind where the two coincide.
    void ColourPair();

    CQDApp* m_pApp = nullptr;
    CFIGApp* m_pFigApp = nullptr;
    wxSplitterWindow* m_pSplitter = nullptr;
    CFIGView* m_pView = nullptr;
    VOQ::CFigFile m_doc;
    CSceneRoot m_axis;
    VOQ::CDispMgr m_dispMgr;
    bool m_bUnlock = false;
    int m_nCurIndex = -1;
    wxString m_strBatchRoot;
    std::vector<wxString> m_vBatch;
    std::vector<wxString> m_vPaired;
    std::vector<std::string> m_vLockedIds;
    std::unique_ptr<IPrompt> m_pPrompt;
    // Output paths written by the running command (a later source with the
    // same output is skipped, not written over the first).
    std::set<wxString> m_claimed;

    wxDECLARE_EVENT_TABLE();
};

template <class F> inline void CFIGFrame::Guarded(const char* name, F&& work)
{
    wxString what;
    try {
        work();
        return;
    } catch (const std::bad_alloc&) {
        what = _("Insufficient memory.");
    } catch (const std::exception& ex) {
        what = wxString::FromUTF8(ex.what());
    } catch (...) {
        what = _("Unknown error.");
    }
    m_claimed.clear();
    LogError(wxString("[CFIGFrame::") + name + "] " + what);
    m_pPrompt->Message(this, what, "Quandrel", wxOK | wxICON_ERROR);
}
