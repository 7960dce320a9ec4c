#include "notify/command_target.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "shared/file_descriptor.h"

extern char** environ;

namespace tsc::notify {
namespace {

constexpr int kTryAgainLater = 75;  // EX_TEMPFAIL

// The variable of a key: TSC_ and the key in capitals, for a key of small
// letters, digits and "_" as the generator writes them; none for any other
// key, which could make a second variable of one name ("USER" beside
// "user"), nor for one that would make a variable of tsc-notify's own
// (TSC_NOTIFY_WEBHOOK).
std::string variable_name(std::string_view key) {
  if (key.empty() || key.starts_with("notify_")) return {};
  std::string name = "TSC_";
  for (char c : key) {
    if (c >= 'a' && c <= 'z') {
      name += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= '0' && c <= '9') || c == '_') {
      name += c;
    } else {
      return {};
    }
  }
  return name;
}

std::string name_of(std::string_view setting) {
  return std::string(setting.substr(0, setting.find('=')));
}

double seconds_now() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Runs in the child between fork and exec: only calls that are safe there.
[[noreturn]] void become_command(int input, int report, char** argv, char** envp) {
  setpgid(0, 0);
  dup2(input, STDIN_FILENO);
  signal(SIGPIPE, SIG_DFL);
  // Nothing of tsc-notify's own (the webhook's connection, the state) but
  // the three streams and the report pipe, which closes itself at exec.
  if (report > 3) close_range(3, static_cast<unsigned>(report - 1), 0);
  close_range(static_cast<unsigned>(report + 1), ~0u, 0);
  execvpe(argv[0], argv, envp);
  const int err = errno;
  (void)!write(report, &err, sizeof err);
  _exit(127);
}

}  // namespace

std::vector<std::string> command_words(std::string_view command, std::string& problem) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word += c;
      }
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= command.size()) {
        problem = "ends with a backslash";
        return {};
      }
      const char next = command[++i];
      // Inside "...", only a quote and a backslash are taken by the backslash.
      if (quote == '"' && next != '"' && next != '\\') word += c;
      word += next;
      in_word = true;
      continue;
    }
    if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else {
        word += c;
      }
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    word += c;
    in_word = true;
  }
  if (quote != 0) {
    problem = std::string("has an open ") + quote;
    return {};
  }
  if (in_word) words.push_back(std::move(word));
  if (words.empty()) problem = "names no command";
  return words;
}

std::vector<std::string> call_environment(const CallObject& call) {
  std::vector<std::string> settings;
  for (const CallField& f : call.fields) {
    const std::string name = variable_name(f.key);
    if (name.empty()) continue;
    // A NUL cannot stand in the environment, nor a control byte on a terminal.
    settings.push_back(name + "=" + without_controls(f.kind == ValueKind::null ? "" : f.text));
  }
  return settings;
}

Attempt CommandTarget::run(const QueuedCall& queued) const {
  Attempt attempt;
  std::vector<std::string> env;
  const std::vector<std::string> own = call_environment(queued.call);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string name = name_of(*e);
    bool replaced = name == kWebhookVariable;
    for (const std::string& s : own) replaced = replaced || name_of(s) == name;
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), own.begin(), own.end());
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = words_;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int input[2], report[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    attempt.reason = std::string("pipe: ") + std::strerror(errno);
    return attempt;
  }
  FileDescriptor input_read(input[0]), input_write(input[1]);
  if (pipe2(report, O_CLOEXEC) != 0) {
    attempt.reason = std::string("pipe: ") + std::strerror(errno);
    return attempt;
  }
  FileDescriptor report_read(report[0]), report_write(report[1]);
  const pid_t pid = fork();
  if (pid < 0) {
    attempt.reason = std::string("fork: ") + std::strerror(errno);
    return attempt;
  }
  if (pid == 0) become_command(input_read.get(), report_write.get(), argv.data(), envp.data());
  setpgid(pid, pid);
  input_read.close();
  report_write.close();
  int exec_error = 0;
  if (read(report_read.get(), &exec_error, sizeof exec_error) == sizeof exec_error) {
    waitpid(pid, nullptr, 0);
    attempt.reason = words_[0] + ": " + std::strerror(exec_error);
    return attempt;
  }

  // The call on its standard input, as far as it reads, while it runs.
  fcntl(input_write.get(), F_SETFL, O_NONBLOCK);
  std::string pending = queued.call.line + "\n";
  const double deadline = seconds_now() + timeout_seconds_;
  int status = 0;
  for (;;) {
    if (!pending.empty()) {
      const ssize_t n = write(input_write.get(), pending.data(), pending.size());
      if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR) pending.clear();
      if (pending.empty()) input_write.close();
    }
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (seconds_now() >= deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      char text[64];
      std::snprintf(text, sizeof text, "did not end within %g s; killed", timeout_seconds_);
      attempt.reason = text;
      return attempt;
    }
    pollfd wait_for{input_write.get(), POLLOUT, 0};
    poll(&wait_for, input_write.is_open() ? 1 : 0, 10);
  }
  if (WIFSIGNALED(status)) {
    attempt.reason = std::string("ended by signal ") + strsignal(WTERMSIG(status));
    return attempt;
  }
  const int code = WEXITSTATUS(status);
  attempt.reason = "exit status " + std::to_string(code);
  if (code == 0) {
    attempt.outcome = Outcome::delivered;
  } else if (code != kTryAgainLater) {
    attempt.outcome = Outcome::refused;
  }
  return attempt;
}

}  // namespace tsc::notify
