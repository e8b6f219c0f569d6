// Writes a realistic trace log made by our own generator: tovik-sample-trace OUT.log [RECORDS]
#include "tools/RealisticTrace.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: tovik-sample-trace OUT.log [RECORDS]\n", stderr);
        return 2;
    }
    const long records = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 200;
    if (records < 0) {
        std::fputs("tovik-sample-trace: RECORDS must be 0 or more\n", stderr);
        return 2;
    }
    tovik::tracegen::WriteRealisticTraceLog(argv[1], static_cast<std::size_t>(records));
    return 0;
}
