// The strings of DXF drawings: the code pages they are stored in, the
// "\U+XXXX" escapes and the "%%" codes of TEXT entities. Shared by the DXF
// reader and the shapes' DXF writers, so that what one writes the other reads
// back; not part of the public interface.
//
// Strings inside the library are UTF-8. Drawings up to release 2004 store
// theirs in the code page that the header variable $DWGCODEPAGE names,
// drawings from release 2007 (AC1021) on in UTF-8; either may spell a
// character as "\U+" and four hex digits (UTF-16).
#pragma once

#include <string>

namespace VOQ {
namespace detail {

// How a drawing's strings are stored.
enum EDxfCoding : int {
    DXF_UTF8 = 0,
    // No code page named, up to release 2004: UTF-8 when a string is valid
    // UTF-8 (what simple writers, and this library's writer before it named
    // its code page, write), otherwise ANSI_1252.
    DXF_UNNAMED,
    // The Windows single-byte code pages.
    DXF_CP874,
    DXF_CP1250,
    DXF_CP1251,
    DXF_CP1252,
    DXF_CP1253,
    DXF_CP1254,
    DXF_CP1255,
    DXF_CP1256,
    DXF_CP1257,
    DXF_CP1258
};

// The coding of a drawing from its header values $ACADVER (release, "AC1009")
// and $DWGCODEPAGE ("ANSI_1252"), each empty when the header lacks it. A code
// page that is not one of the Windows single-byte pages is read as ANSI_1252.
EDxfCoding DxfCoding(const std::string& acadver, const std::string& codepage);

// A string of the drawing as UTF-8: bytes decoded in the coding (a byte that
// is no valid UTF-8 in a UTF-8 drawing as ANSI_1252; a byte the code page
// does not define as U+FFFD), "\U+XXXX" escapes as their characters. NUL
// characters are left out. Never fails.
std::string DxfDecode(const std::string& raw, EDxfCoding coding);

// A UTF-8 string as a string of a drawing whose header names ANSI_1252:
// characters of that code page as its bytes, every other one as "\U+XXXX"
// (beyond the 16-bit range as the two escapes of its UTF-16 surrogate pair),
// and a backslash that would start such an escape as "\U+005C". Bytes that
// are no valid UTF-8 are kept as they are.
std::string DxfEncode(const std::string& utf8);

// The content of a TEXT entity as shown: "%%%" is "%", "%%d" "°", "%%c" "Ø"
// and "%%p" "±" (either case), read from left to right. Underline marks
// "%%U" are removed, or "%%u" where there is no "%%U"; *underline tells
// whether any was. Other "%%" codes stay as they are.
std::string DxfTextCodes(const std::string& text, bool* underline);

// A label's line as the value of a TEXT entity, in a drawing whose header
// names ANSI_1252: every "%" that another follows is written "%%%" (so that
// the pair does not read as a code; a lone "%" stays), "%%U" in front when
// underlined, then DxfEncode. DxfTextCodes of DxfDecode reads it back.
std::string DxfTextValue(const std::string& utf8, bool underline);

} // namespace detail
} // namespace VOQ
