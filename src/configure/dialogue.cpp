#include "configure/dialogue.h"

#include <string>
#include <string_view>

#include "configure/file_replacement.h"
#include "configure/installation_files.h"
#include "configure/typed_answer.h"
#include "shared/console.h"
#include "shared/pc_colour.h"
#include "shared/run_time_stop.h"

namespace tsc::configure {
namespace {

using pc::kLightCyan;
using pc::kLightGreen;
using pc::kLightMagenta;
using pc::kMagenta;
using pc::kYellow;

constexpr std::string_view kTitle =
    "             BBS TALLYSCROLL v2.0 for WILDCAT 4.x BBS  Config Prog.           ";
constexpr std::string_view kPurposeLine =
    "   Sets up the list of the day's callers that your board shows after each call";
constexpr std::string_view kFilesLine =
    "   Writes BBSTSC.CFG and a ready-made POSTCALL.BAT into the current directory";

static_assert(kTitle.size() == kBannerWidth);
static_assert(kPurposeLine.size() <= kBannerWidth && kFilesLine.size() <= kBannerWidth);

// The banner at the top of the screen: eleven rows from the top of a cleared
// screen, the questions (or the closing message) starting on row 12. It ends
// in light magenta, which the closing message keeps.
void paint_banner(Console& console) {
  const std::string shade = banner_rule();
  console.set_colour(kLightMagenta);
  console.write_line("");
  console.write_line(shade);
  console.set_colour(kYellow);
  console.write_line("");
  console.write_line(kTitle);
  console.write_line("");
  console.set_colour(kMagenta);
  console.write_line(banner_row(kPurposeLine));
  console.write_line(banner_row(""));
  console.set_colour(kLightCyan);
  console.write_line(banner_row(kFilesLine));
  console.write_line(banner_row(""));
  console.set_colour(kLightMagenta);
  console.write_line(shade);
  console.write_line("");
}

constexpr std::string_view kRedo = "Redo from start";

// Shows the prompt and takes one typed line. When nothing echoes the typing
// (answers from a pipe or a file), the line is written as it was taken, so the
// screen reads as if it had been typed.
std::string typed_line(Console& console, AnswerInput& input, std::string_view prompt,
                       SourcePlace where) {
  const bool at_row_start = console.at_line_start();
  const std::string shown = std::string(prompt) + "? ";
  console.write(shown);
  std::optional<std::string> line = input.read_line();
  if (!line) throw RunTimeStop(kInputPastEnd, where);
  if (input.echoes()) {
    console.note_line_start();
    // A character the board cannot show was taken as "?": the sysop sees it so.
    if (input.last_line_replaced() && at_row_start) {
      console.retype_line(shown, *line, input.last_line_typed());
    }
  } else {
    console.write_line(*line);
  }
  return *line;
}

// Asking one question: the prompt and "? ", the typed line, and "Redo from
// start" for as long as the line holds something other than the one value
// asked for. The end of the input is the run-time stop "Input past end of
// file", at the address of the question's own place in the dialogue.
std::string ask_text(Console& console, AnswerInput& input, std::string_view prompt,
                     SourcePlace where = SourcePlace::here()) {
  for (;;) {
    TextAnswer answer = parse_text_answer(typed_line(console, input, prompt, where));
    if (answer.accepted) return answer.value;
    console.write_line(kRedo);
  }
}

double ask_number(Console& console, AnswerInput& input, std::string_view prompt,
                  SourcePlace where = SourcePlace::here()) {
  for (;;) {
    NumberAnswer answer = parse_number_answer(typed_line(console, input, prompt, where));
    if (answer.accepted) return answer.value;
    console.write_line(kRedo);
  }
}

constexpr std::string_view kAllCreated = "                          All config file created.";

// Shown again after each answer that is neither 1 nor 2.
void show_local_mode_choices(Console& console) {
  console.set_colour(kLightGreen);
  console.write_line("SysOp Local Mode: OFF = Will list local logons as local.");
  console.write_line("                   ON = Will list local logons as 14400 Baud.");
  console.write_line("");
  console.write_line("SysOp Local Mode:");
  console.write_line("                  [1] Is ON");
  console.write_line("                  [2] Is OFF");
  console.write_line("");
}

std::string ask_local_mode(Console& console, AnswerInput& input) {
  for (;;) {
    show_local_mode_choices(console);
    double choice = ask_number(console, input, "Select (1-2) ");
    if (choice == 1) return "ON";
    if (choice == 2) return "OFF";
  }
}

// A question of the text kind: its lines above an empty prompt, an empty line below.
std::string ask_with_lines(Console& console, AnswerInput& input,
                           std::initializer_list<std::string_view> lines,
                           SourcePlace where = SourcePlace::here()) {
  for (std::string_view line : lines) console.write_line(line);
  std::string answer = ask_text(console, input, "", where);
  console.write_line("");
  return answer;
}

}  // namespace

Answers ask_questions(Console& console, AnswerInput& input) {
  Answers answers;
  answers.local_mode = ask_local_mode(console, input);
  console.write_line(" ");
  answers.message =
      ask_with_lines(console, input,
                     {"", "Enter your BBS name and number or a short message to your users.", "",
                      "Example: The Lighthouse Keeper BBS (555) 014-2270",
                      "Example: Welcome to The Lighthouse Keeper BBS.", ""});
  answers.paths.activity_dir =
      ask_with_lines(console, input,
                     {"Enter the complete path to your ACTIVITY.1 file?", "",
                      "Example: I:\\WILDCAT", "Example: I:\\WC4X", ""});
  answers.paths.program_dir =
      ask_with_lines(console, input,
                     {"Enter the complete path to this program. (BBSTSC2.EXE)", "",
                      "Example: I:\\WILDCAT\\TSC", "Example: I:\\WC4X", ""});
  answers.paths.display_file = ask_with_lines(
      console, input,
      {"Enter the complete path and file name you want the display file placed.", "",
       "Example: I:\\WILDCAT\\DISP\\HELLO9.BBS", "Example: I:\\WC4X\\DISP\\HELLO8.BBS", ""});
  return answers;
}

int run_dialogue(Console& console, AnswerInput& input) {
  console.begin();
  // A board that runs on the old files keeps them until the new ones are
  // complete; what would stop their replacement is said before the first
  // question.
  check_replaceable(kConfigFileName, Spelling::OnlyOne);
  check_replaceable(kPostCallFileName, Spelling::AsFound);
  console.clear();
  paint_banner(console);
  Answers answers = ask_questions(console, input);
  console.clear();
  paint_banner(console);
  FileReplacement config(kConfigFileName, Spelling::OnlyOne);
  write_config_file(config.out(), answers.local_mode, answers.message);
  config.finish();
  FileReplacement batch(kPostCallFileName, Spelling::AsFound);
  write_postcall_batch(batch.out(), answers.paths);
  batch.finish();
  put_pair_in_place(config, batch);
  // Only now, with both files complete on the disk, is the sysop told so.
  console.set_colour(kLightMagenta);
  console.write_line(kAllCreated);
  if (console.end()) {
    // The run's screen is gone with the message on it: say it again on the
    // sysop's own screen.
    Console plain(console.fd(), false, false);
    plain.write_line(kAllCreated);
  }
  return 0;
}

}  // namespace tsc::configure
