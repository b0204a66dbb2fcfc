// Signing: File > Sign asks for the signature, the labelling option and the
// output folder; Sign runs one pass over the batch with one bitmap (batch
// signing runs it once per signature).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "Fig/BatchNames.h"
#include "Fig/FIGFrame.h"
#include "Fig/QDApp.h"
#include "voq/foundation/FileStream.h"
#include "voq/image/Img2D.h"
#include "voq/shape/TextDisp.h"

namespace {

const char* const kLabelPrompt = "Select a labeling option for the signed model.\n\n1: Original name.\n2: "
                                 "Original name _ Index number.\n3: "
                                 "Original name _ Signature.\n4: Original name _ Any text.\n\nExample: 4 "
                                 "hello (Option 4, postfix: hello)\n\nIf "
                                 "using Option 1, do not export the signed\nmodels to the source folder; "
                                 "otherwise,\nthe master models will be "
                                 "overwritten.\n";

// An archive of one pass: made before the first model is read, entries added
// as models are written, checked after closing. It is written under a new
// name beside its path and put in place only once complete, so that a failed
// pass leaves an archive of an earlier one as it was.
class CArchive {
public:
    explicit CArchive(const wxString& path) : m_path(path)
    {
        if (path.empty()) return;
        m_failed = true;
        if (!m_save.Begin(path.ToStdWstring())) return;
        // Opened here by its UTF-8 name: the GUI library would convert the
        // name by the locale's rules.
        FILE* fp = std::fopen(m_save.WritePath().c_str(), "wb");
        if (fp == nullptr) {
            m_save.Abandon(errno);
            return;
        }
        m_ffile.Attach(fp, path);
        m_file = std::make_unique<wxFFileOutputStream>(m_ffile);
        m_zip = std::make_unique<wxZipOutputStream>(*m_file, -1, wxConvUTF8);
        m_failed = false;
    }
    // Left without Close (an exception in the pass): the archive is
    // abandoned, an earlier one at its path kept; the members go in the
    // order that lets the new name be removed last.
    ~CArchive() = default;

    // Copies the file at source into the entry name; false when it fails.
    bool Add(const wxString& name, const wxString& source)
    {
        if (!m_zip) return false;
        wxFFileInputStream in(source);
        if (!in.IsOk()) return false;
        if (!m_zip->PutNextEntry(new wxZipEntry(name, wxDateTime::Now()))) return false;
        m_zip->Write(in);
        return m_zip->CloseEntry();
    }

    // Writes the directory, closes and puts the archive in place; on failure
    // the "Failed to save: " line, and the file it was to replace as it was.
    bool Close()
    {
        if (!m_zip && !m_failed) return true;
        bool ok = !m_failed;
        int err = 0;
        if (m_zip) {
            ok = m_zip->Close() && ok;
            if (!ok) err = errno;
            m_zip.reset();
            ok = m_file->IsOk() && ok;
            m_file.reset();
            // Closed here: the GUI library's file keeps a stream whose close
            // failed and closes it again when destroyed.
            FILE* fp = m_ffile.fp();
            m_ffile.Detach();
            if (std::fclose(fp) != 0 && ok) {
                ok = false;
                err = errno;
            }
            ok = m_save.Commit(ok, err);
        }
        m_failed = false;
        if (!ok) {
            VOQ::OutWchar(std::cerr << "[CFIGFrame::Sign] Failed to save: ", m_path.ToStdWstring()) << '\n';
            wxLogError("%s", SaveFailureLine(m_path));
        }
        return ok;
    }

private:
    wxString m_path;
    VOQ::CFileSave m_save;
    wxFFile m_ffile;
    std::unique_ptr<wxFFileOutputStream> m_file;
    std::unique_ptr<wxZipOutputStream> m_zip;
    bool m_failed = false; // the archive could not be begun
};

} // namespace

bool CFIGFrame::RenderSignature(const wxString& text, VOQ::CImg2D<char>* bitmap)
{
    VOQ::SFontInfo font;
    font.pointSize = 96;
    font.family = 70;
    font.style = 90;
    font.weight = 400;
    font.underline = 0;
    std::snprintf(font.faceName, sizeof font.faceName, "%s", "Arial");
    VOQ::CTextDisp shape(text, VOQ::CPt2D<double>(0, 0), 0, VOQ::EHorAlign(0), VOQ::EVerAlign(0), font,
                         VOQ::SColor(250, 50, 100), false);
    return shape.GetTextImage(bitmap);
}

bool CFIGFrame::AskUtf8(const wxString& message, const wxString& caption, const wxString& initial,
                        std::string* utf8)
{
    wxString answer;
    if (!m_pPrompt->GetText(this, message, caption, initial, &answer) || answer.empty()) return false;
    if (!AnswerToUtf8(answer, utf8)) {
        m_pPrompt->Message(this, _("The answer cannot be read as text."), caption, wxOK | wxICON_ERROR);
        return false;
    }
    return true;
}

bool CFIGFrame::AskLabel(const wxString& caption, int* option, std::string* postfix)
{
    std::string utf8;
    if (!AskUtf8(wxGetTranslation(kLabelPrompt), caption, "4 Quandrel", &utf8)) return false;
    ParseLabelAnswer(utf8, option, postfix);
    return true;
}

void CFIGFrame::OnFileSign(wxCommandEvent&)
{
    Guarded("OnFileSign", [&] { DoFileSign(); });
}

void CFIGFrame::DoFileSign()
{
    wxString sig;
    if (!m_pPrompt->GetText(this, _("Enter signature."), Tr(4), wxEmptyString, &sig) || sig.empty()) return;
    sig.Replace(" ", "\n");
    VOQ::CImg2D<char> bitmap;
    if (!RenderSignature(sig, &bitmap)) return;
    int option = 0;
    std::string postfix;
    if (!AskLabel(Tr(4), &option, &postfix)) return;
    const wxString out = m_pPrompt->GetFolder(this, _("Export signed mesh"));
    if (out.empty()) return;
    std::unique_ptr<IProgress> progress =
        m_pPrompt->StartProgress(this, Tr(4), _("Progress"), static_cast<int>(m_vBatch.size()));
    wxString label = sig;
    if (option == 4)
        label = wxString::FromUTF8(postfix.data(), postfix.size());
    else if (option == 3)
        label.Replace("\n", "_");
    m_vPaired.clear();
    m_claimed.clear();
    Sign(bitmap, option, 0, 1, out, wxEmptyString, label, *progress, 0);
    m_claimed.clear();
}

void CFIGFrame::Sign(const VOQ::CImg2D<char>& bitmap, int option, int pass, int passCount,
                     const wxString& outFolder, const wxString& archivePath, const wxString& label,
                     IProgress& progress, int offset)
{
    CArchive archive(archivePath);
    const bool rooted = !m_strBatchRoot.empty();
    const int count = rooted ? passCount : static_cast<int>(m_vBatch.size());
    const int rootParts = rooted ? FolderPartCount(m_strBatchRoot) : 0;
    VOQ::CMesh<float> mesh;
    std::vector<float> soup;
    std::vector<VOQ::SColor> colors;
    for (size_t i = 0; i < m_vBatch.size(); ++i) {
        wxString folder, name, ext;
        wxFileName::SplitPath(m_vBatch[i], &folder, &name, &ext);
        const int pos = offset + static_cast<int>(i);
        if (!progress.Update(pos, _("Working on: ") + name)) break;
        // One model can take seconds a stage: between stages the dialog
        // repaints and a cancel leaves the model unwritten.
        if (!ReadBatchFile(pos)) {
            m_vPaired.emplace_back();
            continue;
        }
        if (!progress.Tick()) break;
        if (!GetMesh(&mesh)) {
            m_vPaired.emplace_back();
            continue;
        }
        wxString dir;
        const bool haveDir = OutputFolder(outFolder, folder, rootParts, &dir);
        const int n = rooted ? pass + 1 : static_cast<int>(i) + 1;
        const wxString outName = SignedName(name, option, IndexNumber(n, count), label);

        const VOQ::CCube<float> c = mesh.BoundingCube();
        const float v = (c.right - c.left) * (c.bottom - c.top) * (c.back - c.front);
        const double len = 0.01 * std::pow(static_cast<double>(v), 0.333);
        if (!progress.Tick()) break;
        const int floats = mesh.Densify(len, &soup, &colors);
        if (!progress.Tick()) break;
        if (floats > 0 && floats / 9 > mesh.FaceCount())
            mesh.SetMesh(soup.data(), floats, colors.empty() ? nullptr : colors.data());
        if (!progress.Tick()) break;
        if (!mesh.Watermark(bitmap.Ptr(), bitmap.Width(), bitmap.Height())) {
            m_vPaired.emplace_back();
            continue;
        }
        if (!progress.Tick()) break;
        const wxString outExt = mesh.HasColor() ? "obj" : "stl";
        const wxString full = wxFileName(dir, outName, outExt).GetFullPath();
        if (ClaimOutput(full)) {
            m_vPaired.emplace_back();
            continue;
        }
        const bool saved =
            haveDir && (mesh.HasColor() ? mesh.SaveOBJ(full.wc_str()) : mesh.SaveSTL(full.wc_str()));
        if (!saved) {
            wxLogError("%s", SaveFailureLine(full));
            m_vPaired.emplace_back();
            continue;
        }
        m_vPaired.push_back(full);
        if (!archivePath.empty()) {
            wxString entry;
            if (rooted)
                for (const wxString& part : PartsBelowRoot(folder, rootParts)) entry += part + "/";
            entry += outName + "." + outExt;
            archive.Add(entry, full);
        }
    }
    archive.Close();
    ReadBatchFile(m_nCurIndex);
}
