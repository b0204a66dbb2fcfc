// Settings file, language switch and the German catalogue.
#include <fstream>
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "AppFixture.h"
#include "voq/foundation/Token.h"

using namespace apptest;

namespace {

// Each test starts the application through StartApp, and the test fails with its error text if
// that fails; TearDown switches back to English only when another language is in force, so a
// test's choice does not carry into the next test.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartApp(&error)) << error;
    }
    void TearDown() override
    {
        if (App().GetLanguage() != VOQ::English) App().SetLanguage(VOQ::English);
    }
    // Replaces the whole settings file in binary mode, so a "\r\n" line ending reaches the reader
    // unchanged; Read returns the file's bytes as they are.
    static void Write(const std::string& text)
    {
        std::ofstream os(App().SettingPath().utf8_str().data(), std::ios::binary);
        os << text;
    }
    static std::string Read()
    {
        std::ifstream is(App().SettingPath().utf8_str().data(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
    }
};

} // namespace

TEST_F(Settings, StartWithoutFileIsEnglishAndWritesTheFile)
{
    // The application started without a settings file.
    EXPECT_EQ(App().GetLanguage(), VOQ::English);
    // The language line alone was written on start, ending with a newline.
    EXPECT_EQ(Read(), "QD_LANGUAGE English\n");
}

TEST_F(Settings, ReadingTheLanguageLine)
{
    struct Case {
        const char* text;
        VOQ::ELanguage lang;
    };
    // As the cases expect: a comma or a space may follow the key; the key and the value must match
    // in case; the key alone or behind "#" is ignored; the last valid line wins even with extra
    // words after it; a trailing "\r" is dropped.
    const Case cases[] = {
        {"QD_LANGUAGE,German\n", VOQ::German},
        {"QD_LANGUAGE german\n", VOQ::English},
        {"qd_language German\n", VOQ::English}, // key in lower case: ignored
        {"QD_LANGUAGE\n", VOQ::English},        // key alone: ignored
        {"QD_LANGUAGE German\nQD_LANGUAGE Spanish extra\n", VOQ::Spanish},
        {"# QD_LANGUAGE German\n", VOQ::English},
        {"QD_LANGUAGE Lithuanian\r\n", VOQ::Lithuanian},
    };
    for (const Case& c : cases) {
        // An English file is read before each case, so a case that ought to be ignored shows
        // English and not the language of the case before it.
        Write("QD_LANGUAGE English\n");
        App().ReadSetting();
        Write(c.text);
        EXPECT_TRUE(App().ReadSetting());
        EXPECT_EQ(App().GetLanguage(), c.lang) << c.text;
    }
    // With no file, ReadSetting returns false; an English file is then written and read again so
    // the next test starts from it.
    wxRemoveFile(App().SettingPath());
    EXPECT_FALSE(App().ReadSetting());
    Write("QD_LANGUAGE English\n");
    App().ReadSetting();
}

TEST_F(Settings, RewriteKeepsOtherLinesAndEndsWithTheLanguage)
{
    // Two language lines and a commented one; the last, French, is the one in force.
    Write("first line\nQD_LANGUAGE German\n# QD_LANGUAGE note\nQD_LANGUAGE French\nlast, line\n");
    App().ReadSetting();
    ASSERT_EQ(App().GetLanguage(), VOQ::French);
    App().SaveSetting();
    // Every line holding the key is dropped, the commented one too; other lines keep their order
    // and the language line comes last.
    EXPECT_EQ(Read(), "first line\nlast, line\nQD_LANGUAGE French\n");
    Write("QD_LANGUAGE English\n");
    App().ReadSetting();
}

TEST_F(Settings, ChoicePositions)
{
    // Choice positions are not the enum values: Lithuanian sits at 11 and Italian at 10, yet 11
    // taken as a language has no position (-1), and an unknown language 99 is named "English".
    EXPECT_EQ(VOQ::LanguageToPosition(VOQ::Spanish), 19);
    EXPECT_EQ(VOQ::LanguageToPosition(VOQ::Lithuanian), 11);
    EXPECT_EQ(VOQ::LanguageToPosition(VOQ::Italian), 10);
    EXPECT_EQ(VOQ::LanguageToPosition(11), -1);
    EXPECT_EQ(VOQ::PositionToLanguage(11), VOQ::Lithuanian);
    EXPECT_EQ(VOQ::PositionToLanguage(10), VOQ::Italian);
    EXPECT_STREQ(VOQ::LanguageSettingName(99), "English");
}

TEST_F(Settings, GermanCatalogueChangesMenusButNotToolTips)
{
    // A German "ZR" catalogue beside the program; the system has no German
    // locale, which must not stop the catalogue or show a box.
    const wxString dir = App().CatalogFolder() + "/de/LC_MESSAGES";
    ASSERT_TRUE(wxFileName::Mkdir(dir, 0777, wxPATH_MKDIR_FULL));
    {
        std::ofstream po((dir + "/ZR.po").utf8_str().data());
        po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "msgid \"&File\"\nmsgstr \"&Datei\"\n\n"
              "msgid \"Open mesh\\tCtrl+O\"\nmsgstr \"Netz \xc3\xb6"
              "ffnen\\tCtrl+O\"\n\n"
              "msgid \"German\"\nmsgstr \"Deutsch\"\n";
    }
    // The test needs msgfmt on the path to compile the catalogue.
    const wxString cmd = "msgfmt -o \"" + dir + "/ZR.mo\" \"" + dir + "/ZR.po\"";
    ASSERT_EQ(std::system(cmd.utf8_str().data()), 0);

    CFIGFrame* f = Frame();
    const wxString tip = f->GetToolBar()->FindById(wxID_OPEN)->GetShortHelp();
    EXPECT_EQ(f->GetMenuBar()->GetMenuLabel(0), "&File");

    CScriptedPrompt* s = Script(f);
    SAsk pick = AskChoice("Select a language", VOQ::LanguageToPosition(VOQ::German));
    pick.cancelAt = VOQ::LanguageToPosition(VOQ::English); // the current language is pre-selected
    s->script.push_back(pick);
    Command(f, ID_HELP_LANGUAGE);
    EXPECT_TRUE(s->script.empty());
    EXPECT_EQ(App().GetLanguage(), VOQ::German);
    EXPECT_EQ(f->GetMenuBar()->GetMenuLabel(0), "&Datei");
    // The fourth UI text is the translated "Open mesh" entry, with its tab and accelerator kept.
    EXPECT_EQ(App().FrameApp().UITexts[3], wxString::FromUTF8("Netz \xc3\xb6"
                                                              "ffnen\tCtrl+O"));
    EXPECT_EQ(f->GetToolBar()->FindById(wxID_OPEN)->GetShortHelp(), tip);
    EXPECT_EQ(Read(), "QD_LANGUAGE German\n");
    // Numbers keep their point; text stays UTF-8.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");

    // Choosing the language in force changes nothing and writes nothing.
    Write("QD_LANGUAGE German\n# kept\n");
    // German is picked again: the "# kept" line survives, which shows the file was not saved
    // again.
    SAsk same = AskChoice("", VOQ::LanguageToPosition(VOQ::German));
    s->script.push_back(same);
    Command(f, ID_HELP_LANGUAGE);
    EXPECT_EQ(Read(), "QD_LANGUAGE German\n# kept\n");

    App().SetLanguage(VOQ::English);
    EXPECT_EQ(f->GetMenuBar()->GetMenuLabel(0), "&File");
}
