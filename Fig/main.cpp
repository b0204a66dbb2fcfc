// The program's entry: the GUI library creates the application object
// through the factory below and runs it.
#include <wx/app.h>

#include "Fig/QDApp.h"

wxAppConsole* wxCreateApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "quandrel");
    return new CQDApp;
}

wxAppInitializer wxTheAppInitializer(reinterpret_cast<wxAppInitializerFunction>(wxCreateApp));

int main(int argc, char** argv) { return wxEntry(argc, argv); }
