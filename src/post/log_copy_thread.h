#pragma once
// The last log's copy written in a thread of its own while the generator reads
// the log, so that a run takes little longer than the generator alone: the
// copy is most of what a run adds to it.
//
// The generator reads what the copy is given: the log's first bytes up to its
// size when its copy began, from the same open file, so that a board on
// another node that writes on meanwhile changes neither. It reads them from
// the log itself, not from the copy behind the thread, which would slow both.
// It puts nothing in place before the copy is over; a copy that fails ends
// the generator's run with the copy's own failure, and the run reports the
// copy's step, as before. A generator that fails waits for the copy too: a
// copy that fails was the first step to fail.
//
// The hand-over is the thread's end: the run learns that the copy is over,
// and how it ended, only by joining the thread. Until then the thread alone
// writes the copy, and the run only reads the log, at offsets of its own.
//
// The thread takes none of the signals that end a run: they come to the main
// thread, whose handler removes the temporary files held, as ever, and ends
// the process, the thread with it. It touches no temporary file itself.

#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <exception>

#include "post/host_files.h"
#include "shared/dos_file.h"

namespace tsc::post {

class LogCopyThread final : public FileBeingCopied {
 public:
  // Starts writing the copy.
  explicit LogCopyThread(LogCopyInPlace copy);
  // Waits until the copy is over.
  ~LogCopyThread();
  LogCopyThread(const LogCopyThread&) = delete;
  LogCopyThread& operator=(const LogCopyThread&) = delete;

  // For the generator: the log's bytes as the copy takes them.
  ReadResult read_at(std::uint64_t offset, char* buf, std::size_t size) override;
  // Waits until the copy is over; throws its StepFailure when it failed.
  void wait_until_copied() override;

 private:
  bool start();
  static void* run(void* self);
  void write();

  LogCopyInPlace copy_;
  cpu_set_t allowed_{};         // where the thread may go once started; empty: anywhere
  std::exception_ptr failure_;  // the thread's until it is joined
  pthread_t thread_{};
  bool running_ = false;  // started and not joined yet
};

}  // namespace tsc::post
