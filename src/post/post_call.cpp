#include "post/post_call.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "generator/day_listing.h"
#include "generator/display_frame.h"
#include "generator/program.h"
#include "post/call_marker.h"
#include "post/host_files.h"
#include "post/log_copy_thread.h"
#include "post/steps.h"
#include "shared/dos_file.h"
#include "shared/guarded_path.h"
#include "shared/message_line.h"

namespace tsc::post {
namespace {

void say_line(const std::string& text) {
  // The paths in it as the failure line gives them: one line of plain text.
  std::fputs(("tsc-post: " + printable(text) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The calls the display file `callers` lists: its lines but the frame's.
std::size_t calls_listed(std::string_view callers) {
  const generator::DisplayFrame frame = generator::build_display_frame("");
  const std::size_t framing = frame.header_block.size() + frame.footer_block.size();
  std::size_t lines = 0;
  for (std::size_t at = callers.find("\r\n"); at != std::string_view::npos;
       at = callers.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines > framing ? lines - framing : 0;
}

// Under systemd a run says in one line what it has done, for the journal,
// where -v would say each step instead.
void say_what_was_done(const PostRun& run, const BoardPaths& paths,
                       const std::vector<std::string>& written) {
  if (run.options.verbose || !under_systemd()) return;
  std::string text = "installed " + paths.screen;
  try {
    const std::size_t calls =
        calls_listed(read_whole(in_program_dir(run, "CALLERS.BBS", step::kInstallScreen),
                                step::kInstallScreen, show::kMaxDisplayFileBytes));
    text += calls == 1 ? ", 1 call listed" : ", " + std::to_string(calls) + " calls listed";
  } catch (const StepFailure&) {
    // The screen is in place; only its count goes unsaid.
  }
  for (const std::string& path : written) text += "; wrote " + path;
  say_line(text);
}

// The logs copied into the program directory, in the order given. The
// generator's options name the copies, and it reads each log only up to the
// size it had when its copy began. Every copy but the last is complete
// before the generator starts; the last one, when it is written in place,
// is written by a thread while the generator runs (see LogCopyThread).
struct CopiedLogs {
  generator::GeneratorOptions listing;
  std::string json_lines;               // the generator's, for the JSON file after the screen
  std::string status;                   // and its status object, for the status file
  std::unique_ptr<LogCopyThread> last;  // null when every copy is complete
  std::string last_copied;              // what -v says once it is

  // Waits until the last copy is complete, or throws its failure.
  void complete(const PostRun& run) {
    if (!last) return;
    last->wait_until_copied();
    say(run, last_copied);
  }
};

void copy_logs(const PostRun& run, const BoardPaths& paths, CopiedLogs& logs) {
  logs.listing = run.options.listing;
  const std::vector<LogCopy> copies = log_copies(run, paths);
  for (const LogCopy& log : copies) {
    const std::string copy = in_program_dir(run, log.copy, step::kCopyLog);
    const std::string copied = "copied " + log.source + " to " + copy;
    std::optional<LogCopyInPlace> in_place = begin_copy_log(log.source, copy, step::kCopyLog);
    if (in_place && &log == &copies.back()) {
      logs.last = std::make_unique<LogCopyThread>(std::move(*in_place));
      logs.last_copied = copied;
      logs.listing.logs_being_copied.assign(copies.size(), nullptr);
      logs.listing.logs_being_copied.back() = logs.last.get();
      break;
    }
    if (in_place) in_place->write();
    say(run, copied);
  }
  if (!logs.listing.logs.empty()) {
    logs.listing.logs.clear();
    for (const LogCopy& log : copies) logs.listing.logs.push_back(log.copy);
  }
  // Written once the screen is in place, as the files of the list are.
  logs.listing.json_file.clear();
  if (!run.options.listing.json_file.empty()) logs.listing.json_lines = &logs.json_lines;
  logs.listing.status_file.clear();
  if (!run.options.listing.status_file.empty()) logs.listing.status_text = &logs.status;
}

// The generator, run in this process in the program directory (the current
// one), as bbstsc2 runs there: BBSTSC.CFG and ACTIVITY.1 in, CALLERS.BBS out.
// It shows nothing and never waits for a key.
void run_generator(const PostRun& run, const generator::CalendarDate& today, CopiedLogs& logs) {
  const generator::GeneratorOutcome outcome = generator::generate_quietly(today, logs.listing);
  logs.complete(run);
  if (outcome.exit_status != 0) throw generator_failure(run, outcome);
  say(run, "the generator wrote " + in_program_dir(run, "CALLERS.BBS", step::kRunGenerator));
}

// What the generator made besides CALLERS.BBS.
struct Generated {
  generator::CalendarDate today;  // the run date
  std::string json_lines;         // for the --json file
  std::string status;             // for the --status file
};

// Copies the logs and runs the generator. When the generator fails while the
// last copy is still being written, the failure waits for the copy to end,
// and a failed copy is the failure reported, since the copy is the earlier
// step.
Generated copy_logs_and_generate(const PostRun& run, const BoardPaths& paths) {
  CopiedLogs logs;
  try {
    copy_logs(run, paths, logs);
    const generator::CalendarDate today = generator::local_system_date();
    run_generator(run, today, logs);
    return {today, std::move(logs.json_lines), std::move(logs.status)};
  } catch (...) {
    if (logs.last) logs.last->wait_until_copied();
    throw;
  }
}

void install_screen(const PostRun& run, const BoardPaths& paths) {
  copy_over(in_program_dir(run, "CALLERS.BBS", step::kInstallScreen), paths.screen,
            step::kInstallScreen, Durability::synced_to_disk);
  say(run, "installed " + paths.screen);
}

// From here on no link is followed below the drive roots and the program
// directory, which the board's user can change; the directories themselves
// are the sysop's choice and are taken as they are. Each is opened here once,
// and the program directory without following a link.
void guard_board_tree(const PostRun& run) {
  std::vector<std::string> roots;
  for (const std::string& root : run.options.drives.roots) {
    if (!root.empty()) roots.push_back(root);
  }
  guard_paths(roots, run.program_dir);
}

// The files a run opens outside the program directory, as far as they are
// known before it starts.
std::vector<std::string> files_of_run(const PostRun& run) {
  std::vector<std::string> files;
  const PostOptions& options = run.options;
  try {
    if (!options.board_batch.empty()) {
      files.push_back(
          option_path("--write-board-batch", options.board_batch, options.drives, run.cwd));
      return files;
    }
    const BoardPaths paths = board_paths(options, run.program_dir, run.cwd);
    for (const LogCopy& log : log_copies(run, paths)) files.push_back(log.source);
    files.push_back(paths.screen);
    if (!options.listing.json_file.empty()) files.push_back(json_path(run));
    if (!options.listing.status_file.empty()) files.push_back(status_path(run));
    for (std::size_t i = 0; i < show::kOutputCount; ++i) {
      if (!options.outputs[i].empty()) files.push_back(published_file(run, i).path);
    }
  } catch (const StepFailure& failure) {
    // What is wrong with the answers or the options the run says at its own
    // step; a fault of the system may not come again there, and so is told
    // now.
    if (failure.kind() == Failure::system_error) throw;
  }
  return files;
}

// Started as root, the run is made as the user whose directories it works
// in: the program directory's owner at once, or, where root owns that, the
// owner of the directories on the way to the files it opens.
std::string choose_run_user(const PostRun& run) {
  const std::vector<std::string> program_dir = {run.program_dir};
  const std::string owner = become_tree_owner(program_dir, {}, step::kBecomeOwner);
  if (!owner.empty() || geteuid() != 0) return owner;
  return become_tree_owner(program_dir, files_of_run(run), step::kBecomeOwner);
}

void report(const StepFailure& failure) {
  std::fputs(failure_line(failure).c_str(), stderr);
}

// A file the generator made for the calls now on the screen (the --json or
// the --status file, `path` the option's, "" for none), whole or not at all.
// False (and the failure reported) when it cannot be written.
bool write_listing_file(const PostRun& run, const std::string& bytes, const std::string& path_given,
                        const char* step, std::vector<std::string>& written) {
  if (path_given.empty()) return true;
  try {
    const std::string path = dos_name(path_given, step);
    write_over(bytes, path, step, Durability::synced_to_disk);
    say(run, "wrote " + path);
    written.push_back(path);
    return true;
  } catch (const StepFailure& failure) {
    report(failure);
    return false;
  }
}

// The files of the list now on the screen (the JSON file, the status file,
// the web page, the art), each written whole or not at all. A failure here is reported and the
// run goes on, to the next file too: the screen is in place already. False
// when one failed.
bool publish(const PostRun& run, const Generated& generated, std::vector<std::string>& written) {
  bool all_written =
      write_listing_file(run, generated.json_lines, json_path(run), step::kWriteJson, written);
  all_written =
      write_listing_file(run, generated.status, status_path(run), step::kWriteStatus, written) &&
      all_written;
  if (!show::any_output(run.options.outputs)) return all_written;
  std::vector<PublishedFile> files;
  for (std::size_t i = 0; i < show::kOutputCount; ++i) {
    if (run.options.outputs[i].empty()) continue;
    try {
      files.push_back(published_file(run, i));
    } catch (const StepFailure& failure) {
      report(failure);
      all_written = false;
    }
  }
  if (files.empty()) return false;
  const generator::CalendarDate& today = generated.today;
  std::optional<show::Publication> shown;
  try {
    const std::string callers = in_program_dir(run, "CALLERS.BBS", files.front().step);
    // The CALLERS.BBS just put on the screen, read back as tsc-show reads a
    // display file. A failure here stops every file, and is reported under
    // the step of the first one.
    const std::string bytes =
        read_whole(callers, files.front().step, show::kMaxDisplayFileBytes, Origin::ours);
    const std::string too_large = show::size_problem(bytes.size());
    if (!too_large.empty()) {
      throw StepFailure(Failure::too_large, files.front().step, callers, too_large);
    }
    shown = show::publication(bytes, callers, generator::run_date_text(today));
  } catch (const StepFailure& failure) {
    report(failure);
    return false;
  }
  for (const PublishedFile& file : files) {
    try {
      write_over(published_bytes(run, file, *shown), file.path, file.step,
                 Durability::synced_to_disk);
      say(run, "wrote " + file.path);
      written.push_back(file.path);
    } catch (const StepFailure& failure) {
      report(failure);
      all_written = false;
    }
  }
  return all_written;
}

}  // namespace

void say(const PostRun& run, const std::string& text) {
  if (run.options.verbose) say_line(text);
}

void say_outcome(const PostRun& run, const std::string& text) {
  if (run.options.verbose || under_systemd()) say_line(text);
}

std::string prepare_run(PostRun& run) {
  run.cwd = current_directory(step::kFindProgramDir);
  run.program_dir =
      run.options.program_dir.empty()
          ? run.cwd
          : option_path("--program-dir", run.options.program_dir, run.options.drives, run.cwd);
  guard_board_tree(run);
  const std::string owner = choose_run_user(run);
  if (!owner.empty()) say(run, "runs as " + owner);
  return owner;
}

std::string in_program_dir(const PostRun& run, std::string_view name, const std::string& step) {
  return dos_name(run.program_dir + "/" + std::string(name), step);
}

std::vector<LogCopy> log_copies(const PostRun& run, const BoardPaths& paths) {
  const std::vector<std::string>& logs = run.options.listing.logs;
  if (logs.empty()) return {{paths.activity_log, "ACTIVITY.1"}};
  std::vector<LogCopy> copies;
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::string source =
        dos_name(option_path("--log", logs[i], run.options.drives, run.cwd), step::kCopyLog);
    const int node = generator::node_number(source, i + 1);
    const std::string name = "ACTIVITY." + std::to_string(node);
    if (std::any_of(copies.begin(), copies.end(),
                    [&](const LogCopy& c) { return c.copy == name; })) {
      throw StepFailure(
          Failure::node_twice, step::kCopyLog, source,
          "is a second log of node " + std::to_string(node) + "; name each node's log once");
    }
    copies.push_back({source, name});
  }
  return copies;
}

StepFailure generator_failure(const PostRun& run, const generator::GeneratorOutcome& outcome) {
  // The stop names the file as the generator opened it, relative to the
  // program directory; the journal line gives its full path (a --json file
  // has one already). A stop about no file is one of memory running out.
  std::string path = "memory";
  if (!outcome.file.empty()) {
    // Spelt as the directory has it, when the directory can be read.
    int unread = 0;
    path = resolve_dos_name(
        outcome.file[0] == '/' ? outcome.file : run.program_dir + "/" + outcome.file, unread);
  }
  // In the system's own words where a call failed, as every other step gives
  // them; the generator's own stops ("Input past end of file") as it words them.
  if (outcome.error != 0) {
    return StepFailure(failure_of_errno(outcome.error), step::kRunGenerator, path,
                       errno_reason(path, outcome.error), outcome.error);
  }
  return StepFailure(Failure::generator_stop, step::kRunGenerator, path, outcome.stop_text);
}

std::string json_path(const PostRun& run) {
  const std::string& json = run.options.listing.json_file;
  return json.empty() ? "" : option_path("--json", json, run.options.drives, run.cwd);
}

std::string status_path(const PostRun& run) {
  const std::string& status = run.options.listing.status_file;
  return status.empty() ? "" : option_path("--status", status, run.options.drives, run.cwd);
}

PublishedFile published_file(const PostRun& run, std::size_t index) {
  const show::OutputFormat& format = show::kOutputFormats[index];
  const PostOptions& options = run.options;
  return {&format, step::write_output(format),
          option_path(std::string(format.option), options.outputs[index], options.drives, run.cwd)};
}

std::string published_bytes(const PostRun& run, const PublishedFile& file,
                            const show::Publication& shown) {
  return file.format->bytes(shown, run.options.output_settings);
}

std::string date_of_last_list(const PostRun& run) {
  const std::optional<std::int64_t> written =
      last_written(in_program_dir(run, "CALLERS.BBS", step::kFindMark));
  if (!written) return "";
  const auto when = static_cast<std::time_t>(*written);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return "";
  return generator::run_date_text({local.tm_mday, local.tm_mon + 1, local.tm_year + 1900});
}

void require_program_dir(const PostRun& run) {
  if (file_exists(in_program_dir(run, "BBSTSC.CFG", step::kFindProgramDir)) ||
      file_exists(postcall_path(run.program_dir))) {
    return;
  }
  std::string reason = "holds neither BBSTSC.CFG nor POSTCALL.BAT, so it is no program directory";
  if (run.options.program_dir.empty()) {
    reason += " (the current directory is the program directory unless --program-dir names one)";
  }
  // Whether its user may make files there too, for the fix.
  const int closed = faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : EACCES;
  throw StepFailure(Failure::not_program_dir, step::kFindProgramDir, run.program_dir, reason,
                    closed);
}

namespace {

// The steps under the lock; `mark` is the call mark a --marker run found, or
// null.
int run_steps(const PostRun& run, FoundMark* mark) {
  enter_directory(run.program_dir, step::kEnterProgramDir);
  require_program_dir(run);
  RunLock lock(in_program_dir(run, kLockFileName, step::kLock), step::kLock);
  // The mark is taken before the log is read, so a call that ends after
  // this point leaves a new mark and gets a run of its own.
  if (mark && !mark->take()) {
    say_outcome(run, "no call mark: another run took it, nothing to do");
    return 0;
  }
  say(run, "run in " + run.program_dir);
  const BoardPaths paths = board_paths(run.options, run.program_dir, run.cwd);
  const Generated generated = copy_logs_and_generate(run, paths);
  install_screen(run, paths);
  std::vector<std::string> written;
  const bool published = publish(run, generated, written);
  say_what_was_done(run, paths, written);
  return published ? 0 : kRunFailed;
}

}  // namespace

int post_call(const PostRun& run) {
  if (!run.options.marker) return run_steps(run, nullptr);
  std::optional<FoundMark> mark;
  bool mark_looked_for = false;
  try {
    const bool present = marker_present(run.program_dir);
    mark_looked_for = true;
    if (present) {
      mark.emplace(run.program_dir);
    } else {
      // After midnight the board would show yesterday's calls under today's
      // date until the next call: a start without a mark (the timer's) then
      // makes today's list.
      const std::string last = date_of_last_list(run);
      if (last.empty() || last == generator::run_date_text(generator::local_system_date())) {
        say_outcome(run, "no call mark: nothing to do");
        return 0;
      }
      say_outcome(run, "no call mark, but the list is of " + last + ": a run for today");
    }
    return run_steps(run, mark ? &*mark : nullptr);
  } catch (const StepFailure& failure) {
    std::fputs(failure_line(failure).c_str(), stderr);
    // A mark left where it is would have the watcher start this run again at
    // once.
    const bool mark_left = !mark_looked_for || (mark && !mark->taken_after_failure());
    return mark_left ? kMarkLeft : kRunFailed;
  }
}

}  // namespace tsc::post
