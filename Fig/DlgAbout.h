// The About box: program icon, product name in large type, OK, links to the
// website and the contact address, and the build date and time.
#pragma once

#include <wx/dialog.h>

class wxBitmap;

class Dlg_About : public wxDialog {
public:
    Dlg_About(wxWindow* parent, const wxBitmap& bitmap, const wxString& name);

    // The contact values for a name: the maker's ("Tarvo"), the product's
    // ("Quandrel"), else no website and the general address.
    static void ContactFor(const wxString& name, wxString* website, wxString* email);
};
