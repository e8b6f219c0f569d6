#pragma once
// The one directory in memory (/dev/shm) where a fuzzer keeps the files of its inputs, removed
// with everything in it when the process ends: at its exit, and at a signal that ends it
// (libFuzzer's interrupt and crash handlers, and the sanitizers', run after the removal). A
// process that ends without either (a sanitizer's report, libFuzzer's time-out or memory limit,
// SIGKILL) leaves its directory, which the next process of the same fuzzer removes once the one
// that made it is gone.

#include <string>
#include <string_view>

namespace tovik::fuzz {

// "/dev/shm/tovik-NAME-PID-XXXXXX", made on the first call (std::abort() when it cannot be);
// later calls return the same path, whatever their name.
const std::string& ScratchDirectory(std::string_view name);

}  // namespace tovik::fuzz
