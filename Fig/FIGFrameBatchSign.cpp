// Batch signing: a folder batch signed once per signature, the signatures
// read from a list file or drawn at random, each pass into its own folder
// and optionally its own zip archive.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <set>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "Fig/BatchNames.h"
#include "Fig/FIGFrame.h"
#include "Fig/QDApp.h"
#include "voq/foundation/FileStream.h"
#include "voq/foundation/Token.h"
#include "voq/image/Img2D.h"

namespace {

// The longest random signature: a file name of 255 bytes less ".zip".
const int kMaxLetters = 251;

// Writes the drawn signatures sorted, one a line; checked after closing.
void SaveRandomList(std::vector<wxString> list, const wxString& folder)
{
    SortSignatures(&list);
    const wxString path = wxFileName(folder, "Random signature.txt").GetFullPath();
    VOQ::COutFile os;
    if (!VOQ::OpenFileStream(os, path.ToStdWstring(), std::ios::binary)) {
        VOQ::OutWchar(std::cerr << "[CFIGFrame::OnBatchSign] Failed to save: ", path.ToStdWstring()) << '\n';
        return;
    }
    for (const wxString& s : list) {
        const wxScopedCharBuffer b = s.utf8_str();
        os.write(b.data(), static_cast<std::streamsize>(b.length()));
        os.put('\n');
    }
    if (!VOQ::FinishFileWrite(os, path.wc_str(), "[CFIGFrame::OnBatchSign]"))
        wxLogError("%s", SaveFailureLine(path));
}

} // namespace

void CFIGFrame::OnBatchSign(wxCommandEvent&)
{
    Guarded("OnBatchSign", [&] { DoBatchSign(); });
}

void CFIGFrame::DoBatchSign()
{
    const wxString caption = Tr(12);
    const long long B = static_cast<long long>(m_vBatch.size());
    const int choice =
        m_pPrompt->YesNo(this, _("Yes: Read signatures from a text file;\n\nNo: Generate random signatures."),
                         caption, _("&Yes"), _("&No"));
    const bool random = choice == wxNO;
    if (!random && choice != wxYES) return;
    int S = 0, L = 0;
    VOQ::CToken list;
    if (random) {
        std::string utf8;
        if (!AskUtf8(_("Enter the number of signatures and\nthe number of letters in a siguature.\n\n"
                       "Example: 10 3 (10 signatures,\n3 letters per signature).\n"),
                     caption, "10 3", &utf8))
            return;
        VOQ::CToken tk;
        tk.AddString(utf8);
        S = tk.ToInt(0, 0);
        L = tk.ToInt(0, 1);
        if (S < 0) {
            m_pPrompt->Message(this, _("The number of signatures cannot be negative."), caption,
                               wxOK | wxICON_ERROR);
            return;
        }
        // L - 1 in double: the smallest int letter count must not wrap.
        if (S >= std::pow(36.0, static_cast<double>(L) - 1)) {
            m_pPrompt->Message(this, _("Increase the number of letters."), caption, wxOK | wxICON_ERROR);
            return;
        }
        // A signature names its pass folder and its archive (with ".zip"):
        // longer than a file name may be, it could never make a pass, and
        // a typed count must not draw a string of gigabytes.
        if (L > kMaxLetters) {
            m_pPrompt->Message(this, _("Decrease the number of letters."), caption, wxOK | wxICON_ERROR);
            return;
        }
    } else {
        wxArrayString files;
        if (!m_pPrompt->GetOpenFiles(this, _("Select a text file of a list of signatures"),
                                     _("Text file (*.txt)|*.txt;*.TXT|All files (*)|*"), false, &files))
            return;
        if (!list.Open(files[0].wc_str())) {
            m_pPrompt->Message(this, _("Failed to open the signature file."), caption, wxOK | wxICON_ERROR);
            return;
        }
        S = list.LineCount();
    }
    if (static_cast<long long>(S) * B > INT_MAX) {
        m_pPrompt->Message(this, _("Too many signatures for this batch."), caption, wxOK | wxICON_ERROR);
        return;
    }
    int option = 0;
    std::string postfix;
    if (!AskLabel(caption, &option, &postfix)) return;
    const wxString out = m_pPrompt->GetFolder(this, _("Export signed mesh"));
    if (out.empty()) return;
    const bool zip = m_pPrompt->Message(this, _("Create a zip file for each signature?"), caption,
                                        wxYES_NO | wxICON_QUESTION) == wxYES;
    std::unique_ptr<IProgress> progress =
        m_pPrompt->StartProgress(this, caption, _("Progress"), static_cast<int>(S * B));
    m_vPaired.clear();
    m_claimed.clear();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    std::vector<wxString> drawn;
    std::set<wxString> used;
    for (int k = 0; k < S; ++k) {
        wxString T;
        if (random) {
            T = DrawSignature(L, drawn);
            drawn.push_back(T);
        } else {
            if (list.TokenCount(k) == 0) continue;
            if (!Utf8ToText(list.GetTokens(k), &T)) {
                LogError(wxString::Format(_("Line %d of the signature file cannot be read as text."), k + 1));
                continue;
            }
        }
        // Names on disk never leave the output folder; the text itself is
        // rendered as it was given.
        const wxString safe = SafeName(T);
        if (!IsPassName(T)) {
            LogError(_("No folder can be named after the signature: ") + T);
            continue;
        }
        if (!used.insert(safe).second) {
            LogError(_("Skipped, the signature was already used in this run: ") + T);
            continue;
        }
        const wxString archive = zip ? wxFileName(out, safe + ".zip").GetFullPath() : wxString();
        const wxString passFolder = wxFileName(wxFileName::DirName(out).GetPath(), safe).GetFullPath();
        wxString text = T;
        text.Replace(" ", "\n");
        VOQ::CImg2D<char> bitmap;
        if (!RenderSignature(text, &bitmap)) continue;
        wxString label = text;
        if (option == 4)
            label = wxString::FromUTF8(postfix.data(), postfix.size());
        else if (option == 3)
            label.Replace("\n", "_");
        Sign(bitmap, option, k, S, passFolder, archive, label, *progress, static_cast<int>(k * B));
    }
    m_claimed.clear();
    if (random) SaveRandomList(drawn, out);
}
