// The pieces of a delivery, driven without a server: the body each webhook
// format gets (a hostile name included), the Retry-After forms, what of a
// webhook's URL may be shown, the --exec command's words and environment, and
// the waits between tries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/command_target.h"
#include "notify/messages.h"
#include "notify/notifier.h"
#include "notify/webhook.h"

namespace tsc::notify {
namespace {

CallObject read(const std::string& line) {
  CallObject c;
  EXPECT_EQ(read_call(line, c), "") << line;
  return c;
}

const std::string kPlainCall =
    R"({"time":"14:05","user":"JOHN SMITH","place":"ANYTOWN, OK","speed":14400,"minutes":26,)"
    R"("messages":1,"downloads":2,"new_user":true,"comment":true,"paged":false,"end":"carrier","node":1})";

// A name with an escape sequence, a C1 control, markup of every chat and a
// mention. (Matrix's mentions are those its m.mentions names: with it empty,
// not even "@room" or a member's name in the body mentions anyone.)
const std::string kHostileCall =
    R"({"time":"09:00","user":"\u001b[2J@everyone *B* <!here> \u00c2\u009b_x_","place":"A&B \\ \"Q\"",)"
    R"("speed":"local","minutes":0,"messages":0,"downloads":0,"new_user":false,"comment":false,)"
    R"("paged":true,"end":"normal","node":2})";

TEST(MessageBody, EachFormatForAPlainAndAHostileCall) {
  struct Case {
    Format format;
    const std::string* line;
    std::string body;
  };
  const Case cases[] = {
      {Format::discord, &kPlainCall,
       R"({"content":"14:05 **JOHN SMITH** from ANYTOWN, OK, node 1: 14400 bps, 26 min, 1 message, )"
       R"(2 downloads, new user, comment to the sysop, carrier dropped","allowed_mentions":{"parse":[]}})"},
      {Format::slack, &kPlainCall,
       R"({"text":"14:05 *JOHN SMITH* from ANYTOWN, OK, node 1: 14400 bps, 26 min, 1 message, )"
       R"(2 downloads, new user, comment to the sysop, carrier dropped"})"},
      {Format::matrix, &kPlainCall,
       R"({"msgtype":"m.text","body":"14:05 JOHN SMITH from ANYTOWN, OK, node 1: 14400 bps, )"
       R"(26 min, 1 message, 2 downloads, new user, comment to the sysop, carrier dropped",)"
       R"("m.mentions":{}})"},
      {Format::json, &kPlainCall, kPlainCall},
      {Format::discord, &kHostileCall,
       R"({"content":"09:00 ** \\[2J\\@everyone \\*B\\* \\<!here\\> \u00c2 \\_x\\_** from )"
       R"(A&B \\\\ \"Q\", node 2: local, 0 min, paged the sysop","allowed_mentions":{"parse":[]}})"},
      {Format::slack, &kHostileCall,
       R"({"text":"09:00 * [2J@everyone *B* &lt;!here&gt; \u00c2 _x_* from A&amp;B \\ \"Q\", )"
       R"(node 2: local, 0 min, paged the sysop"})"},
      {Format::matrix, &kHostileCall,
       R"({"msgtype":"m.text","body":"09:00  [2J@everyone *B* <!here> \u00c2 _x_ from A&B \\ )"
       R"(\"Q\", node 2: local, 0 min, paged the sysop","m.mentions":{}})"},
      {Format::json, &kHostileCall, kHostileCall},
  };
  for (const Case& c : cases) {
    std::string expected = c.body;
    // The escapes of the raw strings above stand for UTF-8 in the bodies.
    for (std::size_t at; (at = expected.find("\\u00c2")) != std::string::npos;) {
      if (c.format == Format::json) break;
      expected.replace(at, 6, "\xc3\x82");
    }
    const std::string body = message_body(c.format, read(*c.line));
    EXPECT_EQ(body, expected);
    // Whatever the name holds, no control byte goes out raw.
    for (char ch : body) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << body;
    EXPECT_EQ(body.find("\xc2\x9b"), std::string::npos) << body;
  }
}

// A line no generator writes, made by whoever can write the file: markup, a
// mention, a line end, an escape sequence and marks of the writing direction
// in fields besides the name and place.
const std::string kForgedCall =
    R"({"time":"10:00","user":"EVE\u202e","place":"X\u2028Y","speed":"<!here> *b*",)"
    R"("minutes":"9\n tsc-notify: forged","messages":"\u001b[2J2","downloads":"<@123>","node":4})";

TEST(MessageBody, EveryFieldOfAForgedLineIsPlainTextInEveryFormat) {
  const CallObject call = read(kForgedCall);
  EXPECT_EQ(message_body(Format::discord, call),
            R"({"content":"10:00 **EVE ** from X Y, node 4: \\<!here\\> \\*b\\*, )"
            R"(9  tsc-notify: forged min,  \\[2J2 messages, \\<\\@123\\> downloads",)"
            R"("allowed_mentions":{"parse":[]}})");
  EXPECT_EQ(message_body(Format::slack, call),
            R"({"text":"10:00 *EVE * from X Y, node 4: &lt;!here&gt; *b*, )"
            R"(9  tsc-notify: forged min,  [2J2 messages, &lt;@123&gt; downloads"})");
  const std::string plain =
      "10:00 EVE  from X Y, node 4: <!here> *b*, 9  tsc-notify: forged min,  [2J2 messages, "
      "<@123> downloads";
  EXPECT_EQ(message_body(Format::matrix, call),
            R"({"msgtype":"m.text","body":")" + plain + R"(","m.mentions":{}})");
  // The journal's line about the call is one line too.
  EXPECT_EQ(call_summary(call), plain);
}

TEST(RetryAfter, SecondsOrAnHttpDate) {
  const std::int64_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  struct Case {
    std::string value;
    double seconds;
  };
  const Case cases[] = {
      {"120", 120},
      {" 2 ", 2},
      {"0.5", 0.5},
      {"Sun, 06 Nov 1994 08:50:07 GMT", 30},
      {"Sun, 06 Nov 1994 08:00:00 GMT", 0},
      {"", -1},
      {"soon", -1},
      {"-3", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(retry_after_seconds(c.value, now), c.seconds) << c.value;
}

TEST(WebhookUrl, OnlySchemeAndHostAreShownAndTheRestIsKeptOutOfTexts) {
  const std::string url = "https://discord.com/api/webhooks/1234/SECRETTOKENabcdef?wait=true";
  EXPECT_EQ(shown_url(url), "https://discord.com/...");
  EXPECT_EQ(shown_url("http://user:pw@127.0.0.1:8080/hook"), "http://127.0.0.1:8080/...");
  EXPECT_EQ(shown_url("https://example.org"), "https://example.org");
  EXPECT_EQ(without_secret("no such page " + url.substr(19), url), "no such page /...");
  EXPECT_EQ(without_secret("{\"token\":\"SECRETTOKENabcdef\"}", url), "{\"token\":\"...\"}");

  EXPECT_EQ(url_problem(url), "");
  EXPECT_EQ(url_problem("ftp://example.org/x"), "a webhook URL starts with https:// (or http://)");
  EXPECT_EQ(url_problem("https:///x"), "a webhook URL names a host");
  EXPECT_EQ(url_problem("https://a b/"), "a webhook URL holds no blanks or control characters");

  // Matrix: the transaction id goes on the path, before the query, the same
  // for the same call.
  const std::string matrix =
      "https://m.example.org/_matrix/client/v3/rooms/%21r%3Am/send/m.room.message?access_token=T";
  const std::string once = matrix_request_url(matrix, "2025-03-06 1 \"14:05\" \"A\" #1");
  EXPECT_EQ(once.rfind("https://m.example.org/_matrix/client/v3/rooms/%21r%3Am/send/"
                       "m.room.message/tsc-notify-",
                       0),
            0u)
      << once;
  EXPECT_TRUE(once.ends_with("?access_token=T")) << once;
  EXPECT_EQ(matrix_request_url(matrix, "2025-03-06 1 \"14:05\" \"A\" #1"), once);
  EXPECT_NE(matrix_request_url(matrix, "2025-03-06 1 \"14:05\" \"A\" #2"), once);
}

TEST(ExecCommand, WordsAsTheSysopQuotesThemWithoutAShell) {
  struct Case {
    std::string command;
    std::vector<std::string> words;
    std::string problem;
  };
  const Case cases[] = {
      {"notify-send Call", {"notify-send", "Call"}, ""},
      {"  a   b\tc ", {"a", "b", "c"}, ""},
      {"sh -c 'echo \"$TSC_USER\" >>/tmp/x'", {"sh", "-c", "echo \"$TSC_USER\" >>/tmp/x"}, ""},
      {R"(a "b c" d\ e "q\"q" "\n" '')", {"a", "b c", "d e", "q\"q", "\\n", ""}, ""},
      {"$HOME;rm *", {"$HOME;rm", "*"}, ""},
      {"a 'open", {}, "has an open '"},
      {"a \"open", {}, "has an open \""},
      {"a\\", {}, "ends with a backslash"},
      {"   ", {}, "names no command"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(command_words(c.command, problem), c.words) << c.command;
    EXPECT_EQ(problem, c.problem) << c.command;
  }
}

TEST(ExecCommand, TheCallsFieldsAsVariables) {
  const std::vector<std::string> env = call_environment(read(kHostileCall));
  const std::vector<std::string> expected = {
      "TSC_TIME=09:00",         "TSC_USER= [2J@everyone *B* <!here> \xc3\x82 _x_",
      "TSC_PLACE=A&B \\ \"Q\"", "TSC_SPEED=local",
      "TSC_MINUTES=0",          "TSC_MESSAGES=0",
      "TSC_DOWNLOADS=0",        "TSC_NEW_USER=false",
      "TSC_COMMENT=false",      "TSC_PAGED=true",
      "TSC_END=normal",         "TSC_NODE=2"};
  EXPECT_EQ(env, expected);
}

TEST(ExecCommand, OneVariableForEachKeyOfTheGeneratorsFormAndNoneOfTscNotifysOwn) {
  // A key in capitals would be a second TSC_USER, and notify_webhook would be
  // tsc-notify's own TSC_NOTIFY_WEBHOOK: both are left out, as is any key of
  // other characters.
  const std::vector<std::string> env = call_environment(
      read(R"({"time":"1:00","user":"REAL","USER":"FAKE","notify_webhook":"https://elsewhere/",)"
           R"("x-y":"1","":"2","node":1,"seq":3})"));
  EXPECT_EQ(
      env, (std::vector<std::string>{"TSC_TIME=1:00", "TSC_USER=REAL", "TSC_NODE=1", "TSC_SEQ=3"}));
}

TEST(Waits, DoubleFromTheFirstToTheLongestAndRetryAfterIsHonoured) {
  EXPECT_EQ(wait_after(1, -1, 2, 300), 2);
  EXPECT_EQ(wait_after(2, -1, 2, 300), 4);
  EXPECT_EQ(wait_after(5, -1, 2, 300), 32);
  EXPECT_EQ(wait_after(30, -1, 2, 300), 300);
  EXPECT_EQ(wait_after(1, 120, 2, 300), 120);
  EXPECT_EQ(wait_after(1, 1000, 2, 300), 1000);  // asked for: waited, beyond the longest
  EXPECT_EQ(wait_after(1, 1e9, 2, 300), 3600);   // but never past an hour
  EXPECT_EQ(wait_after(8, 1, 2, 300), 256);
}

}  // namespace
}  // namespace tsc::notify
