// The locked mesh file ("qdk"): a binary triangle soup with corner colours and
// identifier strings spread among the triangles, each triangle record stored
// under a fixed reordering of its 36 bytes. CglShape::SaveQDK writes it;
// CFigFile::ReadQDK turns it into a figure.
//
// Layout (little-endian): N triangles, M identifiers, colour flag C (0 or 1)
// as int32; then N entries, entry i being [identifier record when i = k * S,
// k < M, S = N / M] + 36-byte triangle record + [9 colour bytes when C = 1].
// An identifier record is an int32 length L and L bytes of text.
#pragma once

#include <string>
#include <vector>

#include "voq/foundation/Color.h"

namespace VOQ {

// Reads a locked mesh file into a triangle soup (nine floats a triangle, model
// corner order), corner colours (three a triangle, only when the file has
// them) and the identifier strings (each cut at its first zero byte).
// Triangles with a non-finite coordinate are dropped with their colours and
// counted on the standard error stream. A file that breaks the layout (bad
// counts or flag, too short, an identifier or entry running past the end)
// gives "[ReadQDK] File length error.", false and empty outputs. A file with
// no triangles is true with empty outputs.
bool ReadQDK(const wchar_t* path, std::vector<float>* soup, std::vector<SColor>* colors,
             std::vector<std::string>* ids);

} // namespace VOQ
