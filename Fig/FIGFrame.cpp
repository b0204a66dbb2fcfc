// The main window: construction, menus, tool bar, update rules, the view
// commands (maximise, zoom, viewing angles, mouse modes), closing, language
// and About.
#include "Fig/FIGFrame.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <wx/accel.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>

#include "Fig/Art.h"
#include "Fig/DlgAbout.h"
#include "Fig/FIGView.h"
#include "Fig/QDApp.h"
#include "voq/foundation/Token.h"

// clang-format off
wxBEGIN_EVENT_TABLE(CFIGFrame, wxFrame)
    EVT_CLOSE(CFIGFrame::OnClose)
    EVT_MENU(wxID_OPEN, CFIGFrame::OnFileOpen)
    EVT_MENU(ID_FILE_SIGN, CFIGFrame::OnFileSign)
    EVT_UPDATE_UI(ID_FILE_SIGN, CFIGFrame::OnUpdateFileSign)
    EVT_MENU(ID_FILE_SCAN, CFIGFrame::OnFileScan)
    EVT_MENU(ID_FILE_LOCK, CFIGFrame::OnFileLock)
    EVT_UPDATE_UI(ID_FILE_LOCK, CFIGFrame::OnUpdateFileLock)
    EVT_MENU(ID_FILE_UNLOCK, CFIGFrame::OnFileUnlock)
    EVT_UPDATE_UI(ID_FILE_UNLOCK, CFIGFrame::OnUpdateFileUnlock)
    EVT_MENU(wxID_CLOSE, CFIGFrame::OnFileClose)
    EVT_UPDATE_UI(wxID_CLOSE, CFIGFrame::OnUpdateFileClose)
    EVT_MENU(wxID_EXIT, CFIGFrame::OnFileExit)
    EVT_MENU(ID_BATCH_LOAD_FOLDER, CFIGFrame::OnBatchLoadFolder)
    EVT_MENU(ID_BATCH_SIGN, CFIGFrame::OnBatchSign)
    EVT_UPDATE_UI(ID_BATCH_SIGN, CFIGFrame::OnUpdateBatchSign)
    EVT_MENU_RANGE(ID_BATCH_FIRST, ID_BATCH_NEXT, CFIGFrame::OnBatchGoto)
    EVT_MENU(ID_VIEW_MAXIMIZE, CFIGFrame::OnViewMaximize)
    EVT_UPDATE_UI(ID_VIEW_MAXIMIZE, CFIGFrame::OnUpdateViewMaximize)
    EVT_MENU_RANGE(wxID_ZOOM_100, wxID_ZOOM_OUT, CFIGFrame::OnViewZoom)
    EVT_UPDATE_UI_RANGE(wxID_ZOOM_100, wxID_ZOOM_OUT, CFIGFrame::OnUpdateViewZoom)
    EVT_MENU_RANGE(ID_VIEW_ANGLE_ARBITRARY, ID_VIEW_ANGLE_Z, CFIGFrame::OnViewViewingAngle)
    EVT_UPDATE_UI_RANGE(ID_VIEW_ANGLE_ARBITRARY, ID_VIEW_ANGLE_Z, CFIGFrame::OnUpdateViewViewingAngle)
    EVT_MENU_RANGE(ID_VIEW_SHIFT, ID_VIEW_ROTATE, CFIGFrame::OnViewMouseCode)
    EVT_UPDATE_UI_RANGE(ID_VIEW_SHIFT, ID_VIEW_ROTATE, CFIGFrame::OnUpdateViewMouseCode)
    EVT_MENU(ID_HELP_LANGUAGE, CFIGFrame::OnHelpLanguage)
    EVT_MENU(ID_HELP_ABOUT, CFIGFrame::OnHelpAbout)
wxEND_EVENT_TABLE()
    // clang-format on

    CFIGFrame::CFIGFrame()
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(600, 550), wxDEFAULT_FRAME_STYLE,
              "frame"),
      m_pApp(&wxGetApp()), m_pFigApp(&wxGetApp().FrameApp()), m_pPrompt(std::make_unique<CWxPrompt>())
{
    // One bundle holds the icon at every drawn size, so the platform can pick the one that fits
    // each place it shows an icon.
    wxIconBundle icons;
    for (int size : {16, 24, 32, 48}) {
        wxIcon icon;
        icon.CopyFromBitmap(AppIcon(size));
        icons.AddIcon(icon);
    }
    SetIcons(icons);

    wxGLAttributes attrs;
    // RGBA colour, double buffering and a 16-bit depth buffer; the attributes are handed to the
    // view when it is created below.
    attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();

    // The menu comes before the tool bar; both read their texts from the same Tr slots.
    SetupMenu();
    SetupToolBar();
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE, 0, "status_line");
    const int widths[2] = {-1, -1};
    SetStatusWidths(2, widths);
    Show();
    m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "splitter");
    // The view receives pointers to the frame's document, scene and overlay, so all of them share
    // the state the frame owns.
    m_pView = new CFIGView(m_pSplitter, this, attrs, &m_doc, &m_axis, &m_dispMgr);
    m_pSplitter->Initialize(m_pView);
    // The splitter is given the client area's size at once.
    m_pSplitter->SetSize(GetClientSize());
    // The first refresh: with no figure loaded, the title is cleared.
    UpdateDisp(0);
}

CFIGFrame::~CFIGFrame()
{
    // The display manager must not reach a property dialog after the window
    // tree that owns it has gone.
    m_dispMgr.AttachDlg(nullptr);
}

// Texts come from the application's UITexts table by slot; menu items and tool tips pass the same
// slot number and so show the same text.
wxString CFIGFrame::Tr(int slot) const { return m_pFigApp->UITexts[slot]; }

void CFIGFrame::LogError(const wxString& message)
{
    wxLogError("%s", message);
    m_pApp->ShowLogWindow();
}

// ---------------------------------------------------------------- menus and tools

void CFIGFrame::SetupMenu()
{
    // An existing menu bar is reused, emptied and filled again; a new one is attached only at the
    // end.
    wxMenuBar* bar = GetMenuBar();
    const bool had = bar != nullptr;
    if (!bar) bar = new wxMenuBar;
    while (bar->GetMenuCount() > 0) delete bar->Remove(0);

    wxMenu* file = new wxMenu;
    wxMenu* batch = new wxMenu;
    wxMenu* view = new wxMenu;
    wxMenu* zoom = new wxMenu;
    wxMenu* angle = new wxMenu;
    wxMenu* help = new wxMenu;
    // Only four menus go on the bar; zoom and angle are attached below as submenus of the view
    // menu.
    bar->Append(file, Tr(2));
    bar->Append(batch, Tr(10));
    bar->Append(view, Tr(13));
    bar->Append(help, Tr(28));

    file->Append(wxID_OPEN, Tr(3), wxEmptyString);
    file->Append(ID_FILE_SIGN, Tr(4), wxEmptyString);
    file->Append(ID_FILE_SCAN, Tr(5), wxEmptyString);
    file->Append(ID_FILE_LOCK, Tr(6), wxEmptyString);
    file->Append(ID_FILE_UNLOCK, Tr(7), wxEmptyString);
    file->AppendSeparator();
    file->Append(wxID_CLOSE, Tr(8), wxEmptyString);
    file->Append(wxID_EXIT, Tr(9), wxEmptyString);

    batch->Append(ID_BATCH_LOAD_FOLDER, Tr(11), wxEmptyString);
    batch->Append(ID_BATCH_SIGN, Tr(12), wxEmptyString);

    view->Append(ID_VIEW_MAXIMIZE, Tr(15), wxEmptyString);
    view->AppendSubMenu(zoom, Tr(16), wxEmptyString);
    view->AppendSubMenu(angle, Tr(20), wxEmptyString);
    view->AppendSeparator();
    view->AppendCheckItem(ID_VIEW_SHIFT, Tr(26), wxEmptyString);
    view->AppendCheckItem(ID_VIEW_ROTATE, Tr(27), wxEmptyString);

    zoom->Append(wxID_ZOOM_100, Tr(17), wxEmptyString);
    zoom->Append(wxID_ZOOM_IN, Tr(18), wxEmptyString);
    zoom->Append(wxID_ZOOM_OUT, Tr(19), wxEmptyString);

    angle->Append(ID_VIEW_ANGLE_ARBITRARY, Tr(21), wxEmptyString);
    angle->Append(ID_VIEW_ANGLE_NORMAL, Tr(22), wxEmptyString);
    angle->Append(ID_VIEW_ANGLE_X, Tr(23), wxEmptyString);
    angle->Append(ID_VIEW_ANGLE_Y, Tr(24), wxEmptyString);
    angle->Append(ID_VIEW_ANGLE_Z, Tr(25), wxEmptyString);

    help->Append(ID_HELP_LANGUAGE, Tr(29), wxEmptyString);
    help->Append(ID_HELP_ABOUT, Tr(30), wxEmptyString);
    // A reused bar is already attached to the frame, so SetMenuBar is called only for a new one.
    if (!had) SetMenuBar(bar);
}

void CFIGFrame::SetupToolBar()
{
    wxToolBar* tb = GetToolBar();
    // As with the menu, an existing tool bar is reused; if creation fails, the frame simply has no
    // tools.
    if (!tb) tb = CreateToolBar(wxTB_FLAT, wxID_ANY, "toolbar");
    if (!tb) return;
    struct STool {
        int id;
        const char* label;
        ETool art;
        int help;
    };
    // The entry with a null label marks a separator. help is a Tr slot shared with the matching
    // menu item.
    const STool tools[] = {
        {wxID_OPEN, "Open mesh", ETool::Open, 3},
        {ID_FILE_SIGN, "Sign", ETool::Sign, 4},
        {ID_FILE_SCAN, "Scan", ETool::Scan, 5},
        {ID_FILE_LOCK, "Lock", ETool::Lock, 6},
        {ID_FILE_UNLOCK, "Unlock", ETool::Unlock, 7},
        {0, nullptr, ETool::Open, 0},
        {ID_VIEW_ANGLE_NORMAL, "Normal", ETool::Normal, 22},
        {ID_VIEW_ANGLE_X, "X", ETool::ViewX, 23},
        {ID_VIEW_ANGLE_Y, "Y", ETool::ViewY, 24},
        {ID_VIEW_ANGLE_Z, "Z", ETool::ViewZ, 25},
    };
    for (const STool& t : tools) {
        if (!t.label) {
            tb->AddSeparator();
            continue;
        }
        // The same translated text is used for both the short and the long help.
        tb->AddTool(t.id, t.label, ToolBitmap(t.art), wxNullBitmap, wxITEM_NORMAL, Tr(t.help), Tr(t.help));
    }
    // Realize lays out the tools that were added; they are not shown properly before it is called.
    tb->Realize();
}

// ---------------------------------------------------------------- refresh

void CFIGFrame::UpdateDisp(int)
{
    // Refreshing does nothing until the view exists.
    if (!m_pView) return;
    // The scene is rebuilt from the document and its selection before the mouse mode is checked.
    m_axis.Update(m_doc.GetSel(), m_doc);
    // No figure clears the title. Figures without any 3D one switch lighting off and leave only
    // shift or no mouse mode. A 3D scene with lighting off turns moving the light into rotating.
    if (m_doc.FigCount() == 0) {
        SetTitle(wxEmptyString);
    } else if (!m_doc.Has3DFig()) {
        m_doc.EnableLighting(false);
        if (m_pView->GetMouseCode() != CFIGView::MS_SHIFT) m_pView->SetMouseCode(CFIGView::MS_NONE);
    } else if (!m_doc.GetSharedInfo().lighting && m_pView->GetMouseCode() == CFIGView::MS_MOVE_LIGHT) {
        m_pView->SetMouseCode(CFIGView::MS_ROTATE);
    }
    // Refresh(true) also erases the background, and Update paints at once instead of waiting for
    // idle time.
    m_pView->Refresh(true);
    m_pView->Update();
}

void CFIGFrame::ColourPair()
{
    const float grey[3] = {0.5f, 0.5f, 0.5f}, white[3] = {1, 1, 1};
    // The setters that follow act on the selected figure, so each SetSel must come before that
    // figure's settings. The selection ends on figure 1.
    m_doc.SetSel(0);
    m_doc.EnableEdge(false);
    m_doc.SetSurfColorTable(-1);
    m_doc.SetSurfColor(grey);
    m_doc.SetSel(1);
    m_doc.EnableEdge(false);
    m_doc.SetSurfColorTable(-1);
    m_doc.SetSurfColor(white);
    m_axis.SetBackLast(true);
}

bool CFIGFrame::IsCommandEnabled(const wxMenuItem* item) const
{
    // The menu learns its items' states only when it opens or at idle time:
    // a key pressed right after a change asks the update rule itself.
    wxUpdateUIEvent e(item->GetId());
    e.SetEventObject(const_cast<CFIGFrame*>(this));
    // ProcessEvent is true only if a handler ran, and GetSetEnabled only if that handler called
    // Enable. A rule that returns early, such as the zoom rule before the view exists, falls back
    // to the item's own state.
    if (const_cast<CFIGFrame*>(this)->GetEventHandler()->ProcessEvent(e) && e.GetSetEnabled())
        return e.GetEnabled();
    return item->IsEnabled();
}

int CFIGFrame::MenuCommandForKey(int keyCode, int modifiers) const
{
    const wxMenuBar* bar = GetMenuBar();
    if (!bar) return wxID_NONE;
    // Menus hold their items and sub-menus; search them all.
    std::vector<const wxMenu*> menus;
    // Menus are searched through a stack, last menu first, with submenus pushed as they are met.
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) menus.push_back(bar->GetMenu(i));
    while (!menus.empty()) {
        const wxMenu* menu = menus.back();
        menus.pop_back();
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSubMenu()) {
                menus.push_back(item->GetSubMenu());
                continue;
            }
            // GetAccel returns a new entry that the caller owns, so unique_ptr frees it.
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            // Flags must equal the modifiers exactly: Ctrl+Shift+O does not match an item with
            // accelerator Ctrl+O.
            if (!accel || accel->GetKeyCode() != keyCode || accel->GetFlags() != modifiers) continue;
            // The first item with a matching accelerator ends the search, even when it is
            // disabled.
            return IsCommandEnabled(item) ? item->GetId() : wxID_NONE;
        }
    }
    return wxID_NONE;
}

bool CFIGFrame::IsEmpty() const { return m_doc.FigCount() == 0 && m_dispMgr.Count() == 0; }

void CFIGFrame::SetMessage(const wxString& text)
{
    if (m_pView) m_pView->SetMessage(text);
}

// ---------------------------------------------------------------- update rules

void CFIGFrame::OnUpdateFileClose(wxUpdateUIEvent& e)
{
    // Close is enabled while either the document or the overlay holds something, which is the
    // opposite of IsEmpty.
    e.Enable(m_doc.FigCount() > 0 || m_dispMgr.Count() > 0);
}

void CFIGFrame::OnUpdateViewMaximize(wxUpdateUIEvent& e)
{
    e.Enable(true);
    // While the window is maximised, the item offers to restore it instead.
    e.SetText(IsMaximized() ? wxGetTranslation("Restore window\tAlt+Enter") : Tr(15));
}

void CFIGFrame::OnUpdateViewZoom(wxUpdateUIEvent& e)
{
    if (!m_pView) return;
    switch (e.GetId()) {
    // Each zoom item is disabled at its own limit: 100 % at normal scale, zoom in at the largest
    // scale, zoom out at the smallest.
    case wxID_ZOOM_100: e.Enable(!m_pView->IsNormalScale()); break;
    case wxID_ZOOM_IN: e.Enable(!m_pView->IsMaxScale()); break;
    case wxID_ZOOM_OUT: e.Enable(!m_pView->IsMinScale()); break;
    default: break;
    }
}

void CFIGFrame::OnUpdateViewViewingAngle(wxUpdateUIEvent& e)
{
    // Angles stay available with no figure at all, but not when every figure is flat.
    e.Enable(m_doc.FigCount() == 0 || m_doc.Has3DFig());
}

void CFIGFrame::OnUpdateViewMouseCode(wxUpdateUIEvent& e)
{
    if (!m_pView) return;
    if (e.GetId() == ID_VIEW_SHIFT) {
        e.Enable(true);
        e.Check(m_pView->GetMouseCode() == CFIGView::MS_SHIFT);
    } else {
        // Shift is always enabled; rotate follows the angle rule. Any other mouse mode leaves both
        // unchecked.
        e.Enable(m_doc.FigCount() == 0 || m_doc.Has3DFig());
        e.Check(m_pView->GetMouseCode() == CFIGView::MS_ROTATE);
    }
}

void CFIGFrame::OnUpdateFileSign(wxUpdateUIEvent& e)
{
    // With a batch root set, signing goes through Batch Sign instead of this command.
    e.Enable(!m_vBatch.empty() && m_strBatchRoot.empty());
}

void CFIGFrame::OnUpdateBatchSign(wxUpdateUIEvent& e) { e.Enable(!m_strBatchRoot.empty()); }

void CFIGFrame::OnUpdateFileLock(wxUpdateUIEvent& e) { e.Enable(!m_vBatch.empty()); }

void CFIGFrame::OnUpdateFileUnlock(wxUpdateUIEvent& e) { e.Enable(m_bUnlock); }

// ---------------------------------------------------------------- view commands

void CFIGFrame::OnViewMaximize(wxCommandEvent&)
{
    // Toggles maximising and also leaves full-screen mode.
    Maximize(!IsMaximized());
    ShowFullScreen(false, wxFULLSCREEN_ALL);
}

void CFIGFrame::OnViewZoom(wxCommandEvent& e)
{
    if (!m_pView) return;
    // ChangeScale gets 1 to zoom in, -1 to zoom out and 0 to return to normal scale.
    if (e.GetId() == wxID_ZOOM_IN)
        m_pView->ChangeScale(1);
    else if (e.GetId() == wxID_ZOOM_OUT)
        m_pView->ChangeScale(-1);
    else if (e.GetId() == wxID_ZOOM_100)
        m_pView->ChangeScale(0);
    UpdateDisp(0);
}

void CFIGFrame::OnViewMouseCode(wxCommandEvent& e)
{
    if (!m_pView) return;
    const CFIGView::EMSCode code = m_pView->GetMouseCode();
    // Choosing the mode that is already active turns it off, to MS_NONE.
    if (e.GetId() == ID_VIEW_SHIFT)
        m_pView->SetMouseCode(code == CFIGView::MS_SHIFT ? CFIGView::MS_NONE : CFIGView::MS_SHIFT);
    else
        m_pView->SetMouseCode(code == CFIGView::MS_ROTATE ? CFIGView::MS_NONE : CFIGView::MS_ROTATE);
}

namespace {

// Halves away from zero.
double RoundAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

} // namespace

void CFIGFrame::OnViewViewingAngle(wxCommandEvent& e)
{
    // Work that throws is reported by Guarded instead of leaving the handler.
    Guarded("OnViewViewingAngle", [&] { DoViewViewingAngle(e.GetId()); });
}

void CFIGFrame::DoViewViewingAngle(int id)
{
    // Read once here; the fixed views round the current angles rather than replacing them
    // outright.
    const float* a = m_doc.GetSharedInfo().viewAngle;
    const double X = a[0], Y = a[1], pi = M_PI;
    if (id != ID_VIEW_ANGLE_ARBITRARY) {
        // A fixed view returns to normal scale and a Z angle of 0 before setting X and Y.
        if (m_pView) m_pView->ChangeScale(0);
        m_doc.SetZAngle(0);
        switch (id) {
        case ID_VIEW_ANGLE_NORMAL:
            // RoundAway rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Here X
            // becomes the nearest multiple of pi/2: X 1.2 gives 0.76, then 1, then pi/2.
            m_doc.SetXAngle(static_cast<float>(RoundAway(2 * X / pi) * pi / 2));
            m_doc.SetYAngle(static_cast<float>(RoundAway(2 * Y / pi) * pi / 2));
            break;
        case ID_VIEW_ANGLE_X:
            m_doc.SetXAngle(0);
            // Y becomes the nearest multiple of pi plus pi: Y 0.3 gives 0, then pi.
            m_doc.SetYAngle(static_cast<float>(RoundAway(Y / pi) * pi + pi));
            break;
        case ID_VIEW_ANGLE_Y:
            m_doc.SetXAngle(0);
            // Y becomes the nearest odd multiple of pi/2 plus pi: Y 0.3 gives 0.595, then 1, then
            // pi/2, then 3pi/2.
            m_doc.SetYAngle(static_cast<float>(RoundAway((Y + pi / 2) / pi) * pi - pi / 2 + pi));
            break;
        case ID_VIEW_ANGLE_Z: {
            // v is an odd multiple of pi/2 and is never 0, so one of the two branches always sets
            // X: X 0.2 gives v = pi/2, so X becomes -pi/2.
            const double v = RoundAway((X + pi / 2) / pi) * pi - pi / 2;
            if (v > 0)
                m_doc.SetXAngle(static_cast<float>(-pi / 2));
            else if (v < 0)
                m_doc.SetXAngle(static_cast<float>(pi / 2));
            m_doc.SetYAngle(static_cast<float>(RoundAway(2 * Y / pi) * pi / 2));
            break;
        }
        default: break;
        }
        UpdateDisp(0);
        return;
    }
    // The default shows a[0], a[2] and a[1] in degrees, in the order in which the answer's tokens
    // 0, 1 and 2 go to SetXAngle, SetZAngle and SetYAngle.
    const wxString def = wxString::Format("%d %d %d", static_cast<int>(RoundAway(a[0] * 180 / pi)),
                                          static_cast<int>(RoundAway(a[2] * 180 / pi)),
                                          static_cast<int>(RoundAway(a[1] * 180 / pi)));
    wxString answer;
    // Cancelling or an empty answer leaves the angles unchanged.
    if (!m_pPrompt->GetText(
            this,
            _("Enter viewing angle (degree).\n\nExample 1: 30 (X angle: 30, Y: 0, Z: 0)\nExample 2: "
              "30 -15 (X: 30, Y: -15, Z: 0)\nExample 3: 30 0 40 (X: 30, Y: 0, Z: 40)\n"),
            Tr(21), def, &answer) ||
        answer.empty())
        return;
    VOQ::CToken tk;
    tk.AddString(std::string(answer.utf8_str()));
    // Degrees typed by the user are turned into radians.
    const float k = static_cast<float>(M_PI / 180);
    m_doc.SetXAngle(tk.ToFloat(0, 0) * k);
    m_doc.SetYAngle(tk.ToFloat(0, 2) * k);
    m_doc.SetZAngle(tk.ToFloat(0, 1) * k);
    UpdateDisp(0);
}

// ---------------------------------------------------------------- closing

void CFIGFrame::OnFileClose(wxCommandEvent&)
{
    Guarded("OnFileClose", [&] { ClearBatch(); });
}

// Close(true) forces the close, so OnClose runs without the chance of a veto.
void CFIGFrame::OnFileExit(wxCommandEvent&) { Close(true); }

void CFIGFrame::OnClose(wxCloseEvent&)
{
    // The frame leaves the application's list first; Destroy then deletes it once pending events
    // are done.
    m_pFigApp->RemoveFrameFromList(this);
    Destroy();
}

// ---------------------------------------------------------------- help

void CFIGFrame::OnHelpLanguage(wxCommandEvent&)
{
    Guarded("OnHelpLanguage", [&] { DoHelpLanguage(); });
}

void CFIGFrame::DoHelpLanguage()
{
    wxArrayString names;
    // The list shows 20 positions, each turned into a language and named in the current language.
    for (int p = 0; p < 20; ++p)
        names.Add(wxGetTranslation(VOQ::LanguageChoiceName(VOQ::PositionToLanguage(p))));
    const int current = m_pApp->GetLanguage();
    const int pos = m_pPrompt->GetChoice(this, _("Select a language"), _("Language setting"), names,
                                         VOQ::LanguageToPosition(current));
    // A negative position means the choice was cancelled.
    if (pos < 0) return;
    const int lang = VOQ::PositionToLanguage(pos);
    // Choosing the current language, or a position that maps to no language, changes nothing.
    if (lang == current || lang < 0) return;
    m_pApp->SetLanguage(static_cast<VOQ::ELanguage>(lang));
    UpdateDisp(0);
}

void CFIGFrame::OnHelpAbout(wxCommandEvent&)
{
    // The dialog is modal and lives on the stack, so it is gone when ShowModal returns.
    Dlg_About dlg(this, AppIcon(48), m_pApp->AppName());
    dlg.ShowModal();
}
