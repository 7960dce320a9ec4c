#include "notify/program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "notify/command_line.h"
#include "notify/command_target.h"
#include "notify/notifier.h"
#include "notify/webhook.h"
#include "shared/command_line.h"
#include "shared/file_descriptor.h"
#include "shared/guarded_path.h"
#include "shared/root_run.h"

namespace tsc::notify {
namespace {

constexpr ProgramHelp kHelp{
    "tsc-notify",
    "usage: tsc-notify --json FILE --state FILE\n"
    "                  [--webhook URL | --webhook-file FILE] [--format FORMAT]\n"
    "                  [--ca-file FILE] [--exec COMMAND] [--hide NAME]...\n"
    "                  [--from-start] [--once] [-v] [--timeout SECONDS]\n"
    "                  [--first-wait SECONDS] [--longest-wait SECONDS] [--tries N]\n"
    "       tsc-notify --help | --version\n"
    "\n"
    "Tells a chat room, through its webhook, or a command of each new call in\n"
    "the JSON Lines file that tsc-post --json (or bbstsc2 --json) writes, in\n"
    "order, each call once. The first run takes the calls listed already as\n"
    "sent. It runs until stopped, watching the file, unless --once.\n"
    "\n"
    "  --json FILE           the JSON Lines file of the day's calls\n"
    "  --state FILE          where tsc-notify keeps what it has taken and sent\n"
    "  --webhook URL         post each call to URL (mind that ps shows it)\n"
    "  --webhook-file FILE   the webhook's URL is the first line of FILE; else\n"
    "                        it may be in the environment, TSC_NOTIFY_WEBHOOK\n"
    "  --format FORMAT       the webhook's body: discord, slack, matrix or json\n"
    "                        (the call's object as the file has it; the default)\n"
    "  --ca-file FILE        trust the certificate authorities in FILE for the\n"
    "                        webhook, not the system's\n"
    "  --exec COMMAND        run COMMAND for each call, no shell: the call on its\n"
    "                        standard input, its fields in TSC_* variables; exit\n"
    "                        status 0 sent, 75 try again later, others give up\n"
    "  --hide NAME           tell nothing of the calls of NAME (a shell pattern,\n"
    "                        matched as the list shows names); repeatable\n"
    "  --from-start          a first run sends the calls listed already too\n"
    "  --once                send what is new, then end\n"
    "  -v, --verbose         say each call sent on standard output\n"
    "  --timeout SECONDS     the longest a request or the command may take (10)\n"
    "  --first-wait SECONDS  the wait before a failed call is tried again (2);\n"
    "                        it doubles with each failure\n"
    "  --longest-wait SECONDS\n"
    "                        the longest wait between two tries (300)\n"
    "  --tries N             with --once, the tries of a call before the run\n"
    "                        ends, the call kept for the next run (5)\n"
    "\n"
    "A webhook answer of 429 or 5xx, or none, is tried again (after Retry-After\n"
    "when it says so); any other 4xx gives the call up.\n"
    "\n"
    "Reads   the --json FILE, the --state FILE, the --webhook-file FILE\n"
    "Writes  the --state FILE, replaced whole after each call sent\n"
    "\n"
    "Exit status 0 when every call was sent; 1 when a call was given up or\n"
    "waits for the next run, or the files could not be used; 2 for a wrong\n"
    "command line. Without --once it runs until it is stopped.\n"};

constexpr int kFailed = 1;
constexpr std::size_t kLongestUrl = 8192;

void journal(const std::string& line) {
  (void)write_all(STDERR_FILENO, "tsc-notify: " + line + "\n");
}

// The path with its directory as the system finds it, links and all: the
// directory is the sysop's choice (systemd's StateDirectory= of a dynamic
// user is a link to /var/lib/private; "../callers.jsonl" is a path as good as
// any), only the file itself is never a link.
std::string with_directory_resolved(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  char* real = realpath(dir.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  if (resolved != "/") resolved += "/";
  return resolved + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The URL in the first line of a file: empty, or why it cannot be had.
std::string read_webhook_file(const std::string& path, std::string& url) {
  int err = 0;
  FileDescriptor fd = open_guarded(path, O_RDONLY | O_NONBLOCK, 0, err);
  if (!fd.is_open()) return err == ELOOP ? "is a symbolic link" : std::strerror(err);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return std::strerror(errno);
  if (std::string refused = refused_source(st); !refused.empty()) return refused;
  std::string bytes;
  if (int read_err = fd.read_to_end(bytes, kLongestUrl)) return std::strerror(read_err);
  url = bytes.substr(0, bytes.find('\n'));
  while (!url.empty() && (url.back() == '\r' || url.back() == ' ' || url.back() == '\t')) {
    url.pop_back();
  }
  while (!url.empty() && (url.front() == ' ' || url.front() == '\t')) url.erase(0, 1);
  if (url.empty()) return "holds no URL on its first line";
  return {};
}

int notify(const NotifyOptions& o) {
  // The webhook's URL is a secret this process holds in its memory and
  // perhaps its environment: no core dump takes it, and no other process of
  // the same user reads it (ptrace, /proc/PID/mem and environ become root's).
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  std::string url = o.webhook_url;
  std::string url_source = "--webhook";
  if (!o.webhook_file.empty()) {
    url_source = "webhook file " + o.webhook_file;
    // Started by root, the URL is read as the user of its own directories,
    // before the run is made the user of the calls: a URL that only root
    // may read (the sysop's, under /etc) is read as root.
    std::string problem;
    std::string refusal;
    if (!as_owner_of(
            "tsc-notify", o.webhook_file, [&] { problem = read_webhook_file(o.webhook_file, url); },
            refusal)) {
      (void)write_all(STDERR_FILENO, refusal);
      return kFailed;
    }
    if (!problem.empty()) {
      journal(url_source + ": " + problem);
      return kFailed;
    }
  } else if (url.empty()) {
    const char* from_environment = std::getenv(kWebhookVariable);
    if (from_environment != nullptr) url = from_environment;
    url_source = kWebhookVariable;
  }
  if (url.empty() && o.command.empty()) {
    return refuse_command_line(kHelp,
                               "nothing to tell: give --webhook, --webhook-file or --exec "
                               "(or set TSC_NOTIFY_WEBHOOK)");
  }
  if (url.empty() && o.format_given) {
    return refuse_command_line(kHelp, "--format is the webhook's, and there is no webhook");
  }
  if (!url.empty()) {
    if (std::string problem = url_problem(url); !problem.empty()) {
      if (url_source == "--webhook") return refuse_command_line(kHelp, problem);
      journal(url_source + ": " + problem);
      return kFailed;
    }
  }
  std::vector<std::string> words;
  if (!o.command.empty()) {
    std::string problem;
    words = command_words(o.command, problem);
    if (!problem.empty()) return refuse_command_line(kHelp, "--exec " + problem);
  }

  // Started by root, the run is made as the one user whose directories hold
  // its files, or refuses.
  if (!act_as_owner("tsc-notify", {o.json_path, o.state_path, o.ca_file})) return kFailed;
  // Neither the state nor the JSON file is ever used through a link.
  guard_paths({});
  NotifierSettings settings;
  settings.json_path = with_directory_resolved(o.json_path);
  settings.state_path = with_directory_resolved(o.state_path);
  settings.rules.hidden = o.hidden;
  settings.rules.from_start = o.from_start;
  settings.once = o.once;
  settings.verbose = o.verbose;
  settings.first_wait = o.first_wait;
  settings.longest_wait = o.longest_wait;
  settings.tries = o.tries;

  Deliverer deliverers[2];
  std::unique_ptr<Webhook> webhook;
  std::optional<CommandTarget> command;
  if (!url.empty()) {
    settings.rules.targets[static_cast<int>(Target::webhook)] = true;
    webhook = std::make_unique<Webhook>(WebhookSettings{url, o.format, o.timeout, o.ca_file});
    deliverers[static_cast<int>(Target::webhook)] = {
        "webhook " + shown_url(url),
        [&webhook](const QueuedCall& call) { return webhook->send(call); }};
  }
  if (!words.empty()) {
    settings.rules.targets[static_cast<int>(Target::command)] = true;
    command.emplace(words, o.timeout);
    deliverers[static_cast<int>(Target::command)] = {
        "exec " + words[0], [&command](const QueuedCall& call) { return command->run(call); }};
  }
  return run_notifier(settings, deliverers);
}

}  // namespace

int run(int argc, char** argv) {
  open_closed_standard_streams();
  if (std::optional<int> status = answer_help_or_version(argc, argv, kHelp)) return *status;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedNotifyOptions parsed = parse_notify_options(args);
  if (std::optional<int> status = answer_command_line(kHelp, parsed.options.asked, parsed.error)) {
    return *status;
  }
  // A reader that has gone (a closed pipe on -v) is an error of that write,
  // not the end of the notifier.
  signal(SIGPIPE, SIG_IGN);
  try {
    return notify(parsed.options);
  } catch (const std::bad_alloc&) {
    journal("out of memory");
    return kFailed;
  }
}

}  // namespace tsc::notify
