#!/usr/bin/env bash
# Turns every ```cpp block of the README into one function of a C++ program
# that runs them all in order: the test suite builds and runs it, so the
# README's examples keep compiling and working.
# Usage: readme-examples.sh README.md out.cpp
set -euo pipefail
awk '
  /^```cpp[[:space:]]*$/ { inblock = 1; n++; body[n] = ""; next }
  /^```[[:space:]]*$/    { inblock = 0; next }
  inblock && /^#include/ { if (!(($0) in seen)) { seen[$0] = 1; incs = incs $0 "\n" } next }
  inblock                { body[n] = body[n] "    " $0 "\n" }
  END {
    printf "// Generated from the README by scripts/readme-examples.sh.\n"
    printf "#include <cstdio>\n#include <cstdlib>\n#include <string>\n#include <vector>\n%s\n", incs
    for (i = 1; i <= n; i++) printf "static void Example%d()\n{\n%s}\n\n", i, body[i]
    printf "int main()\n{\n"
    for (i = 1; i <= n; i++) printf "    Example%d();\n", i
    printf "    return 0;\n}\n"
  }
' "$1" > "$2.tmp"
mv "$2.tmp" "$2"
