// The program's entry: the GUI library creates the application object
// through the factory below and runs it.
#include <wx/app.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Fig/QDApp.h"

wxAppConsole* wxCreateApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "quandrel");
    return new CQDApp;
}

wxAppInitializer wxTheAppInitializer(reinterpret_cast<wxAppInitializerFunction>(wxCreateApp));

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // A command reads, copies and welds models of hundreds of megabytes
    // several times over. Blocks that large would each be mapped afresh and
    // handed back when freed, so every copy paid its page faults again (a
    // good part of signing a large model); kept in the heap, they are reused.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    return wxEntry(argc, argv);
}
