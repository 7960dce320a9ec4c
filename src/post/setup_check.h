#pragma once
// tsc-post --check: whether a run with the same options would succeed, asked
// of the very functions a run uses, as the user a run would be (started as
// root, the program directory's owner), and with nothing changed: no file is
// made, written, renamed or removed, no lock is waited for, no mark is taken,
// and the generator writes its display file into memory.
//
// One line per check on standard output, in the order a run needs them:
//   ok   NAME: what was found
//   FAIL NAME: the file: what is wrong; fix: what to do
//   skip NAME: why it could not be checked (a check it needs failed)
// With --marker the check is of the run a call's mark starts, whether or not
// a mark is there now.

#include "post/post_call.h"

namespace tsc::post {

// The check. Exit status 0 when every check is ok, 1 otherwise.
int check_setup(PostRun& run);

}  // namespace tsc::post
