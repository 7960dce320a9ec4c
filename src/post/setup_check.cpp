/*
 * Tries what a post-call run needs, one check after another, and prints a line for each with "ok",
 * "FAIL" and a fix, or "skip". Each check is a probe that returns its text or throws a
 * StepFailure, which check_line turns into a line and Fixes into advice. The checks run in a set
 * order because later ones use what earlier ones found: the program directory, the board's paths,
 * the log list, the generated CALLERS.BBS and the facts about the units. The lines are collected
 * in SetupCheck and printed together at the end. The list is generated into memory, and the output
 * files are only tested for whether they could be replaced.
 */
#include "post/setup_check.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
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
#include "post/unit_check.h"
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
  status,
  output,  // one line for each file of the list asked for, under its format's name
  // With --unit, the board's installed units.
  service_unit,
  unit_user,
  unit_paths,
  unit_options,
  path_unit,
  timer,
};

// The name a check's line gives it; `format` names an output's line.
std::string_view check_name(Check check, const show::OutputFormat* format) {
  // Has no default, so that a compiler with switch warnings on points out a Check that was added
  // without a name.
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
    case Check::status:
      return "status file";
    case Check::output:
      // Here `format` must not be null. Lines for Check::output therefore have to go through
      // check_output, since check and skip pass a null format.
      return format->name;
    case Check::service_unit:
      return "service unit";
    case Check::unit_user:
      return "unit's user";
    case Check::unit_paths:
      return "unit's paths";
    case Check::unit_options:
      return "unit's options";
    case Check::path_unit:
      return "path unit";
    case Check::timer:
      return "timer";
  }
  return {};
}

// What --unit found out about the board's units, for their fixes.
struct UnitFacts {
  std::string base;          // "tsc-post@srv-dosbox-c-BBS-TSC"
  std::string owner;         // the program directory's owner
  std::string owner_group;   // that user's group
  std::string service_user;  // the user the service runs as
};

// Each line's first word, filled up to one width.
constexpr std::string_view kOk = "ok  ";
// As wide as "ok  ", so the names after the first word line up.
constexpr std::string_view kFail = "FAIL";
constexpr std::string_view kSkip = "skip";

// Copies the name at once, since getpwuid hands out storage that its next call may overwrite. A
// user without an entry comes out as, for example, "uid 1001".
std::string user_name(uid_t uid) {
  const passwd* user = getpwuid(uid);
  return user != nullptr ? user->pw_name : "uid " + std::to_string(uid);
}

// True only for a path strictly inside `root`, which must have no slash at its end unless it is
// "/". With root "/srv/c", "/srv/c/BBS" has its slash at index 6 and counts, "/srv/cd" has a "d"
// there and does not, and "/srv/c" itself is too short. "/" needs its own case because a path
// below it has no second slash at index 1.
bool below(const std::string& path, const std::string& root) {
  return root == "/" || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                         path[root.size()] == '/');
}

// What the sysop does about a failed check, by the kind of the fault and the
// check it failed: commands for the board's user and for root as the sysop
// types them (post/fixes.h).
class Fixes {
 public:
  // Keeps references and not copies: the context's user and the unit facts are filled in after
  // this object is made, and a fix has to show them as they are when it is asked for. The three
  // objects must outlive this one.
  Fixes(const PostRun& run, const FixContext& context, const UnitFacts& units)
      : run_(run), context_(context), units_(units) {}

  std::string fix_for(Check check, const StepFailure& failure) const {
    // A failure that knows its fix best carries it (a run started by root
    // that refuses a directory).
    if (!failure.fix().empty()) return failure.fix();
    // Quoted once for the commands below. Where something is added to the path, as with ".old",
    // the plain path is taken and the whole is quoted anew.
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
        // The command finds the link's target when the sysop runs it. Without --remove-destination
        // cp would see that source and destination are the same file and refuse.
        return fix_with(
            "put a copy of what the link names in its place",
            as_user(context_, "cp --remove-destination \"$(readlink -f " + path + ")\" " + path));
      case Failure::through_link:
        return "put the directory or file itself in place of the symbolic link on its way";
      case Failure::read_only_file_system:
        return "the file system is read-only here; a service may write only the directories of "
               "its ReadWritePaths=";
      case Failure::is_directory:
        // Only a directory in the mark's place is removed with what it holds. Elsewhere it is
        // renamed, CALLERS.BBS to CALLERS.BBS.old for example, which keeps the contents.
        if (check == Check::mark) return fix_with("remove it", as_user(context_, "rm -r " + path));
        return fix_with(
            "move the directory out of the way",
            as_user(context_, "mv " + path + " " + shell_word(failure.path() + ".old")));
      case Failure::read_only_file:
        return fix_with("give it its owner's write bit to have it replaced",
                        as_user(context_, "chmod u+w " + path));
      case Failure::owner_kept:
        // Goes through root because an ordinary user cannot take over a file that belongs to
        // another.
        return fix_with("give it to " + context_.user + ", who runs tsc-post, to have it replaced",
                        as_root(context_, "chown " + context_.user + " " + path));
      case Failure::not_ones_own:
        return not_ones_own(failure);
      case Failure::lock_held:
        return fix_with("stop what holds it, or remove it; the next run makes it anew",
                        as_user(context_, "rm " + path));
      case Failure::not_regular:
        // The log is the board's own record and a run reads it, so no command to remove it is
        // given. The other checks concern files that a run or the board can make again.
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
        // tsc-cfg writes BBSTSC.CFG, so it is offered only for the checks that read that file. A
        // stop met by another check gets the plain advice below.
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
      case Failure::units_unreadable:
        return "run the check where systemd runs the board's units; a user other than root asks "
               "it through the system bus (the dbus package)";
      case Failure::unit_not_installed:
        return "install the units, as the README's step 5 does";
      case Failure::unit_of_other_directory:
        return "the units of " + run_.program_dir + " are named tsc-post@" +
               escaped_path(run_.program_dir) +
               "; set them up under that name, as the "
               "README's step 5 does";
      case Failure::unit_without_drop_in:
        return "give the service the board's drop-in, as the README's step 5 does";
      case Failure::unit_user_not_owner:
        // The owner and group are known by now: the probe for the unit's user stores them before
        // it throws this failure.
        return fix_with(
            "give the service the owner's user in a drop-in",
            in_drop_in("user.conf", {"User=" + units_.owner, "Group=" + units_.owner_group}));
      case Failure::unit_dir_of_root:
        return fix_with(
            "give it to " + units_.service_user + ", whom the service runs as",
            as_root(context_, "chown " + units_.service_user + " " + shell_word(failure.path())));
      case Failure::sandbox_path_missing:
        return "correct the directory in the service's drop-in, or make it; then "
               "systemctl daemon-reload";
      case Failure::sandbox_path_not_allowed:
        return fix_with("let the service write it, in a drop-in",
                        in_drop_in("paths.conf", {"ReadWritePaths=" + failure.path()}));
      case Failure::unit_options_differ:
        return "check with the service's options, or give the service this check's in its "
               "drop-in (Environment=\"TSC_POST_OPTIONS=...\")";
      case Failure::unit_stopped:
        return fix_with("start it, and at every boot",
                        as_root(context_, "systemctl enable --now " + shell_word(failure.path())));
      case Failure::unit_failed:
        // The order matters. The changed units are loaded first, then the failed state and the
        // count of starts are cleared for service and path unit, and only then is the path unit
        // started; while the limit on starts is still reached, systemd would refuse it. The
        // service is not started here, as the path unit does that at the next mark.
        return fix_with(
            "start it again, as the README's recovery does",
            as_root(context_, "systemctl daemon-reload") + " && " +
                as_root(context_, "systemctl reset-failed " + shell_word(units_.base + ".service") +
                                      " " + shell_word(units_.base + ".path")) +
                " && " + as_root(context_, "systemctl start " + shell_word(units_.base + ".path")));
      // These kinds are listed without a fix of their own, so that the switch stays complete
      // without a default. They leave it for the general advice below.
      case Failure::system_error:
      case Failure::others_can_change:
      case Failure::board_batch_refused:
        break;
    }
    return "see to what the reason names";
  }

 private:
  // The command changes into the program directory first, because tsc-cfg works on the files where
  // it is started. The && keeps it from running elsewhere when the cd fails.
  std::string write_with_tsc_cfg(const std::string& prose) const {
    return fix_with(prose + " with tsc-cfg, from its five answers, in the program directory",
                    "cd " + shell_word(run_.program_dir) + " && " + as_user(context_, "tsc-cfg"));
  }

  // A run that stays root, in a program directory of root's, reads none of
  // the board's files: the directory is the board user's to have, and a run
  // started by root is then made as that user.
  std::string not_ones_own(const StepFailure& failure) const {
    // Offers a chown of the directory only when the file has a single name and an owner other than
    // root while the directory is root's. For a file of user bbs in a directory of root's the
    // command gives the directory to bbs. With a second hard link, or when either stat fails, the
    // advice is a copy of the file instead.
    struct stat file;
    struct stat dir;
    // lstat looks at the name itself, so a symbolic link is judged by its own owner and not by its
    // target's. The directory is looked at with stat, through any link.
    if (lstat(failure.path().c_str(), &file) == 0 && file.st_nlink == 1 && file.st_uid != 0 &&
        stat(run_.program_dir.c_str(), &dir) == 0 && dir.st_uid == 0) {
      const std::string owner = user_name(file.st_uid);
      return fix_with("give the program directory to " + owner + ", whose files are in it",
                      as_root(context_, "chown " + owner + " " + shell_word(run_.program_dir)));
    }
    return "put the board's own file there, of one name (a copy, not a second name)";
  }

  // Picks the advice by who makes the file: tsc-cfg, the board, or the sysop.
  std::string missing_file(Check check, const StepFailure& failure) const {
    if (check == Check::postcall || check == Check::config) return write_with_tsc_cfg("write it");
    if (check == Check::log) {
      return "the board writes it at its first call; log on to the board once";
    }
    // An empty file is enough, since check_screen asks only whether the screen exists and a run
    // replaces it whole.
    if (check == Check::screen) {
      return fix_with("if the name is right, make it before the board starts",
                      as_user(context_, "touch " + shell_word(failure.path())));
    }
    return "correct the path, or make what it names";
  }

  // For a drive or the board's log no mkdir is offered: a new, empty directory would hold no
  // board. Other directories only have to receive files, so making them is a real fix.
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
    // Removing a file takes write permission on its directory and not on the file, so this works
    // for a lock file the user cannot open.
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
    // The failure carries an errno only when the user may not make files in the directory; 0 means
    // it is writable and merely lacks the two files.
    const bool closed = failure.error() != 0;
    // Empty when the current directory was taken by default.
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
    // The directory was named and is writable, so only its files are wanting.
    return write_with_tsc_cfg("write its files");
  }

  // Lines added to a drop-in file of the service's own, then the units
  // reloaded.
  std::string in_drop_in(const std::string& file, const std::vector<std::string>& lines) const {
    // Builds a shell command in which printf repeats its format for each word, so that every word
    // becomes a line. For user.conf with User=bbs and Group=bbs the file gains "[Service]",
    // "User=bbs" and "Group=bbs". The brackets are quoted because the shell would read them as a
    // file name pattern.
    std::string words = "'[Service]'";
    for (const std::string& line : lines) words += " " + shell_word(line);
    const std::string drop_in = "/etc/systemd/system/" + units_.base + ".service.d/" + file;
    // tee opens the file with root's rights, where a plain >> would be opened by the shell of
    // whoever types the command. With -a, lines already in the file are kept. The reload at the
    // end is what makes systemd read the new lines.
    return "printf '%s\\n' " + words + " | " +
           as_root(context_, "tee -a " + shell_word(drop_in) + " >/dev/null") + " && " +
           as_root(context_, "systemctl daemon-reload");
  }

  const PostRun& run_;
  const FixContext& context_;
  const UnitFacts& units_;
};

// What the generator shows of the message line in BBSTSC.CFG (the file's
// `bytes`), when that is less than the line holds: it reads the line as a
// text item, which ends at the first comma. "" otherwise.
std::string cut_message_line(std::string_view bytes) {
  // Steps over two line ends to reach the third line. In "A\r\n12\r\nHi, all\r\n" the ends are
  // found at 1 and 5, so line_start goes from 0 to 3 and then to 7. The line there is "Hi, all",
  // the third item read is "Hi", and "Hi" is returned.
  std::size_t line_start = 0;
  for (int line = 1; line < 3; ++line) {
    const std::size_t end = bytes.find("\r\n", line_start);
    // Fewer than three lines: there is no message line to compare.
    if (end == std::string_view::npos) return "";
    line_start = end + 2;
  }
  const std::size_t line_end = bytes.find("\r\n", line_start);
  // A last line without a line end runs to the end of the bytes.
  const std::string_view line = bytes.substr(
      line_start, line_end == std::string_view::npos ? bytes.npos : line_end - line_start);
  try {
    // As the generator reads its three items.
    ByteReader items(bytes);
    // Both results are dropped; the calls are needed to move the reader on to the third item.
    read_text_item(items);
    read_number_item(items);
    const std::string shown = read_text_item(items);
    return shown == line ? "" : shown;
  } catch (const RunTimeStop&) {
    return "";  // the generation line tells what is wrong
  }
}

// One pass over the setup, used once: check_all runs the probes and the members carry what one
// probe learns to the next.
class SetupCheck {
 public:
  // The fix context is taken here, before prepare_run may change the user, so it describes the
  // user who typed the command. The user who runs the steps is put into it later, by prepare.
  explicit SetupCheck(PostRun& run)
      : run_(run), context_(fix_context_at_start()), fixes_(run, context_, units_) {}

  // Returns the exit status, 0 only when no line failed or was skipped. A failed check stops just
  // the checks that need its result, so that one call shows the sysop as many faults as it can.
  int check_all() {
    // Without a prepared run there is neither a settled user nor a directory to look in, so the
    // one failed line is the whole report.
    if (!prepare()) return finish();
    if (!check_program_dir()) {
      for (Check later :
           {Check::postcall, Check::drive_map, Check::config, Check::log, Check::screen_dir,
            Check::screen, Check::lock, Check::mark, Check::generation}) {
        skip(later, "needs the program directory");
      }
      // The units can still be asked about, but with no board paths the screen's directory is left
      // out of what the service must be able to write.
      check_units(std::nullopt);
      return finish();
    }
    const std::optional<BoardPaths> paths = find_paths();
    // A message line that would be cut at its comma is a remark on an ok line and not a failure,
    // because a run succeeds with it.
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
    // Stays empty unless the generator succeeds. check_published then tests only where its files
    // would go and says nothing of their size.
    std::optional<std::string> callers;
    // Starting the generator on a log or configuration that has already failed would only report
    // the same fault twice.
    if (logs_read && ok(Check::config)) {
      check(Check::generation, [&] {
        callers = generate_in_memory();
        return "CALLERS.BBS of " + std::to_string(callers->size()) + " bytes, made in memory";
      });
    } else {
      skip(Check::generation, "needs BBSTSC.CFG and the board's log");
    }
    check_published(callers);
    check_units(paths);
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
    // The probe runs before push_back, so a throw leaves no half-made line and each call adds
    // exactly one. Only StepFailure is caught: running out of memory passes up to the caller, and
    // nothing is printed here.
    try {
      lines_.push_back({check, format, kOk, probe()});
      return true;
    } catch (const StepFailure& failure) {
      // The fix is worked out after the probe has thrown, so it can use facts the probe stored on
      // its way, such as the service's user. Reason and path go through printable because they may
      // hold bytes from file names.
      lines_.push_back({check, format, kFail,
                        printable(failure.path()) + ": " + printable(failure.reason()) +
                            "; fix: " + printable(fixes_.fix_for(check, failure))});
      failed_ = true;
      return false;
    }
  }

  // A skipped check counts as a failure for the exit status, since nothing shows that a run would
  // succeed.
  void skip(Check check, const std::string& why) {
    lines_.push_back({check, nullptr, kSkip, "not checked: " + why});
    failed_ = true;
  }

  // Goes by the first line of that check. A check with no line yet counts as not ok, so it has to
  // be asked after the check has run.
  bool ok(Check check) const {
    for (const Line& line : lines_) {
      if (line.check == check) return line.state == kOk;
    }
    return false;
  }

  // What a run does first: finds the program directory and, started as
  // root, becomes its owner.
  bool prepare() {
    // Keeps say() from mixing step messages into the report when -v was given.
    run_.options.verbose = false;
    try {
      const std::string owner = prepare_run(run_);
      // Read after prepare_run, which may have switched from root to the directory's owner. The
      // fixes and the lines about writing name this user.
      context_.user = user_name(geteuid());
      lines_.push_back({Check::user, nullptr, kOk,
                        owner.empty()
                            ? "runs as " + printable(context_.user)
                            : "runs as " + printable(owner) + ", as a run started by root"});
      return true;
    } catch (const StepFailure& failure) {
      context_.user = user_name(geteuid());
      // Throws the caught failure again inside a probe, so that it gets its line and fix like any
      // other. It is shown under "user" when becoming the owner failed, and under "program
      // directory" otherwise. The lambda has to name its return type, as a body that only throws
      // would be taken as returning nothing.
      check(failure.step() == step::kBecomeOwner ? Check::user : Check::program_dir,
            [&]() -> std::string { throw failure; });
      return false;
    }
  }

  // The directory the run works in: it holds the board's answers, and the
  // generator's display file, the log copies and the lock are made there.
  bool check_program_dir() {
    return check(Check::program_dir, [&] {
      // The order counts: require_program_dir looks at the current directory, so the program
      // directory has to be entered before it is called. The process stays there for the checks
      // that follow.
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
    // The batch file is needed as soon as one of the two paths is not given as an option.
    const bool answers_needed = options.activity_dir.empty() || options.screen.empty();
    const bool answers_read = check(Check::postcall, [&] {
      if (!answers_needed)
        return std::string("not read: --activity-dir and --screen give the paths");
      // Called for its failures only; the answers themselves are not kept here.
      read_answers(run_.program_dir);
      return printable(postcall_path(run_.program_dir)) + " is as tsc-cfg wrote it";
    });
    std::optional<BoardPaths> paths;
    check(Check::drive_map, [&] {
      std::string drives;
      std::optional<BoardPaths> found;
      // Left out when the answers could not be read. The drive map can then still get an ok line,
      // but the function returns no paths and the checks that need them are skipped.
      if (answers_read) found = board_paths(options, run_.program_dir, run_.cwd);
      for (int i = 0; i < 26; ++i) {
        const std::string& root = options.drives.roots[static_cast<std::size_t>(i)];
        if (root.empty()) continue;
        // Only a drive that holds the board's log or the screen must exist:
        // a run never opens anything on the others.
        if (found && (below(found->activity_log, root) || below(found->screen, root))) {
          check_directory(root, step::kFindPaths);
        }
        // Index 0 is drive A, so a root at index 2 is listed as "C: is" and its directory.
        drives += std::string(drives.empty() ? "" : ", ") + static_cast<char>('A' + i) + ": is " +
                  printable(root);
      }
      // Set only after the drives have passed. When one of them fails, the probe throws before
      // this and the caller gets no paths.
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
      // Kept in a member because generate_in_memory reads the same logs later.
      copies_ = log_copies(run_, *paths);
      std::string found;
      for (const LogCopy& log : copies_) {
        // The directory is tried before the log, since a missing directory calls for a corrected
        // path, while a missing log only calls for a first call to the board.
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
      // Tested against the directory because the new screen arrives by a rename, which needs the
      // right to write there and not in the old file.
      check_replaceable(paths->screen, step::kInstallScreen);
      return printable(directory_of(paths->screen)) + " takes a new screen from " +
             printable(context_.user);
    });
    if (!dir_ok) {
      skip(Check::screen, "needs the screen's directory");
      return;
    }
    check(Check::screen, [&] {
      // A run could make the file itself, yet its absence is reported as a failure for the reasons
      // given above.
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
        // With no mark a run still goes ahead when the last list is of another day. Both dates are
        // MM/DD/YY text and are compared for being different, not for being earlier: a list of
        // 03/14/95 on 03/15/95 means a run. With no list at all the date is "" and there is
        // nothing to do.
        const std::string last = date_of_last_list(run_);
        if (!last.empty() && last != generator::run_date_text(generator::local_system_date())) {
          return "no call mark, but the list is of " + last + ": a run makes today's";
        }
        return std::string("no call mark: nothing to do until the board leaves one");
      }
      // Each entry found has to be removable, though the line names only the first.
      for (const std::string& name : names) {
        check_removable(run_.program_dir + "/" + name, step::kRemoveMark);
      }
      return printable(names.front()) + " is there: a run takes it and updates the screen";
    });
  }

  // The generator as the run starts it, reading the board's logs themselves
  // (a run reads its copies of them) and writing into memory.
  std::string generate_in_memory() {
    // A file that exists only in memory and is gone when its last descriptor is closed, so the
    // real CALLERS.BBS is not touched.
    FileDescriptor memory(memfd_create("CALLERS.BBS", MFD_CLOEXEC));
    if (!memory.is_open()) fail_with_errno(step::kRunGenerator, "memory", errno);
    // The generator takes over the descriptor it writes to, so it gets a duplicate and `memory`
    // stays open for reading the result back.
    FileDescriptor display(uninterrupted([&] { return fcntl(memory.get(), F_DUPFD_CLOEXEC, 0); }));
    if (!display.is_open()) fail_with_errno(step::kRunGenerator, "memory", errno);
    generator::GeneratorOptions listing = run_.options.listing;
    listing.json_file.clear();    // the JSON file's own line
    listing.status_file.clear();  // and the status file's
    listing.logs.clear();
    // The full source paths stand in for the ACTIVITY.n copies, because a check makes no copies.
    for (const LogCopy& log : copies_) listing.logs.push_back(log.source);
    const generator::GeneratorOutcome outcome = generator::generate_quietly_into(
        std::move(display), generator::local_system_date(), listing);
    if (outcome.exit_status != 0) throw generator_failure(run_, outcome);
    std::string bytes;
    // A duplicate shares its file position with the original, so after the generator's writing
    // `memory` stands at the end too. Without going back to 0 nothing would be read.
    if (uninterrupted([&] { return lseek(memory.get(), 0, SEEK_SET); }) != 0) {
      fail_with_errno(step::kRunGenerator, "memory", errno);
    }
    // Half the largest size_t is in effect no limit: the file is our own and its size is checked
    // later, when it is to be published.
    if (int err = memory.read_to_end(bytes, static_cast<std::size_t>(-1) / 2)) {
      fail_with_errno(step::kRunGenerator, "memory", err);
    }
    return bytes;
  }

  // The JSON and status files, the web page and the art, each where the run
  // puts it.
  void check_published(const std::optional<std::string>& callers) {
    // The JSON and the status file, as the generator would write them.
    const struct {
      bool asked;
      Check check;
      // Held as a function and called inside the probe, so that a path without a Linux path
      // becomes a failed line and does not end the whole check.
      std::string (*path)(const PostRun&);
      const char* step;
    } listing_files[] = {
        {!run_.options.listing.json_file.empty(), Check::json, json_path, step::kWriteJson},
        {!run_.options.listing.status_file.empty(), Check::status, status_path, step::kWriteStatus},
    };
    for (const auto& file : listing_files) {
      if (!file.asked) continue;
      check(file.check, [&] {
        const std::string path = dos_name(file.path(run_), file.step);
        check_replaceable(path, file.step);
        return printable(path) + " takes a new file from " + printable(context_.user);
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
        // Without a generated list the target has been tested and that is all there is to say.
        if (!callers) return text;
        const std::string callers_path = in_program_dir(run_, "CALLERS.BBS", file.step);
        const std::string too_large = show::size_problem(callers->size());
        if (!too_large.empty()) {
          throw StepFailure(Failure::too_large, file.step, callers_path, too_large);
        }
        // Builds the publication from the list in memory; callers_path only tells where a run
        // would have it.
        const show::Publication shown = show::publication(
            *callers, callers_path, generator::run_date_text(generator::local_system_date()));
        // The file's bytes are made in full and only counted, so a failure in making them shows up
        // here and not first in a run.
        return text + ", of " + std::to_string(published_bytes(run_, file, shown).size()) +
               " bytes";
      });
    }
  }

  // The board's installed units, as systemd has them: the service is of
  // this program directory, runs as its owner, may write every directory a
  // run writes and is given the check's own options; the path unit watches
  // the program directory, and it and the timer run.
  void check_units(const std::optional<BoardPaths>& paths) {
    // Without --unit no lines for the units are printed at all, not even skipped ones.
    if (run_.options.unit.empty()) return;
    units_.base = unit_base(run_.options.unit);
    const std::string service = units_.base + ".service";
    // Lives outside the probe because the checks of user, paths and options read the same answer.
    std::map<std::string, std::string> shown;
    const bool service_ok = check(Check::service_unit, [&] {
      shown = show_unit(service, {"LoadState", "DropInPaths", "WorkingDirectory", "User",
                                  "ReadWritePaths", "Environment"});
      // Asked first, as the other properties say nothing about a unit that is not loaded. A
      // property missing from the map reads as empty text and so fails this comparison too.
      if (shown["LoadState"] != "loaded") {
        throw StepFailure(Failure::unit_not_installed, step::kCheckUnits, service,
                          "is not installed (LoadState=" + shown["LoadState"] + ")");
      }
      if (shown["WorkingDirectory"] != run_.program_dir) {
        throw StepFailure(Failure::unit_of_other_directory, step::kCheckUnits, service,
                          "is the unit of " + shown["WorkingDirectory"] +
                              ", not of the program directory " + run_.program_dir);
      }
      if (shown["DropInPaths"].empty()) {
        throw StepFailure(Failure::unit_without_drop_in, step::kCheckUnits, service,
                          "has no drop-in: it runs as the unit's own User=bbs, and may write "
                          "the program directory alone");
      }
      return service + ", with " + shown["DropInPaths"];
    });
    if (!service_ok) {
      // These lines would all be judged against a service that is missing or belongs to another
      // directory.
      for (Check later : {Check::unit_user, Check::unit_paths, Check::unit_options,
                          Check::path_unit, Check::timer}) {
        skip(later, "needs the service unit");
      }
      return;
    }
    check(Check::unit_user, [&] {
      struct stat st;
      if (stat(run_.program_dir.c_str(), &st) != 0) {
        fail_with_errno(step::kCheckUnits, run_.program_dir, errno);
      }
      const passwd* owner = getpwuid(st.st_uid);
      units_.owner = owner != nullptr ? owner->pw_name : std::to_string(st.st_uid);
      // Prefers the owner's primary group; the directory's own group is used only when the owner
      // has no entry in the user database.
      const group* owner_group = getgrgid(owner != nullptr ? owner->pw_gid : st.st_gid);
      units_.owner_group = owner_group != nullptr ? owner_group->gr_name : units_.owner;
      // A system service without User= runs as root.
      const std::string user = shown["User"].empty() ? "root" : shown["User"];
      // Stored before the comparison, because the fix for a directory of root's names this user.
      units_.service_user = user;
      if (user != units_.owner) {
        // The two kinds lead to opposite fixes. When root owns the directory, the directory is
        // given to the service's user; when bbs owns it and the service runs as root, the service
        // is given the user bbs.
        throw StepFailure(
            units_.owner == "root" ? Failure::unit_dir_of_root : Failure::unit_user_not_owner,
            step::kCheckUnits, run_.program_dir,
            "is " + units_.owner + "'s, but the service runs as " + user);
      }
      return "the service runs as " + user + ", the owner of " + printable(run_.program_dir);
    });
    check(Check::unit_paths, [&] {
      std::vector<std::string> allowed;
      for (std::string dir : unit_words(shown["ReadWritePaths"])) {
        // systemd lets "-" stand before a path that may be missing, so it has to be noted before
        // the prefixes are taken off. From "-/srv/www" comes the optional path "/srv/www", which
        // is allowed without being looked for.
        const bool optional = dir.starts_with("-");
        while (dir.starts_with("-") || dir.starts_with("+")) dir.erase(0, 1);
        struct stat st;
        // One required path that is no directory keeps systemd from setting up the service's
        // sandbox, so this is a failure even if no run writes there.
        if (!optional && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
          throw StepFailure(Failure::sandbox_path_missing, step::kCheckUnits, dir,
                            "is in the service's ReadWritePaths=, but is no directory here: the "
                            "service cannot start");
        }
        allowed.push_back(dir);
      }
      std::string written;
      for (const std::string& dir : written_directories(paths)) {
        // Stops at the first directory that is not covered, so a second one shows up only when the
        // check is made again.
        if (!covered_by(dir, allowed)) {
          throw StepFailure(Failure::sandbox_path_not_allowed, step::kCheckUnits, dir,
                            "is written by a run, but is not in the service's ReadWritePaths=");
        }
        written += (written.empty() ? "" : ", ") + printable(dir);
      }
      return "the service may write " + written;
    });
    check(Check::unit_options, [&] {
      const EnvironmentValue options = environment_value(shown["Environment"], "TSC_POST_OPTIONS");
      std::string given;
      // Joined only for the message; the comparison below uses the separate words.
      for (const std::string& option : run_.options.run_options) {
        given += (given.empty() ? "" : " ") + option;
      }
      // The service runs with --marker, so a check made without it cannot stand for the service
      // and fails here whatever its other options are.
      if (!run_.options.marker ||
          options_of_run(option_words(options.value)) != run_.options.run_options) {
        throw StepFailure(Failure::unit_options_differ, step::kCheckUnits, service,
                          "runs tsc-post --marker " + options.value + "; this check was given " +
                              (run_.options.marker ? "--marker " : "") + given);
      }
      return "TSC_POST_OPTIONS gives the options of this check";
    });
    check(Check::path_unit, [&] {
      const std::string path_unit = units_.base + ".path";
      std::map<std::string, std::string> path =
          show_unit(path_unit, {"LoadState", "ActiveState", "Paths"});
      const std::string watched = watched_directory(path["Paths"]);
      if (path["LoadState"] != "loaded") {
        throw StepFailure(Failure::unit_not_installed, step::kCheckUnits, path_unit,
                          "is not installed (LoadState=" + path["LoadState"] + ")");
      }
      if (watched != run_.program_dir) {
        throw StepFailure(Failure::unit_of_other_directory, step::kCheckUnits, path_unit,
                          "watches " + watched + ", not the program directory " + run_.program_dir);
      }
      // Told apart from other inactive states because its fix has to clear the failure before the
      // start.
      if (path["ActiveState"] == "failed") {
        throw StepFailure(Failure::unit_failed, step::kCheckUnits, path_unit,
                          "has stopped, as the service failed too often: no call starts a run");
      }
      // Any other state, such as "inactive", means that a mark left by the board goes unnoticed;
      // the fix enables the unit for every boot too.
      if (path["ActiveState"] != "active") {
        throw StepFailure(Failure::unit_stopped, step::kCheckUnits, path_unit,
                          "is " + path["ActiveState"] + ": no call starts a run");
      }
      return path_unit + " watches " + printable(run_.program_dir);
    });
    check(Check::timer, [&] {
      const std::string timer = units_.base + ".timer";
      std::map<std::string, std::string> shown_timer =
          show_unit(timer, {"LoadState", "ActiveState"});
      if (shown_timer["LoadState"] != "loaded") {
        throw StepFailure(Failure::unit_not_installed, step::kCheckUnits, timer,
                          "is not installed (LoadState=" + shown_timer["LoadState"] + ")");
      }
      // Calls reach the screen without the timer, so what is lost is the fresh list at the start
      // of a day.
      if (shown_timer["ActiveState"] != "active") {
        throw StepFailure(Failure::unit_stopped, step::kCheckUnits, timer,
                          "is " + shown_timer["ActiveState"] +
                              ": after midnight the board shows yesterday's calls until a call "
                              "ends");
      }
      return timer + " starts a run after midnight";
    });
  }

  // The directories a run writes into, as far as their paths are known: the
  // program directory, the screen's, and those of the JSON file, the page
  // and the art.
  std::vector<std::string> written_directories(const std::optional<BoardPaths>& paths) {
    // A directory may be listed twice, for example when the JSON file goes into the program
    // directory. The check gives the same answer for both.
    std::vector<std::string> dirs = {run_.program_dir};
    if (paths) dirs.push_back(directory_of(paths->screen));
    // A throw ends the gathering, and the directories found until then are still returned. The
    // exit status is already 1 by then.
    try {
      if (!run_.options.listing.json_file.empty()) dirs.push_back(directory_of(json_path(run_)));
      for (std::size_t i = 0; i < show::kOutputCount; ++i) {
        if (!run_.options.outputs[i].empty()) {
          dirs.push_back(directory_of(published_file(run_, i).path));
        }
      }
    } catch (const StepFailure&) {
      // A path with no Linux path fails its own line above.
    }
    return dirs;
  }

  // Prints the report in the order the lines were added. The string copies give printf the closing
  // zero that a string_view need not have.
  int finish() const {
    for (const Line& line : lines_) {
      std::printf("%s %s: %s\n", std::string(line.state).c_str(),
                  std::string(check_name(line.check, line.format)).c_str(), line.text.c_str());
    }
    // The flush comes first so that it happens whatever failed_ says. When it fails, on a full
    // disk for example, the status is 1 even if each check was ok.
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
  // Empty until check_units fills it; the fixes that name units are reached only from there.
  UnitFacts units_;
  Fixes fixes_;
  // Filled by check_logs and read by generate_in_memory, which runs only after that check has
  // passed.
  std::vector<LogCopy> copies_;
  std::vector<Line> lines_;
  // Set by a failed or a skipped line and not cleared again.
  bool failed_ = false;
};

}  // namespace

// Changes more than its return value shows: `run` gets its directories and loses its verbose
// setting, and the process may end up in another directory and as another user. It is meant to be
// the last thing the program does.
int check_setup(PostRun& run) {
  return SetupCheck(run).check_all();
}

}  // namespace tsc::post
