#pragma once
// The last log's copy written in a thread of its own while the generator reads
// the log, so that a run takes little longer than the generator alone: the
// copy is most of what a run adds to it.
//
// The generator reads the same bytes the copy gets: the log up to the size it
// had when the copy began, through the same open file, so a board on another
// node that goes on writing the log changes neither. It reads the log itself,
// not the copy the thread is writing, which would slow both down. It puts
// nothing in place before the copy is over; a failed copy ends the
// generator's run with the copy's own failure, reported under the copy's
// step. A generator that fails waits for the copy too, since a failed copy
// is the earlier failure.
//
// The two share nothing while the thread runs: the thread alone writes the
// copy, the run only reads the log at offsets of its own, and the run learns
// that the copy is over, and how it ended, only by joining the thread.
//
// The thread blocks every signal that ends a run: those go to the main
// thread, whose handler removes the temporary files and ends the process,
// the thread with it. The thread touches no temporary file itself.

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
  std::uint64_t size() const override { return copy_.size(); }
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
