#pragma once
// The screen on the sysop's terminal: how it goes there (in colour or plain,
// waiting for keys or not), the text it becomes (UTF-8 glyphs, cut at the
// places where the board waits for a key), and the terminal session that
// writes it.
//
// The project has three terminal writers, each the only one on its terminal
// while its program runs: the line console of the generator and tsc-cfg
// (src/shared), the viewer's cell writer (tsc-doc), and this one, which
// streams the screen once, top to bottom, like the board's own output.

#include <string>
#include <string_view>
#include <vector>

#include "shared/locale_glyphs.h"
#include "show/screen_model.h"

namespace tsc::show {

struct OutputMode {
  bool colour = false;  // SGR sequences
  bool pauses = false;  // "more" prompts that wait for a key
};

struct StreamFacts {
  bool input_is_terminal = false;
  bool output_is_terminal = false;
  const char* term = nullptr;      // TERM, null when unset
  const char* no_color = nullptr;  // NO_COLOR, null when unset
};

// Colours only on a terminal that is not "dumb", and not when NO_COLOR is set
// to anything but an empty text; waits only when someone can both see the
// prompt and answer it.
OutputMode choose_output_mode(const StreamFacts& facts);

// The facts of this process's standard input and output.
StreamFacts standard_stream_facts();

// The text to write, one piece per stretch between two waits: a key is awaited
// between consecutive pieces. With `colour`, SGR sequences give every cell its
// PC colours (bit 7 blinking), every row is filled with the board's black to
// column 80 (to `columns` on a narrower terminal), as the board's screen is
// black where the file writes nothing, and each row ends with the colours
// reset; without it the pieces hold nothing but glyphs and line ends. Each
// byte is written as `glyphs` has it (UTF-8 where null). With colours @CLS@
// clears the screen and the rows after it start at the top; without, they go
// on from the next line. Nothing else of the terminal is touched.
std::vector<std::string> terminal_pieces(const ScreenModel& screen, bool colour,
                                         const GlyphTable* glyphs = nullptr,
                                         std::size_t columns = kScreenColumns);

// What stands at the cursor while the board waits for a key.
std::string more_prompt(bool colour);
// Takes the prompt off the screen again, the cursor back where it stood.
std::string more_prompt_erase();

// How the show waits for a key at "-- more --", with `prompt` standing at the
// cursor. A test build of the program gives one of its own.
using KeyWait = void (*)(std::string_view prompt);
// A short pause, the keyboard buffer emptied, one key taken whole, with the
// keyboard in its key-at-a-time mode meanwhile. Stopped (Ctrl+Z), the prompt
// is taken off and the shell gets its terminal and modes; continued in the
// foreground, the keyboard is taken again and the prompt drawn anew where the
// cursor is, and one key goes on.
void wait_at_the_prompt(std::string_view prompt);

// Shows the screen on standard output, the only place tsc-show writes to it
// and reads keys from: in the mode the streams call for, with "-- more --"
// and a key wait between the pieces where it pauses. On a terminal the glyphs
// are those of the locale (ASCII look-alikes where it has none, as tsc-doc
// draws them); a pipe or file gets UTF-8. Colours are put back when the show
// ends, also after Ctrl-C or a hang-up, and the keyboard mode is restored.
// Returns the errno of the first failed write, or 0; after a failed write
// nothing more is written.
int show_on_standard_output(const ScreenModel& screen, KeyWait key_wait);

}  // namespace tsc::show
