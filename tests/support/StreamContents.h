#pragma once
// Everything a test's stream holds, from its start, whatever was written through it or its
// descriptor.

#include <cstdio>
#include <string>

namespace tovik::test {

inline std::string StreamContents(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    return text;
}

}  // namespace tovik::test
