/*
 * Tests the about dialog: contact lookup tells names apart and matches letter case exactly, and
 * the built dialog shows a website link, a name in a larger font and a build stamp.
 */
#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AppFixture.h"
#include "Fig/Art.h"
#include "Fig/DlgAbout.h"

using namespace apptest;

TEST(About, ContactsByNameAndLargerName)
{
    std::string error;
    ASSERT_TRUE(StartApp(&error)) << error;
    wxString web[3], mail[3];
    Dlg_About::ContactFor("Quandrel", &web[0], &mail[0]);
    Dlg_About::ContactFor("Tarvo", &web[1], &mail[1]);
    Dlg_About::ContactFor("quandrel", &web[2], &mail[2]); // letter case counts
    EXPECT_FALSE(web[0].empty());
    EXPECT_NE(web[0], web[1]);
    EXPECT_NE(mail[0], mail[1]);
    // A name that differs only in letter case finds no website and gets a different mail address
    // from the exact match.
    EXPECT_TRUE(web[2].empty());
    EXPECT_NE(mail[2], mail[0]);

    Dlg_About dlg(Frame(), AppIcon(48), "Someone");
    auto* link = dynamic_cast<wxHyperlinkCtrl*>(dlg.FindWindow("website"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetURL(), "https://");
    auto* name = dynamic_cast<wxStaticText*>(dlg.FindWindow("name"));
    auto* row = dynamic_cast<wxStaticText*>(dlg.FindWindow("rowlabel"));
    ASSERT_TRUE(name && row);
    EXPECT_EQ(name->GetFont().GetPointSize(), row->GetFont().GetPointSize() + 6);
    auto* built = dynamic_cast<wxTextCtrl*>(dlg.FindWindow("built"));
    ASSERT_NE(built, nullptr);
    // The stamp's first three characters must equal the compiler's own month abbreviation from
    // __DATE__, and its length must be 20.
    EXPECT_EQ(built->GetValue(),
              wxString(__DATE__).Left(3) + built->GetValue().Mid(3)); // "Mmm dd yyyy hh:mm:ss"
    EXPECT_EQ(built->GetValue().length(), 20u);
}
