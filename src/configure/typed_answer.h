#pragma once
// What the sysop types in answer to the questions: the lines, read from
// standard input, and the one value each line is taken as. On a terminal the
// terminal's own line editing and echo serve the typing, and what is typed in a
// UTF-8 terminal is taken as the code page 437 text the board shows; from a
// pipe or a file the lines arrive unseen and are taken as bytes. A line that
// holds more than the one value a question asks for is refused, and the
// question asks again.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tsc::configure {

// The most characters one answer line can hold; the rest of a longer line is
// not taken.
inline constexpr std::size_t kMaxAnswerLength = 255;

struct TextAnswer {
  std::string value;
  bool accepted = false;
};

struct NumberAnswer {
  double value = 0;
  bool accepted = false;
};

// One text value: leading blanks and tabs dropped; inside double quotes the
// text up to the closing quote (or the end), commas and blanks kept; otherwise
// the text up to a comma, trailing blanks dropped. Refused when anything but
// blanks or tabs follows the value.
TextAnswer parse_text_answer(std::string_view line);

// One number: sign, digits, decimal point, exponent, or &H hexadecimal and &O
// octal; an empty line is 0. Refused when anything but blanks or tabs follows.
NumberAnswer parse_number_answer(std::string_view line);

class AnswerInput {
 public:
  // Lines from the file descriptor; `terminal` says the terminal echoes them,
  // `utf8` that they are typed in UTF-8.
  AnswerInput(int fd, bool terminal, bool utf8 = false);
  static AnswerInput for_standard_input();

  // The next line without its line end (LF, CR or CR LF), at most
  // kMaxAnswerLength characters of it; the rest of a longer line is dropped.
  // A last line without a line end still counts. Nothing at the end of the
  // input. A failed read is the run-time stop with its failure text.
  std::optional<std::string> read_line();

  // Whether the typed line is already on the screen when read_line returns.
  bool echoes() const { return terminal_; }
  // Whether the last line typed held characters that became "?", so the
  // terminal's echo of it shows something else than what was taken.
  bool last_line_replaced() const { return replaced_; }
  // How many characters the terminal's echo of the last line showed.
  std::size_t last_line_typed() const { return typed_; }

 private:
  int next_byte();
  int fd_;
  bool terminal_;
  bool utf8_;
  bool replaced_ = false;
  std::size_t typed_ = 0;
  bool after_cr_ = false;  // an LF right after a CR belongs to the same line end
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace tsc::configure
