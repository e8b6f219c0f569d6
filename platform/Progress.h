#pragma once
// Long work (loading a large trace log, writing a large listing) tells whoever waits for it how
// far it has come and learns whether to go on. The windows show it in a progress dialog with a
// Cancel button; the CLI and the tests pass nothing, or a script.

#include <cstdint>
#include <functional>

namespace tovik::platform {

// done of total, in the work's own units (bytes of the file it reads); false asks the work to
// stop as soon as it can, undoing what it has half done.
using ProgressCallback = std::function<bool(std::uint64_t done, std::uint64_t total)>;

}  // namespace tovik::platform
