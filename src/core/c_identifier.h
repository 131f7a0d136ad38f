#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// The identifier a modern C pair uses for `name`: every character outside
// [A-Za-z0-9_] becomes '_' (one per UTF-8 character), and a leading '_' goes
// before a digit or a C keyword. File names keep the name as it is.
std::string CIdentifierFor(std::string_view name);

// Whether `name` is a valid C identifier as it stands, as the classic pair
// uses it.
bool IsCIdentifier(std::string_view name);

}  // namespace kestrin
