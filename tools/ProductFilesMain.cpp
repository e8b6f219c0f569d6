// Writes the product files the information sheet reads its versions from: fennisdn.dll,
// drivers/fenntav.sys and drivers/fennline.sys, each a small PE image with a version resource.
// Usage: tovik-product-files DIRECTORY (res/system is made with it).

#include "tools/VersionImage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The path is relative to the output directory and may name a subdirectory, which WriteProductFile
// creates.
struct ProductFile {
    const char* path;
    tovik::tools::VersionStrings strings;
};

// The product version is the same throughout while the file versions differ; only the first entry
// has a ProductName.
const ProductFile kProductFiles[] = {
    {"fennisdn.dll",
     {{"CompanyName", "Fenn Intl"},
      {"FileDescription", "Fenn ISDN support library (simulated)"},
      {"FileVersion", "1.28.4"},
      {"ProductName", "Fenn Tarnwell PCI ISDN Adapter"},
      {"ProductVersion", "3.1.3.7"}}},
    {"drivers/fenntav.sys",
     {{"CompanyName", "Fenn Intl"},
      {"FileDescription", "FennTav adapter driver (simulated)"},
      {"FileVersion", "2.4.11"},
      {"ProductVersion", "3.1.3.7"}}},
    {"drivers/fennline.sys",
     {{"CompanyName", "Fenn Intl"},
      {"FileDescription", "FennLine line driver (simulated)"},
      {"FileVersion", "2.4.9"},
      {"ProductVersion", "3.1.3.7"}}},
};

bool WriteProductFile(const std::filesystem::path& directory, const ProductFile& file)
{
    const std::filesystem::path path = directory / file.path;
    std::error_code error;
    // The error is not looked at here: if the directory is missing after this, opening the file
    // fails and the check on the stream reports it.
    std::filesystem::create_directories(path.parent_path(), error);
    const tovik::tools::Bytes image = tovik::tools::PeImage(file.strings);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffer, so the test below catches a late write error as well as a failed
    // open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "tovik-product-files: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovik-product-files DIRECTORY\n");
        return 2;
    }
    // Stops at the first failure with exit code 1, leaving the files already written in place;
    // wrong usage gives 2.
    for (const ProductFile& file : kProductFiles)
        if (!WriteProductFile(argv[1], file))
            return 1;
    return 0;
}
