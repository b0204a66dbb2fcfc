// SaveEPS: an EPS picture (language level 2) of a float image with the
// annotation shapes of a display manager drawn over it.
#pragma once

namespace VOQ {

class CFltImg;
class CDispMgr;

// The bounding box is "0 0 w h" with the image's size, or without image data
// the canvas size of mgr (each + 0.5, truncated), grown to whole numbers
// that hold the ink the shapes put beyond it (their strokes with half their
// width and their miter joins, their texts in the fonts PostScript draws
// them with; see EPSInk.h): its lower left then lies below 0 where ink does.
// Nothing is moved for it. The box is found as the body is written, and
// written over the header's box line at the end, which is as long as the
// widest box's (its numbers padded with blanks). The image body comes
// first, then the shapes in canvas coordinates (y down). False without a
// file when neither image data nor a shape exists; false with "[SaveEPS]
// The canvas is too large for the bounding box: " and the path when the
// canvas box would pass the int range (or is not a number); false with
// "[SaveEPS] The drawing reaches beyond the range of the bounding box: "
// and the path when the ink would (the file written is removed); false with
// "[SaveEPS] Failed to save: " and the path when the file cannot be opened
// or written (a partial file is removed). A destination that cannot seek (a
// pipe) gets the same document, its body held until the box is known. Both
// pointers must be valid.
bool SaveEPS(const wchar_t* path, CFltImg* img, CDispMgr* mgr);

} // namespace VOQ
