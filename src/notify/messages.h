#pragma once
// A call as the message a chat room gets: one line of text with the user,
// place, node, start time, speed, minutes and what happened, in the body
// each kind of webhook takes.
//
//   discord  {"content":"14:05 **JOHN SMITH** from ANYTOWN, OK ...",
//             "allowed_mentions":{"parse":[]}}      (a name mentions nobody)
//   slack    {"text":"14:05 *JOHN SMITH* from ANYTOWN, OK ..."}
//   matrix   {"msgtype":"m.text","body":"14:05 JOHN SMITH from ANYTOWN, OK ...",
//             "m.mentions":{}}                      (a name mentions nobody)
//   json     the call's object as the file has it
//
// The names and places are the caller's own words, and a line no generator
// wrote may hold anything in any field: every control character is a blank
// (as on the board's screen), and so is every line separator and mark of the
// writing direction, and the characters a chat's markup gives a meaning to
// are escaped as that chat wants. Discord's markdown takes a backslash before
// each, so a caller can neither format the message nor mention anyone;
// Slack's markup has no escape but for &, < and >, written as entities, so a
// caller there can mention nobody and make no link, though a "*" or "_" of a
// name may still make a word of it bold or italic.

#include <string>
#include <string_view>

#include "notify/call_object.h"

namespace tsc::notify {

enum class Format { discord, slack, matrix, json };

// The format of a --format word; false for none.
bool format_named(std::string_view word, Format& format);

// The call in plain words, without markup: "14:05 JOHN SMITH from ANYTOWN,
// OK, node 1: 14400 bps, 26 min, 1 message, 1 download, new user, carrier
// dropped".
std::string call_summary(const CallObject& call);

// The request body for that format.
std::string message_body(Format format, const CallObject& call);

}  // namespace tsc::notify
