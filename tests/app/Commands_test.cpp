// Sign, batch sign, scan, lock and unlock driven through the frame with
// scripted answers.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "AppFixture.h"
#include "support/SaveFailure.h"
#include "voq/mesh/MeshFile.h"

using namespace apptest;

namespace {

const char* const kLabel = "Select a labeling option";

class Commands : public CCommandTest {
protected:
    void LoadFolder(const wxString& folder)
    {
        s->script.push_back(AskFolder("Select an importing folder", folder));
        s->script.push_back(AskChoice("Select model format", 0));
        Command(f, ID_BATCH_LOAD_FOLDER);
    }
    void SignScript(const wxString& signature, const wxString& label, int cancelAt = -1)
    {
        s->script.push_back(AskText("Enter signature.", "Sign", "", signature));
        s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", label));
        s->script.push_back(AskFolder("Export signed mesh", out));
        s->script.push_back(AskProgress(cancelAt));
    }
    static bool Exists(const wxString& p) { return wxFileName::FileExists(p); }
    static std::vector<wxString> ZipEntries(const wxString& path)
    {
        std::vector<wxString> names;
        wxFFileInputStream in(path);
        wxZipInputStream zip(in);
        std::unique_ptr<wxZipEntry> e;
        while (e.reset(zip.GetNextEntry()), e) names.push_back(e->GetName(wxPATH_UNIX));
        return names;
    }
};

} // namespace

TEST_F(Commands, SignOptionsNamesAndFailures)
{
    wxArrayString files;
    WriteBoxSTL(dir / "a.stl", 10, 8, 6, 1);
    {
        std::ofstream(std::string((dir / "bad.stl").utf8_str())) << "solid x\nfacet broken";
    }
    WriteBoxSTL(dir / "c.stl", 10, 8, 6, 1);
    files.Add(dir / "a.stl");
    files.Add(dir / "bad.stl");
    files.Add(dir / "c.stl");
    Open(files);
    ASSERT_EQ(f->BatchList().size(), 3u);

    // Option 3: the words joined by "_"; the unreadable file gets an empty
    // entry and the third keeps its own position.
    SignScript("John Smith", "3");
    Command(f, ID_FILE_SIGN);
    ASSERT_EQ(f->PairedList().size(), 3u);
    EXPECT_EQ(f->PairedList()[0], out + "/a_John_Smith.stl");
    EXPECT_EQ(f->PairedList()[1], "");
    EXPECT_EQ(f->PairedList()[2], out + "/c_John_Smith.stl");
    ASSERT_TRUE(Exists(out + "/a_John_Smith.stl"));
    // A binary STL of the signed mesh with the source's extents.
    std::vector<float> soup;
    ASSERT_TRUE(VOQ::ReadSTL((out + "/a_John_Smith.stl").wc_str(), &soup));
    const size_t tris = soup.size() / 9;
    EXPECT_EQ(wxFileName(out + "/a_John_Smith.stl").GetSize(), 84 + 50 * tris);
    EXPECT_GT(tris, 12u); // refined before the watermark
    // Shown with its signed copy: two figures, the copy grey, the source white.
    EXPECT_EQ(f->Doc().FigCount(), 2);
    EXPECT_EQ(f->Doc().GetSel(), 1);
    EXPECT_EQ(f->Doc().GetFigInfo(0)->surfRGB[0], 0.5f);
    EXPECT_EQ(f->Doc().GetFigInfo(1)->surfRGB[0], 1.0f);

    // Option 2 on three files: _1 to _3 (the bad one skipped); option 4 with
    // a postfix holding a slash stays in the folder; cancel at once writes
    // nothing.
    SignScript("X", "2");
    Command(f, ID_FILE_SIGN);
    EXPECT_EQ(f->PairedList()[2], out + "/c_3.stl");
    SignScript("X", "4 a/b");
    Command(f, ID_FILE_SIGN);
    EXPECT_EQ(f->PairedList()[0], out + "/a_a_b.stl");
    SignScript("X", "x", 0);
    Command(f, ID_FILE_SIGN);
    EXPECT_TRUE(f->PairedList().empty());
    EXPECT_EQ(f->Doc().FigCount(), 1);

    // Cancel in a question ends the command with nothing changed.
    s->script.push_back(AskText("Enter signature.", "Sign", "", ""));
    Command(f, ID_FILE_SIGN);
}

TEST_F(Commands, FailedSaveLeavesAnEmptyEntryAndIsLogged)
{
    wxArrayString files;
    WriteBoxSTL(dir / "a.stl", 10, 8, 6, 1);
    files.Add(dir / "a.stl");
    Open(files);
    // A folder where the signed file should go: the save fails.
    ASSERT_TRUE(wxFileName::Mkdir(out + "/a_K.stl", 0777));
    SignScript("K", "3");
    Command(f, ID_FILE_SIGN);
    ASSERT_EQ(f->PairedList().size(), 1u);
    EXPECT_EQ(f->PairedList()[0], "");
    EXPECT_NE(LogText().Find("Failed to save: " + out + "/a_K.stl"), wxNOT_FOUND);
}

namespace {

// A prompt whose folder question runs out of memory.
class CThrowingPrompt : public CScriptedPrompt {
public:
    wxString GetFolder(wxWindow*, const wxString&) override { throw std::bad_alloc(); }
};

} // namespace

TEST_F(Commands, NoExceptionLeavesAHandler)
{
    auto p = std::make_unique<CThrowingPrompt>();
    CThrowingPrompt* raw = p.get();
    f->SetPrompt(std::move(p));
    raw->script.push_back(AskMessage("Insufficient memory."));
    Command(f, ID_BATCH_LOAD_FOLDER);
    EXPECT_TRUE(raw->script.empty());
    EXPECT_NE(LogText().Find("[CFIGFrame::OnBatchLoadFolder] Insufficient memory."), wxNOT_FOUND);
    s = Script(f);
}

namespace {

class CThrower : public wxEvtHandler {
public:
    void OnBoom(wxCommandEvent&) { throw std::runtime_error("boom in a handler"); }
};

} // namespace

TEST_F(Commands, TheApplicationCatchesWhatAHandlerLetsThrough)
{
    CThrower thrower;
    f->Bind(wxEVT_MENU, &CThrower::OnBoom, &thrower, 7777);
    Command(f, 7777); // must return
    f->Unbind(wxEVT_MENU, &CThrower::OnBoom, &thrower, 7777);
    EXPECT_NE(LogText().Find("boom in a handler"), wxNOT_FOUND);
}

TEST_F(Commands, SameOutputTwiceIsSkippedNotOverwritten)
{
    wxArrayString files;
    WriteBoxSTL(dir / "x.stl", 10, 8, 6, 1);
    files.Add(dir / "x.stl");
    files.Add(dir / "x.stl");
    Open(files);
    SignScript("S", "1");
    Command(f, ID_FILE_SIGN);
    ASSERT_EQ(f->PairedList().size(), 2u);
    EXPECT_EQ(f->PairedList()[0], out + "/x.stl");
    EXPECT_EQ(f->PairedList()[1], "");
    EXPECT_NE(LogText().Find("already written"), wxNOT_FOUND);
}

TEST_F(Commands, BatchSignListMirrorsFoldersAndZips)
{
    const wxString m = dir / "m";
    const wxString A = wxString::FromUTF8("\xc3\xa4"); // a sub-folder named with a non-ASCII letter
    ASSERT_TRUE(wxFileName::Mkdir(m + "/" + A, 0777, wxPATH_MKDIR_FULL));
    WriteBoxSTL(m + "/x.stl", 10, 8, 6, 1);
    WriteBoxSTL(m + "/" + A + "/y.stl", 10, 8, 6, 1);
    LoadFolder(m);
    ASSERT_EQ(f->BatchList().size(), 2u);
    {
        std::ofstream list(std::string((dir / "list.txt").utf8_str()), std::ios::binary);
        list << "Alice\n\n..\nBob Jones \nAlice\n";
    }
    wxArrayString listFile;
    listFile.Add(dir / "list.txt");
    s->script.push_back(AskMessage("Yes: Read signatures", wxYES));
    s->script.push_back(AskFiles("Select a text file of a list of signatures", listFile));
    s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "2"));
    s->script.push_back(AskFolder("Export signed mesh", out));
    s->script.push_back(AskMessage("Create a zip file for each signature?", wxYES));
    s->script.push_back(AskProgress());
    Command(f, ID_BATCH_SIGN);

    // Index numbers are the line numbers: Alice 1, Bob Jones 4 of 5.
    EXPECT_TRUE(Exists(out + "/Alice/x_1.stl"));
    EXPECT_TRUE(Exists(out + "/Alice/" + A + "/y_1.stl"));
    EXPECT_TRUE(Exists(out + "/Bob Jones/x_4.stl"));
    EXPECT_TRUE(Exists(out + "/Bob Jones/" + A + "/y_4.stl"));
    std::vector<wxString> entries = ZipEntries(out + "/Alice.zip");
    std::sort(entries.begin(), entries.end());
    std::vector<wxString> want = {A + "/y_1.stl", "x_1.stl"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(entries, want);
    EXPECT_TRUE(Exists(out + "/Bob Jones.zip"));
    {
        // A name beyond ASCII is stored as UTF-8 and marked so.
        wxFFileInputStream in(out + "/Alice.zip");
        wxZipInputStream zip(in);
        std::unique_ptr<wxZipEntry> e;
        int marked = 0;
        while (e.reset(zip.GetNextEntry()), e)
            if (e->GetName(wxPATH_UNIX) == A + "/y_1.stl")
                marked += (e->GetFlags() & wxZIP_LANG_ENC_UTF8) != 0;
        EXPECT_EQ(marked, 1);
    }
    // ".." makes no pass; the repeated Alice is skipped and logged.
    EXPECT_FALSE(Exists(dir / "x_3.stl"));
    EXPECT_NE(LogText().Find("already used"), wxNOT_FOUND);
    EXPECT_EQ(f->PairedList().size(), 4u);
}

TEST_F(Commands, BatchSignRandom)
{
    const wxString m = dir / "m";
    ASSERT_TRUE(wxFileName::Mkdir(m, 0777));
    WriteBoxSTL(m + "/x.stl", 10, 8, 6, 1);
    WriteBoxSTL(m + "/y.stl", 10, 8, 6, 1);
    LoadFolder(m);
    struct Case {
        const char* answer;
        const char* message;
    };
    // Refused before anything is asked further.
    const Case refused[] = {{"36 2", "Increase the number of letters."},
                            {"10", "Increase the number of letters."},
                            {"-1 3", "cannot be negative"},
                            {"1 -2147483648", "Increase the number of letters."},
                            {"1 2000000000", "Decrease the number of letters."},
                            {"1500000000 8", "Too many signatures"}}; // times 2 files passes INT_MAX
    for (const Case& c : refused) {
        s->script.push_back(AskMessage("Yes: Read signatures", wxNO));
        s->script.push_back(AskText("Enter the number of signatures", "Sign", "10 3", c.answer));
        s->script.push_back(AskMessage(c.message));
        Command(f, ID_BATCH_SIGN);
    }
    // Two signatures of two letters, no archives, cancelled during the
    // second pass: both are drawn and listed, only the first is signed.
    s->script.push_back(AskMessage("Yes: Read signatures", wxNO));
    s->script.push_back(AskText("Enter the number of signatures", "Sign", "10 3", "2 2"));
    s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "1"));
    s->script.push_back(AskFolder("Export signed mesh", out));
    s->script.push_back(AskMessage("Create a zip file", wxNO));
    s->script.push_back(AskProgress(1));
    Command(f, ID_BATCH_SIGN);
    std::ifstream is(std::string((out + "/Random signature.txt").utf8_str()));
    std::string a, b, c;
    ASSERT_TRUE(std::getline(is, a) && std::getline(is, b));
    EXPECT_FALSE(std::getline(is, c));
    EXPECT_LT(a, b);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_TRUE(isupper(a[0]) && isupper(b[0]));
    int signedFiles = 0;
    for (const std::string& t : {a, b})
        for (const char* n : {"/x.stl", "/y.stl"}) signedFiles += Exists(out + "/" + t + n);
    EXPECT_EQ(signedFiles, 1);

    // "0 3": no pass, an empty list.
    s->script.push_back(AskMessage("Yes: Read signatures", wxNO));
    s->script.push_back(AskText("", "Sign", "10 3", "0 3"));
    s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "1"));
    s->script.push_back(AskFolder("", out));
    s->script.push_back(AskMessage("Create a zip file", wxNO));
    s->script.push_back(AskProgress());
    Command(f, ID_BATCH_SIGN);
    EXPECT_EQ(wxFileName(out + "/Random signature.txt").GetSize(), 0u);

    // The list cannot be written (a folder holds its name): reported, no crash.
    const wxString out2 = dir / "out2";
    ASSERT_TRUE(wxFileName::Mkdir(out2 + "/Random signature.txt", 0777, wxPATH_MKDIR_FULL));
    s->script.push_back(AskMessage("Yes: Read signatures", wxNO));
    s->script.push_back(AskText("", "Sign", "10 3", "0 3"));
    s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "1"));
    s->script.push_back(AskFolder("", out2));
    s->script.push_back(AskMessage("Create a zip file", wxNO));
    s->script.push_back(AskProgress());
    Command(f, ID_BATCH_SIGN);
    EXPECT_TRUE(wxFileName::DirExists(out2 + "/Random signature.txt"));
}

TEST_F(Commands, ScanSelfScaledFlatAndLocked)
{
    WriteBoxSTL(dir / "master.stl", 10, 8, 6, 4);
    WriteBoxSTL(dir / "double.stl", 10, 8, 6, 4, 2);
    WriteBoxSTL(dir / "flat.stl", 10, 8, 0, 4);
    {
        std::ofstream(std::string((dir / "x.qdk").utf8_str())) << "x";
    }
    auto scan = [&](const wxString& master, const wxString& sig) { ScanScript(s, master, sig); };
    // Against itself: in place at once, two figures grey and white.
    scan(dir / "master.stl", dir / "master.stl");
    Command(f, ID_FILE_SCAN);
    ASSERT_EQ(f->Doc().FigCount(), 2);
    EXPECT_EQ(f->Doc().GetFigInfo(0)->surfRGB[0], 0.5f);
    EXPECT_EQ(f->Doc().GetFigInfo(1)->surfRGB[0], 1.0f);
    EXPECT_TRUE(f->BatchList().empty());

    // A copy twice the size is scaled back and aligned.
    scan(dir / "master.stl", dir / "double.stl");
    Command(f, ID_FILE_SCAN);
    ASSERT_EQ(f->Doc().FigCount(), 2);
    const VOQ::CCube<float> c0 = f->Scene().GetChild(0)->BoundingCube();
    const VOQ::CCube<float> c1 = f->Scene().GetChild(1)->BoundingCube();
    EXPECT_NEAR(c0.MaxDim(), c1.MaxDim(), 0.05);

    // A flat signed model: no signature.
    scan(dir / "master.stl", dir / "flat.stl");
    s->script.push_back(AskMessage("No signature found.", wxOK));
    s->script.back().caption = "Scan signature";
    Command(f, ID_FILE_SCAN);
    EXPECT_EQ(f->Doc().FigCount(), 0);

    // Locked files are not scanned: logged with the scan's source.
    wxArrayString q;
    q.Add(dir / "x.qdk");
    s->script.push_back(AskFiles("Select master mesh", q));
    s->script.push_back(AskFiles("Select signed mesh", q));
    s->script.push_back(AskProgress());
    Command(f, ID_FILE_SCAN);
    EXPECT_NE(LogText().Find("Failed to open: " + (dir / "x.qdk")), wxNOT_FOUND);
    EXPECT_EQ(f->Doc().FigCount(), 0);
}

TEST_F(Commands, LockAndUnlock)
{
    const wxString m = dir / "m";
    ASSERT_TRUE(wxFileName::Mkdir(m + "/a", 0777, wxPATH_MKDIR_FULL));
    WriteBoxSTL(m + "/a/x.stl", 10, 8, 6, 2);
    {
        std::ofstream(std::string((m + "/broken.stl").utf8_str())) << "solid";
        std::ofstream ids(std::string((dir / "ids.txt").utf8_str()));
        ids << "{abc}\n(x1) second\n[sq]\n\n{open\n";
    }
    LoadFolder(m);
    ASSERT_EQ(f->BatchList().size(), 2u);
    wxArrayString idFile;
    idFile.Add(dir / "ids.txt");
    s->script.push_back(AskFiles("identifiers", idFile));
    s->script.push_back(AskMessage("Select a folder to store locked files."));
    s->script.push_back(AskFolder("Export locked mesh", out));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Some locked files are skipped."));
    s->script.push_back(AskMessage("Process finished. Locked files are *.qdk."));
    Command(f, ID_FILE_LOCK);
    ASSERT_TRUE(Exists(out + "/a/x.qdk"));
    {
        // Header: 48 triangles (a box of 2 x 2 quads a face), the two
        // identifiers, no colour; then the records and the identifiers.
        std::ifstream q(std::string((out + "/a/x.qdk").utf8_str()), std::ios::binary);
        int32_t head[3] = {0, 0, -1};
        q.read(reinterpret_cast<char*>(head), sizeof head);
        EXPECT_EQ(head[0], 48);
        EXPECT_EQ(head[1], 2);
        EXPECT_EQ(head[2], 0);
        EXPECT_EQ(wxFileName(out + "/a/x.qdk").GetSize(), 12 + 48 * 36 + (4 + 5) + (4 + 4));
    }

    // Unlock the locked file: same triangles and box as the source.
    f->ClearBatch();
    LoadFolder(out);
    ASSERT_EQ(f->BatchList().size(), 1u);
    EXPECT_TRUE(f->UnlockFlag());
    const std::vector<std::string> want = {"(x1)", "{abc}"};
    std::vector<std::string> ids = f->LockedIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, want);
    const wxString back = dir / "back";
    s->script.push_back(AskMessage("Select a folder to store unlocked files."));
    s->script.push_back(AskFolder("Export unlocked mesh", back));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Process finished. Unlocked files are *.stl or *.obj."));
    Command(f, ID_FILE_UNLOCK);
    std::vector<float> src, res;
    ASSERT_TRUE(VOQ::ReadSTL((m + "/a/x.stl").wc_str(), &src));
    ASSERT_TRUE(VOQ::ReadSTL((back + "/a/x.stl").wc_str(), &res));
    ASSERT_EQ(src.size(), res.size());
    // Triangle by triangle in the same order, every corner bit for bit and
    // every face turned the same way: A, B, C comes back as B, C, A.
    for (size_t t = 0; t + 8 < src.size(); t += 9) {
        EXPECT_EQ(std::memcmp(&res[t], &src[t + 3], 6 * sizeof(float)), 0) << t / 9;
        EXPECT_EQ(std::memcmp(&res[t + 6], &src[t], 3 * sizeof(float)), 0) << t / 9;
    }
    float lo[2][3] = {{1e9f, 1e9f, 1e9f}, {1e9f, 1e9f, 1e9f}},
          hi[2][3] = {{-1e9f, -1e9f, -1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (int k = 0; k < 2; ++k)
        for (size_t i = 0; i < src.size(); ++i) {
            const float v = (k == 0 ? src : res)[i];
            lo[k][i % 3] = std::min(lo[k][i % 3], v);
            hi[k][i % 3] = std::max(hi[k][i % 3], v);
        }
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(lo[0][c], lo[1][c]);
        EXPECT_FLOAT_EQ(hi[0][c], hi[1][c]);
    }

    // A list without identifiers is refused.
    {
        std::ofstream ids2(std::string((dir / "none.txt").utf8_str()));
        ids2 << "(a b)\n";
    }
    idFile[0] = dir / "none.txt";
    s->script.push_back(AskFiles("", idFile));
    s->script.push_back(AskMessage("Select a folder to store locked files."));
    s->script.push_back(AskFolder("", out));
    s->script.push_back(AskMessage("no valid identifier"));
    Command(f, ID_FILE_LOCK);
}

TEST_F(Commands, FailedWritesAreReportedAndCounted)
{
    const wxString m = dir / "m";
    ASSERT_TRUE(wxFileName::Mkdir(m, 0777));
    WriteBoxSTL(m + "/x.stl", 10, 8, 6, 1);
    LoadFolder(m);

    // An archive on a full device fails when it is closed: reported and the
    // device left alone; a list line that is no UTF-8 is reported, not used.
    {
        std::ofstream list(std::string((dir / "list.txt").utf8_str()), std::ios::binary);
        list << "Zed\nbad \xff\xfe line\n";
    }
    ASSERT_EQ(symlink("/dev/full", (out + "/Zed.zip").utf8_str().data()), 0);
    wxArrayString listFile;
    listFile.Add(dir / "list.txt");
    s->script.push_back(AskMessage("Yes: Read signatures", wxYES));
    s->script.push_back(AskFiles("Select a text file of a list of signatures", listFile));
    s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "1"));
    s->script.push_back(AskFolder("Export signed mesh", out));
    s->script.push_back(AskMessage("Create a zip file for each signature?", wxYES));
    s->script.push_back(AskProgress());
    Command(f, ID_BATCH_SIGN);
    EXPECT_TRUE(Exists(out + "/Zed/x.stl"));
    EXPECT_NE(LogText().Find("Failed to save: " + out + "/Zed.zip"), wxNOT_FOUND);
    EXPECT_NE(LogText().Find("Line 2 of the signature file cannot be read as text."), wxNOT_FOUND);
    EXPECT_EQ(f->PairedList().size(), 1u);

    // The random list on a full device: reported.
    const wxString full = dir / "full";
    ASSERT_TRUE(wxFileName::Mkdir(full, 0777));
    ASSERT_EQ(symlink("/dev/full", (full + "/Random signature.txt").utf8_str().data()), 0);
    s->script.push_back(AskMessage("Yes: Read signatures", wxNO));
    s->script.push_back(AskText("", "Sign", "10 3", "1 2"));
    s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "1"));
    s->script.push_back(AskFolder("", full));
    s->script.push_back(AskMessage("Create a zip file", wxNO));
    s->script.push_back(AskProgress(0));
    Command(f, ID_BATCH_SIGN);
    EXPECT_NE(LogText().Find("Failed to save: " + full + "/Random signature.txt"), wxNOT_FOUND);

    // Writers that return false count as skipped in lock and unlock.
    {
        std::ofstream ids(std::string((dir / "ids.txt").utf8_str()));
        ids << "{abc}\n";
    }
    const wxString lk = dir / "lk";
    ASSERT_TRUE(wxFileName::Mkdir(lk + "/x.qdk", 0777, wxPATH_MKDIR_FULL));
    wxArrayString idFile;
    idFile.Add(dir / "ids.txt");
    s->script.push_back(AskFiles("identifiers", idFile));
    s->script.push_back(AskMessage("Select a folder to store locked files."));
    ClearLog();
    s->script.push_back(AskFolder("Export locked mesh", lk));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Some locked files are skipped."));
    s->script.push_back(AskMessage("Process finished. Locked files are *.qdk."));
    Command(f, ID_FILE_LOCK);
    // Each failed write is logged and the log window brought into view.
    EXPECT_NE(LogText().Find("Failed to save: " + lk + "/x.qdk (Is a directory)"), wxNOT_FOUND);
    EXPECT_TRUE(LogFrame()->IsShown());

    const wxString good = dir / "good";
    s->script.push_back(AskFiles("identifiers", idFile));
    s->script.push_back(AskMessage("Select a folder to store locked files."));
    s->script.push_back(AskFolder("Export locked mesh", good));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Process finished. Locked files are *.qdk."));
    Command(f, ID_FILE_LOCK);
    ASSERT_TRUE(Exists(good + "/x.qdk"));
    // Locked again over it on a disk that fills up: the earlier file stays
    // whole, and the log says why the new one is not there.
    const std::string lockedBefore = voqtest::FileBytes(std::string((good + "/x.qdk").utf8_str()));
    s->script.push_back(AskFiles("identifiers", idFile));
    s->script.push_back(AskMessage("Select a folder to store locked files."));
    s->script.push_back(AskFolder("Export locked mesh", good));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Some locked files are skipped."));
    s->script.push_back(AskMessage("Process finished. Locked files are *.qdk."));
    ClearLog();
    {
        voqtest::CFileSizeLimit full(200);
        ASSERT_TRUE(full.Set());
        Command(f, ID_FILE_LOCK);
    }
    EXPECT_NE(LogText().Find("Failed to save: " + good + "/x.qdk (File too large)"), wxNOT_FOUND);
    EXPECT_EQ(voqtest::FileBytes(std::string((good + "/x.qdk").utf8_str())), lockedBefore);
    EXPECT_EQ(voqtest::FolderNames(std::string(good.utf8_str())), std::set<std::string>{"x.qdk"});
    wxArrayString locked;
    locked.Add(good + "/x.qdk");
    Open(locked);
    const wxString un = dir / "un";
    ASSERT_TRUE(wxFileName::Mkdir(un + "/x.stl", 0777, wxPATH_MKDIR_FULL));
    s->script.push_back(AskMessage("Select a folder to store unlocked files."));
    s->script.push_back(AskFolder("Export unlocked mesh", un));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Some locked files are skipped."));
    s->script.push_back(AskMessage("Process finished. Unlocked files are *.stl or *.obj."));
    ClearLog();
    Command(f, ID_FILE_UNLOCK);
    EXPECT_NE(LogText().Find("Failed to save: " + un + "/x.stl"), wxNOT_FOUND);
    EXPECT_TRUE(LogFrame()->IsShown());
}

// The archive of a pass is put in place only once it is complete, and keeps
// the permission bits of the one it replaces. Stopped half-way by the
// file-size limit (below even the record of an empty archive, so the signed
// model fails too), the pass says so with the reason, and an archive of an
// earlier pass keeps its bytes; over none, nothing is left.
TEST_F(Commands, BatchSignArchiveStoppedHalfWayKeepsTheEarlierOne)
{
    namespace fs = std::filesystem;
    const wxString m = dir / "m";
    ASSERT_TRUE(wxFileName::Mkdir(m, 0777));
    WriteBoxSTL(m + "/x.stl", 10, 8, 6, 1);
    LoadFolder(m);
    {
        std::ofstream list(std::string((dir / "list.txt").utf8_str()), std::ios::binary);
        list << "Alice\n";
    }
    auto signInto = [&](const fs::path& folder) {
        wxArrayString listFile;
        listFile.Add(dir / "list.txt");
        s->script.push_back(AskMessage("Yes: Read signatures", wxYES));
        s->script.push_back(AskFiles("Select a text file of a list of signatures", listFile));
        s->script.push_back(AskText(kLabel, "Sign", "4 Quandrel", "1"));
        s->script.push_back(AskFolder("Export signed mesh", wxString::FromUTF8(folder.string())));
        s->script.push_back(AskMessage("Create a zip file for each signature?", wxYES));
        s->script.push_back(AskProgress());
        Command(f, ID_BATCH_SIGN);
    };
    auto read = [](const fs::path& p) {
        std::ifstream is(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(is), {});
    };

    const fs::path plain = fs::path(std::string(out.utf8_str()));
    std::ofstream(plain / "Alice.zip", std::ios::binary) << "old archive";
    ASSERT_EQ(::chmod((plain / "Alice.zip").c_str(), 0640), 0);
    signInto(plain);
    EXPECT_EQ(voqtest::FileMode(plain / "Alice.zip"), 0640u);
    EXPECT_EQ(ZipEntries(out + "/Alice.zip"), (std::vector<wxString>{"x.stl"}));
    EXPECT_EQ(voqtest::FolderNames(plain), (std::set<std::string>{"Alice", "Alice.zip"}));

    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an archive" : "over none");
        const fs::path folder = plain.parent_path() / (existed ? "over" : "new");
        fs::create_directories(folder / "Alice");
        if (existed) std::ofstream(folder / "Alice.zip", std::ios::binary) << "old archive";
        const std::set<std::string> before = voqtest::FolderNames(folder);
        ClearLog();
        voqtest::WithFileSizeLimit(10, [&] { signInto(folder); });
        EXPECT_NE(LogText().Find("Failed to save: " + wxString::FromUTF8((folder / "Alice.zip").string()) +
                                 " (File too large)"),
                  wxNOT_FOUND)
            << LogText();
        EXPECT_EQ(voqtest::FolderNames(folder), before);
        EXPECT_TRUE(voqtest::FolderNames(folder / "Alice").empty());
        if (existed) { EXPECT_EQ(read(folder / "Alice.zip"), "old archive"); }
    }
}
