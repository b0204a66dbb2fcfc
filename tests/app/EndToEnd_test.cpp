// The real application window driven as a user would: menu commands posted
// to the frame's queue and run by the event loop, questions answered by the
// script; the painted view read back from OpenGL.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/filename.h>

#include "AppFixture.h"
#include "Fig/FIGView.h"
#include "voq/mesh/MeshFile.h"

using namespace apptest;

namespace {

// Sends menu command id as a menu click would: the event is queued rather than processed directly,
// so its handler runs from the application's pending-event queue. ProcessPendingEvents and the
// fixture's Yield then let it, and any scripted prompts it raises, finish before the caller checks
// results.
void Post(CFIGFrame* f, int id)
{
    f->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, id));
    // The event loop's turn: queued events, then whatever they caused.
    wxTheApp->ProcessPendingEvents();
    Yield();
}

// The soup is flat x, y, z triplets, so i % 3 picks the axis; e.g. {1,2,3, 4,0,5} gives lo {1,0,3}
// and hi {4,2,5}. The ±1e30 starting values lose to any real coordinate; an empty soup leaves them
// as they are.
void Extents(const std::vector<float>& soup, float* lo, float* hi)
{
    for (int c = 0; c < 3; ++c) {
        lo[c] = 1e30f;
        hi[c] = -1e30f;
    }
    for (size_t i = 0; i < soup.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], soup[i]);
        hi[i % 3] = std::max(hi[i % 3], soup[i]);
    }
}

} // namespace

TEST(EndToEnd, OpenSignScanLockUnlockAndPaint)
{
    std::string error;
    // On failure StartApp fills error, and ASSERT stops the test before Frame() or Script() is
    // used.
    ASSERT_TRUE(StartApp(&error)) << error;
    CFIGFrame* f = Frame();
    CScriptedPrompt* s = Script(f);
    // Empties the frame's batch first, so batch lists from other tests cannot change the counts
    // asserted below.
    f->ClearBatch();
    CTempDir dir;
    const wxString out = dir / "signed";
    ASSERT_TRUE(wxFileName::Mkdir(out, 0777));
    WriteBoxSTL(dir / "part.stl", 12, 9, 5, 2);

    // Open the model.
    wxArrayString files;
    files.Add(dir / "part.stl");
    // Each scripted answer is pushed before the Post that asks for it; the prompt consumes them in
    // order, so the pushes must match the order of the app's questions.
    s->script.push_back(AskFiles("Open mesh", files));
    Post(f, wxID_OPEN);
    ASSERT_EQ(f->Doc().FigCount(), 1);
    EXPECT_EQ(f->GetTitle(), "part");

    // Sign it with a text.
    s->script.push_back(AskText("Enter signature.", "Sign", "", "Quandrel Test"));
    s->script.push_back(AskText("Select a labeling option", "Sign", "4 Quandrel", "4 signed"));
    s->script.push_back(AskFolder("Export signed mesh", out));
    s->script.push_back(AskProgress());
    Post(f, ID_FILE_SIGN);
    // The export is expected in the chosen folder as the source's base name plus "_signed".
    const wxString signedPath = out + "/part_signed.stl";
    ASSERT_EQ(f->PairedList().size(), 1u);
    ASSERT_EQ(f->PairedList()[0], signedPath);
    std::vector<float> src, sig;
    ASSERT_TRUE(VOQ::ReadSTL((dir / "part.stl").wc_str(), &src));
    ASSERT_TRUE(VOQ::ReadSTL(signedPath.wc_str(), &sig));
    // Binary STL layout: an 80-byte header and a 4-byte triangle count (84), then 50 bytes per
    // triangle. Each triangle is 9 floats in the soup, so a 12-triangle file must be 84 + 600 =
    // 684 bytes.
    EXPECT_EQ(wxFileName(signedPath).GetSize(), 84 + 50 * (sig.size() / 9));
    float slo[3], shi[3], glo[3], ghi[3];
    Extents(src, slo, shi);
    Extents(sig, glo, ghi);
    // Signing may change the surface, but the signed copy must keep the source's bounding box on
    // every axis to within 1e-4.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(glo[c], slo[c], 1e-4);
        EXPECT_NEAR(ghi[c], shi[c], 1e-4);
    }

    // Scan the signed copy against the master: both overlaid.
    wxArrayString master, copy;
    master.Add(dir / "part.stl");
    copy.Add(signedPath);
    s->script.push_back(AskFiles("Select master mesh", master));
    s->script.push_back(AskFiles("Select signed mesh", copy));
    s->script.push_back(AskProgress());
    Post(f, ID_FILE_SCAN);
    ASSERT_EQ(f->Doc().FigCount(), 2);
    // The two overlaid figures are told apart by the green part of their surface colour: 0.5 for
    // the master, 1.0 for the signed copy.
    EXPECT_EQ(f->Doc().GetFigInfo(0)->surfRGB[1], 0.5f);
    EXPECT_EQ(f->Doc().GetFigInfo(1)->surfRGB[1], 1.0f);

    // Lock a folder batch with identifiers, then unlock the locked files.
    const wxString batch = dir / "batch";
    // wxPATH_MKDIR_FULL creates both batch and its sub folder in one call.
    ASSERT_TRUE(wxFileName::Mkdir(batch + "/sub", 0777, wxPATH_MKDIR_FULL));
    WriteBoxSTL(batch + "/one.stl", 6, 5, 4, 2);
    WriteBoxSTL(batch + "/sub/two.stl", 7, 3, 2, 2);
    {
        // Two identifier lines; the temporary ofstream closes the file at the end of the
        // statement, before the lock command reads it.
        std::ofstream(std::string((dir / "ids.txt").utf8_str())) << "(customer-1)\n{order 7}\n";
    }
    s->script.push_back(AskFolder("Select an importing folder", batch));
    // Choice 4 picks STL; the batch must hold one.stl and also sub/two.stl, so loading a folder
    // also descends into subfolders.
    s->script.push_back(AskChoice("Select model format", 4));
    Post(f, ID_BATCH_LOAD_FOLDER);
    ASSERT_EQ(f->BatchList().size(), 2u);
    wxArrayString ids;
    ids.Add(dir / "ids.txt");
    const wxString locked = dir / "locked";
    s->script.push_back(AskFiles("", ids));
    s->script.push_back(AskMessage("Select a folder to store locked files."));
    s->script.push_back(AskFolder("Export locked mesh", locked));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Process finished. Locked files are *.qdk."));
    Post(f, ID_FILE_LOCK);
    // Locked output keeps the folder layout below the batch root and uses the .qdk extension.
    ASSERT_TRUE(wxFileName::FileExists(locked + "/one.qdk"));
    ASSERT_TRUE(wxFileName::FileExists(locked + "/sub/two.qdk"));

    s->script.push_back(AskFolder("Select an importing folder", locked));
    // The locked folder holds only the two .qdk files, so choice 1 must be the format that matches
    // them for the count of 2 below.
    s->script.push_back(AskChoice("Select model format", 1));
    Post(f, ID_BATCH_LOAD_FOLDER);
    ASSERT_EQ(f->BatchList().size(), 2u);
    // Loading a folder of locked files is what puts the frame into unlock mode and reads the
    // identifiers from the ids file.
    EXPECT_TRUE(f->UnlockFlag());
    EXPECT_EQ(f->LockedIds().size(), 1u); // "{order" has no closing brace
    const wxString unlocked = dir / "unlocked";
    s->script.push_back(AskMessage("Select a folder to store unlocked files."));
    s->script.push_back(AskFolder("Export unlocked mesh", unlocked));
    s->script.push_back(AskProgress());
    s->script.push_back(AskMessage("Process finished. Unlocked files are *.stl or *.obj."));
    Post(f, ID_FILE_UNLOCK);
    // Round trip: each unlocked file is compared with its original in the batch folder, not with
    // the locked copy, by triangle count and extents.
    for (const char* name : {"one.stl", "sub/two.stl"}) {
        std::vector<float> a, b;
        ASSERT_TRUE(VOQ::ReadSTL((batch + "/" + name).wc_str(), &a)) << name;
        ASSERT_TRUE(VOQ::ReadSTL((unlocked + "/" + name).wc_str(), &b)) << name;
        EXPECT_EQ(a.size(), b.size()) << name;
        float alo[3], ahi[3], blo[3], bhi[3];
        Extents(a, alo, ahi);
        Extents(b, blo, bhi);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(alo[c], blo[c], 1e-4) << name;
            EXPECT_NEAR(ahi[c], bhi[c], 1e-4) << name;
        }
    }
    // Every answer pushed so far must have been asked for; a leftover means a command skipped a
    // question.
    EXPECT_TRUE(s->script.empty());

    // The painted frame: background at a corner, the model in the middle.
    s->script.push_back(AskFiles("Open mesh", files));
    Post(f, wxID_OPEN);
    // At 8 bits these are 51, 102 and 153, the values the corner pixel is compared with.
    const float paper[3] = {0.2f, 0.4f, 0.6f};
    f->Doc().SetBKColor(paper);
    f->UpdateDisp(0);
    ASSERT_TRUE(SettleView());
    CFIGView* v = f->View();
    v->FlushFrameBuffer(); // the paint's drawing, left in the back buffer
    const wxSize cs = v->GetClientSize();
    std::vector<unsigned char> px(size_t(cs.x) * cs.y * 3);
    glReadBuffer(GL_BACK);
    // RGB rows of 3 bytes are otherwise padded to 4-byte boundaries whenever the width times 3 is
    // not a multiple of 4, which would break both the buffer size and the indexing in at().
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, cs.x, cs.y, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    // glReadPixels stores rows from the bottom up, so y counts from the bottom edge and (2, 2)
    // lies near the bottom-left corner.
    auto at = [&](int x, int y) { return &px[(size_t(y) * cs.x + x) * 3]; };
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(at(2, 2)[c], paper[c] * 255, 1.5) << c;
    int diff = 0;
    // Sum of the channel differences between the centre pixel and the rounded background; a pixel
    // equal to 51, 102, 153 gives 0 and fails.
    for (int c = 0; c < 3; ++c) diff += std::abs(int(at(cs.x / 2, cs.y / 2)[c]) - int(paper[c] * 255 + 0.5f));
    EXPECT_GT(diff, 30) << "the model covers the middle of the view";
}
