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
#include "post/fixes.h"
#include "post/host_files.h"
#include "post/steps.h"
#include "shared/dos_file.h"
#include "shared/file_descriptor.h"
#include "shared/message_line.h"
#include "shared/path_text.h"
#include "shared/run_time_stop.h"
#include "shared/text_file.h"
#include "show/publication.h"

namespace tsc::post {
namespace {

// The checks, in the order their lines come.
enum class Check {
  user,
  program_dir,
  postcall,
  drive_map,
  config,
  log,
  screen_dir,
  screen,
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
    case Check::program_dir:
      return "program directory";
    case Check::postcall:
      return "POSTCALL.BAT";
    case Check::drive_map:
      return "drive map";
    case Check::config:
      return "BBSTSC.CFG";
    case Check::log:
      return "board's log";
    case Check::screen_dir:
      return "screen's directory";
    case Check::screen:
      return "screen";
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

// What the sysop does about a failed check, by the kind of the fault and the
// check it failed: commands for the board's user and for root as the sysop
// types them (post/fixes.h).
class Fixes {
 public:
  Fixes(const PostRun& run, const FixContext& context) : run_(run), context_(context) {}

  std::string fix_for(Check check, const StepFailure& failure) const {
    // A failure that knows its fix best carries it (a run started by root
    // that refuses a directory).
    if (!failure.fix().empty()) return failure.fix();
    const std::string path = shell_word(failure.path());
    switch (failure.kind()) {
      case Failure::missing:
        return missing_file(check, failure);
      case Failure::missing_directory:
        return missing_directory(check, failure);
      case Failure::not_owner:
      case Failure::directory_not_writable:
        return directory_fix(failure, context_);
      case Failure::no_access:
        return no_access(check, failure);
      case Failure::link:
        return fix_with(
            "put a copy of what the link names in its place",
            as_user(context_, "cp --remove-destination \"$(readlink -f " + path + ")\" " + path));
      case Failure::through_link:
        return "put the directory or file itself in place of the symbolic link on its way";
      case Failure::read_only_file_system:
        return "the file system is read-only here; a service may write only the directories of "
               "its ReadWritePaths=";
      case Failure::is_directory:
        if (check == Check::mark) return fix_with("remove it", as_user(context_, "rm -r " + path));
        return fix_with(
            "move the directory out of the way",
            as_user(context_, "mv " + path + " " + shell_word(failure.path() + ".old")));
      case Failure::read_only_file:
        return fix_with("give it its owner's write bit to have it replaced",
                        as_user(context_, "chmod u+w " + path));
      case Failure::owner_kept:
        return fix_with("give it to " + context_.user + ", who runs tsc-post, to have it replaced",
                        as_root(context_, "chown " + context_.user + " " + path));
      case Failure::not_ones_own:
        return "put the board's own file there, of one name (a copy, not a second name)";
      case Failure::lock_held:
        return fix_with("stop what holds it, or remove it; the next run makes it anew",
                        as_user(context_, "rm " + path));
      case Failure::not_regular:
        if (check == Check::log) return "give the board's own log, a regular file, in its place";
        return fix_with("remove it, so that a run writes a file of its own",
                        as_user(context_, "rm " + path));
      case Failure::not_program_dir:
        return not_program_dir(failure);
      case Failure::too_large:
      case Failure::not_as_written:
        return write_with_tsc_cfg("write it again");
      case Failure::no_linux_path:
        return "give --drive LETTER=DIR for the drive the path names, DIR where the emulator "
               "has that drive";
      case Failure::node_twice:
        return "give each node's log once, with one --log for each node";
      case Failure::generator_stop:
        if (check == Check::config || check == Check::generation) {
          return write_with_tsc_cfg(
              "correct the file the stop names; for BBSTSC.CFG write it again");
        }
        return "correct the file the stop names";
      case Failure::cannot_become_owner:
        return "run tsc-post as the owner of the program directory";
      case Failure::out_of_memory:
        return "give the run more memory; free some on the host, or raise the limit it runs "
               "under (ulimit -v, a service's MemoryMax=)";
      case Failure::system_error:
      case Failure::others_can_change:
      case Failure::board_batch_refused:
        break;
    }
    return "see to what the reason names";
  }

 private:
  std::string write_with_tsc_cfg(const std::string& prose) const {
    return fix_with(prose + " with tsc-cfg, from its five answers, in the program directory",
                    "cd " + shell_word(run_.program_dir) + " && " + as_user(context_, "tsc-cfg"));
  }

  std::string missing_file(Check check, const StepFailure& failure) const {
    if (check == Check::postcall || check == Check::config) return write_with_tsc_cfg("write it");
    if (check == Check::log) {
      return "the board writes it at its first call; log on to the board once";
    }
    if (check == Check::screen) {
      return fix_with("if the name is right, make it before the board starts",
                      as_user(context_, "touch " + shell_word(failure.path())));
    }
    return "correct the path, or make what it names";
  }

  std::string missing_directory(Check check, const StepFailure& failure) const {
    if (check == Check::drive_map) {
      return "give --drive the directory where the emulator has that drive";
    }
    if (check == Check::log) {
      return "the board's directory is not there; correct the answer tsc-cfg was given, or "
             "--activity-dir";
    }
    return fix_with("make the directory as " + context_.user + ", or correct the path",
                    as_user(context_, "mkdir -p " + shell_word(failure.path())));
  }

  std::string no_access(Check check, const StepFailure& failure) const {
    const std::string path = shell_word(failure.path());
    if (check == Check::lock) {
      return fix_with("remove it; the next run makes it anew", as_user(context_, "rm " + path));
    }
    return fix_with("give it to " + context_.user + ", who runs tsc-post",
                    as_root(context_, "chown " + context_.user + " " + path));
  }

  // A directory that holds neither BBSTSC.CFG nor POSTCALL.BAT: `error` is
  // EACCES when the run's user may not make files in it either. The current
  // directory may be any (/, a home), so it is never given away by a fix
  // command; a directory --program-dir names is meant.
  std::string not_program_dir(const StepFailure& failure) const {
    const std::string dir = shell_word(run_.program_dir);
    const bool closed = failure.error() != 0;
    if (run_.options.program_dir.empty()) {
      return "run tsc-post in the program directory, or name it with --program-dir; a program "
             "directory is " +
             context_.user + "'s" + (closed ? " (chown)" : "") +
             ", who writes its files there with tsc-cfg";
    }
    if (closed) {
      return fix_with("give it to " + context_.user + ", who runs tsc-post and tsc-cfg",
                      as_root(context_, "chown " + context_.user + " " + dir));
    }
    return write_with_tsc_cfg("write its files");
  }

  const PostRun& run_;
  const FixContext& context_;
};

// What the generator shows of the message line in BBSTSC.CFG (the file's
// `bytes`), when that is less than the line holds: it reads the line as a
// text item, which ends at the first comma. "" otherwise.
std::string cut_message_line(std::string_view bytes) {
  std::size_t line_start = 0;
  for (int line = 1; line < 3; ++line) {
    const std::size_t end = bytes.find("\r\n", line_start);
    if (end == std::string_view::npos) return "";
    line_start = end + 2;
  }
  const std::size_t line_end = bytes.find("\r\n", line_start);
  const std::string_view line = bytes.substr(
      line_start, line_end == std::string_view::npos ? bytes.npos : line_end - line_start);
  try {
    // As the generator reads its three items.
    ByteReader items(bytes);
    read_text_item(items);
    read_number_item(items);
    const std::string shown = read_text_item(items);
    return shown == line ? "" : shown;
  } catch (const RunTimeStop&) {
    return "";  // the generation line tells what is wrong
  }
}

class SetupCheck {
 public:
  explicit SetupCheck(PostRun& run)
      : run_(run), context_(fix_context_at_start()), fixes_(run, context_) {}

  int check_all() {
    if (!prepare()) return finish();
    if (!check_program_dir()) {
      for (Check later :
           {Check::postcall, Check::drive_map, Check::config, Check::log, Check::screen_dir,
            Check::screen, Check::lock, Check::mark, Check::generation}) {
        skip(later, "needs the program directory");
      }
      return finish();
    }
    const std::optional<BoardPaths> paths = find_paths();
    check(Check::config, [&] {
      const std::string config = in_program_dir(run_, "bbstsc.cfg", step::kRunGenerator);
      const std::string bytes = read_whole(config, step::kRunGenerator, kMaxBatchBytes);
      std::string text = printable(config) + ", " + std::to_string(bytes.size()) + " bytes";
      const std::string shown = cut_message_line(bytes);
      if (!shown.empty()) {
        text += "; the list's message line shows only \"" + printable(shown) +
                "\": the generator reads it up to its first comma";
      }
      return text;
    });
    const bool logs_read = check_logs(paths);
    check_screen(paths);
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
                            "; fix: " + printable(fixes_.fix_for(check, failure))});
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
      context_.user = user_name(geteuid());
      lines_.push_back({Check::user, nullptr, kOk,
                        owner.empty()
                            ? "runs as " + printable(context_.user)
                            : "runs as " + printable(owner) + ", as a run started by root"});
      return true;
    } catch (const StepFailure& failure) {
      context_.user = user_name(geteuid());
      check(failure.step() == step::kBecomeOwner ? Check::user : Check::program_dir,
            [&]() -> std::string { throw failure; });
      return false;
    }
  }

  // The directory the run works in: it holds the board's answers, and the
  // generator's display file, the log copies and the lock are made there.
  bool check_program_dir() {
    return check(Check::program_dir, [&] {
      check_directory(run_.program_dir, step::kEnterProgramDir);
      enter_directory(run_.program_dir, step::kEnterProgramDir);
      require_program_dir(run_);
      check_replaceable(in_program_dir(run_, "CALLERS.BBS", step::kRunGenerator),
                        step::kRunGenerator, OldFile::any);
      return printable(run_.program_dir) + " is writable for " + printable(context_.user);
    });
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

  // The board's logs, and their copies in the program directory.
  bool check_logs(const std::optional<BoardPaths>& paths) {
    if (!paths) {
      skip(Check::log, "its path needs POSTCALL.BAT and the drive map");
      return false;
    }
    return check(Check::log, [&] {
      copies_ = log_copies(run_, *paths);
      std::string found;
      for (const LogCopy& log : copies_) {
        check_directory(directory_of(log.source), step::kCopyLog);
        const std::uint64_t size = check_readable(log.source, step::kCopyLog);
        check_log_copy(log.source, in_program_dir(run_, log.copy, step::kCopyLog), step::kCopyLog);
        found += std::string(found.empty() ? "" : "; ") + printable(log.source) +
                 ", a regular file of " + std::to_string(size) + " bytes";
      }
      return found;
    });
  }

  // The screen's directory takes the new screen, and the screen is there
  // already: DOSBox sees a file the host makes while it runs only after
  // RESCAN, and a name that is not there may be mistyped.
  void check_screen(const std::optional<BoardPaths>& paths) {
    if (!paths) {
      skip(Check::screen_dir, "its path comes from POSTCALL.BAT");
      skip(Check::screen, "its path comes from POSTCALL.BAT");
      return;
    }
    const bool dir_ok = check(Check::screen_dir, [&] {
      check_replaceable(paths->screen, step::kInstallScreen);
      return printable(directory_of(paths->screen)) + " takes a new screen from " +
             printable(context_.user);
    });
    if (!dir_ok) {
      skip(Check::screen, "needs the screen's directory");
      return;
    }
    check(Check::screen, [&] {
      if (!file_exists(paths->screen)) {
        throw StepFailure(Failure::missing, step::kInstallScreen, paths->screen,
                          "is not there yet: the board shows what it had until a run makes it, "
                          "and DOSBox sees a file the host makes while it runs only after RESCAN");
      }
      return printable(paths->screen) + " is there, for the board to show";
    });
  }

  void check_lock() {
    check(Check::lock, [&] {
      return RunLock::check(in_program_dir(run_, kLockFileName, step::kLock), step::kLock);
    });
  }

  void check_mark() {
    check(Check::mark, [&] {
      if (!run_.options.marker)
        return std::string("not waited for: without --marker a run goes on at once");
      const std::vector<std::string> names =
          entries_named(run_.program_dir, kMarkerName, step::kFindMark);
      if (names.empty()) {
        const std::string last = date_of_last_list(run_);
        if (!last.empty() && last != generator::run_date_text(generator::local_system_date())) {
          return "no call mark, but the list is of " + last + ": a run makes today's";
        }
        return std::string("no call mark: nothing to do until the board leaves one");
      }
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
        return printable(json) + " takes a new file from " + printable(context_.user);
      });
    }
    // Each file its own line, under its own name, its path too.
    for (std::size_t i = 0; i < show::kOutputCount; ++i) {
      if (run_.options.outputs[i].empty()) continue;
      check_output(show::kOutputFormats[i], [&] {
        const PublishedFile file = published_file(run_, i);
        check_replaceable(file.path, file.step);
        std::string text =
            printable(file.path) + " takes a new file from " + printable(context_.user);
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
  FixContext context_;
  Fixes fixes_;
  std::vector<LogCopy> copies_;
  std::vector<Line> lines_;
  bool failed_ = false;
};

}  // namespace

int check_setup(PostRun& run) {
  return SetupCheck(run).check_all();
}

}  // namespace tsc::post
