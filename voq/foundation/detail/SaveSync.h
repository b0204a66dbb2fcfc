// What the saves of this thread have done that a test cannot see from the
// files they leave: the syncs that make a replaced file's new bytes durable
// before its name is given to them.
#pragma once

namespace VOQ {
namespace detail {

// The number of files that saves on this thread synced before renaming them
// over the file they replace.
unsigned long SavesSynced();

} // namespace detail
} // namespace VOQ
