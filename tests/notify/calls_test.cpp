// What tsc-notify takes from the bridge's JSON file, driven without files: the
// lines it reads as calls and those it passes over, the keys that tell calls
// apart, what a new reading adds to the state and its queues, and the state
// file's bytes read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "notify/calls_file.h"
#include "notify/notify_fixture.h"
#include "notify/notify_state.h"

namespace tsc::notify {
namespace {

// A call as the generator writes it.
std::string call(const std::string& time, const std::string& user, int node = 1,
                 const std::string& more = "") {
  return test::call_line(time, user, node, more);
}

std::string lines(const std::vector<std::string>& each) {
  std::string out;
  for (const std::string& line : each) out += line + "\n";
  return out;
}

TEST(CallLine, ReadsTheGeneratorsObjectAndRefusesAnythingElse) {
  CallObject c;
  ASSERT_EQ(read_call(call("14:05", "JOHN SMITH"), c), "");
  EXPECT_EQ(c.text("user"), "JOHN SMITH");
  EXPECT_EQ(c.text("speed"), "14400");
  EXPECT_EQ(c.field("speed")->kind, ValueKind::number);
  EXPECT_FALSE(c.flag("new_user"));
  // Escapes are read back to the text they stand for, in UTF-8.
  ASSERT_EQ(read_call(R"({"time":"1:00","user":"A\u001bB \u00c7\"\\","node":2,"speed":null})", c),
            "");
  EXPECT_EQ(c.text("user"),
            "A\x1b"
            "B \xc3\x87\"\\");
  EXPECT_EQ(c.text("speed"), "");

  struct Bad {
    std::string line, problem;
  };
  const Bad bad[] = {
      {"not json", "not a JSON object at byte 1"},
      {R"({"time":"1:00","user":"A","node":1)", "not JSON at byte 35"},
      {R"({"time":"1:00","user":"A","node":1} x)", "more after the object at byte 37"},
      {R"({"time":"1:00","user":"A","node":1,"x":{"y":1}})", "a nested value at byte 40"},
      {R"({"time":"1:00","user":"A","node":1,"x":[1]})", "a nested value at byte 40"},
      {R"({"time":"1:00","user":"A","user":"B","node":1})", "the key \"user\" twice"},
      {R"({"time":"1:00","node":1})", "no user"},
      {R"({"time":1,"user":"A","node":1})", "no time"},
      {R"({"time":"1:00","user":"A","node":"1"})", "no node"},
      {R"({"time":"1:00","user":"A","node":-1})", "no node"},
      {"{\"time\":\"1:00\",\"user\":\"A\x01\",\"node\":1}", "not JSON at byte 23"},
      {"{\"time\":\"1:00\",\"user\":\"\xff\",\"node\":1}", "not JSON at byte 23"},
      {R"({"time":"1:00","user":"\ud800","node":1})", "not JSON at byte 23"},
      {R"({"time":"1:00","user":"A","node":01})", "not JSON at byte 35"},
  };
  for (const Bad& b : bad) EXPECT_EQ(read_call(b.line, c), b.problem) << b.line;
}

TEST(CallLine, ControlBytesALineHasRawAreWrittenEscapedInTheObjectKept) {
  // Blanks between values that are control bytes, and DEL and a C1 control
  // raw in a string: JSON takes them, but no body or command is to get them.
  CallObject c;
  ASSERT_EQ(read_call("{\"time\":\"1:00\",\t\"user\":\"A\x7f\xc2\x9b\xc3\x87\",\r\"node\":1}\r", c),
            "");
  EXPECT_EQ(c.line, R"({"time":"1:00", "user":"A\u007f\u009b)"
                    "\xc3\x87"
                    R"(", "node":1} )");
  EXPECT_EQ(c.text("user"),
            "A\x7f\xc2\x9b"
            "\xc3\x87");
  // What the line was read as stays: read again, it is the same call.
  CallObject again;
  ASSERT_EQ(read_call(c.line, again), "");
  EXPECT_EQ(again.line, c.line);
  EXPECT_EQ(again.text("user"), c.text("user"));
}

TEST(CallLine, ALineOfManyKeysTakesNoLongerThanManyLinesOfFewKeys) {
  // Each key is looked for among those before it: with a list, a line of
  // thousands of keys would take the square of their number.
  const auto line_of = [](int keys) {
    std::string line = R"({"time":"1:00","user":"A","node":1)";
    for (int i = 0; i < keys; ++i) line += ",\"k" + std::to_string(i) + "\":1";
    return line + "}";
  };
  const auto seconds_for = [](const std::string& line, int times) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < times; ++i) {
        CallObject c;
        EXPECT_EQ(read_call(line, c), "");
      }
      best = std::min(
          best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  };
  const double many = seconds_for(line_of(6000), 4);
  const double few = seconds_for(line_of(600), 40);
  EXPECT_LT(many, 4 * few) << many << " s for 4 lines of 6000 keys, " << few
                           << " s for 40 lines of 600";
}

TEST(CallsFile, KeysTellEveryCallApartAndBadLinesAreCounted) {
  const std::string huge = "{\"time\":\"" + std::string(kLongestLine, 'x') + "\"}";
  const CallsFile file =
      read_calls(lines({call("14:05", "JOHN SMITH"), "", "{broken", call("14:05", "JOHN SMITH"),
                        call("14:05", "JOHN SMITH", 2), huge, call("15:00", "ANN", 1, ",\"seq\":7"),
                        call("15:00", "ANN", 1, ",\"date\":\"2025-03-05\""),
                        call("16:00", "BOB", 1, ",\"date\":\"03/05/25\"")}) +
                     call("17:00", "LAST LINE WITHOUT END") + "\r",
                 "2025-03-06");
  std::vector<std::string> keys;
  for (const ListedCall& c : file.calls) keys.push_back(c.key);
  const std::vector<std::string> expected = {R"(2025-03-06 1 "14:05" "JOHN SMITH" #1)",
                                             R"(2025-03-06 1 "14:05" "JOHN SMITH" #2)",
                                             R"(2025-03-06 2 "14:05" "JOHN SMITH" #1)",
                                             R"(2025-03-06 1 "15:00" "ANN" seq 7)",
                                             R"(2025-03-05 1 "15:00" "ANN" #1)",
                                             R"(2025-03-06 1 "17:00" "LAST LINE WITHOUT END" #1)"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(file.calls[3].old_key, R"(2025-03-06 1 "15:00" "ANN" #1)");
  ASSERT_EQ(file.bad_lines.size(), 3u);
  EXPECT_EQ(file.bad_lines[0].number, 3);
  EXPECT_EQ(file.bad_lines[1].number, 6);
  EXPECT_EQ(file.bad_lines[1].problem, "longer than 65536 bytes");
  EXPECT_EQ(file.bad_lines[2].problem, "a date that is not YYYY-MM-DD");
}

struct Reading {
  std::string date;
  std::vector<std::string> calls;
};

// The state after each reading, with both targets asked for.
struct Taken {
  NotifyState state;
  std::vector<std::string> said;

  void read(const Reading& r, TakeRules rules = {}) {
    rules.targets[0] = rules.targets[1] = true;
    said = take_calls(state, read_calls(lines(r.calls), r.date), rules);
  }
  std::vector<std::string> queued() const {
    std::vector<std::string> users;
    for (const QueuedCall& q : state.queue(Target::webhook)) users.push_back(q.call.text("user"));
    return users;
  }
};

TEST(TakeCalls, AFirstRunSendsNothingOldThenEveryNewCallOnce) {
  Taken t;
  t.read({"2025-03-06", {call("10:00", "OLD ONE"), call("11:00", "OLD TWO")}});
  EXPECT_TRUE(t.queued().empty());
  EXPECT_EQ(t.said, std::vector<std::string>{
                        "first run: 2 calls listed already, taken as sent (--from-start would send "
                        "them)"});
  // The bridge's next file: the old calls again and a new one.
  t.read(
      {"2025-03-06", {call("10:00", "OLD ONE"), call("11:00", "OLD TWO"), call("12:00", "NEW")}});
  EXPECT_EQ(t.queued(), std::vector<std::string>{"NEW"});
  EXPECT_EQ(t.state.queue(Target::command).size(), 1u);
  EXPECT_TRUE(t.said.empty());
  // Read again, nothing is new.
  t.read(
      {"2025-03-06", {call("10:00", "OLD ONE"), call("11:00", "OLD TWO"), call("12:00", "NEW")}});
  EXPECT_EQ(t.queued().size(), 1u);

  Taken from_start;
  TakeRules rules;
  rules.from_start = true;
  from_start.read({"2025-03-06", {call("10:00", "OLD ONE"), call("11:00", "OLD TWO")}}, rules);
  EXPECT_EQ(from_start.queued(), (std::vector<std::string>{"OLD ONE", "OLD TWO"}));
}

TEST(TakeCalls, DayChangeShrinkingFileHiddenUsersAndAStateFromBeforeSeq) {
  Taken t;
  t.read({"2025-03-06", {call("23:50", "LATE"), call("23:55", "LATER")}});
  // --last 1 on the bridge: a shorter file, nothing new, one line said.
  t.read({"2025-03-06", {call("23:55", "LATER")}});
  EXPECT_EQ(t.said, std::vector<std::string>{
                        "lists 1 call, 2 before: the calls no longer listed were taken already"});
  // The same minute and user on the next day is a new call.
  TakeRules hide;
  hide.hidden = {"SYSOP*"};
  t.read(
      {"2025-03-07", {call("23:55", "LATER"), call("00:10", "SYSOP TEST"), call("00:20", "EARLY")}},
      hide);
  EXPECT_EQ(t.said, std::vector<std::string>{"a new day, 2025-03-07"});
  EXPECT_EQ(t.queued(), (std::vector<std::string>{"LATER", "EARLY"}));
  // A hidden call is taken all the same: it is not new later.
  t.read({"2025-03-07", {call("00:10", "SYSOP TEST")}});
  EXPECT_EQ(t.queued().size(), 2u);

  // The file gains seq: calls already taken by their old key stay taken.
  t.read({"2025-03-07",
          {call("00:20", "EARLY", 1, ",\"seq\":3"), call("00:30", "WITH SEQ", 1, ",\"seq\":4")}});
  EXPECT_EQ(t.queued(), (std::vector<std::string>{"LATER", "EARLY", "WITH SEQ"}));

  // Two days on, the oldest day's keys are gone and its calls are not new.
  t.read({"2025-03-08", {call("09:00", "THIRD DAY")}});
  t.read({"2025-03-08",
          {call("23:50", "LATE", 1, ",\"date\":\"2025-03-06\""), call("09:00", "THIRD DAY")}});
  EXPECT_EQ(t.said, std::vector<std::string>{"1 call of a day before 2025-03-07, not sent"});
  for (const std::string& key : t.state.seen) EXPECT_FALSE(key.starts_with("2025-03-06")) << key;
}

TEST(TakeCalls, QueuesOfATargetNoLongerAskedForAreDroppedSayingSo) {
  Taken t;
  t.read({"2025-03-06", {}});
  t.read({"2025-03-06", {call("10:00", "A"), call("10:05", "B")}});
  TakeRules webhook_only;
  webhook_only.targets[0] = true;
  const std::vector<std::string> said =
      take_calls(t.state, read_calls(lines({call("10:00", "A"), call("10:05", "B")}), "2025-03-06"),
                 webhook_only);
  EXPECT_EQ(said,
            std::vector<std::string>{"2 calls were waiting for exec, which is not asked for now: "
                                     "dropped"});
  EXPECT_TRUE(t.state.queue(Target::command).empty());
  EXPECT_EQ(t.state.queue(Target::webhook).size(), 2u);
}

TEST(StateFile, ReadsBackWhatItWroteAndRefusesWhatItNeverWrites) {
  Taken t;
  t.read({"2025-03-06", {}});
  t.read({"2025-03-06", {call("10:00", "A \\u0007 \\\"Q\\\""), call("10:05", "B")}});
  const std::string bytes = state_bytes(t.state);
  NotifyState back;
  ASSERT_EQ(read_state(bytes, back), "");
  EXPECT_EQ(state_bytes(back), bytes);
  EXPECT_EQ(back.queue(Target::webhook).front().call.text("user"), "A \a \"Q\"");

  const std::string header = "tsc-notify state 1\n";
  struct Bad {
    std::string bytes, problem;
  };
  const Bad bad[] = {
      {"", "it is empty"},
      {"something else\n", "it is no tsc-notify state"},
      {header + "listed 3", "its last line is cut short"},
      {header + "listed x\n", "line 2 holds a bad count"},
      {header + "seen \"open\n", "line 2 holds a bad key"},
      {header + "queue mail \"k\" {}\n", "line 2 holds a queue of no known target"},
      {header + "queue exec \"k\" {\"user\":\"A\"}\n",
       "line 2 holds a queued call that is no time"},
      {header + "other 1\n", "line 2 holds a line tsc-notify does not write"},
  };
  for (const Bad& b : bad) {
    NotifyState s;
    EXPECT_EQ(read_state(b.bytes, s), b.problem) << b.bytes;
  }
}

}  // namespace
}  // namespace tsc::notify
