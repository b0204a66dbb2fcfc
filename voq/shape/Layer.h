// SLayer, one row of the display manager's layer table: a visible flag, a DXF
// colour number, a name, and two values derived from the name (the GR code
// and a thickness in millimetres) that decide which layers the part builders
// of DXF drawings take.
#pragma once

#include <string>

namespace VOQ {

struct SLayer {
    bool visible;       // shapes on an invisible layer are not drawn
    int color;          // DXF colour number; 1..255 index colour table 12, others kept as they are
    std::string name;   // as written to files
    std::string grCode; // letters and digits after the first "GR" of the name, or empty
    int thickness;      // millimetres from the name ("3MM", "2cm"), 0 when it names none

    // Each name given here, by Set and by SetName derives the GR code and
    // the thickness again (ExtractGrThk).
    SLayer(bool visible, int color, const std::string& name);
    // Visible.
    SLayer(int color, const std::string& name);
    SLayer(const SLayer&) = default;
    SLayer& operator=(const SLayer&) = default;

    // Visible again, with the colour and name replaced.
    void Set(int color, const std::string& name);
    // Replaces the name only.
    void SetName(const std::string& name);

    // Derives both values from a name; both outputs are always written.
    // Letters and digits are the ASCII ones (bytes from 128 up are neither),
    // whatever the process's locale.
    //  - GR code: the run of letters and digits that starts after the first
    //    "GR" (case-sensitive), one separator after the mark skipped.
    //  - thickness: the digits right in front of the first "MM", else "mm",
    //    else "CM", else "cm" (only the first mark kind found counts); "MM"
    //    and "mm" count 1, "CM" and "cm" 10. 0 when the mark starts the name,
    //    no digit stands in front of it, or the value (times 10 for
    //    centimetres) does not fit an int.
    static void ExtractGrThk(const std::string& name, std::string* gr, int* thickness);
};

} // namespace VOQ
