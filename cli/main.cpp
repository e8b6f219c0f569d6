/*
 * Passes all arguments, argv[0] included, to RunTovik and returns its status.
 */
#include "cli/Commands.h"

#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv, argv + argc);
    return tovik::cli::RunTovik(args, tovik::cli::CommandIo{});
}
