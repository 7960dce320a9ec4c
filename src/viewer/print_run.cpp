#include "viewer/print_run.h"

#include <optional>
#include <string>

#include "viewer/output_question.h"
#include "viewer/output_scope.h"
#include "viewer/pager_screen.h"
#include "viewer/printer.h"
#include "viewer/printer_controls.h"
#include "viewer/printer_page_length.h"
#include "viewer/screen/colour_roles.h"
#include "viewer/screen/dialogues.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/layout.h"
#include "viewer/screen/screen_primitives.h"
#include "viewer/screen/status_lines.h"

namespace tsc::viewer {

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
  const PrintEnd end = send_pages(ctx, printer, *settings);
  // A run the printer did not take in full must not look like one it did: a
  // failed write, or a print queue that refused the job when it was closed.
  const bool run_ok = printer.end_run();
  redraw_pager_screen(ctx);
  if (end == PrintEnd::printer_failed || !run_ok) report_not_ready(ctx);
}

}  // namespace tsc::viewer
