// DXF text for the reader's tests, written as "code value" pairs, and the
// holder of the shapes a read appends.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "voq/shape/Shape.h"

namespace dxftest {

// Groups from "code value" pairs separated by '|'.
inline std::string G(const std::string& pairs)
{
    std::string out;
    std::istringstream in(pairs);
    std::string item;
    while (std::getline(in, item, '|')) {
        const size_t sp = item.find(' ');
        out += item.substr(0, sp) + "\n" + (sp == std::string::npos ? "" : item.substr(sp + 1)) + "\n";
    }
    return out;
}

// An ENTITIES section holding body, and the end of the file.
inline std::string Entities(const std::string& body)
{
    return G("0 SECTION|2 ENTITIES") + body + G("0 ENDSEC|0 EOF");
}

// The shapes a read appends, destroyed with the holder.
struct Shapes {
    std::vector<VOQ::CShape*> v;
    ~Shapes() { Clear(); }
    void Clear()
    {
        for (VOQ::CShape* s : v) delete s;
        v.clear();
    }
    template <class T> T* At(size_t i) const { return i < v.size() ? dynamic_cast<T*>(v[i]) : nullptr; }
};

} // namespace dxftest
