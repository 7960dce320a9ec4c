#include "post/log_copy_thread.h"

#include <utility>

#include "shared/signal_restore.h"

namespace tsc::post {

LogCopyThread::LogCopyThread(LogCopyInPlace copy) : copy_(std::move(copy)) {
  // Where the system gives no thread (a service's TasksMax=, say), the copy
  // is written here and now, as it was before there was a thread for it.
  if (!start()) write();
}

LogCopyThread::~LogCopyThread() {
  if (running_) pthread_join(thread_, nullptr);
}

ReadResult LogCopyThread::read_at(std::uint64_t offset, char* buf, std::size_t size) {
  return copy_.read_log(offset, buf, size);
}

void LogCopyThread::wait_until_copied() {
  if (running_) {
    pthread_join(thread_, nullptr);
    running_ = false;
  }
  if (failure_) std::rethrow_exception(failure_);
}

bool LogCopyThread::start() {
  // Started on another processor than the run's own where there is one: a
  // scheduler may leave a new thread queued behind the one that made it for
  // longer than the whole copy takes. Once started it may go anywhere.
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  cpu_set_t allowed;
  const int here = sched_getcpu();
  if (here >= 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    cpu_set_t elsewhere = allowed;
    CPU_CLR(here, &elsewhere);
    if (CPU_COUNT(&elsewhere) > 0 &&
        pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0) {
      allowed_ = allowed;
    }
  }
  {
    // Begun with those signals held, the thread holds them for its whole life.
    const SignalsHeld ending(Held::ending);
    const SignalsHeld stops(Held::stops);
    running_ = pthread_create(&thread_, &attributes, &LogCopyThread::run, this) == 0;
  }
  pthread_attr_destroy(&attributes);
  return running_;
}

void* LogCopyThread::run(void* self) {
  auto* copying = static_cast<LogCopyThread*>(self);
  if (CPU_COUNT(&copying->allowed_) > 0) {
    pthread_setaffinity_np(pthread_self(), sizeof copying->allowed_, &copying->allowed_);
  }
  copying->write();
  return nullptr;
}

void LogCopyThread::write() {
  try {
    copy_.write();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

}  // namespace tsc::post
