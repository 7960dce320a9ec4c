// The terminal types of the terminal model against their terminfo
// descriptions: the same capabilities, and every sequence of theirs the
// viewer could send understood.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/vt_model.h"
// Last: its capability names (lines, cursor_visible, ...) are macros.
#include <curses.h>
#include <term.h>

namespace tsc::test {
namespace {

// The names VtSettings::lacks may hold; each is one terminfo string.
const char* const kLackable[] = {"csr", "il",  "dl",    "ich",  "dch", "ech", "rep", "civis",
                                 "hpa", "vpa", "smcup", "indn", "rin", "el1", "ri",  "smir"};

bool has_string(const char* name) {
  const char* s = tigetstr(name);
  return s != nullptr && s != reinterpret_cast<char*>(-1) && s[0] != '\0';
}

// A capability's bytes without its $<N> padding, which the viewer drops too.
std::string without_padding(std::string s) {
  for (std::size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<", at)) {
    const std::size_t end = s.find('>', at);
    if (end == std::string::npos) break;
    s.erase(at, end - at + 1);
  }
  return s;
}

// One terminal type's description, the current one while this lives
// (ncurses-term has them all).
class Terminfo {
 public:
  explicit Terminfo(const std::string& term) {
    const int fd = ::open("/dev/null", O_WRONLY);
    int status = 0;
    ok_ = setupterm(term.c_str(), fd, &status) == OK;
    ::close(fd);
  }
  ~Terminfo() {
    if (ok_) del_curterm(cur_term);
  }
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

TEST(VtModel, TerminalTypesAreAsTheirDescriptions) {
  for (const std::string& term : VtSettings::terminal_types()) {
    SCOPED_TRACE(term);
    const Terminfo description(term);
    ASSERT_TRUE(description.ok()) << term << ": no terminfo description";
    const VtSettings s = VtSettings::of_terminal(term);
    EXPECT_EQ(s.bce, tigetflag("bce") > 0);
    EXPECT_EQ(s.auto_margin, tigetflag("am") > 0);
    EXPECT_EQ(s.delayed_wrap, tigetflag("xenl") > 0);
    EXPECT_EQ(s.colours, std::max(0, tigetnum("colors")));
    std::string lacks;
    for (const char* name : kLackable) {
      if (!has_string(name)) lacks += std::string(lacks.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(s.lacks, lacks);
  }
  EXPECT_THROW(VtSettings::of_terminal("dumb"), std::invalid_argument);
}

TEST(VtModel, UnderstandsEveryTerminalTypesOwnSequences) {
  const char* const plain[] = {
      "il1",   "dl1",   "ind",   "ri",    "el",   "el1",   "ed",    "smcup", "rmcup", "civis",
      "cnorm", "cvvis", "sgr0",  "bold",  "dim",  "rev",   "blink", "smso",  "rmso",  "smul",
      "rmul",  "sitm",  "ritm",  "invis", "op",   "clear", "home",  "cuf1",  "cub1",  "cuu1",
      "cud1",  "smacs", "rmacs", "sc",    "rc",   "nel",   "cr",    "ht",    "bel",   "flash",
      "smam",  "rmam",  "smkx",  "rmkx",  "ich1", "dch1",  "smir",  "rmir",  "hts"};
  struct WithParameters {
    const char* name;
    int p1, p2;
  };
  const WithParameters with_parameters[] = {
      {"cup", 3, 4}, {"csr", 1, 5},   {"rep", 'x', 3}, {"cuf", 2, 0},  {"cub", 2, 0},
      {"cuu", 2, 0}, {"cud", 2, 0},   {"hpa", 5, 0},   {"vpa", 2, 0},  {"ech", 2, 0},
      {"ich", 2, 0}, {"dch", 2, 0},   {"il", 2, 0},    {"dl", 2, 0},   {"indn", 2, 0},
      {"rin", 2, 0}, {"setaf", 1, 0}, {"setab", 4, 0}, {"setf", 1, 0}, {"setb", 4, 0}};
  for (const std::string& term : VtSettings::terminal_types()) {
    const Terminfo description(term);
    ASSERT_TRUE(description.ok()) << term << ": no terminfo description";
    // The bytes the viewer could send: each capability after the terminal's
    // own start-up (enacs chooses the line-drawing set shift out brings in).
    std::vector<std::pair<std::string, std::string>> sent;
    const std::string start = has_string("enacs") ? without_padding(tigetstr("enacs")) : "";
    for (const char* name : plain) {
      if (has_string(name)) sent.emplace_back(name, without_padding(tigetstr(name)));
    }
    for (const WithParameters& p : with_parameters) {
      if (has_string(p.name)) {
        sent.emplace_back(p.name, without_padding(tiparm(tigetstr(p.name), p.p1, p.p2)));
      }
    }
    if (has_string("sgr")) {
      // standout, underline, reverse, blink, dim, bold, invisible, protect, line drawing
      for (int on = 0; on <= 9; ++on) {
        int p[10] = {};
        if (on > 0) p[on] = 1;
        sent.emplace_back("sgr p" + std::to_string(on),
                          without_padding(tiparm(tigetstr("sgr"), p[1], p[2], p[3], p[4], p[5],
                                                 p[6], p[7], p[8], p[9])));
      }
    }
    for (const auto& [name, bytes] : sent) {
      // ansi draws lines in the PC's own font (SGR 11), bytes that are not
      // UTF-8: not modelled, and not what a UTF-8 terminal is sent.
      if (term == "ansi" && (name == "smacs" || name == "sgr p9")) continue;
      VtModel vt(VtSettings::of_terminal(term));
      vt.feed(start + bytes);
      EXPECT_EQ(vt.errors_text(), "") << term << " " << name;
    }
  }
}

}  // namespace
}  // namespace tsc::test
