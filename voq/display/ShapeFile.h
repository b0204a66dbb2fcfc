// The shape file: the display manager's own text format (canvas, canvas
// colour, layer table and shape list), with an optional picture stored in a
// file of its own beside it.
#pragma once

#include <wx/string.h>

namespace VOQ {

class CDispMgr;
class CFltImg;

// Reads a shape file and the picture it names into image (freed first).
// keepLayers clears the manager with Clear(-2) instead of Clear(-1) first
// (the body replaces the layer table whenever it is reached). The picture
// must be a plain file name beside the shape file. imageName (may be null)
// receives the picture's name. A file naming a picture gives true once the
// picture opened, with or without shapes.
bool OpenSHP(const wchar_t* path, CFltImg* image, CDispMgr* manager, bool keepLayers, wxString* imageName);
// Reads a shape file that names no picture; true when it held shapes.
bool OpenSHP(const wchar_t* path, CDispMgr* manager);
// Writes the shape file and, when imageName is given and image holds pixels,
// the picture beside it under that plain name. An empty shape list writes no
// shape file: the picture alone is saved (its result), or false without one.
// False when the name is not a plain file name, does not convert, or the
// picture or the shape file cannot be written (nothing left behind).
bool SaveSHP(const wchar_t* path, const wchar_t* imageName, CFltImg* image, CDispMgr* manager);
bool SaveSHP(const wchar_t* path, CDispMgr* manager);

} // namespace VOQ
