// The application object: the process-wide root of the program. It owns the
// interface language (locale, language, the table of translated texts), the
// hidden log window into which the whole application logs, and the list of
// open main windows. Start-up reads the settings file "QD_Setting.txt" beside
// the executable, switches to its language and opens one main window.
#pragma once

#include <cstdint>
#include <list>
#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxLocale;
class wxLogWindow;
class CFIGFrame;

namespace VOQ {

// The interface language; there is no value 11.
enum ELanguage : int32_t {
    ChineseS = 0,
    ChineseT = 1,
    Czech = 2,
    Danish = 3,
    Dutch = 4,
    English = 5,
    French = 6,
    German = 7,
    Greek = 8,
    Hebrew = 9,
    Italian = 10,
    Lithuanian = 12,
    Malay = 13,
    Polish = 14,
    Portuguese = 15,
    PortugueseBr = 16,
    Russian = 17,
    Slovak = 18,
    Slovenian = 19,
    Spanish = 20,
};

// The settings name of a language ("English" for a value outside the table),
// its choice-list entry (English key) and its locale name; null outside.
const char* LanguageSettingName(int language);
const char* LanguageChoiceName(int language);
const char* LanguageLocaleName(int language);
// Choice-list position of a language and back (-1 outside).
int LanguageToPosition(int language);
int PositionToLanguage(int position);

} // namespace VOQ

// The log line of a file not written: "Failed to save: ", the path and, where
// the system tells it, why in brackets (a full disk, a read-only or missing
// folder), as the failing save itself met it.
wxString SaveFailureLine(const wxString& path);

// The frame part of the application: its main windows and the translated
// texts they build their menus, captions and log lines from.
class CFIGApp {
public:
    static constexpr int kTextCount = 31;
    wxString UITexts[kTextCount];

    // A new main window (shown by its constructor), appended to the list.
    CFIGFrame* CreateFrame();
    // Window i in creation order; null outside 0..count-1.
    CFIGFrame* GetFramePtr(int i) const;
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    // Unlinks the first node holding frame; with the list empty afterwards
    // the application's log window is deleted.
    void RemoveFrameFromList(CFIGFrame* frame);
    // Refills the texts from the catalogue in force and rebuilds every
    // window's menus.
    void SetLanguage(const VOQ::ELanguage& language);
    // Frees the scene's process-wide OpenGL resources.
    void OnExit();

private:
    std::list<CFIGFrame*> m_frames;
};

class CQDApp : public wxApp {
public:
    CQDApp();
    ~CQDApp() override;

    bool OnInit() override;
    int OnExit() override;
    // Every event handler runs inside this: what a handler lets through
    // (painting, mouse and key handlers included) is logged and the log
    // window shown, never passed on to the event loop. The commands catch
    // their own failures first and tell the user.
    void HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const override;

    wxString AppName() const { return "Quandrel"; }
    bool IsFrameListEmpty() const { return m_frameApp.FrameCount() == 0; }
    void DeleteLogWindow();
    // Shows the log window (nothing without one) and raises it; a hidden
    // window first moves beside the main window (LogWindowPlace). Every
    // error logged anywhere in the application calls it.
    void ShowLogWindow();
    // Where the log window goes: beside the main window on its display when
    // there is room, else over the main window's lower right corner.
    // main: the main window's screen rectangle, area: its display's client
    // area.
    static wxPoint LogWindowPlace(const wxRect& main, const wxSize& log, const wxRect& area);
    wxLogWindow* GetLogWindow() const { return m_pLogWindow; }

    // False when the settings file is missing or cannot be opened.
    bool ReadSetting();
    void SaveSetting();
    // Switches the interface to language and saves it.
    void SetLanguage(const VOQ::ELanguage& language);
    VOQ::ELanguage GetLanguage() const { return m_nLanguage; }

    CFIGApp& FrameApp() { return m_frameApp; }
    const wxLocale* GetLocale() const { return m_pLocale; }

    // The settings file: the executable's path with the name
    // "QD_Setting.txt". Test programs put it elsewhere.
    virtual wxString SettingPath() const;
    // A folder searched for the catalogue "ZR" before the system's, as
    // <folder>/<language>/LC_MESSAGES/ZR.mo: <executable folder>/locale.
    virtual wxString CatalogFolder() const;

private:
    CFIGApp m_frameApp;
    wxLocale* m_pLocale = nullptr;
    wxLogWindow* m_pLogWindow = nullptr;
    VOQ::ELanguage m_nLanguage = VOQ::English;
};

wxDECLARE_APP(CQDApp);
