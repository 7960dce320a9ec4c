#pragma once
// Which board node a log is of: the board keeps one ACTIVITY.n per node.

#include <cstddef>
#include <string_view>

namespace tsc::generator {

// The number after the last dot of the log's file name (ACTIVITY.3 is node
// 3); for a name without one, the log's place among the logs given, from 1.
int node_number(std::string_view log_name, std::size_t place);

}  // namespace tsc::generator
