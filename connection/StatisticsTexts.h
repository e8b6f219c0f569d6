#pragma once
// The texts of the statistics form, built from the document's statistics objects: the line block
// (type, last change) and the two link blocks (type, last change, MTU and ten counters), each
// field with its label. The desktop form and the CLI show the same.

#include "connection/CLineStats.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovik::connection {

struct StatisticsField {
    std::string_view label;
    std::string text;
};

struct StatisticsBlock {
    std::string_view heading;
    std::vector<StatisticsField> fields;
};

// Line, link 1 and link 2, in the form's order. Link 2 is built whatever the number of links.
std::vector<StatisticsBlock> BuildStatisticsTexts(const CLineStats& line, const CLinkStats& link1,
                                                  const CLinkStats& link2);

}  // namespace tovik::connection
