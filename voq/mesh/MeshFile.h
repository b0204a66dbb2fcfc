// STL files: readers into a triangle soup and binary writers from a soup.
// (The mesh's own writers are CMesh<float>::SaveSTL and SaveOBJ.)
//
// A soup is a flat array of floats, nine a triangle (x, y, z of its three
// corners). Binary STL, little-endian: 80-byte header (written as zeros,
// ignored on reading), 32-bit triangle count n, then n records of 50 bytes:
// normal (3 floats, ignored on reading), three corners (9 floats), a 2-byte
// attribute word (written as 0). A file of n triangles is 84 + 50 n bytes.
//
// Readers empty the soup first and fail with a line on std::cerr that says
// why; a truncated or malformed file never yields a partial soup reported as
// success. Triangles with a NaN or infinite coordinate are dropped, and the
// reader says how many on std::cerr.
#pragma once

#include <fstream>
#include <vector>

namespace VOQ {

// Reads an STL file of either kind. A file whose first five bytes are
// "solid" is tried as ASCII first, unless its length is exactly 84 + 50 n
// for the count n >= 1 stored at byte 80: then it is binary (and only
// binary). Anything else, and an ASCII reading that finds no vertex, is read
// as binary. "[ReadSTL] Failed to open: " + path when the file cannot be
// opened; every other refusal says why in the message of the reading that
// refused it.
bool ReadSTL(const wchar_t* path, std::vector<float>* soup);

// Reads an ASCII STL: every token "vertex" is followed by three numbers
// (the longest numeric prefix of each token, as the float nearest to it; a
// token without one, or out of the float range, gives 0); keywords are lower
// case. A facet's vertices are those between its "facet" and its "endfacet"
// (or the next "facet", or "endsolid"), so that one facet never changes
// another: a facet of more than three vertices keeps its first three, one of
// fewer is dropped, and each kind is reported on std::cerr with its count and
// the first such facet's number (from 1) and line:
//   "[ReadASCIISTL] Kept the first three vertices of N facets with more (the
//   first: facet K, line L).", "[ReadASCIISTL] Dropped N facets with fewer
//   than three vertices (the first: facet K, line L).".
// Vertices outside any facet run on three to a triangle, and those of such a
// run that make no whole triangle when a facet begins are dropped and
// reported the same way; at the end of the file they stay (whole vertices:
// the soup need not hold whole triangles). Failures, with the soup empty:
// "[ReadASCIISTL] No vertex: " + path when nothing is left and nothing was
// dropped; the messages above when everything was; "[ReadASCIISTL] Unexpected
// end of file: " + path when the file ends inside a vertex or inside a facet
// (after "facet" and before that facet's third vertex; a file may end after a
// complete facet without "endfacet" or "endsolid"); "[ReadASCIISTL] Failed to
// open: " + path; "[ReadASCIISTL] Insufficient memory."; "[ReadASCIISTL]
// More vertices than a soup holds." past an int float count. The soup's capacity
// may exceed its size (room never written to, taken in one go).
bool ReadASCIISTL(const wchar_t* path, std::vector<float>* soup);

// Reads a binary STL. "[ReadBinarySTL] File length error.\n" when the file is
// not 84 + 50 n bytes long or n triangles would not fit a soup with an int
// float count; "[ReadBinarySTL] No triangles.\n" for zero triangles;
// "[ReadBinarySTL] Failed to open: " + path.
bool ReadBinarySTL(const wchar_t* path, std::vector<float>* soup);

// Writes the 50-byte records of the whole triangles among the count floats
// onto an open binary stream; nothing with fewer than 9 floats. The normal is
// (p1 - p0) x (p2 - p0) made unit (left as it is when its length is 0).
void WriteSTL(std::ofstream& os, const float* soup, int count);

// Writes a complete binary STL file of count / 9 triangles. On a failure to
// open or to write: "[SaveSTL] Failed to save: " + path, the partial file
// removed, false.
bool SaveSTL(const wchar_t* path, const float* soup, int count);
// The same with who in place of "[SaveSTL]", for the writers of other classes.
bool SaveSTL(const wchar_t* path, const float* soup, int count, const char* who);

} // namespace VOQ
