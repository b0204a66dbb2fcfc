/*
 * Implements the application object and its language table, which maps each language value to a
 * settings name, a list entry and a locale. OnInit reads the settings file first, then SetLanguage
 * installs the locale and catalogue, refills the frame texts, rebuilds the menus and writes the
 * setting back. Only after that does it create the log window, the colour table and the first main
 * window. HandleEvent turns an exception that escapes a handler into a logged error, and
 * CAppLogWindow shows the log window for every error. When the last main window leaves the list,
 * the log window is deleted.
 */
#include "Fig/QDApp.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <new>
#include <stdexcept>
#include <string>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include "Fig/FIGFrame.h"
#include "Fig/FIGView.h"
#include "voq/foundation/Color.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"
#include "voq/image/PictureFile.h"
#include "voq/scene/GlText.h"
#include "voq/shape/GLEnv.h"

// The cast holds only while the running application object is a CQDApp.
CQDApp& wxGetApp() { return *static_cast<CQDApp*>(wxApp::GetInstance()); }

namespace VOQ {

namespace {

struct SLanguageRow {
    int value;
    const char* setting;
    const char* choice;
    const char* locale;
};

// The rows follow the enum's order, and value 11 is absent, so a row's index is its choice-list
// position.
const SLanguageRow kLanguages[] = {
    {0, "ChineseS", "Chinese (Simplified)", "zh_CN"},
    {1, "ChineseT", "Chinese (Traditional)", "zh_TW"},
    {2, "Czech", "Czech", "cs_CZ"},
    {3, "Danish", "Danish", "da_DK"},
    {4, "Dutch", "Dutch", "nl_NL"},
    {5, "English", "English", "en_GB"},
    {6, "French", "French", "fr_FR"},
    {7, "German", "German", "de_DE"},
    {8, "Greek", "Greek", "el_GR"},
    {9, "Hebrew", "Hebrew", "he_IL"},
    {10, "Italian", "Italian", "it_IT"},
    {12, "Lithuanian", "Lithuanian", "lt_LT"},
    {13, "Malay", "Malay", "ms_MY"},
    {14, "Polish", "Polish", "pl_PL"},
    {15, "Portuguese", "Portuguese", "pt_PT"},
    {16, "PortugueseBr", "Portuguese (Brazilian)", "pt_BR"},
    {17, "Russian", "Russian", "ru_RU"},
    {18, "Slovak", "Slovak", "sk_SK"},
    {19, "Slovenian", "Slovenian", "sl_SI"},
    {20, "Spanish", "Spanish", "es_ES"},
};

const SLanguageRow* FindLanguage(int value)
{
    for (const SLanguageRow& r : kLanguages)
        if (r.value == value) return &r;
    return nullptr;
}

} // namespace

const char* LanguageSettingName(int language)
{
    const SLanguageRow* r = FindLanguage(language);
    // A value that is not in the table reads as "English".
    return r ? r->setting : "English";
}

const char* LanguageChoiceName(int language)
{
    const SLanguageRow* r = FindLanguage(language);
    return r ? r->choice : nullptr;
}

const char* LanguageLocaleName(int language)
{
    const SLanguageRow* r = FindLanguage(language);
    return r ? r->locale : nullptr;
}

int LanguageToPosition(int language)
{
    if (!FindLanguage(language)) return -1;
    // Values above 10 move down one to close the gap at 11. Example: Lithuanian 12 gives position
    // 11, and Spanish 20 gives 19.
    return language <= 10 ? language : language - 1;
}

int PositionToLanguage(int position)
{
    // There are 20 positions, 0 through 19, and positions from 11 up map one higher. Example:
    // position 11 gives 12.
    if (position < 0 || position > 19) return -1;
    return position <= 10 ? position : position + 1;
}

} // namespace VOQ

namespace {

// Log lines hold the message alone: no time, no "Error: " prefix.
class CPlainLogFormatter : public wxLogFormatter {
public:
    wxString Format(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) const override { return msg; }
};

// The application's log window: every error it receives brings it into
// view, so that no failure of a command stays unseen behind the main window.
class CAppLogWindow : public wxLogWindow {
public:
    // The window starts hidden and does not pass messages on to the previous log target.
    CAppLogWindow() : wxLogWindow(nullptr, "Log", false, false)
    {
        // Wide enough for a path and the reason beside it.
        if (wxFrame* f = GetFrame()) f->SetSize(f->FromDIP(wxSize(640, 240)));
    }

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override
    {
        wxLogWindow::DoLogTextAtLevel(level, msg);
        // wxLOG_Error and the levels more severe than it have lower values, so warnings and
        // information do not raise the window.
        if (level <= wxLOG_Error) wxGetApp().ShowLogWindow();
    }
};

// English keys of the interface texts; slot 14 is never filled.
const char* const kTextKeys[CFIGApp::kTextCount] = {
    "Processing... please wait...",
    "Failed to open: ",
    "&File",
    "Open mesh\tCtrl+O",
    "Sign",
    "Scan signature",
    "Lock",
    "Unlock",
    "&Close\tCtrl+F4",
    "Exit\tAlt+F4",
    "&Batch",
    "Load folder",
    "Sign",
    "&View",
    nullptr,
    "Maximize window\tAlt+Enter",
    "&Zoom",
    "1 : 1",
    "In\tI",
    "Out\tO",
    "&Viewing angle",
    "Arbitrary",
    "Normal",
    "X",
    "Y",
    "Z",
    "&Shift",
    "&Rotate",
    "&Help",
    "Language",
    "About",
};

// Keeps the character type UTF-8 whatever locale the language could load,
// so that non-ASCII paths and answers convert.
void KeepUtf8CharType()
{
    const char* cs = nl_langinfo(CODESET);
    // Both spellings of the UTF-8 codeset count. If neither fallback locale exists, LC_CTYPE stays
    // as it was.
    if (cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0)) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

} // namespace

// ---------------------------------------------------------------- CFIGApp

CFIGFrame* CFIGApp::CreateFrame()
{
    CFIGFrame* f = new CFIGFrame();
    // The list stores the bare pointer, and RemoveFrameFromList takes it out again.
    m_frames.push_back(f);
    return f;
}

CFIGFrame* CFIGApp::GetFramePtr(int i) const
{
    if (i < 0 || i >= FrameCount()) return nullptr;
    auto it = m_frames.begin();
    // A std::list has no indexing, so this walks i nodes.
    std::advance(it, i);
    return *it;
}

void CFIGApp::RemoveFrameFromList(CFIGFrame* frame)
{
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it)
        if (*it == frame) {
            m_frames.erase(it);
            break;
        }
    // The log window lives only while some main window is in the list.
    if (m_frames.empty()) wxGetApp().DeleteLogWindow();
}

void CFIGApp::SetLanguage(const VOQ::ELanguage&)
{
    // The argument is ignored; the texts come from whatever catalogue is in force, so
    // CQDApp::SetLanguage calls this after loading it. A null key leaves its slot unchanged.
    for (int i = 0; i < kTextCount; ++i)
        if (kTextKeys[i]) UITexts[i] = wxGetTranslation(kTextKeys[i]);
    for (CFIGFrame* f : m_frames) f->SetupMenu();
}

void CFIGApp::OnExit()
{
    VOQ::CglText::Uninitialize();
    VOQ::CgluTess::Uninitialize();
    delete CFIGView::s_pGLContext;
    // The shared context pointer is cleared so that nothing reaches the freed context.
    CFIGView::s_pGLContext = nullptr;
}

// ---------------------------------------------------------------- CQDApp

CQDApp::CQDApp() = default;

// OnExit deletes the locale and nulls the pointer, so this delete never frees it twice.
CQDApp::~CQDApp() { delete m_pLocale; }

bool CQDApp::OnInit()
{
    m_pLogWindow = nullptr;
    m_pLocale = nullptr;
    m_nLanguage = VOQ::English;
    ReadSetting();
    // SetLanguage runs even when ReadSetting fails, so the English default is saved to the
    // settings file.
    SetLanguage(m_nLanguage);
    m_pLogWindow = new CAppLogWindow;
    m_pLogWindow->SetFormatter(new CPlainLogFormatter);
    wxLog::SetTimestamp("");
    // The GUI library's picture readers, each behind a check of its header:
    // every picture the application opens goes through them.
    VOQ::InitImageHandlers();
    VOQ::SColorTable::Initialize();
    // The frame comes after the colour table and image handlers, which its contents use.
    m_frameApp.CreateFrame();
    return true;
}

int CQDApp::OnExit()
{
    m_frameApp.OnExit();
    VOQ::SColorTable::Clear();
    delete m_pLocale;
    m_pLocale = nullptr;
    return wxApp::OnExit();
}

void CQDApp::HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const
{
    wxString what;
    try {
        wxApp::HandleEvent(handler, func, event);
        return;
    } catch (const std::bad_alloc&) {
        what = _("Insufficient memory.");
    } catch (const std::exception& ex) {
        what = wxString::FromUTF8(ex.what());
    } catch (...) {
        what = _("Unknown error.");
    }
    // A failure is logged and swallowed, so the event loop goes on.
    wxLogError("%s", what); // brings the log window into view
}

void CQDApp::DeleteLogWindow()
{
    // Detaching the target before the delete keeps later log calls away from the freed window.
    wxLog::SetActiveTarget(nullptr);
    delete m_pLogWindow;
    m_pLogWindow = nullptr;
}

void CQDApp::ShowLogWindow()
{
    if (!m_pLogWindow) return;
    wxFrame* log = m_pLogWindow->GetFrame();
    // Only a hidden window is moved, so a visible one stays where the user left it.
    if (log && !log->IsShown()) {
        if (const CFIGFrame* main = m_frameApp.GetFramePtr(0)) {
            const int d = wxDisplay::GetFromWindow(main);
            // A main window found on no display places the log window on display 0.
            const wxRect area = wxDisplay(d == wxNOT_FOUND ? 0u : static_cast<unsigned>(d)).GetClientArea();
            log->SetPosition(LogWindowPlace(main->GetScreenRect(), log->GetSize(), area));
        }
    }
    m_pLogWindow->Show();
    if (log) log->Raise();
}

// Example: with main (100,100) to (899,699), a 640 by 240 log and an area 1280 wide, the right
// side fails. x goes to -548, then to 252, and the overlap moves y to 452, which gives (252,452).
// Clamping then keeps the window inside the area.
wxPoint CQDApp::LogWindowPlace(const wxRect& m, const wxSize& size, const wxRect& area)
{
    const int gap = 8;
    int x = m.GetRight() + 1 + gap;
    if (x + size.x > area.GetRight() + 1) x = m.GetLeft() - gap - size.x;
    if (x < area.GetLeft()) x = m.GetRight() + 1 - size.x - gap;
    int y = m.GetTop();
    // No room beside it: over the main window's lower right corner.
    if (x <= m.GetRight() && x + size.x > m.GetLeft()) y = m.GetBottom() + 1 - size.y - gap;
    x = std::max(area.GetLeft(), std::min(x, area.GetRight() + 1 - size.x));
    y = std::max(area.GetTop(), std::min(y, area.GetBottom() + 1 - size.y));
    return wxPoint(x, y);
}

wxString CQDApp::SettingPath() const
{
    wxFileName fn(wxStandardPaths::Get().GetExecutablePath());
    fn.SetFullName("QD_Setting.txt");
    return fn.GetFullPath();
}

wxString CQDApp::CatalogFolder() const
{
    wxFileName fn(wxStandardPaths::Get().GetExecutablePath());
    fn.AppendDir("locale");
    return fn.GetPath();
}

bool CQDApp::ReadSetting()
{
    const wxString path = SettingPath();
    // A missing file leaves the language at English.
    if (!wxFileName::FileExists(path)) return false;
    VOQ::CToken tk;
    if (!tk.Open(path.wc_str())) return false;
    for (int r = 0; r < tk.LineCount(); ++r) {
        // Lines with fewer than two tokens or another key are skipped. A later QD_LANGUAGE line
        // overrides an earlier one, and an unknown name gives English.
        if (tk.TokenCount(r) < 2 || tk.GetToken(r, 0) != "QD_LANGUAGE") continue;
        const std::string name = tk.GetToken(r, 1);
        VOQ::ELanguage lang = VOQ::English;
        for (int v = 0; v <= 20; ++v) {
            // The choice-name check skips 11, whose settings name would fall back to "English".
            const char* s = VOQ::LanguageChoiceName(v) ? VOQ::LanguageSettingName(v) : nullptr;
            if (s && name == s) {
                lang = static_cast<VOQ::ELanguage>(v);
                break;
            }
        }
        m_nLanguage = lang;
    }
    return true;
}

void CQDApp::SaveSetting()
{
    const wxString path = SettingPath();
    VOQ::CToken tk;
    if (wxFileName::FileExists(path)) tk.Open(path.wc_str());
    for (int r = 0; r < tk.LineCount();) {
        // Every line whose text contains QD_LANGUAGE is removed, and r advances only past lines
        // that are kept, so exactly one language line remains.
        if (tk.GetTokens(r).find("QD_LANGUAGE") != std::string::npos)
            tk.RemoveLine(r);
        else
            ++r;
    }
    tk.AddLine(std::string("QD_LANGUAGE ") + VOQ::LanguageSettingName(m_nLanguage));
    tk.Save(path.wc_str());
}

void CQDApp::SetLanguage(const VOQ::ELanguage& language)
{
    delete m_pLocale;
    m_pLocale = nullptr;
    {
        // A locale the system lacks must not stop the program with a box: the
        // catalogue still loads for the language, else the English keys show.
        wxLogNull quiet;
        const char* name = VOQ::LanguageLocaleName(language);
        // A name the GUI library does not know selects the system's default language.
        const wxLanguageInfo* info = name ? wxLocale::FindLanguageInfo(name) : nullptr;
        m_pLocale = new wxLocale;
        m_pLocale->Init(info ? info->Language : wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
        static wxArrayString s_prefixes; // the loader keeps every prefix it is given
        // The check is by value, so switching again adds nothing, while a different CatalogFolder
        // result is added as well.
        if (s_prefixes.Index(CatalogFolder()) == wxNOT_FOUND) {
            s_prefixes.Add(CatalogFolder());
            wxFileTranslationsLoader::AddCatalogLookupPathPrefix(CatalogFolder());
        }
        m_pLocale->AddCatalog("ZR");
    }
    // Numbers keep "." whatever the language; text stays UTF-8.
    std::setlocale(LC_NUMERIC, "C");
    KeepUtf8CharType();
    m_frameApp.SetLanguage(language);
    // The value must be set before SaveSetting, which writes the current language.
    m_nLanguage = language;
    SaveSetting();
}

wxString SaveFailureLine(const wxString& path)
{
    const std::string why = VOQ::WriteFailureReason(path.wc_str());
    // Example: "Failed to save: /x/a.txt (reason)"; an empty reason drops the brackets.
    return _("Failed to save: ") + path + (why.empty() ? wxString() : " (" + wxString::FromUTF8(why) + ")");
}
