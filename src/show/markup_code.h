#pragma once
// The @-codes of a display file: what the text between two "@" signs means.

#include <cstdint>
#include <string_view>

namespace tsc::show {

enum class CodeKind { Colour, ClearScreen, Pause, NoPause, Date, Unknown };

struct MarkupCode {
  CodeKind kind = CodeKind::Unknown;
  std::uint8_t attr = 0;  // for a colour code
};

// The code whose text (without its "@" signs) is `text`: two hexadecimal
// digits in either case name an attribute; CLS, PAUSE, NOPAUSE and DATE are the
// board's commands, in either case of a..z; anything else is Unknown and is
// shown as it stands.
MarkupCode read_markup_code(std::string_view text);

}  // namespace tsc::show
