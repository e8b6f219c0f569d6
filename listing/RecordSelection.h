#pragma once
// Which records a listing takes, by their position among the records it reads (0, 1, ...), for
// the listing of a filtered trace. An empty selection takes every record.

#include <cstddef>
#include <functional>

namespace tovik::listing {

using RecordSelection = std::function<bool(std::size_t position)>;

}  // namespace tovik::listing
