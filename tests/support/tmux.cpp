/*
 * Runs a command inside a private tmux server and reads its screen back as cells. The constructor
 * writes a configuration file and starts a detached session; later requests go through tmux(),
 * which addresses that server by its socket. capture() feeds the pane's text and SGR sequences to
 * parse_capture(), whose Screen differing_rows() can compare with another. The program runs on its
 * own meanwhile, so a test waits with wait_for_text() or wait_for_exit() before it looks. The
 * destructor stops the server and removes both files.
 */
#include "support/tmux.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/process.h"
#include "support/tools.h"

namespace tsc::test {
namespace {

// Together with the process id this gives sessions of one process, and of test processes running
// side by side, different socket paths.
std::atomic<int> session_counter{0};

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// Applies one SGR parameter list to the current cell style.
void apply_sgr(const std::vector<int>& params, ScreenCell& style) {
  // ESC [ m without parameters means the same as ESC [ 0 m: back to the defaults.
  if (params.empty()) {
    style = ScreenCell{};
    return;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) {
      style = ScreenCell{};
    } else if (p == 1) {
      style.bold = true;
    } else if (p == 22) {
      style.bold = false;
    } else if (p == 5) {
      style.blink = true;
    } else if (p == 25) {
      style.blink = false;
    } else if (p == 7) {
      style.reverse = true;
    } else if (p == 27) {
      style.reverse = false;
    } else if (p >= 30 && p <= 37) {
      style.fg = p - 30;
    } else if (p == 39) {
      style.fg = -1;
    } else if (p >= 40 && p <= 47) {
      style.bg = p - 40;
    } else if (p == 49) {
      style.bg = -1;
    } else if (p >= 90 && p <= 97) {
      // The bright range lands on 8..15, so 94 gives 94 - 90 + 8 = 12.
      style.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      style.bg = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? style.fg : style.bg) = params[i + 2];
      // Steps over the 5 and the colour number, which would otherwise be read as attributes of
      // their own: the 5 in 38;5;1 would turn on blink and the 1 bold.
      i += 2;
    }
  }
}

}  // namespace

std::string Screen::row_text(int row) const {
  std::string s;
  for (const auto& c : rows.at(row)) s += c.ch;
  return s;
}

// The style is kept across line ends, because a capture states a colour once and lets it run on
// into the rows below.
Screen parse_capture(const std::string& captured, int width) {
  Screen screen;
  ScreenCell style;
  std::vector<ScreenCell> row;
  size_t i = 0;
  auto finish_row = [&] {
    // Counted before the padding: a row of 5 cells on a screen 80 wide records 5 here and then
    // gets 75 blanks in the current style.
    screen.listed.push_back(static_cast<int>(row.size()));
    while (static_cast<int>(row.size()) < width) {
      ScreenCell blank = style;
      blank.ch = " ";
      row.push_back(blank);
    }
    screen.rows.push_back(row);
    row.clear();
  };
  while (i < captured.size()) {
    unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == 0x1b && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params;
      // -1 means no digit yet, which tells an empty parameter from a written 0; one before a
      // separator counts as 0, so ;1 gives 0 and 1.
      int value = -1;
      while (j < captured.size() && (isdigit(static_cast<unsigned char>(captured[j])) ||
                                     captured[j] == ';' || captured[j] == ':')) {
        if (captured[j] == ';' || captured[j] == ':') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else {
          value = (value < 0 ? 0 : value * 10) + (captured[j] - '0');
        }
        ++j;
      }
      if (value >= 0) params.push_back(value);
      // Sequences with another final byte are stepped over without effect.
      if (j < captured.size() && captured[j] == 'm') apply_sgr(params, style);
      i = j + 1;
      continue;
    }
    if (c == '\n') {
      finish_row();
      ++i;
      continue;
    }
    // The lead byte tells how many bytes the character has: 0xE2 is below 0xF0, so it takes three.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ScreenCell cell = style;
    cell.ch = captured.substr(i, len);
    row.push_back(cell);
    i += len;
  }
  // Text that ends without a newline still makes a last row, while a final newline adds no empty
  // one.
  if (!row.empty()) finish_row();
  return screen;
}

// Returns once tmux has the session, not once the program has drawn something. remain-on-exit
// keeps the pane after the program ends, so its last screen and exit status can still be read.
TmuxSession::TmuxSession(const std::string& command, const std::string& cwd, int width, int height,
                         const std::string& term, const std::vector<std::string>& env) {
  int n = session_counter++;
  socket_ = "/tmp/tsc-tmux-" + std::to_string(getpid()) + "-" + std::to_string(n);
  target_ = "t";
  std::string conf = socket_ + ".conf";
  {
    // The block closes the stream, so the settings are on disk before tmux reads them.
    std::ofstream c(conf);
    c << "set -g status off\n"
      << "set -g remain-on-exit on\n"
      << "set -s escape-time 0\n"
      << "set -g default-terminal " << term << "\n"
      << "set -g history-limit 0\n";
  }
  // A directory that cannot be entered ends the shell with 126 instead of running the command
  // somewhere else.
  std::string full = "cd " + shell_quote(cwd) + " || exit 126; ";
  for (const auto& e : env) full += "export " + shell_quote(e) + "; ";
  full += command;
  // The script is quoted once more as a whole, since tmux hands this string to a shell that would
  // otherwise split it.
  tmux({"-f", conf, "new-session", "-d", "-s", target_, "-x", std::to_string(width), "-y",
        std::to_string(height), "sh -c " + shell_quote(full)});
}

TmuxSession::~TmuxSession() {
  tmux({"kill-server"});
  ::unlink(socket_.c_str());
  ::unlink((socket_ + ".conf").c_str());
}

// Every request names the private socket, so the user's own tmux server is left alone. The program
// is looked up once and kept for later calls.
std::string TmuxSession::tmux(const std::vector<std::string>& args) {
  std::vector<std::string> full = {"-S", socket_};
  full.insert(full.end(), args.begin(), args.end());
  // tmux from PATH, as a user's shell runs it: a PATH without it makes the
  // terminal tests skip (they check first), not reach here.
  static const std::string program = find_on_path("tmux");
  if (program.empty())
    throw std::runtime_error(
        "tmux not found on PATH: a test that drives tmux starts with TSC_SKIP_WITHOUT(\"tmux\")");
  RunResult r = run_program(program, full, RunOptions{});
  return r.out;
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::send_text(const std::string& text) {
  tmux({"send-keys", "-t", target_, "-l", text});
}

void TmuxSession::resize(int width, int height) {
  tmux({"resize-window", "-t", target_, "-x", std::to_string(width), "-y", std::to_string(height)});
}

// -N keeps trailing spaces, which tmux would otherwise trim. Empty rows are kept too: "a\n\nb\n"
// gives three.
std::vector<std::string> TmuxSession::capture_text() {
  std::string out = tmux({"capture-pane", "-p", "-N", "-t", target_});
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < out.size()) {
    size_t nl = out.find('\n', start);
    if (nl == std::string::npos) nl = out.size();
    rows.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
  return rows;
}

Screen TmuxSession::capture() {
  std::string width = tmux({"display-message", "-p", "-t", target_, "#{pane_width}"});
  // Falls back to 80 columns when tmux gives no answer.
  int w = width.empty() ? 80 : std::atoi(width.c_str());
  return parse_capture(tmux({"capture-pane", "-p", "-e", "-N", "-t", target_}), w);
}

// Looks every 50 ms and searches row by row, so text that wraps onto the next row is not found.
bool TmuxSession::wait_for_text(const std::string& text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    for (const auto& row : capture_text()) {
      if (row.find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (exit_status() >= 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int TmuxSession::exit_status() {
  // The answer reads like "1 3" for a dead pane with status 3, of which the part after "1 " is
  // returned.
  std::string dead =
      tmux({"display-message", "-p", "-t", target_, "#{pane_dead} #{pane_dead_status}"});
  if (dead.rfind("1 ", 0) != 0) return -1;
  return std::atoi(dead.c_str() + 2);
}

namespace {

// One cell as the terminal shows it, for comparing two screens. A blank shows
// no foreground colour, so an erased cell equals a written blank.
std::string cell_text(const ScreenCell& c) {
  if (c.ch == " ") return "blank/" + std::to_string(c.bg) + (c.reverse ? "r" : "");
  return c.ch + "/" + std::to_string(c.fg) + "/" + std::to_string(c.bg) + (c.bold ? "b" : "") +
         (c.reverse ? "r" : "");
}

}  // namespace

// Compares the rows and columns both screens have, and leaves a row at its first difference.
std::string differing_rows(const Screen& a, const Screen& b) {
  std::string out;
  for (std::size_t row = 0; row < a.rows.size() && row < b.rows.size(); ++row) {
    for (std::size_t col = 0; col < a.rows[row].size() && col < b.rows[row].size(); ++col) {
      if (cell_text(a.rows[row][col]) != cell_text(b.rows[row][col])) {
        out += " row " + std::to_string(row + 1) + " column " + std::to_string(col + 1) + ": " +
               cell_text(a.rows[row][col]) + " then " + cell_text(b.rows[row][col]) + ";";
        break;
      }
    }
  }
  return out;
}

TmuxSession::Cursor TmuxSession::cursor() {
  const std::string at =
      tmux({"display-message", "-p", "-t", target_, "#{cursor_x} #{cursor_y} #{cursor_flag}"});
  Cursor c;
  int visible = 1;
  // The visible flag is taken over when all three numbers could be read; otherwise it stays true.
  if (std::sscanf(at.c_str(), "%d %d %d", &c.col, &c.row, &visible) == 3) c.visible = visible != 0;
  return c;
}

}  // namespace tsc::test
