/*
 * Starts the application once per test process under a test app whose settings and catalogs live
 * in a temporary data folder, and gives tests helpers to pump events, settle the GL view, read and
 * clear the log window and send menu commands to the main frame. A scripted prompt stands in for
 * the frame's dialogs: each question pops the next queued answer and checks its kind, message and
 * caption, and the progress objects it hands out record values and ticks and can cancel after a
 * set count. CCommandTest joins these: SetUp starts the app, installs a fresh script and clears
 * batch and log, and TearDown expects every queued answer to have been used. A writer of binary
 * STL boxes supplies test meshes.
 */
#include "AppFixture.h"

#include <GL/glx.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <wx/app.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "Fig/FIGView.h"

namespace apptest {

namespace {

wxString MakeTempDir()
{
    // mkdtemp fills in the XXXXXX in place, so the template must be a writable array; on failure
    // the result is empty, and CTempDir's destructor then removes nothing.
    char tmpl[] = "/tmp/quandrel-test-XXXXXX";
    const char* p = mkdtemp(tmpl);
    return p ? wxString::FromUTF8(p) : wxString();
}

wxTextCtrl* LogCtrl()
{
    wxLogWindow* log = App().GetLogWindow();
    if (!log || !log->GetFrame()) return nullptr;
    for (wxWindow* w : log->GetFrame()->GetChildren())
        if (wxTextCtrl* t = dynamic_cast<wxTextCtrl*>(w)) return t;
    return nullptr;
}

// Counts itself in the owner's openProgress for as long as it lives, so Message can record whether
// a message came while a progress was open.
class CScriptedProgress : public IProgress {
public:
    CScriptedProgress(CScriptedPrompt* owner, int cancelAt, int cancelAtTick)
        : m_owner(owner), m_cancelAt(cancelAt), m_cancelAtTick(cancelAtTick)
    {
        ++m_owner->openProgress;
    }
    ~CScriptedProgress() override { --m_owner->openProgress; }
    bool Update(int value, const wxString&) override
    {
        m_owner->progressValues.push_back(value);
        // The count only advances when cancelAt is set. With cancelAt 2, the first two updates
        // return true and the third and all later ones return false, because m_cancelled stays
        // set.
        if (m_cancelAt >= 0 && m_count++ >= m_cancelAt) m_cancelled = true;
        return !m_cancelled;
    }
    bool Tick() override
    {
        ++m_owner->ticks;
        // Ticks keep their own counter but share m_cancelled, so a cancel through either Update or
        // Tick stops both.
        if (m_cancelAtTick >= 0 && m_ticks++ >= m_cancelAtTick) m_cancelled = true;
        return !m_cancelled;
    }

private:
    CScriptedPrompt* m_owner;
    int m_cancelAt, m_cancelAtTick;
    int m_count = 0, m_ticks = 0;
    bool m_cancelled = false;
};

// The names are indexed by the enum value, so they follow EKind's order.
const char* KindName(SAsk::EKind k)
{
    static const char* const names[] = {"text", "files", "folder", "choice", "message", "progress"};
    return names[k];
}

} // namespace

wxString CTestApp::SettingPath() const { return wxFileName(AppDataDir(), "QD_Setting.txt").GetFullPath(); }

wxString CTestApp::CatalogFolder() const { return wxFileName(AppDataDir(), "locale").GetFullPath(); }

CTempDir::CTempDir() : m_path(MakeTempDir()) {}

CTempDir::~CTempDir()
{
    if (!m_path.empty()) wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
}

wxString CTempDir::operator/(const wxString& name) const { return m_path + "/" + name; }

const wxString& AppDataDir()
{
    // One folder for the whole process, made on the first call.
    static const wxString dir = MakeTempDir();
    return dir;
}

bool StartApp(std::string* error)
{
    // Only the first call does the work; later calls return the same result and reason, so a
    // failed start is not retried.
    static bool started = false;
    static bool ok = false;
    static std::string why;
    if (!started) {
        started = true;
        static char arg0[] = "quandrel-test";
        static char* argv[] = {arg0, nullptr};
        int argc = 1;
        wxApp::SetInstance(new CTestApp);
        if (!wxEntryStart(argc, argv)) {
            why = "wxEntryStart failed (is there a display?)";
        } else if (!wxTheApp->CallOnInit()) {
            why = "OnInit failed";
        } else {
            ok = Frame() != nullptr;
            if (!ok) why = "no main window";
            // Waits up to 200 rounds of event handling for the view to appear on screen, then
            // handles events once more.
            for (int i = 0; i < 200 && ok && !Frame()->View()->IsShownOnScreen(); ++i) Yield();
            Yield();
        }
    }
    if (error) *error = why;
    return ok;
}

// Returns true once a render succeeds with the current GLX drawable matching the view's client
// size and wider than 1 pixel. It gives up after 400 rounds.
bool SettleView()
{
    CFIGView* v = Frame()->View();
    wxGUIEventLoop loop;
    // The loop is made active so that its Dispatch can run the main-loop phases the comment below
    // needs.
    wxEventLoopActivator active(&loop);
    // GTK sizes child windows in its frame-clock phases, which only the main
    // loop runs: let it run until the GL drawable has the client's size.
    for (int i = 0; i < 400; ++i) {
        Yield();
        if (v->Render()) {
            Display* dpy = glXGetCurrentDisplay();
            const GLXDrawable d = glXGetCurrentDrawable();
            unsigned w = 0, h = 0;
            if (dpy && d) {
                glXQueryDrawable(dpy, d, GLX_WIDTH, &w);
                glXQueryDrawable(dpy, d, GLX_HEIGHT, &h);
            }
            const wxSize cs = v->GetClientSize();
            if (int(w) == cs.x && int(h) == cs.y && cs.x > 1) return true;
        }
        loop.Dispatch();
    }
    return false;
}

CTestApp& App() { return *static_cast<CTestApp*>(wxApp::GetInstance()); }

CFIGFrame* Frame() { return App().FrameApp().GetFramePtr(0); }

void Yield()
{
    // Before the app exists, or after it failed to start, this does nothing. Otherwise it
    // dispatches every pending event and then runs idle processing.
    if (!wxTheApp) return;
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

wxString LogText()
{
    // Flushing first moves buffered messages into the control before it is read.
    wxLog::FlushActive();
    wxTextCtrl* t = LogCtrl();
    return t ? t->GetValue() : wxString();
}

void ClearLog()
{
    wxLog::FlushActive();
    if (wxTextCtrl* t = LogCtrl()) t->Clear();
    if (wxFrame* f = LogFrame()) f->Hide();
}

// ---------------------------------------------------------------- scripted prompt

SAsk CScriptedPrompt::Next(SAsk::EKind kind, const wxString& message, const wxString& caption)
{
    if (script.empty()) {
        ADD_FAILURE() << "unexpected " << KindName(kind) << ": " << message.utf8_str();
        // An unexpected question fails the test but still gets a cancel answer: choice -1, which
        // makes GetText return false, or wxCANCEL for a message. cancelAt -1 makes GetChoice skip
        // its check.
        SAsk cancel{kind, "", "", "", "", {}, -1, -1};
        cancel.choice = kind == SAsk::Message ? wxCANCEL : -1;
        return cancel;
    }
    SAsk a = script.front();
    script.pop_front();
    // A wrong kind is a non-fatal failure; the entry is still used, so later answers keep their
    // order.
    EXPECT_EQ(KindName(a.kind), std::string(KindName(kind))) << message.utf8_str();
    if (!a.message.empty()) {
        // An empty message or caption in the script matches anything; a non-empty message only
        // needs to occur inside the real one.
        EXPECT_NE(message.Find(a.message), wxNOT_FOUND)
            << "expected \"" << a.message.utf8_str() << "\" in \"" << message.utf8_str() << "\"";
    }
    if (!a.caption.empty()) { EXPECT_EQ(caption, a.caption) << message.utf8_str(); }
    return a;
}

bool CScriptedPrompt::GetText(wxWindow*, const wxString& message, const wxString& caption,
                              const wxString& def, wxString* answer)
{
    const SAsk a = Next(SAsk::Text, message, caption);
    // The default is checked only when the entry is a text question.
    if (a.kind == SAsk::Text) { EXPECT_EQ(def, a.def) << message.utf8_str(); }
    *answer = a.answer;
    // The text counts as entered unless choice is -1; AskText uses 0.
    return a.choice != -1;
}

bool CScriptedPrompt::GetOpenFiles(wxWindow*, const wxString& message, const wxString&, bool,
                                   wxArrayString* paths)
{
    const SAsk a = Next(SAsk::Files, message, "");
    *paths = a.files;
    // An empty file list stands for a cancelled file dialog.
    return !paths->IsEmpty();
}

wxString CScriptedPrompt::GetFolder(wxWindow*, const wxString& message)
{
    return Next(SAsk::Folder, message, "").answer;
}

int CScriptedPrompt::GetChoice(wxWindow*, const wxString& message, const wxString& caption,
                               const wxArrayString&, int selection)
{
    const SAsk a = Next(SAsk::Choice, message, caption);
    // For a choice, a non-negative cancelAt holds the entry expected to be pre-selected; AskChoice
    // leaves it at -1, so no check is made.
    if (a.cancelAt >= 0) { EXPECT_EQ(selection, a.cancelAt) << "pre-selected entry"; }
    return a.choice;
}

int CScriptedPrompt::Message(wxWindow*, const wxString& message, const wxString& caption, long)
{
    // The message and the progress state are recorded before the script is consulted, so they are
    // kept even for an unexpected message.
    messages.push_back(message);
    messageOverProgress.push_back(openProgress > 0);
    return Next(SAsk::Message, message, caption).choice;
}

int CScriptedPrompt::YesNo(wxWindow* parent, const wxString& message, const wxString& caption,
                           const wxString& yes, const wxString& no)
{
    wxArrayString labels;
    labels.Add(yes);
    labels.Add(no);
    // A yes/no question records its two labels and then uses a Message entry from the script,
    // returning that entry's choice.
    yesNoLabels.push_back(labels);
    return Message(parent, message, caption, wxYES_NO);
}

std::unique_ptr<IProgress> CScriptedPrompt::StartProgress(wxWindow*, const wxString& title, const wxString&,
                                                          int)
{
    const SAsk a = Next(SAsk::Progress, "", "");
    (void)title;
    // The progress keeps a raw pointer back to this prompt for its counters, so it must not
    // outlive the prompt.
    return std::make_unique<CScriptedProgress>(this, a.cancelAt, a.cancelAtTick);
}

// Queues, in the order a scan asks for them, the master mesh file, the signed mesh file and a
// progress with AskProgress's default cancel setting.
void ScanScript(CScriptedPrompt* s, const wxString& master, const wxString& sig)
{
    wxArrayString a, b;
    a.Add(master);
    b.Add(sig);
    s->script.push_back(AskFiles("Select master mesh", a));
    s->script.push_back(AskFiles("Select signed mesh", b));
    s->script.push_back(AskProgress());
}

CScriptedPrompt* Script(CFIGFrame* frame)
{
    auto p = std::make_unique<CScriptedPrompt>();
    CScriptedPrompt* raw = p.get();
    // The frame takes ownership; the returned pointer stays usable only while the frame keeps this
    // prompt.
    frame->SetPrompt(std::move(p));
    return raw;
}

void Command(CFIGFrame* frame, int id)
{
    wxCommandEvent ev(wxEVT_MENU, id);
    ev.SetEventObject(frame);
    // The event is handled synchronously, so the command runs, and asks its scripted questions,
    // before this returns.
    frame->GetEventHandler()->ProcessEvent(ev);
}

SAsk AskText(const wxString& message, const wxString& caption, const wxString& def, const wxString& answer)
{
    SAsk a{SAsk::Text, message, caption, def, answer, {}, 0, -1};
    return a;
}

SAsk AskFiles(const wxString& message, const wxArrayString& files)
{
    SAsk a{SAsk::Files, message, "", "", "", files, 0, -1};
    return a;
}

SAsk AskFolder(const wxString& message, const wxString& answer)
{
    SAsk a{SAsk::Folder, message, "", "", answer, {}, 0, -1};
    return a;
}

SAsk AskChoice(const wxString& message, int choice)
{
    SAsk a{SAsk::Choice, message, "", "", "", {}, choice, -1};
    return a;
}

SAsk AskMessage(const wxString& message, int result)
{
    SAsk a{SAsk::Message, message, "", "", "", {}, result, -1};
    return a;
}

SAsk AskProgress(int cancelAt)
{
    SAsk a{SAsk::Progress, "", "", "", "", {}, 0, cancelAt};
    return a;
}

SAsk AskProgressTick(int cancelAtTick)
{
    // Keeps AskProgress's default update cancel and adds a cancel after the given number of ticks.
    SAsk a = AskProgress();
    a.cancelAtTick = cancelAtTick;
    return a;
}

wxFrame* LogFrame()
{
    wxLogWindow* log = App().GetLogWindow();
    return log ? log->GetFrame() : nullptr;
}

void CCommandTest::SetUp()
{
    std::string error;
    ASSERT_TRUE(StartApp(&error)) << error;
    // The order matters: the app must run before Frame is read, and the script must be installed
    // before any command asks a question.
    f = Frame();
    s = Script(f);
    f->ClearBatch();
    ClearLog();
    out = dir / "out";
    ASSERT_TRUE(wxFileName::Mkdir(out, 0777));
}

void CCommandTest::TearDown()
{
    // An answer left in the queue means the command asked fewer questions than the test expected.
    EXPECT_TRUE(s->script.empty()) << "questions left unasked";
    f->ClearBatch();
    ClearLog();
}

void CCommandTest::Open(const wxArrayString& files)
{
    s->script.push_back(AskFiles("Open mesh", files));
    Command(f, wxID_OPEN);
}

// ---------------------------------------------------------------- models

void WriteBoxSTL(const wxString& path, float w, float h, float d, int n, float scale)
{
    std::vector<float> tri;
    const float size[3] = {w * scale, h * scale, d * scale};
    // Each face of the box as an n x n grid of quads, two triangles each,
    // wound outwards.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // u and v are the other two axes in cyclic order, spanning the face that lies at 0 or
            // at the full size on this axis.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    float q[4][3];
                    const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; ++k) {
                        q[k][axis] = side * size[axis];
                        // Corners are spaced size/n apart; for example, with n 2 and size 4 the
                        // coordinates are 0, 2 and 4.
                        q[k][u] = size[u] * (i + di[k]) / n;
                        q[k][v] = size[v] * (j + dj[k]) / n;
                    }
                    // Side 0 takes the corners in reverse order, so both faces of a pair are wound
                    // the same way as seen from outside.
                    const int order[2][6] = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
                    for (int k = 0; k < 6; ++k)
                        for (int c = 0; c < 3; ++c) tri.push_back(q[order[side][k]][c]);
                }
        }
    std::ofstream os(path.utf8_str().data(), std::ios::binary);
    char header[80] = {0};
    os.write(header, 80);
    // Each triangle has nine floats, giving 12·n² triangles. With n 1 the file has 12 triangles
    // and 84 + 12·50 = 684 bytes; with n 0 it has a header and a count of zero.
    const uint32_t count = static_cast<uint32_t>(tri.size() / 9);
    os.write(reinterpret_cast<const char*>(&count), 4);
    // Normals and attributes are written as zeros; every value is written in the host's byte
    // order.
    const float normal[3] = {0, 0, 0};
    const uint16_t attr = 0;
    for (uint32_t t = 0; t < count; ++t) {
        os.write(reinterpret_cast<const char*>(normal), 12);
        os.write(reinterpret_cast<const char*>(&tri[t * 9]), 36);
        os.write(reinterpret_cast<const char*>(&attr), 2);
    }
}

} // namespace apptest
