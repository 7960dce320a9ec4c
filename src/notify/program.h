#pragma once
// tsc-notify: tells a chat room (a webhook) or a command of each new call in
// the JSON Lines file the post-call bridge writes, beside the bridge and
// never in its way: the bridge has no network, this program has nothing but.

namespace tsc::notify {

// The program. Returns the exit status: 0, 1 when a call could not be
// delivered or the files could not be used, 2 for a bad command line.
int run(int argc, char** argv);

}  // namespace tsc::notify
