#pragma once
// A program started with standard input, output or error closed (`prog >&-`)
// would get its first files on those descriptors, and then write its screen
// into them. Every program calls this first, before it opens anything.

namespace tsc {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed: for
// reading on 0, for writing on 1 and 2.
void open_closed_standard_streams();

}  // namespace tsc
