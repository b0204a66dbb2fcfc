/*
 * Helpers that turn batch state and user answers into file names, folders and lists: index
 * numbers, path-safe names, output names by labelling option, folder parts mirrored below a batch
 * root, folder creation, UTF-8 conversion, parsing of the labelling answer and of lock lists, and
 * random signatures that do not repeat. The functions share no state and may be called in any
 * order. DrawSignature draws from std::rand, so its sequence follows whatever seed rand has at the
 * time.
 */
#include "Fig/BatchNames.h"

#include <cstdlib>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"

wxString IndexNumber(int n, int count)
{
    // p grows to the first power of ten above count; long long lets p reach ten times a count near
    // the int limit without overflow.
    long long p = 10;
    while (p <= count) p *= 10;
    // Adding p puts a leading 1 in front of n's zero-padded digits, which Mid(1) drops: count 99,
    // n 7 gives p 100, "107", then "07".
    const wxString s = wxString::Format("%lld", p + n);
    return s.Mid(1);
}

wxString SafeName(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const unsigned v = static_cast<unsigned>(c.GetValue());
        // Replaces one for one, so the length is unchanged: separators, C0 controls below 0x20,
        // DEL and the C1 range 0x80 to 0x9f each become "_". Dots are kept, which is why
        // IsPassName checks them.
        if (c == '/' || c == '\\' || v < 0x20 || v == 0x7f || (v >= 0x80 && v < 0xa0))
            out += '_';
        else
            out += c;
    }
    return out;
}

bool IsPassName(const wxString& name)
{
    const wxString s = SafeName(name);
    // "." and ".." survive SafeName unchanged and would name the folder itself or its parent
    // rather than a new pass folder.
    return !s.empty() && s != "." && s != "..";
}

wxString SignedName(const wxString& source, int option, const wxString& index, const wxString& label)
{
    // The index is used as given, not passed through SafeName.
    if (option == 2) return source + "_" + index;
    if (option >= 3) return source + "_" + SafeName(label);
    return source;
}

int FolderPartCount(const wxString& folder)
{
    return static_cast<int>(wxFileName::DirName(folder).GetDirCount());
}

wxArrayString PartsBelowRoot(const wxString& sourceFolder, int rootParts)
{
    wxArrayString out;
    // DirName treats the whole path as a folder, so every part counts, including the last one.
    const wxArrayString parts = wxFileName::DirName(sourceFolder).GetDirs();
    // A negative rootParts starts at 0, and one at or above the part count gives an empty list.
    // Root /data/models (2 parts), source /data/models/a/b: parts data, models, a, b; from index 2
    // this keeps a and b.
    for (size_t i = rootParts < 0 ? 0 : static_cast<size_t>(rootParts); i < parts.size(); ++i)
        out.Add(parts[i]);
    return out;
}

wxString AppendFolders(const wxString& out, const wxArrayString& parts)
{
    // DirName makes out count as a folder even without a trailing separator, so the parts go below
    // it rather than replacing its last name.
    wxFileName fn = wxFileName::DirName(out);
    for (const wxString& p : parts) fn.AppendDir(p);
    return fn.GetPath();
}

bool MakeFolder(const wxString& folder)
{
    // An existing folder counts as success without any call to Mkdir.
    if (wxFileName::DirExists(folder)) return true;
    return wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
}

bool AnswerToUtf8(const wxString& answer, std::string* out)
{
    return VOQ::WcharToUtf8(answer.ToStdWstring(), out);
}

bool Utf8ToText(const std::string& bytes, wxString* out)
{
    out->clear();
    // Empty bytes are a success with empty text; only non-empty bytes that decode to nothing are a
    // failure.
    if (bytes.empty()) return true;
    *out = wxString::FromUTF8(bytes.data(), bytes.size());
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so emptiness after
    // non-empty input signals the failure.
    return !out->empty();
}

void ParseLabelAnswer(const std::string& utf8, int* option, std::string* postfix)
{
    VOQ::CToken tk;
    tk.AddString(utf8);
    *option = 0;
    // Both outputs are reset first, so the early return below leaves option 0 and an empty
    // postfix.
    postfix->clear();
    if (tk.LineCount() == 0 || tk.TokenCount(0) == 0) return;
    // Digits from the token's start only: "4x" is 4, "x" is 0.
    const std::string first = tk.GetToken(0, 0);
    size_t i = 0;
    // One leading sign is skipped before the digit test, so "-3" is read by ToInt, while a lone
    // "-" leaves option at 0.
    if (i < first.size() && (first[i] == '+' || first[i] == '-')) ++i;
    if (i < first.size() && first[i] >= '0' && first[i] <= '9') *option = tk.ToInt(0, 0);
    *postfix = tk.GetTokensAfter(0, 0);
}

std::vector<std::string> ParseIdentifiers(const VOQ::CToken& list)
{
    std::vector<std::string> ids;
    for (int r = 0; r < list.LineCount(); ++r) {
        if (list.TokenCount(r) == 0) continue;
        const std::string t = list.GetToken(r, 0);
        // Shorter tokens cannot hold both brackets; "()" has two characters and is kept.
        if (t.size() < 2) continue;
        // Only the first token of each line is looked at; the rest of the line is ignored.
        if ((t.front() == '(' && t.back() == ')') || (t.front() == '{' && t.back() == '}')) ids.push_back(t);
    }
    return ids;
}

wxString DrawSignature(int letters, const std::vector<wxString>& earlier)
{
    wxString s;
    for (;;) {
        s.clear();
        for (int i = 0; i < letters; ++i) {
            // Each value 0 to 35 maps to a digit for 0 to 9 and a capital letter for 10 to 35.
            int c = std::rand() % 36;
            // The first character is drawn again while it would be a digit.
            if (i == 0)
                while (c <= 9) c = std::rand() % 36;
            s += static_cast<wxChar>(c < 10 ? '0' + c : 'A' + (c - 10));
        }
        bool seen = false;
        for (const wxString& e : earlier)
            if (e == s) {
                seen = true;
                break;
            }
        // A repeat throws the whole string away and draws all characters again; every attempt
        // compares against every earlier signature.
        if (!seen) return s;
    }
}

void SortSignatures(std::vector<wxString>* list)
{
    std::vector<wxString>& v = *list;
    // For each position i, any later smaller element is swapped into i, so i ends holding the
    // minimum of the rest. compare orders by character code, so digits sort before capital
    // letters.
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            if (v[j].compare(v[i]) < 0) std::swap(v[i], v[j]);
}
