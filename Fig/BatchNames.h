// Names and folders of the batch commands (sign, batch sign, lock, unlock),
// kept apart from the window so they can be checked on their own.
#pragma once

#include <string>
#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

namespace VOQ {
class CToken;
}

// The index number of labelling option 2: n zero-padded to as many digits as
// the smallest power of ten above count has zeros (count 9: "3"; count 10:
// "03"; count 100: "003").
wxString IndexNumber(int n, int count);

// A text from a signature, a postfix or a list line made safe as one path
// part: "/", "\\" and control characters become "_".
wxString SafeName(const wxString& text);

// True when a signature may name a pass folder and an archive: not empty
// and not "." or ".." after SafeName.
bool IsPassName(const wxString& name);

// The output name (without extension) for option, source name N and label
// text: 1, 0, negative N; 2 N_index; 3 and above N_label (made safe).
wxString SignedName(const wxString& source, int option, const wxString& index, const wxString& label);

// The folder parts of a source file below the batch root, rootParts being
// the number of the root's own folder parts; empty without a root.
wxArrayString PartsBelowRoot(const wxString& sourceFolder, int rootParts);

// Number of folder parts of a folder path.
int FolderPartCount(const wxString& folder);

// out with parts appended as sub-folders.
wxString AppendFolders(const wxString& out, const wxArrayString& parts);

// Creates folder with all missing parents (permissions 0777 less the umask);
// true when it exists afterwards.
bool MakeFolder(const wxString& folder);

// UTF-8 of a text typed by the user; false when it does not convert.
bool AnswerToUtf8(const wxString& answer, std::string* out);
// A wide string from UTF-8 bytes read from a file; false when they do not
// decode.
bool Utf8ToText(const std::string& bytes, wxString* out);

// The labelling answer: option (its first token read as a decimal integer as
// far as its digits go, 0 otherwise) and postfix (second to last token with
// the delimiters between as typed).
void ParseLabelAnswer(const std::string& utf8, int* option, std::string* postfix);

// The identifiers of a lock list: the first token of each line when it is
// bracketed by "(" ")" or "{" "}" and longer than one character.
std::vector<std::string> ParseIdentifiers(const VOQ::CToken& list);

// One random signature of letters characters from "0".."9", "A".."Z", the
// first a letter, different from every earlier one (drawn anew until it
// is). letters must be at least 1 and fewer signatures than 36^(letters - 1)
// must exist already.
wxString DrawSignature(int letters, const std::vector<wxString>& earlier);

// Sorts signatures ascending by character codes (an exchange sort).
void SortSignatures(std::vector<wxString>* list);
