#pragma once
// A listed call as one line of JSON Lines, for web pages and scripts: the
// texts as the row shows them, in UTF-8, and the figures and letters as data.
//
// {"time":"14:05","user":"JOHN SMITH","place":"ANYTOWN, OK","speed":14400,
//  "minutes":26,"messages":1,"downloads":1,"new_user":false,"comment":false,
//  "paged":false,"end":"carrier","node":1}
//
// speed is the number the call start line gives before " bps", whether the
// board's table knows it or not (19200, 115200), "local" for a local logon
// (whatever the local mode makes the row show), null when the line names no
// speed; end is "normal", "carrier" or "time limit".

#include <string>
#include <string_view>

#include "generator/call_parser.h"
#include "generator/caller_row.h"

namespace tsc::generator {

// The most bytes the object of a call takes.
inline constexpr std::size_t kLongestCallJson = 1024;

// The object of the call, without a line end, written at `to` (room for
// kLongestCallJson bytes); returns where it ends. Its texts are those its
// row shows, as put_caller_row gives them in `shown`.
char* put_call_json(char* to, const CallRecord& call, int node, const ShownTexts& shown);
// The same for a call whose row is not built otherwise: it is built here for
// its texts.
std::string call_json(const CallRecord& call, int node);

// A JSON string of code page 437 text: quotes, backslashes and control bytes
// escaped, every other byte as the UTF-8 of its glyph.
void append_json_string(std::string& out, std::string_view cp437_text);

}  // namespace tsc::generator
