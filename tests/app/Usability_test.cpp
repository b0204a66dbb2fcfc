// What a user meets in the running window: failures that show, reasons
// beside them, keys of the menu working in the view, progress that moves and
// closes, a legible overlay, titles, dialog sizes and keyboard answers.
#include <GL/glew.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <wx/choicdlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>

#include "AppFixture.h"
#include "Fig/ErrorCapture.h"
#include "Fig/FIGView.h"

using namespace apptest;

namespace {

const char* const kLabel = "Select a labeling option";

class Usability : public CCommandTest {
protected:
    using CCommandTest::Open;
    void Open(const wxString& path)
    {
        wxArrayString files;
        files.Add(path);
        Open(files);
    }
    void ScanScript(const wxString& master, const wxString& sig) { apptest::ScanScript(s, master, sig); }
    void LockScript(const wxString& ids, const wxString& folder)
    {
        wxArrayString idFile;
        idFile.Add(ids);
        s->script.push_back(AskFiles("identifiers", idFile));
        s->script.push_back(AskMessage("Select a folder to store locked files."));
        s->script.push_back(AskFolder("Export locked mesh", folder));
        s->script.push_back(AskProgress());
    }
    static bool LogShown() { return LogFrame() && LogFrame()->IsShown(); }
};

} // namespace

TEST_F(Usability, FailedWritesShowTheLogWindow)
{
    WriteBoxSTL(dir / "a.stl", 10, 8, 6, 1);
    Open(dir / "a.stl");
    ASSERT_FALSE(LogShown());

    // Sign: a folder stands where the signed file should go.
    ASSERT_TRUE(wxFileName::Mkdir(out + "/a_K.stl", 0777));
    s->script.push_back(AskText("Enter signature.", "Sign", "", "K"));
    s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "3"));
    s->script.push_back(AskFolder("Export signed mesh", out));
    s->script.push_back(AskProgress());
    Command(f, ID_FILE_SIGN);
    EXPECT_NE(LogText().Find("Failed to save: " + out + "/a_K.stl"), wxNOT_FOUND);
    EXPECT_TRUE(LogShown());

    // Lock and unlock: Commands.FailedWritesAreReportedAndCounted.
}

TEST_F(Usability, LogWindowGoesBesideTheMainWindow)
{
    const wxRect screen(0, 0, 1280, 1024);
    const wxSize log(640, 240);
    struct SCase {
        wxRect main;
        wxPoint want;
    } cases[] = {
        {wxRect(0, 0, 600, 550), wxPoint(608, 0)},        // room on the right
        {wxRect(680, 100, 600, 550), wxPoint(32, 100)},   // room on the left only
        {wxRect(100, 100, 1000, 800), wxPoint(452, 652)}, // no room: over the lower right corner
        {wxRect(-50, 900, 600, 550), wxPoint(558, 784)},  // beside it, kept on the display
    };
    for (const SCase& c : cases) {
        const wxPoint p = CQDApp::LogWindowPlace(c.main, log, screen);
        EXPECT_EQ(p, c.want) << c.main.x << "," << c.main.y;
        EXPECT_TRUE(screen.Contains(wxRect(p, log)));
    }

    // The real window: shown next to the main window when an error is logged.
    wxLogError("%s", "an error of a test");
    Yield();
    ASSERT_TRUE(LogShown());
    const wxRect m = f->GetScreenRect(), l = LogFrame()->GetScreenRect();
    EXPECT_TRUE(l.Intersects(wxRect(m).Inflate(40))) << "log window away from the main window";
}

TEST_F(Usability, FailedOpenTellsTheReason)
{
    // A binary STL whose count promises more triangles than the file holds.
    const wxString bad = dir / "short.stl";
    {
        std::ofstream os(std::string(bad.utf8_str()), std::ios::binary);
        const char header[80] = {0};
        os.write(header, 80);
        const uint32_t count = 1000;
        os.write(reinterpret_cast<const char*>(&count), 4);
        os.write(header, 60);
    }
    Open(bad);
    const wxString log = LogText();
    const int at = log.Find("Failed to open: " + bad);
    ASSERT_NE(at, wxNOT_FOUND) << log;
    EXPECT_NE(log.Mid(at).BeforeFirst('\n').Find("File length error"), wxNOT_FOUND) << log;
    EXPECT_TRUE(LogShown());

    // The scan's line too.
    ClearLog();
    wxArrayString a;
    a.Add(bad);
    s->script.push_back(AskFiles("Select master mesh", a));
    s->script.push_back(AskFiles("Select signed mesh", a));
    s->script.push_back(AskProgress());
    Command(f, ID_FILE_SCAN);
    EXPECT_NE(LogText().Find("Failed to open: " + bad + " ("), wxNOT_FOUND) << LogText();
    EXPECT_NE(LogText().Find("File length error"), wxNOT_FOUND);
}

TEST_F(Usability, ZoomKeysWorkInTheView)
{
    CFIGView* v = f->View();
    Yield(); // the menus' enabled states
    auto press = [&](int code) {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetEventObject(v);
        v->ProcessWindowEvent(e);
    };
    ASSERT_TRUE(v->IsNormalScale());
    press('I');
    EXPECT_FALSE(v->IsNormalScale());
    const VOQ::CRect<float> r = f->Doc().GetSharedInfo().viewport;
    EXPECT_FLOAT_EQ(r.left, -0.05f);
    EXPECT_FLOAT_EQ(r.right, 1.05f);
    press('O');
    EXPECT_TRUE(v->IsNormalScale());
    // A key the menus do not list changes nothing.
    press('Q');
    EXPECT_TRUE(v->IsNormalScale());
    EXPECT_EQ(f->MenuCommandForKey('I', 0), wxID_ZOOM_IN);
    EXPECT_EQ(f->MenuCommandForKey('O', 0), wxID_ZOOM_OUT);
    EXPECT_EQ(f->MenuCommandForKey('I', wxMOD_CONTROL), wxID_NONE);

    // Zoomed in as far as it goes with no idle time since: the menu still
    // lists Zoom In as enabled, but the key must not stand for it.
    for (int i = 0; i < 200 && !v->IsMaxScale(); ++i) v->ChangeScale(1);
    ASSERT_TRUE(v->IsMaxScale());
    EXPECT_EQ(f->MenuCommandForKey('I', 0), wxID_NONE);
    EXPECT_EQ(f->MenuCommandForKey('O', 0), wxID_ZOOM_OUT);
    // And the other way: just enabled, before the menu has heard of it.
    v->ChangeScale(0);
    Yield();
    for (int i = 0; i < 200 && !v->IsMinScale(); ++i) v->ChangeScale(-1);
    ASSERT_TRUE(v->IsMinScale());
    Yield();
    v->ChangeScale(0);
    EXPECT_EQ(f->MenuCommandForKey('O', 0), wxID_ZOOM_OUT);
}

TEST_F(Usability, ProgressIsClosedBeforeTheClosingBoxes)
{
    WriteBoxSTL(dir / "a.stl", 10, 8, 6, 1);
    Open(dir / "a.stl");
    {
        std::ofstream(std::string((dir / "ids.txt").utf8_str())) << "{abc}\n";
    }
    LockScript(dir / "ids.txt", out);
    s->script.push_back(AskMessage("Process finished. Locked files are *.qdk."));
    Command(f, ID_FILE_LOCK);
    Open(out + "/a.qdk");
    s->script.push_back(AskMessage("Select a folder to store unlocked files."));
    ASSERT_TRUE(wxFileName::Mkdir(dir / "un", 0777));
    s->script.push_back(AskFolder("Export unlocked mesh", dir / "un"));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Process finished. Unlocked files are *.stl or *.obj."));
    Command(f, ID_FILE_UNLOCK);
    WriteBoxSTL(dir / "flat.stl", 10, 8, 0, 4);
    ScanScript(dir / "a.stl", dir / "flat.stl");
    s->script.push_back(AskMessage("No signature found."));
    Command(f, ID_FILE_SCAN);

    ASSERT_EQ(s->messages.size(), 5u);
    for (size_t i = 0; i < s->messages.size(); ++i)
        if (s->messages[i].StartsWith("Process") || s->messages[i].StartsWith("No signature")) {
            EXPECT_FALSE(s->messageOverProgress[i]) << s->messages[i];
        }
    EXPECT_EQ(s->openProgress, 0);
}

TEST_F(Usability, OneModelUpdatesTheProgressBetweenStages)
{
    WriteBoxSTL(dir / "a.stl", 10, 8, 6, 2);
    Open(dir / "a.stl");
    auto sign = [&](const SAsk& progress) {
        s->script.push_back(AskText("Enter signature.", "Sign", "", "K"));
        s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "1"));
        s->script.push_back(AskFolder("Export signed mesh", out));
        s->script.push_back(progress);
        Command(f, ID_FILE_SIGN);
    };
    sign(AskProgress());
    ASSERT_EQ(f->PairedList().size(), 1u);
    EXPECT_TRUE(wxFileName::FileExists(out + "/a.stl"));
    // Read, densify, weld, watermark and write each give the dialog a turn.
    EXPECT_GE(s->ticks, 5);

    // Cancel between two stages of the one model: nothing is written.
    ASSERT_TRUE(wxRemoveFile(out + "/a.stl"));
    s->ticks = 0;
    sign(AskProgressTick(2));
    EXPECT_FALSE(wxFileName::FileExists(out + "/a.stl"));
    EXPECT_TRUE(f->PairedList().empty());
    EXPECT_EQ(f->Doc().FigCount(), 1) << "the model is shown again alone";

    // Lock gives a turn between reading and writing too.
    {
        std::ofstream(std::string((dir / "ids.txt").utf8_str())) << "{abc}\n";
    }
    s->ticks = 0;
    LockScript(dir / "ids.txt", out);
    s->script.back().cancelAtTick = 0;
    s->script.push_back(AskMessage("Process finished. Locked files are *.qdk."));
    Command(f, ID_FILE_LOCK);
    EXPECT_EQ(s->ticks, 1);
    EXPECT_FALSE(wxFileName::FileExists(out + "/a.qdk"));
}

namespace {

// The view's pixels after a paint, bottom row first.
std::vector<unsigned char> ViewPixels(CFIGFrame* f, wxSize* size)
{
    CFIGView* v = f->View();
    v->FlushFrameBuffer();
    *size = v->GetClientSize();
    std::vector<unsigned char> px(size_t(size->x) * size->y * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size->x, size->y, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

} // namespace

TEST_F(Usability, ScanOverlayShowsNoSpeckle)
{
    // One box, triangulated twice: the surfaces coincide everywhere, so the
    // overlay must look exactly like the grey copy alone.
    WriteBoxSTL(dir / "master.stl", 10, 8, 6, 1);
    WriteBoxSTL(dir / "copy.stl", 10, 8, 6, 7);
    ScanScript(dir / "master.stl", dir / "copy.stl");
    Command(f, ID_FILE_SCAN);
    ASSERT_EQ(f->Doc().FigCount(), 2);
    EXPECT_TRUE(f->GetTitle().Contains("copy")) << f->GetTitle();
    EXPECT_TRUE(f->GetTitle().Contains("master")) << f->GetTitle();
    ASSERT_TRUE(SettleView());
    wxSize size;
    const std::vector<unsigned char> overlay = ViewPixels(f, &size);

    // The master in grey too: what the eye should see.
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    f->Doc().SetSel(1);
    f->Doc().SetSurfColor(grey);
    f->Scene().Update(0, f->Doc());
    f->UpdateDisp(0);
    wxSize size2;
    const std::vector<unsigned char> plain = ViewPixels(f, &size2);
    ASSERT_EQ(size, size2);
    size_t differ = 0, model = 0;
    for (size_t i = 0; i + 2 < plain.size(); i += 3) {
        if (plain[i] != overlay[i] || plain[i + 1] != overlay[i + 1] || plain[i + 2] != overlay[i + 2])
            ++differ;
        if (plain[i] != 255 || plain[i + 1] != 255 || plain[i + 2] != 255) ++model;
    }
    ASSERT_GT(model, 1000u) << "the model covers part of the view";
    EXPECT_LE(differ, model / 1000) << differ << " of " << model << " pixels show the master through";
}

TEST_F(Usability, ChoiceDialogFitsItsEntries)
{
    wxArrayString kinds;
    for (const char* k :
         {"All supported format", "QDK  *.qdk", "OBJ  *.obj", "PLY  *.ply", "STL  *.stl", "VRML *.wrl"})
        kinds.Add(k);
    wxSingleChoiceDialog dlg(f, "Select model format", "Load folder", kinds);
    SizeChoiceDialog(&dlg);
    const wxSize best = dlg.GetBestSize(), got = dlg.GetSize();
    EXPECT_GE(got.x, best.x);
    EXPECT_GE(got.y, best.y);
    EXPECT_GE(got.x, 200);
    EXPECT_GE(got.y, 150);
    // Every entry has a row of the list.
    wxListBox* list = nullptr;
    for (wxWindow* w : dlg.GetChildren())
        if (!list) list = dynamic_cast<wxListBox*>(w);
    ASSERT_TRUE(list);
    EXPECT_GE(list->GetClientSize().y, 6 * (list->GetCharHeight() + 4));
}

TEST_F(Usability, BatchQuestionButtonsHaveMnemonics)
{
    const wxString m = dir / "m";
    ASSERT_TRUE(wxFileName::Mkdir(m, 0777));
    WriteBoxSTL(m + "/x.stl", 10, 8, 6, 1);
    s->script.push_back(AskFolder("Select an importing folder", m));
    s->script.push_back(AskChoice("Select model format", 0));
    Command(f, ID_BATCH_LOAD_FOLDER);
    s->script.push_back(AskMessage("Yes: Read signatures", wxCANCEL));
    Command(f, ID_BATCH_SIGN);
    ASSERT_EQ(s->yesNoLabels.size(), 1u);
    EXPECT_EQ(s->yesNoLabels[0][0], "&Yes");
    EXPECT_EQ(s->yesNoLabels[0][1], "&No");
}

TEST(WxPrompt, SelectorsStartInTheFolderUsedLast)
{
    CTempDir dir;
    ASSERT_TRUE(wxFileName::Mkdir(dir / "models", 0777));
    CWxPrompt p;
    EXPECT_TRUE(p.StartFolder().empty()) << "the home folder at first";
    p.RememberFile(dir / "models/a.stl");
    EXPECT_EQ(p.StartFolder(), dir / "models");
    p.RememberFolder(dir / "gone"); // not there: kept as it was
    EXPECT_EQ(p.StartFolder(), dir / "models");
    p.RememberFolder(dir.Path());
    EXPECT_EQ(p.StartFolder(), dir.Path());
}

TEST_F(Usability, CancelledScanShowsNothing)
{
    WriteBoxSTL(dir / "master.stl", 10, 8, 6, 1);
    WriteBoxSTL(dir / "copy.stl", 10, 8, 6, 3);
    WriteBoxSTL(dir / "flat.stl", 10, 8, 0, 4);
    struct SCase {
        const char* sig;
        int cancelAt, cancelAtTick;
    } cases[] = {
        {"copy.stl", -1, 0}, // master read, signed copy not yet
        {"copy.stl", -1, 3}, // both read
        {"copy.stl", 1, -1}, // at the signed copy's turn
        {"flat.stl", 2, -1}, // while aligning the two
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.sig) + " " + std::to_string(c.cancelAt) + " " +
                     std::to_string(c.cancelAtTick));
        ScanScript(dir / "master.stl", dir / c.sig);
        s->script.back().cancelAt = c.cancelAt;
        s->script.back().cancelAtTick = c.cancelAtTick;
        s->messages.clear();
        Command(f, ID_FILE_SCAN);
        EXPECT_TRUE(s->script.empty());
        EXPECT_TRUE(s->messages.empty()) << s->messages[0];
        EXPECT_EQ(f->Doc().FigCount(), 0);
        EXPECT_EQ(f->Scene().ChildCount(), 0);
        EXPECT_FALSE(f->GetTitle().Contains("master")) << f->GetTitle();
        EXPECT_EQ(s->openProgress, 0);
    }
}

TEST(ErrorCapture, KeepsTheLinesAndPutsTheStreamBack)
{
    std::ostringstream sink;
    std::streambuf* const original = std::cerr.rdbuf(sink.rdbuf());
    {
        CErrorCapture outer;
        std::cerr << "[A::B] first.\n";
        {
            CErrorCapture inner;
            std::cerr << "[C::D] second" << '.' << "\n";
            EXPECT_EQ(inner.Text(), "[C::D] second.");
            EXPECT_EQ(inner.Explain("Failed to open: x"), "Failed to open: x ([C::D] second.)");
        }
        EXPECT_EQ(outer.Text(), "[A::B] first.; [C::D] second.");
        // Thrown through: the stream is the outer capture's again.
        std::streambuf* const mine = std::cerr.rdbuf();
        try {
            CErrorCapture during;
            throw std::runtime_error("out");
        } catch (const std::runtime_error&) {}
        EXPECT_EQ(std::cerr.rdbuf(), mine);
        CErrorCapture quiet;
        EXPECT_EQ(quiet.Explain("line"), "line");
    }
    EXPECT_EQ(std::cerr.rdbuf(), sink.rdbuf());
    std::cerr.rdbuf(original);
    // Every line still reached the stream, once.
    EXPECT_EQ(sink.str(), "[A::B] first.\n[C::D] second.\n");

    // A flood keeps only its start.
    std::cerr.rdbuf(sink.rdbuf());
    {
        CErrorCapture flood;
        for (int i = 0; i < 10000; ++i) std::cerr << "[E::F] line " << i << "\n";
        EXPECT_LT(flood.Text().size(), 3000u);
        EXPECT_TRUE(flood.Text().StartsWith("[E::F] line 0; [E::F] line 1;"));
    }
    std::cerr.rdbuf(original);
}
