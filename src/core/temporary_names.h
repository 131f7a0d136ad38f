#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

// Hidden names for an export's files before they are committed:
// ".kestrin-<process id>-<10 random letters>", so that a later export can
// tell whose files it finds.
std::string NewTemporaryName();

// The process id in a name made by NewTemporaryName, with anything after it;
// nothing for other names.
std::optional<pid_t> TemporaryOwner(std::string_view name);

// Deletes the temporaries in the folder whose process no longer exists:
// what a killed export left behind. The files of this process and of any
// other live one stay. A leftover that cannot be deleted is left for a later
// export rather than failing this one.
void RemoveLeftoversOfEndedProcesses(int folderDescriptor);

}  // namespace kestrin
