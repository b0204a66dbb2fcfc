#pragma once
// Text pictures for the segmentation tests: one character a pixel, one
// string a row.

#include <string>
#include <vector>

namespace SegTest {

// Pixels from text: digits are their value, '#' is 1, '.' is 0, '-' is -1.
template <class T> std::vector<T> FromText(const std::vector<std::string>& rows)
{
    std::vector<T> px;
    for (const std::string& r : rows)
        for (char c : r)
            px.push_back(static_cast<T>(c == '#' ? 1 : c == '-' ? -1 : c >= '0' && c <= '9' ? c - '0' : 0));
    return px;
}

// Pixels as text: 0 .. 9 as digits (0 as '.'), negatives as '-', others '?'.
template <class T> std::vector<std::string> ToText(const T* px, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string r;
        for (int x = 0; x < w; ++x) {
            const T v = px[y * w + x];
            r += v == T(0)                                  ? '.'
                 : v < T(0)                                 ? '-'
                 : v <= T(9) && v == T(static_cast<int>(v)) ? static_cast<char>('0' + static_cast<int>(v))
                                                            : '?';
        }
        rows.push_back(r);
    }
    return rows;
}

} // namespace SegTest
