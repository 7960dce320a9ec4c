#pragma once
// A board's installed systemd units as systemd itself has them, for
// tsc-post --check --unit NAME: the service, its drop-ins merged, the path
// unit that starts it and the timer, read through `systemctl show` (as any
// user may), so that what is checked is what systemd would run, not what the
// unit files seem to say.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tsc::post {

// The properties of one unit, by name, from the lines `systemctl show`
// writes ("User=bbs").
std::map<std::string, std::string> unit_properties(std::string_view shown);

// The words of a list value as systemctl show writes it: separated by blanks,
// a word with blanks in double quotes with C escapes ("\"a b\"" is one word).
std::vector<std::string> unit_words(std::string_view value);

// The value of `name` in an Environment= list ("A=1 \"B=x y\""), and whether
// it is set at all.
struct EnvironmentValue {
  bool set = false;
  std::string value;
};
EnvironmentValue environment_value(std::string_view environment, std::string_view name);

// The options a service's ExecStart gets from $TSC_POST_OPTIONS: its value
// split at blanks, as systemd splits an unquoted $VARIABLE.
std::vector<std::string> option_words(std::string_view value);

// Whether `path` is one of `dirs`, or below one of them.
bool covered_by(const std::string& path, const std::vector<std::string>& dirs);

// The directory a path unit watches, from its Paths= property
// ("/srv/c/BBS/TSC/[Cc]...[Gg] (PathExistsGlob)"); "" when it has none.
std::string watched_directory(std::string_view paths);

// An instance name as systemd-escape --path makes it of a directory.
std::string escaped_path(std::string_view path);

// The base name of a board's units ("tsc-post@srv-dosbox-c-BBS-TSC"), from
// any of their names.
std::string unit_base(std::string_view name);

// The properties `systemctl show UNIT` gives for `names`. StepFailure
// (step::kCheckUnits) when systemctl cannot be run or fails, with what it
// said.
std::map<std::string, std::string> show_unit(const std::string& unit,
                                             const std::vector<std::string>& names);

}  // namespace tsc::post
