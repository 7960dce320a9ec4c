#include "post/setup_check.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "post/board_paths.h"
#include "post/call_marker.h"
#include "post/host_files.h"
#include "post/steps.h"
#include "shared/dos_file.h"
#include "shared/file_descriptor.h"
#include "shared/message_line.h"
#include "shared/path_text.h"
#include "show/publication.h"

namespace tsc::post {
namespace {

// The checks, in the order their lines come.
enum class Check {
  user,
  postcall,
  drive_map,
  program_dir,
  config,
  log,
  screen_dir,
  lock,
  mark,
  generation,
  json,
  output,  // one line for each file of the list asked for, under its format's name
};

// The name a check's line gives it; `format` names an output's line.
std::string_view check_name(Check check, const show::OutputFormat* format) {
  switch (check) {
    case Check::user:
      return "user";
    case Check::postcall:
      return "POSTCALL.BAT";
    case Check::drive_map:
      return "drive map";
    case Check::program_dir:
      return "program directory";
    case Check::config:
      return "BBSTSC.CFG";
    case Check::log:
      return "board's log";
    case Check::screen_dir:
      return "screen's directory";
    case Check::lock:
      return "lock";
    case Check::mark:
      return "call mark";
    case Check::generation:
      return "generation";
    case Check::json:
      return "JSON file";
    case Check::output:
      return format->name;
  }
  return {};
}

// Each line's first word, filled up to one width.
constexpr std::string_view kOk = "ok  ";
constexpr std::string_view kFail = "FAIL";
constexpr std::string_view kSkip = "skip";

std::string user_name(uid_t uid) {
  const passwd* user = getpwuid(uid);
  return user != nullptr ? user->pw_name : "uid " + std::to_string(uid);
}

bool below(const std::string& path, const std::string& root) {
  return root == "/" || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                         path[root.size()] == '/');
}

// The fix that the check's own file calls for, or "" where the kind of the
// fault decides.
std::string check_fix(Check check, const StepFailure& failure, const std::string& user) {
  const Failure kind = failure.kind();
  switch (check) {
    case Check::user:
      return "run tsc-post as the owner of the program directory";
    case Check::postcall:
    case Check::config:
      return "run tsc-cfg in the program directory as " + user +
             ": it writes BBSTSC.CFG and POSTCALL.BAT from its five answers";
    case Check::drive_map:
      return "give --drive LETTER=DIR for each drive the paths name, DIR as the emulator mounts "
             "it";
    case Check::log:
      if (kind == Failure::missing) {
        return "the board writes it at its first call: log on to the board once, or correct the "
               "activity directory (tsc-cfg's answer, or --activity-dir)";
      }
      if (kind == Failure::no_access) return "let " + user + " read it";
      return "give the board's own log, a regular file";
    case Check::lock:
      if (kind == Failure::missing) return "";
      return "remove it (rm " + failure.path() + "); the next run makes it anew";
    case Check::mark:
      return "remove it (rm -r " + failure.path() + ")";
    case Check::generation:
      return "correct the file it names; for BBSTSC.CFG run tsc-cfg in the program directory";
    case Check::program_dir:
    case Check::screen_dir:
    case Check::json:
    case Check::output:
      break;
  }
  return "";
}

// What the sysop does about a failed check: the file it names is the one to
// look at, the user the one every run is made as. A fault of the file system
// itself, or memory running out, comes first, then what the check's own file
// calls for, then what the fault does.
std::string fix_for(Check check, const StepFailure& failure, const std::string& user) {
  const std::string& path = failure.path();
  const std::string own = check_fix(check, failure, user);
  const auto unless_own = [&](std::string fix) { return own.empty() ? fix : own; };
  switch (failure.kind()) {
    case Failure::link:
      return "put the file or directory itself there in place of the link";
    case Failure::read_only_file_system:
      return "the file system is read-only here; a service may write only the directories of "
             "its ReadWritePaths=";
    case Failure::out_of_memory:
      return "give the run more memory: free some on the host, or raise the limit it runs "
             "under (ulimit -v, a service's MemoryMax=)";
    case Failure::missing:
      // A missing directory is named itself.
      return unless_own("make the directory as " + user + " (mkdir -p " + path +
                        "), or correct the path");
    case Failure::is_directory:
      return unless_own("move the directory " + path + " out of the way");
    case Failure::read_only_file:
      return unless_own("give it its owner's write bit (chmod u+w " + path +
                        ") to have it replaced");
    case Failure::no_access:
      return unless_own("let " + user + " write " + directory_of(path) + " and the files there");
    case Failure::system_error:
    case Failure::not_regular:
    case Failure::too_large:
    case Failure::no_linux_path:
    case Failure::not_as_written:
    case Failure::node_twice:
    case Failure::generator_stop:
    case Failure::cannot_become_owner:
    case Failure::board_batch_refused:
      return unless_own("correct what the reason names");
  }
  return {};
}

class SetupCheck {
 public:
  explicit SetupCheck(PostRun& run) : run_(run) {}

  int check_all() {
    if (!prepare()) return finish();
    const std::optional<BoardPaths> paths = find_paths();
    check_program_dir(paths);
    check(Check::config, [&] {
      const std::string config = in_program_dir(run_, "bbstsc.cfg", step::kRunGenerator);
      return printable(config) + ", " +
             std::to_string(check_readable(config, step::kRunGenerator)) + " bytes";
    });
    const bool logs_read = check_logs(paths);
    if (paths) {
      check(Check::screen_dir, [&] {
        check_replaceable(paths->screen, step::kInstallScreen);
        return printable(directory_of(paths->screen)) + " takes a new screen from " +
               printable(user_);
      });
    } else {
      skip(Check::screen_dir, "its path comes from POSTCALL.BAT");
    }
    check_lock();
    check_mark();
    std::optional<std::string> callers;
    if (logs_read && ok(Check::config)) {
      check(Check::generation, [&] {
        callers = generate_in_memory();
        return "CALLERS.BBS of " + std::to_string(callers->size()) + " bytes, made in memory";
      });
    } else {
      skip(Check::generation, "needs BBSTSC.CFG and the board's log");
    }
    check_published(callers);
    return finish();
  }

 private:
  // Runs the check `probe`: its line says ok and what `probe` returns, or
  // what stops a run and the fix. False when it failed.
  bool check(Check check, const std::function<std::string()>& probe) {
    return check_line(check, nullptr, probe);
  }

  // The same for the line of an output of that format.
  bool check_output(const show::OutputFormat& format, const std::function<std::string()>& probe) {
    return check_line(Check::output, &format, probe);
  }

  bool check_line(Check check, const show::OutputFormat* format,
                  const std::function<std::string()>& probe) {
    try {
      lines_.push_back({check, format, kOk, probe()});
      return true;
    } catch (const StepFailure& failure) {
      lines_.push_back({check, format, kFail,
                        printable(failure.path()) + ": " + printable(failure.reason()) +
                            "; fix: " + printable(fix_for(check, failure, user_))});
      failed_ = true;
      return false;
    }
  }

  void skip(Check check, const std::string& why) {
    lines_.push_back({check, nullptr, kSkip, "not checked: " + why});
    failed_ = true;
  }

  bool ok(Check check) const {
    for (const Line& line : lines_) {
      if (line.check == check) return line.state == kOk;
    }
    return false;
  }

  // What a run does first: finds the program directory and, started as
  // root, becomes its owner.
  bool prepare() {
    run_.options.verbose = false;
    try {
      const std::string owner = prepare_run(run_);
      user_ = user_name(geteuid());
      lines_.push_back({Check::user, nullptr, kOk,
                        owner.empty()
                            ? "runs as " + printable(user_)
                            : "runs as " + printable(owner) + ", the owner of " +
                                  printable(run_.program_dir) + ", as a run started by root"});
      return true;
    } catch (const StepFailure& failure) {
      user_ = user_name(geteuid());
      check(failure.step() == step::kBecomeOwner ? Check::user : Check::program_dir,
            [&]() -> std::string { throw failure; });
      return false;
    }
  }

  // POSTCALL.BAT's answers, then the drive map that turns them into paths.
  std::optional<BoardPaths> find_paths() {
    const PostOptions& options = run_.options;
    const bool answers_needed = options.activity_dir.empty() || options.screen.empty();
    const bool answers_read = check(Check::postcall, [&] {
      if (!answers_needed)
        return std::string("not read: --activity-dir and --screen give the paths");
      read_answers(run_.program_dir);
      return printable(postcall_path(run_.program_dir)) + " is as tsc-cfg wrote it";
    });
    std::optional<BoardPaths> paths;
    check(Check::drive_map, [&] {
      std::string drives;
      std::optional<BoardPaths> found;
      if (answers_read) found = board_paths(options, run_.program_dir, run_.cwd);
      for (int i = 0; i < 26; ++i) {
        const std::string& root = options.drives.roots[static_cast<std::size_t>(i)];
        if (root.empty()) continue;
        // Only a drive that holds the board's log or the screen must exist:
        // a run never opens anything on the others.
        if (found && (below(found->activity_log, root) || below(found->screen, root))) {
          check_directory(root, step::kFindPaths);
        }
        drives += std::string(drives.empty() ? "" : ", ") + static_cast<char>('A' + i) + ": is " +
                  printable(root);
      }
      paths = found;
      return drives.empty() ? std::string("no --drive: every path is a Linux path") : drives;
    });
    return paths;
  }

  // The directory the run works in: the generator's display file, the log
  // copies and the lock are made there.
  void check_program_dir(const std::optional<BoardPaths>& paths) {
    check(Check::program_dir, [&] {
      check_directory(run_.program_dir, step::kEnterProgramDir);
      enter_directory(run_.program_dir, step::kEnterProgramDir);
      check_replaceable(in_program_dir(run_, "CALLERS.BBS", step::kRunGenerator),
                        step::kRunGenerator, OldFile::any);
      if (paths) {
        try {
          copies_ = log_copies(run_, *paths);
        } catch (const StepFailure&) {
          // A node named twice is reported on the log's line, below.
        }
        for (const LogCopy& log : copies_) {
          check_log_copy(log.source, in_program_dir(run_, log.copy, step::kCopyLog),
                         step::kCopyLog);
        }
      }
      return printable(run_.program_dir) + " is writable for " + printable(user_);
    });
  }

  bool check_logs(const std::optional<BoardPaths>& paths) {
    if (!paths) {
      skip(Check::log, "its path needs POSTCALL.BAT and the drive map");
      return false;
    }
    return check(Check::log, [&] {
      // Asked again here, so that a node named twice fails this line.
      copies_ = log_copies(run_, *paths);
      std::string found;
      for (const LogCopy& log : copies_) {
        const std::uint64_t size = check_readable(log.source, step::kCopyLog);
        found += std::string(found.empty() ? "" : "; ") + printable(log.source) +
                 ", a regular file of " + std::to_string(size) + " bytes";
      }
      return found;
    });
  }

  void check_lock() {
    check(Check::lock, [&] {
      const std::string lock = in_program_dir(run_, kLockFileName, step::kLock);
      if (!file_exists(lock)) {
        RunLock::check(lock, step::kLock);
        return printable(lock) + " is made by the first run";
      }
      return printable(lock) + (RunLock::check(lock, step::kLock)
                                    ? " is held by a run now; a run would wait its turn"
                                    : " is free");
    });
  }

  void check_mark() {
    check(Check::mark, [&] {
      if (!run_.options.marker)
        return std::string("not waited for: without --marker a run goes on at once");
      const std::vector<std::string> names =
          entries_named(run_.program_dir, kMarkerName, step::kFindMark);
      if (names.empty())
        return std::string("no call mark: nothing to do until the board leaves one");
      for (const std::string& name : names) {
        check_removable(run_.program_dir + "/" + name, step::kRemoveMark);
      }
      return printable(names.front()) + " is there: a run takes it and updates the screen";
    });
  }

  // The generator as the run starts it, reading the board's logs themselves
  // (a run reads its copies of them) and writing into memory.
  std::string generate_in_memory() {
    FileDescriptor memory(memfd_create("CALLERS.BBS", MFD_CLOEXEC));
    if (!memory.is_open()) fail_with_errno(step::kRunGenerator, "memory", errno);
    FileDescriptor display(uninterrupted([&] { return fcntl(memory.get(), F_DUPFD_CLOEXEC, 0); }));
    if (!display.is_open()) fail_with_errno(step::kRunGenerator, "memory", errno);
    generator::GeneratorOptions listing = run_.options.listing;
    listing.json_file.clear();  // the JSON file's own line
    listing.logs.clear();
    for (const LogCopy& log : copies_) listing.logs.push_back(log.source);
    const generator::GeneratorOutcome outcome = generator::generate_quietly_into(
        std::move(display), generator::local_system_date(), listing);
    if (outcome.exit_status != 0) throw generator_failure(run_, outcome);
    std::string bytes;
    if (uninterrupted([&] { return lseek(memory.get(), 0, SEEK_SET); }) != 0) {
      fail_with_errno(step::kRunGenerator, "memory", errno);
    }
    if (int err = memory.read_to_end(bytes, static_cast<std::size_t>(-1) / 2)) {
      fail_with_errno(step::kRunGenerator, "memory", err);
    }
    return bytes;
  }

  // The JSON file, the web page and the art, each where the run puts it.
  void check_published(const std::optional<std::string>& callers) {
    if (!run_.options.listing.json_file.empty()) {
      check(Check::json, [&] {
        const std::string json = dos_name(json_path(run_), step::kWriteJson);
        check_replaceable(json, step::kWriteJson);
        return printable(json) + " takes a new file from " + printable(user_);
      });
    }
    // Each file its own line, under its own name, its path too.
    for (std::size_t i = 0; i < show::kOutputCount; ++i) {
      if (run_.options.outputs[i].empty()) continue;
      check_output(show::kOutputFormats[i], [&] {
        const PublishedFile file = published_file(run_, i);
        check_replaceable(file.path, file.step);
        std::string text = printable(file.path) + " takes a new file from " + printable(user_);
        if (!callers) return text;
        const std::string callers_path = in_program_dir(run_, "CALLERS.BBS", file.step);
        const std::string too_large = show::size_problem(callers->size());
        if (!too_large.empty()) {
          throw StepFailure(Failure::too_large, file.step, callers_path, too_large);
        }
        const show::Publication shown = show::publication(
            *callers, callers_path, generator::run_date_text(generator::local_system_date()));
        return text + ", of " + std::to_string(published_bytes(run_, file, shown).size()) +
               " bytes";
      });
    }
  }

  int finish() const {
    for (const Line& line : lines_) {
      std::printf("%s %s: %s\n", std::string(line.state).c_str(),
                  std::string(check_name(line.check, line.format)).c_str(), line.text.c_str());
    }
    return std::fflush(stdout) == 0 && !failed_ ? 0 : 1;
  }

  struct Line {
    Check check;
    const show::OutputFormat* format;  // an output's line, else null
    std::string_view state;            // kOk, kFail, kSkip
    std::string text;
  };

  PostRun& run_;
  std::string user_;
  std::vector<LogCopy> copies_;
  std::vector<Line> lines_;
  bool failed_ = false;
};

}  // namespace

int check_setup(PostRun& run) {
  return SetupCheck(run).check_all();
}

}  // namespace tsc::post
