#include "voq/image/EPSFrame.h"

#include <ctime>
#include <string>

namespace VOQ {

void WriteEPSHeader(std::ostream& os, int w, int h, int languageLevel)
{
    WriteEPSHeader(os, 0, 0, w, h, languageLevel);
}

void WriteEPSHeader(std::ostream& os, int x0, int y0, int x1, int y1, int languageLevel)
{
    const std::time_t now = std::time(nullptr);
    char when[32] = "\n";
    // ctime's form; ctime_r keeps the library's static buffer out of it.
    if (ctime_r(&now, when) == nullptr) when[0] = '\n', when[1] = '\0';
    // Integers through to_string: no locale may group their digits.
    os << "%!PS-Adobe-3.0 EPSF-3.0\n"
          "%%Title: none\n"
          "%%Creator: VOQ++\n"
          "%%CreationDate: "
       << when << "%%Origin: 0 0\n"
       << "%%BoundingBox: " << std::to_string(x0) << ' ' << std::to_string(y0) << ' ' << std::to_string(x1)
       << ' ' << std::to_string(y1) << '\n'
       << "%%LanguageLevel: " << std::to_string(languageLevel) << '\n'
       << "%%EndComments\n"
          "\n"
          "/BeginEPSF {\n"
          "/b4_inc_state save def\n"
          "/dict_count countdictstack def\n"
          "/op_count count 1 sub def\n"
          "userdict begin\n"
          "/showpage { } def\n"
          "0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit [] 0 setdash newpath\n"
          "/languagelevel where {pop languagelevel 1 ne {false setstrokeadjust false setoverprint} if} if\n"
          "} bind def\n"
          "\n"
          "/cp {closepath} bind def\n"
          "/fi {fill} bind def\n"
          // The ISO Latin-1 encoding with the ASCII quote, hyphen and grave
          // accent as themselves (it has the minus sign at the hyphen), and
          // "/Name lf": the font of that name from here on in it (the name
          // stays on the stack).
          "/le ISOLatin1Encoding dup length array copy dup 39 /quotesingle put dup 45 /hyphen put dup 96 "
          "/grave "
          "put def\n"
          "/lf {dup dup findfont dup /Encoding get le eq {pop pop} {dup length dict begin {1 index /FID ne "
          "{def} {pop pop} ifelse} forall /Encoding le def currentdict end definefont pop} ifelse} bind def\n"
          "/lt {lineto} bind def\n"
          "/lw {setlinewidth} bind def\n"
          "/mt {moveto} bind def\n"
          "/rf {rectfill} bind def\n"
          "/rs {rectstroke} bind def\n"
          "/sc {setrgbcolor} bind def\n"
          "/sg {setgray} bind def\n"
          "/sl {scale} bind def\n"
          "/st {stroke} bind def\n"
          "/tr {translate} bind def\n";
}

void WriteEPSTrailer(std::ostream& os)
{
    os << "\n"
          "/EndEPSF {\n"
          "count op_count sub {pop} repeat\n"
          "countdictstack dict_count sub {end} repeat\n"
          "b4_inc_state restore\n"
          "} bind def\n"
          "%%EOF\n";
}

} // namespace VOQ
