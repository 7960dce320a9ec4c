/*
 * Turns a call into one line of text and wraps that line in the JSON body a webhook takes.
 * message_body and call_summary both go through summary, which puts time, user, place and node
 * first and lets details supply the parts after them; the Markup passed along decides how escaped
 * and bold treat a text. The user's name is escaped before bold wraps it, so that the marks added
 * here keep their meaning, and json_string quotes the finished line last. The json format skips
 * all this and gives the call's line back.
 */
#include "notify/messages.h"

#include <string_view>
#include <vector>

namespace tsc::notify {
namespace {

enum class Markup { none, discord, slack };

// Works in one pass over the cleaned text, so the & of an entity just written is not escaped
// again. For Discord, a_b becomes a\_b.
std::string escaped(std::string_view text, Markup markup) {
  const std::string plain = without_controls(text);
  if (markup == Markup::none) return plain;
  std::string out;
  for (char c : plain) {
    if (markup == Markup::discord) {
      if (std::string_view("\\*_~`|<>[]()#@").find(c) != std::string_view::npos) out += '\\';
      out += c;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string bold(const std::string& text, Markup markup) {
  if (markup == Markup::discord) return "**" + text + "**";
  if (markup == Markup::slack) return "*" + text + "*";
  return text;
}

// The figure is compared as text: "1" takes the singular, "0", "12" and even "1.0" the plural.
std::string counted(const std::string& figure, const char* one, const char* many) {
  return figure + " " + (figure == "1" ? one : many);
}

// Judges the text without converting it, so no figure is too long: "0", "0.0", "-3" and an empty
// one are false, "12" and "0.5" true.
bool above_zero(const std::string& figure) {
  return !figure.empty() && figure != "0" && figure[0] != '-' &&
         figure.find_first_not_of("0.") != std::string::npos;
}

// Every text of the call goes through `escaped`: a line that no generator
// wrote may hold anything in any field, not only in the name and place.
std::vector<std::string> details(const CallObject& call, Markup markup) {
  std::vector<std::string> parts;
  // A number gets its unit, a string stands as it is, and a speed of any other kind adds no part.
  const CallField* speed = call.field("speed");
  if (speed != nullptr && speed->kind == ValueKind::number) {
    parts.push_back(escaped(speed->text, markup) + " bps");
  }
  if (speed != nullptr && speed->kind == ValueKind::string) {
    parts.push_back(escaped(speed->text, markup));
  }
  const std::string minutes = call.text("minutes");
  // Minutes are shown even when they are 0, unlike the two counts below.
  if (!minutes.empty()) parts.push_back(escaped(minutes, markup) + " min");
  const std::string messages = call.text("messages");
  if (above_zero(messages)) {
    parts.push_back(counted(escaped(messages, markup), "message", "messages"));
  }
  const std::string downloads = call.text("downloads");
  if (above_zero(downloads)) {
    parts.push_back(counted(escaped(downloads, markup), "download", "downloads"));
  }
  if (call.flag("new_user")) parts.push_back("new user");
  if (call.flag("comment")) parts.push_back("comment to the sysop");
  if (call.flag("paged")) parts.push_back("paged the sysop");
  const std::string end = call.text("end");
  if (end == "carrier") {
    parts.push_back("carrier dropped");
  } else if (end == "time limit") {
    parts.push_back("time limit reached");
  }
  return parts;
}

std::string summary(const CallObject& call, Markup markup) {
  std::string out =
      escaped(call.text("time"), markup) + " " + bold(escaped(call.text("user"), markup), markup);
  const std::string place = call.text("place");
  if (!place.empty()) out += " from " + escaped(place, markup);
  out += ", node " + call.text("node");
  const std::vector<std::string> parts = details(call, markup);
  // The first part follows a colon and the rest commas; without parts the line ends at the node.
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? ": " : ", ") + parts[i];
  return out;
}

}  // namespace

// The word must match exactly, small letters included; on false, format keeps the value it had.
bool format_named(std::string_view word, Format& format) {
  struct Named {
    std::string_view word;
    Format format;
  };
  for (const Named& n : {Named{"discord", Format::discord}, Named{"slack", Format::slack},
                         Named{"matrix", Format::matrix}, Named{"json", Format::json}}) {
    if (word == n.word) {
      format = n.format;
      return true;
    }
  }
  return false;
}

std::string call_summary(const CallObject& call) {
  return summary(call, Markup::none);
}

std::string message_body(Format format, const CallObject& call) {
  switch (format) {
    case Format::discord:
      return "{\"content\":" + json_string(summary(call, Markup::discord)) +
             ",\"allowed_mentions\":{\"parse\":[]}}";
    case Format::slack:
      return "{\"text\":" + json_string(summary(call, Markup::slack)) + "}";
    case Format::matrix:
      // An empty m.mentions: the event mentions nobody, so that neither
      // "@room" nor a member's name in the body notifies anyone.
      return "{\"msgtype\":\"m.text\",\"body\":" + json_string(summary(call, Markup::none)) +
             ",\"m.mentions\":{}}";
    case Format::json:
      break;
  }
  // The json case breaks to here: the line goes out as it was read, neither rebuilt nor escaped.
  return call.line;
}

}  // namespace tsc::notify
