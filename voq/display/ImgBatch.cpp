/*
 * Implements the path list behind an image browser as a vector of paths plus the index m_sel of
 * the selected one. Adding to an empty list sets m_sel to 0, and each removal shifts or clamps it
 * so it stays -1 for an empty list and a valid index otherwise. The getters, RenameFile and the
 * loaders all act on the selected entry only. Create3DImg walks the list by moving m_sel onto each
 * entry in turn and loading it through GetFltImg, then puts the selection back.
 */
#include "voq/display/ImgBatch.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/progdlg.h>

#include "voq/display/DispMgr.h"
#include "voq/display/ShapeFile.h"
#include "voq/imgproc/ImgMap.h"

namespace VOQ {

namespace {

// The extension is compared without case, so "a.SHP" counts and a name with no extension does not.
bool IsShapeFile(const wxString& path) { return wxFileName(path).GetExt().IsSameAs(wxT("shp"), false); }

// The modal dialog behind the default progress display.
class CDialogProgress : public CImgBatch::IProgress {
public:
    // An empty batch still gets a maximum of 1 for the dialog's range.
    explicit CDialogProgress(int count)
        : m_dialog(_("Creating 3D image"), _("Progress"), count > 0 ? count : 1, nullptr,
                   wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME)
    {}
    bool Update(int value, const wxString& message) override { return m_dialog.Update(value, message); }

private:
    wxProgressDialog m_dialog;
};

} // namespace

// For example, with 3 entries an m_sel of 5 becomes 2, a negative one becomes 0, and no entries
// gives -1.
void CImgBatch::ClampSel()
{
    const int n = GetCount();
    if (n == 0)
        m_sel = -1;
    else if (m_sel < 0)
        m_sel = 0;
    else if (m_sel >= n)
        m_sel = n - 1;
}

wxString CImgBatch::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_paths[static_cast<size_t>(i)] : wxString();
}

void CImgBatch::Append(const CImgBatch& other)
{
    // Appending to itself goes through a copy, because inserting a vector's own range into it may
    // reallocate and invalidate the source iterators.
    if (&other == this) {
        const std::vector<wxString> copy = m_paths;
        m_paths.insert(m_paths.end(), copy.begin(), copy.end());
    } else {
        m_paths.insert(m_paths.end(), other.m_paths.begin(), other.m_paths.end());
    }
    if (m_sel < 0 && !m_paths.empty()) m_sel = 0;
}

void CImgBatch::Swap(CImgBatch& other)
{
    m_paths.swap(other.m_paths);
    std::swap(m_sel, other.m_sel);
}

void CImgBatch::Add(const wxString& path)
{
    if (path.empty()) return;
    // The length test is a cheap first filter; the comparison is exact and case-sensitive.
    for (const wxString& p : m_paths)
        if (p.length() == path.length() && p.compare(path) == 0) return;
    m_paths.push_back(path);
    if (m_sel < 0) m_sel = 0;
}

void CImgBatch::Insert(int i, const wxString& path)
{
    if (i < 0 || i > GetCount()) return;
    // The selection index is not moved, so inserting at or before it makes it point to a different
    // path.
    m_paths.insert(m_paths.begin() + i, path);
    if (m_sel < 0) m_sel = 0;
}

void CImgBatch::Replace(int i, const wxString& path)
{
    if (i >= 0 && i < GetCount()) m_paths[static_cast<size_t>(i)] = path;
}

void CImgBatch::Clear(int i)
{
    if (i == -1) {
        m_paths.clear();
        m_sel = -1;
        return;
    }
    if (i < 0 || i >= GetCount()) return;
    m_paths.erase(m_paths.begin() + i);
    // An entry before the selection moves it down one to keep the same path selected. Removing the
    // selected entry leaves the index on its successor, and the clamp below covers the last one:
    // with 3 entries and m_sel 2, Clear(2) leaves m_sel 1.
    if (i < m_sel) --m_sel;
    if (m_sel >= GetCount()) m_sel = GetCount() - 1;
}

void CImgBatch::Delete(int start, int step)
{
    if (start < 0) start = 0;
    if (step < 1) step = 1;
    const int n = GetCount();
    if (start >= n) return;
    // The highest index start + k * step that is still in the list. For n = 10, start = 1, step =
    // 3: (10 - 1 - 1) / 3 * 3 = 6, so last = 7 and entries 7, 4, 1 go. Going downward keeps the
    // lower indices still to visit from shifting.
    const int last = start + (n - 1 - start) / step * step;
    for (int i = last; i >= start; i -= step) {
        // The selection follows the loop, so afterwards it rests on start, or on the new last
        // entry (or -1) once the list has shrunk below start.
        m_sel = i;
        // A copy, since Clear erases the element it would refer to.
        const wxString path = m_paths[static_cast<size_t>(i)];
        if (wxRemoveFile(path))
            Clear(i);
        else
            std::cerr << "[CImgBatch::Delete] Failed to delete: "
                      << wxFileName(path).GetFullName().utf8_string() << "\n";
    }
}

bool CImgBatch::SetSel(int i)
{
    const int n = GetCount();
    // For example, with 4 entries SetSel(9) selects 3.
    const int s = n == 0 ? -1 : std::clamp(i, 0, n - 1);
    if (s == m_sel) return false;
    m_sel = s;
    return true;
}

void CImgBatch::Sort()
{
    std::stable_sort(m_paths.begin(), m_paths.end(),
                     [](const wxString& a, const wxString& b) { return a.compare(b) < 0; });
}

bool CImgBatch::Shift(int from, int to)
{
    const int n = GetCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
    // Copied before the erase destroys it; because the insert happens after the removal, to is the
    // entry's final index.
    wxString moved = m_paths[static_cast<size_t>(from)];
    m_paths.erase(m_paths.begin() + from);
    m_paths.insert(m_paths.begin() + to, moved);
    return true;
}

wxString CImgBatch::GetFullPath() const
{
    return m_sel < 0 ? wxString() : m_paths[static_cast<size_t>(m_sel)];
}

wxString CImgBatch::GetFullName() const
{
    return m_sel < 0 ? wxString() : wxFileName(m_paths[static_cast<size_t>(m_sel)]).GetFullName();
}

wxString CImgBatch::GetName() const
{
    return m_sel < 0 ? wxString() : wxFileName(m_paths[static_cast<size_t>(m_sel)]).GetName();
}

wxString CImgBatch::GetPath() const
{
    return m_sel < 0 ? wxString()
                     : wxFileName(m_paths[static_cast<size_t>(m_sel)])
                           .GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

bool CImgBatch::RenameFile(const wxString& name)
{
    if (m_sel < 0 || name.empty() || name == wxT(".") || name == wxT("..")) return false;
    // The name must stay a name: no separator of any path convention.
    if (name.find_first_of(wxFileName::GetPathSeparators(wxPATH_UNIX) +
                           wxFileName::GetPathSeparators(wxPATH_WIN)) != wxString::npos)
        return false;
    const wxString& oldPath = m_paths[static_cast<size_t>(m_sel)];
    wxFileName target(oldPath);
    // Only the base name changes: "/a/old.png" renamed to "new" becomes "/a/new.png".
    target.SetName(name);
    const wxString newPath = target.GetFullPath();
    // An existing file or folder of that name is refused, and the rename itself is also told not
    // to overwrite.
    if (wxFileExists(newPath) || wxDirExists(newPath)) return false;
    if (!wxRenameFile(oldPath, newPath, false)) return false;
    // The list changes only once the file system rename has succeeded.
    m_paths[static_cast<size_t>(m_sel)] = newPath;
    return true;
}

bool CImgBatch::GetwxImage(wxImage* image) const
{
    if (m_sel < 0 || image == nullptr) return false;
    return image->LoadFile(m_paths[static_cast<size_t>(m_sel)], wxBITMAP_TYPE_ANY, -1);
}

int CImgBatch::GetFltImg(CFltImg* img, CDispMgr* mgr, wxString* imageName) const
{
    if (m_sel < 0) return 0;
    const wxString& path = m_paths[static_cast<size_t>(m_sel)];
    if (IsShapeFile(path)) {
        OpenSHP(path.wc_str(), img, mgr, true, imageName);
        if (!img->IsEmpty()) return 1;
        return mgr->Count() > 0 ? 2 : 0;
    }
    // The image-bound measuring shapes stay to measure the new image.
    mgr->Clear(-3);
    return img->Open(path) ? 1 : 0;
}

bool CImgBatch::GetShp(CDispMgr* mgr) const
{
    if (m_sel < 0 || mgr == nullptr) return false;
    const wxString& path = m_paths[static_cast<size_t>(m_sel)];
    if (!IsShapeFile(path)) return false;
    OpenSHP(path.wc_str(), mgr);
    return mgr->Count() > 0;
}

bool CImgBatch::Create3DImg(float low, float high, CImg3D<unsigned char>* vol)
{
    // The dialog lives only for this call.
    CDialogProgress dialog(GetCount());
    return Create3DImg(low, high, vol, &dialog);
}

bool CImgBatch::Create3DImg(float low, float high, CImg3D<unsigned char>* vol, IProgress* progress)
{
    if (vol == nullptr) return false;
    // restore runs on both exits, the memory failure and the normal end.
    const int saved = m_sel;
    auto restore = [&]() {
        m_sel = saved;
        ClampSel();
    };
    CFltImg img;
    CDispMgr mgr;
    std::vector<unsigned char> slice;
    int w = 0, h = 0;
    for (int i = 0; i < GetCount(); ++i) {
        m_sel = i;
        // A cancel stops the loop but keeps the slices already added, so the call can still return
        // true.
        if (progress && !progress->Update(i, _("Working on: ") + GetFullName())) break;
        // Only a result of 1 with pixels is stacked; other results skip the entry.
        if (GetFltImg(&img, &mgr, nullptr) != 1 || img.IsEmpty()) continue;
        if (w == 0) {
            w = img.Width();
            h = img.Height();
        } else if (img.Width() != w || img.Height() != h) {
            continue;
        }
        try {
            // resize and the volume's growth may throw on lack of memory, which ends the whole
            // call with false.
            slice.resize(static_cast<size_t>(w) * h);
            ImgLinear<float, unsigned char>(img.Data().Ptr(), w, h, CRect<int>(0, 0, w, h), slice.data(), w,
                                            h, CRect<int>(0, 0, w, h), low, high, 0, 255);
            vol->AddXYImg(slice.data(), w, h);
        } catch (const std::exception&) {
            std::cerr << "[CImgBatch::Create3DImg] Insufficient memory.\n";
            restore();
            return false;
        }
    }
    restore();
    return !vol->IsEmpty();
}

} // namespace VOQ
