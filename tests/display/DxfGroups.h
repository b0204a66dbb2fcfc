// DXF text for the reader's tests, written as "code value" pairs.
#pragma once

#include <sstream>
#include <string>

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

} // namespace dxftest
