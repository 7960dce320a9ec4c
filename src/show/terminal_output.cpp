#include "show/terminal_output.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shared/cp437.h"
#include "shared/file_descriptor.h"
#include "shared/pc_colour.h"
#include "shared/terminal_restore.h"
#include "show/ansi_art.h"

namespace tsc::show {
namespace {

constexpr char kMore[] = "-- more --";
constexpr std::size_t kMoreLength = sizeof kMore - 1;

std::string blinking_attribute(std::uint8_t attr) {
  return sgr_attribute(attr, true);
}

// The sysop's terminal while the show runs: colours put back at the end, and
// by the signal handler if a signal ends the show first.
class TerminalSession {
 public:
  // `colour`: colours are in use, so they are reset at the end.
  TerminalSession(bool colour, KeyWait key_wait);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Writes to standard output; after a failed write nothing more is written.
  void write(std::string_view bytes);
  // The errno of the first failed write, or 0.
  int error() const { return error_; }
  // Waits for one key on standard input (a terminal).
  void wait_for_key() { key_wait_(keys_); }

 private:
  bool colour_;
  KeyWait key_wait_;
  int error_ = 0;
  // Its key wait; nothing is written through it.
  Console keys_;
};

TerminalSession::TerminalSession(bool colour, KeyWait key_wait)
    : colour_(colour), key_wait_(key_wait), keys_(STDOUT_FILENO, false, false) {
  // The colours are reset if a signal ends the show; the key wait puts back
  // the keyboard mode it changes on its own.
  arm_signal_restore(STDOUT_FILENO, colour ? sgr_reset() : "");
}

TerminalSession::~TerminalSession() {
  if (colour_) write(sgr_reset());
  disarm_signal_restore();
}

void TerminalSession::write(std::string_view bytes) {
  // The bytes are already the terminal's: written raw.
  if (error_ == 0) error_ = write_all(STDOUT_FILENO, bytes);
}

}  // namespace

OutputMode choose_output_mode(const StreamFacts& facts) {
  OutputMode mode;
  bool dumb = facts.term == nullptr || *facts.term == '\0' || std::strcmp(facts.term, "dumb") == 0;
  bool no_color = facts.no_color != nullptr && *facts.no_color != '\0';
  mode.colour = facts.output_is_terminal && !dumb && !no_color;
  mode.pauses = facts.output_is_terminal && facts.input_is_terminal;
  return mode;
}

StreamFacts standard_stream_facts() {
  StreamFacts facts;
  facts.input_is_terminal = isatty(STDIN_FILENO) != 0;
  facts.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  facts.term = std::getenv("TERM");
  facts.no_color = std::getenv("NO_COLOR");
  return facts;
}

std::vector<std::string> terminal_pieces(const ScreenModel& screen, bool colour) {
  SgrSpelling spelling;
  spelling.attribute = colour ? blinking_attribute : nullptr;
  spelling.glyph = append_cp437_utf8;
  // @CLS@ clears the screen, as the board clears the caller's; the terminal's
  // scrollback stays.
  if (colour) spelling.page_start = "\x1b[H\x1b[2J";
  std::vector<std::string> pieces;
  Position from;
  for (const Pause& pause : screen.pauses) {
    Position to{pause.row, pause.column};
    pieces.emplace_back();
    append_sgr_cells(pieces.back(), screen, from, to, spelling);
    from = to;
  }
  pieces.emplace_back();
  append_sgr_cells(pieces.back(), screen, from, end_of(screen), spelling);
  return pieces;
}

std::string more_prompt(bool colour) {
  if (!colour) return kMore;
  return std::string(sgr_reset()) + kMore;
}

std::string more_prompt_erase() {
  // Backspaces and blanks rather than cursor sequences: every terminal takes
  // them, and they leave the rows above alone.
  std::string erase(kMoreLength, '\b');
  erase.append(kMoreLength, ' ');
  erase.append(kMoreLength, '\b');
  return erase;
}

void wait_as_the_console_does(Console& keys) {
  keys.wait_for_key();
}

int show_on_standard_output(const ScreenModel& screen, KeyWait key_wait) {
  OutputMode mode = choose_output_mode(standard_stream_facts());
  std::vector<std::string> pieces = terminal_pieces(screen, mode.colour);
  TerminalSession terminal(mode.colour, key_wait);
  terminal.write(pieces[0]);
  for (std::size_t i = 1; i < pieces.size() && terminal.error() == 0; ++i) {
    if (mode.pauses) {
      terminal.write(more_prompt(mode.colour));
      terminal.wait_for_key();
      terminal.write(more_prompt_erase());
    }
    terminal.write(pieces[i]);
  }
  return terminal.error();
}

}  // namespace tsc::show
