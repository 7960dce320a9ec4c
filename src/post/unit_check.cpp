/*
 * Asks systemctl for chosen properties of an installed unit and takes the answer apart, so that a
 * caller can compare a unit with a run. show_unit runs the command and hands its text to
 * unit_properties, which maps each name to its raw value. Those values are still quoted as systemd
 * prints them: unit_words undoes that, and environment_value and watched_directory build on it.
 * The remaining functions work on plain text, splitting options, comparing paths and forming unit
 * names. Only show_unit starts a process or throws StepFailure.
 */
#include "post/unit_check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "post/steps.h"
#include "shared/file_descriptor.h"

extern char** environ;

namespace tsc::post {
namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

bool escapes_plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '_' || c == '.';
}

// The byte a C escape after a backslash stands for; `at` is moved past it.
char unescaped(std::string_view text, std::size_t& at) {
  // The caller must make sure that a character follows the backslash, since this read has no
  // bounds check.
  const char c = text[at++];
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'x':
      // Two characters must be left for the digits: \x2d gives '-', while a cut-off \x at the end
      // gives a plain 'x'.
      if (at + 2 <= text.size()) {
        const std::string hex(text.substr(at, 2));
        at += 2;
        return static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
      }
      return 'x';
    default:
      return c;
  }
}

}  // namespace

std::map<std::string, std::string> unit_properties(std::string_view shown) {
  std::map<std::string, std::string> properties;
  while (!shown.empty()) {
    const std::size_t end = shown.find('\n');
    const std::string_view line = shown.substr(0, end);
    // The last line may lack a line end. npos + 1 would wrap to 0, remove nothing and keep the
    // loop going for ever.
    shown.remove_prefix(end == std::string_view::npos ? shown.size() : end + 1);
    // Only the first '=' splits, so Environment=A=b gives the name Environment and the value A=b.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    properties[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
  }
  return properties;
}

// Quotes may open and close inside a word and are dropped: "A=b c" D=e gives the two words A=b c
// and D=e. An empty pair of quotes still yields an empty word, and an unclosed quote runs to the
// end of the value.
std::vector<std::string> unit_words(std::string_view value) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < value.size()) {
    if (blank(value[at])) {
      ++at;
      continue;
    }
    std::string word;
    bool quoted = false;
    while (at < value.size() && (quoted || !blank(value[at]))) {
      const char c = value[at++];
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && at < value.size()) {
        word += unescaped(value, at);
      } else {
        word += c;
      }
    }
    words.push_back(word);
  }
  return words;
}

EnvironmentValue environment_value(std::string_view environment, std::string_view name) {
  EnvironmentValue found;
  // With the '=' in the prefix, a longer name that merely starts with this one does not match.
  const std::string prefix = std::string(name) + "=";
  // A later setting takes the place of an earlier one, as in the unit.
  for (const std::string& word : unit_words(environment)) {
    if (word.compare(0, prefix.size(), prefix) != 0) continue;
    found.set = true;
    found.value = word.substr(prefix.size());
  }
  return found;
}

// Unlike unit_words, quotes and backslashes stay as ordinary characters here, and blanks split
// even between quotes.
std::vector<std::string> option_words(std::string_view value) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < value.size()) {
    while (at < value.size() && blank(value[at])) ++at;
    const std::size_t start = at;
    while (at < value.size() && !blank(value[at])) ++at;
    if (at > start) words.emplace_back(value.substr(start, at - start));
  }
  return words;
}

bool covered_by(const std::string& path, const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    if (path == dir || dir == "/") return true;
    // The character after the prefix must be a slash: /srv/bbs covers /srv/bbs/log but not
    // /srv/bbs2.
    if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
        path[dir.size()] == '/') {
      return true;
    }
  }
  return false;
}

// Only the first word counts: /srv/bbs/CALL* gives /srv/bbs, and /CALL* gives the root. The result
// is empty when there is no word or no slash.
std::string watched_directory(std::string_view paths) {
  const std::vector<std::string> words = unit_words(paths);
  if (words.empty()) return "";
  const std::string& glob = words.front();
  const std::size_t slash = glob.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : glob.substr(0, slash);
}

// Follows systemd's escaping of paths in unit names: outer and repeated slashes go, inner ones
// become '-', so a real '-' has to be written as \x2d. /srv/my-bbs/ becomes srv-my\x2dbbs, and the
// root alone becomes "-".
std::string escaped_path(std::string_view path) {
  std::string plain;
  for (char c : path) {
    if (c == '/' && (plain.empty() || plain.back() == '/')) continue;
    plain += c;
  }
  while (!plain.empty() && plain.back() == '/') plain.pop_back();
  if (plain.empty()) return "-";
  std::string escaped;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (c == '/') {
      escaped += '-';
    } else if (escapes_plain(c) && !(c == '.' && i == 0)) {
      escaped += c;
    } else {
      char hex[8];
      // Without the cast a byte above 0x7f could be negative and print as eight hex digits instead
      // of two.
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      escaped += hex;
    }
  }
  return escaped;
}

std::string unit_base(std::string_view name) {
  for (std::string_view type : {".service", ".path", ".timer"}) {
    // A name that is nothing but a suffix is kept whole, so the result is empty only for an empty
    // name.
    if (name.size() > type.size() && name.substr(name.size() - type.size()) == type) {
      name.remove_suffix(type.size());
      break;
    }
  }
  return std::string(name);
}

std::map<std::string, std::string> show_unit(const std::string& unit,
                                             const std::vector<std::string>& names) {
  std::string properties;
  for (const std::string& name : names) properties += (properties.empty() ? "" : ",") + name;
  std::vector<std::string> args = {"systemctl", "show", "--no-pager", "-p", properties, unit};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn is
  // done.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec keeps the original pipe ends out of systemctl; the copies made by dup2 below
  // stay open in it.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) fail_with_errno(step::kCheckUnits, "systemctl", errno);
  FileDescriptor reader(pipe_fds[0]);
  FileDescriptor writer(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writer.get(), STDOUT_FILENO);
  // Error text shares the pipe, so that a failed command's own words can become the reason below.
  posix_spawn_file_actions_adddup2(&actions, writer.get(), STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "systemctl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or the end of the output would never be
  // seen.
  writer.close();
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    throw StepFailure(Failure::units_unreadable, step::kCheckUnits, "systemctl",
                      std::string(std::strerror(spawned)) + ": systemctl is not on the PATH",
                      spawned);
  }
  std::string shown;
  const int read_error = reader.read_to_end(shown, 1 << 20);
  int status = 0;
  // The wait comes after the reading, as a child blocked on a full pipe would never exit, and
  // before the read error is thrown, so that no zombie is left behind.
  uninterrupted([&] { return waitpid(pid, &status, 0); });
  if (read_error != 0) fail_with_errno(step::kCheckUnits, "systemctl", read_error);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    throw StepFailure(Failure::units_unreadable, step::kCheckUnits, "systemctl show " + unit,
                      shown.empty() ? "failed" : shown);
  }
  return unit_properties(shown);
}

}  // namespace tsc::post
