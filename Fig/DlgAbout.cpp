/*
 * A modal About dialog built entirely in its constructor: a header row with the bitmap, the name
 * in enlarged type and a default OK button, above a two-column grid of website link, mail link and
 * a read-only build stamp. Both link targets come from ContactFor, which is static, so the mapping
 * can be called without creating a dialog. Sizers own the layout, and SetSizerAndFit sizes the
 * dialog to its content.
 */
#include "Fig/DlgAbout.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void Dlg_About::ContactFor(const wxString& name, wxString* website, wxString* email)
{
    // Names are matched exactly and case-sensitively; any other name gets an empty website and the
    // general mail address.
    if (name == "Tarvo") {
        *website = "www.tarvo.example";
        *email = "contact@tarvo.example";
    } else if (name == "Quandrel") {
        *website = "www.tarvo.example/quandrel";
        *email = "quandrel@tarvo.example";
    } else {
        *website = wxEmptyString;
        *email = "info@tarvo.example";
    }
}

Dlg_About::Dlg_About(wxWindow* parent, const wxBitmap& bitmap, const wxString& name)
    : wxDialog(parent, wxID_ANY, _("About"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    wxStaticText* nameLabel =
        new wxStaticText(this, wxID_ANY, name, wxDefaultPosition, wxDefaultSize, 0, "name");
    wxFont font = nameLabel->GetFont();
    // The name is drawn six points larger than the label's default font.
    font.SetPointSize(font.GetPointSize() + 6);
    nameLabel->SetFont(font);
    wxButton* ok = new wxButton(this, wxID_OK, "&Ok");
    // As the default button, OK is the one the Enter key presses.
    ok->SetDefault();

    wxString website, email;
    ContactFor(name, &website, &email);
    wxStaticBitmap* picture = new wxStaticBitmap(this, wxID_ANY, bitmap);
    const long linkStyle = wxHL_ALIGN_LEFT | wxBORDER_NONE | wxHL_CONTEXTMENU;
    // The link target is the shown website with an https scheme put in front; the mail link below
    // uses a mailto scheme in the same way.
    wxHyperlinkCtrl* web = new wxHyperlinkCtrl(this, wxID_ANY, website, "https://" + website,
                                               wxDefaultPosition, wxSize(250, -1), linkStyle, "website");
    wxHyperlinkCtrl* mail = new wxHyperlinkCtrl(this, wxID_ANY, email, "mailto:" + email, wxDefaultPosition,
                                                wxSize(250, -1), linkStyle, "email");
    // __DATE__ and __TIME__ are fixed when this file is compiled. The read-only field lets the
    // stamp be selected and copied but not changed.
    const wxString built = wxString(__DATE__) + " " + __TIME__;
    wxTextCtrl* build = new wxTextCtrl(this, wxID_ANY, built, wxDefaultPosition, wxSize(250, -1),
                                       wxTE_READONLY, wxDefaultValidator, "built");

    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(picture, 0, wxALIGN_CENTER_VERTICAL);
    // The two stretch spacers push the bitmap to the left edge and OK to the right edge, with the
    // name centred between them.
    top->AddStretchSpacer();
    top->Add(nameLabel, 0, wxALIGN_CENTER_VERTICAL);
    top->AddStretchSpacer();
    top->Add(ok, 0, wxALIGN_CENTER_VERTICAL);

    // Two columns with 10-pixel gaps, so items are added in pairs: each row label, then its
    // control.
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 10, 10);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Website"), wxDefaultPosition, wxDefaultSize, 0, "rowlabel"),
              0, wxALIGN_CENTER_VERTICAL);
    grid->Add(web, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Email")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(mail, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Built on")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(build, 0, wxALIGN_CENTER_VERTICAL);

    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND | wxALL, 10);
    column->Add(grid, 0, wxEXPAND | wxALL, 10);
    // The outer column adds a 10-pixel border around both blocks before the dialog is fitted to
    // them.
    SetSizerAndFit(column);
}
