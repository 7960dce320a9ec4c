#include "viewer/print_run.h"

#include <cstdio>
#include <optional>
#include <string>

#include "viewer/output_scope.h"
#include "viewer/pager.h"
#include "viewer/printer.h"
#include "viewer/screen/colours.h"
#include "viewer/screen/dialogues.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/status_lines.h"
#include "viewer/store/manual_store.h"

namespace tsc::viewer {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct ControlRow {
  unsigned char code;
  std::string_view hewlett_packard;
  std::string_view epson;
};

// std::string_view literals with "\0" need their length spelt out.
constexpr ControlRow kControls[] = {
    {kBoldOn, "\x1B(s5B",
     "\x1B"
     "E"},
    {kBoldOff, "\x1B(s0B",
     "\x1B"
     "F"},
    {kItalicOn, "\x1B(s1S",
     "\x1B"
     "4"},
    {kItalicOff, "\x1B(s0S",
     "\x1B"
     "5"},
    {kUnderlineOn, "\x1B&dD", std::string_view("\x1B-\x01", 3)},
    {kUnderlineOff, "\x1B&d@", std::string_view("\x1B-\x00", 3)},
};

}  // namespace

std::string_view printer_control(PrinterKind kind, unsigned char code) {
  for (const ControlRow& row : kControls) {
    if (row.code == code)
      return kind == PrinterKind::hewlett_packard ? row.hewlett_packard : row.epson;
  }
  return {};
}

std::string page_length_sequence(PrinterKind kind, int page_length) {
  if (kind == PrinterKind::hewlett_packard) {
    return "\x1B&l" + std::to_string(page_length) + "P";
  }
  return std::string(
             "\x1B"
             "C") +
         static_cast<char>(page_length);
}

std::string page_header(unsigned page_number) {
  char number[80];
  std::snprintf(number, sizeof number, "%73u", page_number);
  std::string header = std::string(number) + "." + std::string(kLineEnd);
  for (int i = 0; i < 5; ++i) header += kLineEnd;
  return header;
}

std::string_view page_end(PrinterKind kind) {
  if (kind == PrinterKind::hewlett_packard) return "\r\n\r\n\r\n\r\n\r\n\r\n";
  return "\f";
}

std::string printed_line(PrinterKind kind, int left_margin, std::string_view text) {
  std::string out(static_cast<std::size_t>(left_margin), ' ');
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (is_markup_code(b)) {
      out += printer_control(kind, b);
    } else {
      out += c;
    }
  }
  out += kLineEnd;
  return out;
}

std::optional<int> parse_page_length(std::string_view answer) {
  std::string_view text = answer.substr(0, 8);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const std::optional<int> value = whole_number(text);
  // The page length is a 16-bit number; one beyond that is no number at all.
  if (!value || *value < -32768 || *value > 32767) return std::nullopt;
  return value;
}

namespace {

constexpr int kHeaderLines = 6;
constexpr int kPageEndLines = 6;

struct PrintSettings {
  PrinterKind kind = PrinterKind::epson;
  int page_length = kDefaultPageLength;
  bool pause = false;
};

enum class PrintEnd { finished, cancelled, printer_failed };

void report_not_ready(ViewerContext& ctx) {
  ctx.platform.bell();
  show_message(ctx.screen, ctx.platform, ctx.store, ctx.top_line, "Printer not ready");
}

void show_printing_notice(ViewerContext& ctx) {
  write_at(ctx.screen, 1, kStatusRow, role_colours(ctx.screen.monochrome()).printing,
           "  PRINTING (press Esc to cancel)  ");
}

// The printer kind, the scope and the page length; nothing when the reader
// pressed Esc at any of them. A refused page length asks for the scope again,
// offering the refused number (or 66 for an answer that is not a number).
std::optional<PrintSettings> ask_print_settings(ViewerContext& ctx) {
  const unsigned char kind = ask_letter(
      ctx, " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ", "HE", 'E');
  if (kind == kKeyEsc) return std::nullopt;
  PrintSettings settings;
  settings.kind = kind == 'H' ? PrinterKind::hewlett_packard : PrinterKind::epson;
  for (;;) {
    if (!ask_output_scope(ctx)) return std::nullopt;
    const std::optional<std::string> answer =
        prompt_line(ctx.screen, ctx.platform, ctx.store, ctx.top_line,
                    "Printing page length: ", std::to_string(settings.page_length));
    if (!answer) return std::nullopt;
    const std::optional<int> length = parse_page_length(*answer);
    settings.page_length = length.value_or(kDefaultPageLength);
    if (length && page_length_accepted(*length)) break;
  }
  redraw_status_lines(ctx.screen, ctx.store, ctx.top_line);
  settings.pause =
      ask_yes_no(ctx.screen, ctx.platform, ctx.store, ctx.top_line, "Pause after each page");
  return settings;
}

// The pages of the line range: the page-length command, each page's header,
// its text lines and its end, and the last page filled up to its full length.
PrintEnd send_pages(ViewerContext& ctx, Printer& printer, const PrintSettings& settings) {
  const int text_lines_per_page = settings.page_length - kHeaderLines - kPageEndLines;
  unsigned page_number = 1;
  int lines_on_page = 0;
  if (!printer.send(page_length_sequence(settings.kind, settings.page_length))) {
    return PrintEnd::printer_failed;
  }
  if (!printer.send(page_header(page_number))) return PrintEnd::printer_failed;
  const int left_margin = ctx.store.left_margin();
  char text[255];
  for (int line = ctx.line_range.first; line <= ctx.line_range.last; ++line) {
    if (esc_pressed(ctx)) return PrintEnd::cancelled;
    if (lines_on_page == text_lines_per_page) {
      if (!printer.send(page_end(settings.kind))) return PrintEnd::printer_failed;
      ++page_number;
      if (settings.pause) {
        if (!ask_yes_no(ctx.screen, ctx.platform, ctx.store, ctx.top_line,
                        "Continue with next page")) {
          return PrintEnd::cancelled;
        }
        show_printing_notice(ctx);
      }
      if (!printer.send(page_header(page_number))) return PrintEnd::printer_failed;
      lines_on_page = 0;
    }
    const std::size_t length =
        ctx.store.fetch_line_text(static_cast<std::uint16_t>(line), true, text);
    if (!printer.send(printed_line(settings.kind, left_margin, std::string_view(text, length)))) {
      return PrintEnd::printer_failed;
    }
    ++lines_on_page;
  }
  // The last page is as long as the others, header included.
  std::string filling;
  for (int count = lines_on_page + 1; count <= settings.page_length - kHeaderLines; ++count) {
    filling += "\r\n";
  }
  if (!printer.send(filling)) return PrintEnd::printer_failed;
  return PrintEnd::finished;
}

}  // namespace

void run_print(ViewerContext& ctx) {
  if (ctx.printer == nullptr || !printer_ready(ctx.printer->status())) {
    report_not_ready(ctx);
    return;
  }
  const std::optional<PrintSettings> settings = ask_print_settings(ctx);
  if (!settings) return;
  show_printing_notice(ctx);
  Printer& printer = *ctx.printer;
  if (!printer.begin_run()) {
    redraw_status_lines(ctx.screen, ctx.store, ctx.top_line);
    report_not_ready(ctx);
    return;
  }
  PrintEnd end = PrintEnd::cancelled;
  try {
    end = send_pages(ctx, printer, *settings);
  } catch (const ReaderEnds&) {
    // The viewer ends in the middle of the run: the run ends as after Esc.
    printer.end_run();
    throw;
  }
  // A run the printer did not take in full must not look like one it did: a
  // failed write, or a print queue that refused the job when it was closed.
  const bool run_ok = printer.end_run();
  redraw_pager_screen(ctx);
  if (end == PrintEnd::printer_failed || !run_ok) report_not_ready(ctx);
}

}  // namespace tsc::viewer
