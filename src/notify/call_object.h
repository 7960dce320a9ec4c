#pragma once
// One call as a line of the generator's JSON Lines file gives it: a flat
// object of strings, numbers, true, false and null, read strictly (anything
// else is a bad line), and the JSON strings tsc-notify writes.
//
// {"time":"14:05","user":"JOHN SMITH","place":"ANYTOWN, OK","speed":14400,
//  "minutes":26,"messages":1,"downloads":1,"new_user":false,"comment":false,
//  "paged":false,"end":"carrier","node":1}

#include <string>
#include <string_view>
#include <vector>

namespace tsc::notify {

enum class ValueKind { string, number, boolean, null };

struct CallField {
  std::string key;
  ValueKind kind = ValueKind::null;
  std::string raw;   // the value as the line writes it: "\"JOHN SMITH\"", "14400", "true"
  std::string text;  // a string's UTF-8 text, unescaped; the raw form of any other value
};

struct CallObject {
  std::string line;               // the object as the file has it, without the line end
                                  // (any control character raw in it escaped)
  std::vector<CallField> fields;  // in the line's order

  // The field of that key, or null.
  const CallField* field(std::string_view key) const;
  // A string's text, a number's digits, "true"/"false"; empty when missing or null.
  std::string text(std::string_view key) const;
  // Whether the field is there and true.
  bool flag(std::string_view key) const;
};

// Reads one line as a call: an object of plain values, each key once, with
// "time" and "user" strings and "node" a whole number. Empty when it is one,
// else why not ("not JSON at byte 12", "no user").
std::string read_call(std::string_view line, CallObject& call);

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped (\u00XX), everything else as it is.
std::string json_string(std::string_view utf8);

// Reads a JSON string at the start of `text` (its opening quote first): the
// text, and in `used` how many bytes it took; false when it is no string.
bool read_json_string(std::string_view text, std::string& out, std::size_t& used);

// The text with every control character (C0, DEL and C1) a blank, as the board's screen
// shows names, and so every line or paragraph separator and every mark of the
// writing direction: for chat messages, the journal and the environment of a
// command.
std::string without_controls(std::string_view utf8);

}  // namespace tsc::notify
