#pragma once
// CImgBatch: an ordered list of image-file paths with one selected entry,
// the model behind an image browser. The selection is -1 exactly when the
// list is empty. Out-of-range indices are ignored. Only Delete and
// RenameFile touch the file system. GUI thread only.

#include <vector>
#include <wx/image.h>
#include <wx/string.h>

#include "voq/image/FltImg.h"
#include "voq/image/Img3D.h"

namespace VOQ {

class CDispMgr;

class CImgBatch {
public:
    // Progress of Create3DImg: Update shows value (0 .. count - 1) and the
    // message and returns false once the user has cancelled.
    class IProgress {
    public:
        virtual ~IProgress() = default;
        virtual bool Update(int value, const wxString& message) = 0;
    };

    CImgBatch() = default;
    CImgBatch(const CImgBatch&) = default;
    CImgBatch& operator=(const CImgBatch&) = default;

    // Other's paths after the own ones; an empty batch that receives paths
    // selects entry 0.
    void Append(const CImgBatch& other);
    void Swap(CImgBatch& other);

    int GetCount() const { return static_cast<int>(m_paths.size()); }
    int GetSel() const { return m_sel; }
    // Entry i, or the empty string out of range.
    wxString GetAt(int i) const;

    // Appends unless empty or already listed (exact comparison).
    void Add(const wxString& path);
    // Before entry i (i == count appends); no duplicate check.
    void Insert(int i, const wxString& path);
    void Replace(int i, const wxString& path);
    // Removes entry i (no file touched); -1 clears the list.
    void Clear(int i);
    // Removes the files of entries start, start + step, ... (highest first)
    // and their entries; a file that cannot be removed is reported and stays.
    void Delete(int start, int step);
    // Clamped into the list; true when the selection changed.
    bool SetSel(int i);
    // Ascending by character codes; the selection keeps its index.
    void Sort();
    // Moves entry from to index to; the selection keeps its index.
    bool Shift(int from, int to);

    // Of the selected entry; empty strings for an empty list.
    wxString GetFullPath() const;
    wxString GetFullName() const;
    wxString GetName() const;
    // The folder with volume and trailing separator.
    wxString GetPath() const;
    // Gives the selected file the name (extension and folder kept), never
    // overwriting; a name holding a path separator, or a name that is "." or
    // "..", is refused so the file never leaves its folder.
    bool RenameFile(const wxString& name);

    // Loads the selected picture into img (CFltImg::Open) after mgr has
    // dropped every shape not bound to an image; 1 when it loaded, else 0 (0
    // for an empty list). A shape file (".shp", any case) is read with its
    // picture into img and its shapes into mgr, mgr's layers kept until the
    // body replaces them (OpenSHP); imageName (may be null) receives the
    // picture's name. Then 1 when img holds pixels, else 2 when mgr holds a
    // shape, else 0. Both pointers must be valid.
    int GetFltImg(CFltImg* img, CDispMgr* mgr, wxString* imageName) const;
    // Reads the selected shape file, which must name no picture, into mgr;
    // false for an empty list, another extension, or no shape read.
    bool GetShp(CDispMgr* mgr) const;

    // Loads the selected file with the GUI library's picture readers.
    bool GetwxImage(wxImage* image) const;

    // Stacks the images of the batch into vol, mapping low..high onto
    // 0..255 (clamped), under a modal progress dialog that can cancel. The
    // first image fixes the slice size; entries that do not load as a plain
    // image file (shape files included) and images of another size are
    // skipped. The selection is restored afterwards. True when vol holds
    // voxels.
    bool Create3DImg(float low, float high, CImg3D<unsigned char>* vol);
    // The same with the caller's progress display (may be null).
    bool Create3DImg(float low, float high, CImg3D<unsigned char>* vol, IProgress* progress);

private:
    void ClampSel();

    std::vector<wxString> m_paths;
    int m_sel = -1;
};

} // namespace VOQ
