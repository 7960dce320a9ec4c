// tsc-doc and tsc-show in real terminal emulators, looked at as a reader
// sees them: pixels. How the parts are started: a private X server (Xvfb,
// on a display it picks itself), one emulator window at a time at the top
// left, keys typed into it as X key events (xdotool), the window read back
// with xwd. Nothing here trusts what a program says it drew.
//   - xterm running tmux: paging leaves every pixel right of column 80 as
//     the terminal's own background.
//   - urxvt and mlterm, whose keypads send their own sequences: each keypad
//     key leaves the screen as the key it is labelled with does.
//   - xterm, white by default: the rows tsc-show writes are black to column
//     80 and no further, and the shell goes on in white.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait_until.h"

namespace tsc::test {
namespace {

using namespace std::chrono_literals;

// A window's pixels as 0xRRGGBB.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  bool operator==(const Image&) const = default;
};

std::uint32_t big_endian(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
  return v;
}

// The colour of a masked pixel as eight bits.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const std::uint32_t value = (pixel & mask) >> shift;
  const std::uint32_t top = mask >> shift;
  return top == 0xFF ? value : value * 0xFF / top;
}

// An xwd dump of a true-colour window (the format's header: 25 numbers of 32
// bits, big-endian, then the window's name and the colour map).
Image read_xwd(const std::string& b) {
  Image image;
  if (b.size() < 100) return image;
  const std::uint32_t header_size = big_endian(b, 0);
  const std::uint32_t format = big_endian(b, 8);
  const int width = static_cast<int>(big_endian(b, 16));
  const int height = static_cast<int>(big_endian(b, 20));
  const std::uint32_t byte_order = big_endian(b, 28);
  const std::uint32_t bits_per_pixel = big_endian(b, 44);
  const std::uint32_t bytes_per_line = big_endian(b, 48);
  const std::uint32_t red = big_endian(b, 56), green = big_endian(b, 60), blue = big_endian(b, 64);
  const std::uint32_t colours = big_endian(b, 76);
  const std::size_t data = header_size + colours * 12;
  if (format != 2 || bits_per_pixel != 32 ||
      b.size() < data + static_cast<std::size_t>(bytes_per_line) * height) {
    return image;
  }
  image.width = width;
  image.height = height;
  image.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = data + static_cast<std::size_t>(y) * bytes_per_line + x * 4u;
      std::uint32_t p = 0;
      for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(b[at + i]);
        p |=
            byte_order == 0 ? std::uint32_t{byte} << (8 * i) : std::uint32_t{byte} << (8 * (3 - i));
      }
      image.pixels.push_back(channel(p, red) << 16 | channel(p, green) << 8 | channel(p, blue));
    }
  }
  return image;
}

// The private X server, for as long as the test runs.
class XServer {
 public:
  XServer()
      : server_({"/bin/sh", "-c",
                 "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt"},
                dir_.path(), dir_.file("xvfb.out"), dir_.file("xvfb.err")) {
    wait_until(10, [&] {
      const std::string number = read_file(dir_.file("display.txt"));
      if (number.empty() || number.back() != '\n') return false;
      display_ = ":" + number.substr(0, number.size() - 1);
      return true;
    });
  }
  const std::string& display() const { return display_; }
  bool ready() const { return !display_.empty(); }

 private:
  TempDir dir_;
  Background server_;
  std::string display_;
};

// One emulator window with its program, on the server, and what is done
// to it.
class Window {
 public:
  // `command`: the emulator and its options up to (not with) its title; the
  // title comes last but one, then what runs in it.
  Window(const XServer& x, std::vector<std::string> command, const std::string& title_option,
         const std::vector<std::string>& program)
      : x_(x), title_("tsc-x-" + std::to_string(::getpid()) + "-" + std::to_string(++count_)) {
    command.insert(command.begin(), {find_on_path("env"), "DISPLAY=" + x.display()});
    command.push_back(title_option);
    command.push_back(title_);
    command.push_back("-e");
    command.insert(command.end(), program.begin(), program.end());
    emulator_ =
        std::make_unique<Background>(command, dir_.path(), dir_.file("out"), dir_.file("err"));
    const RunResult found = xdotool({"search", "--sync", "--name", title_});
    id_ = found.out.substr(0, found.out.find('\n'));
  }
  bool opened() const { return !id_.empty(); }
  std::string log() const { return read_file(dir_.file("err")); }

  // Keys as X key events into the window.
  void type(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"windowfocus", "--sync", id_, "key", "--delay", "20"};
    args.insert(args.end(), keys.begin(), keys.end());
    EXPECT_EQ(xdotool(args).exit_code, 0);
  }
  // The keys, then the window once it has stopped changing.
  Image press(const std::vector<std::string>& keys) {
    type(keys);
    return settled();
  }

  // The window once two looks a moment apart agree.
  Image settled() {
    std::this_thread::sleep_for(100ms);
    Image last = shot();
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(60ms);
      Image now = shot();
      if (now == last && now.width > 0) return now;
      last = std::move(now);
    }
    ADD_FAILURE() << "the window never stopped changing";
    return last;
  }

 private:
  RunResult xdotool(const std::vector<std::string>& args) const {
    return run_program(find_on_path("xdotool"), args,
                       {.cwd = {}, .input = {}, .env = {"DISPLAY=" + x_.display()}});
  }
  Image shot() const {
    const RunResult r = run_program(find_on_path("xwd"), {"-silent", "-nobdrs", "-id", id_},
                                    {.cwd = {}, .input = {}, .env = {"DISPLAY=" + x_.display()}});
    return read_xwd(r.out);
  }

  static inline int count_ = 0;
  const XServer& x_;
  TempDir dir_;
  std::string title_;
  std::unique_ptr<Background> emulator_;
  std::string id_;
};

// The emulators and the tools these tests need, each named when missing.
#define TSC_SKIP_WITHOUT_X(emulator) \
  TSC_SKIP_WITHOUT("Xvfb");          \
  TSC_SKIP_WITHOUT("xdotool");       \
  TSC_SKIP_WITHOUT("xwd");           \
  TSC_SKIP_WITHOUT(emulator)

// Where two images differ in the columns from x0 on; empty when they agree.
std::string first_difference(const Image& a, const Image& b, int x0) {
  if (a.width != b.width || a.height != b.height) return "the window changed its size";
  for (int y = 0; y < a.height; ++y) {
    for (int x = x0; x < a.width; ++x) {
      if (a.at(x, y) != b.at(x, y)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " changed";
      }
    }
  }
  return {};
}

// xterm without an inner border, so that its cells start at the window's
// corner: columns x rows cells, each the window's size over their count.
std::vector<std::string> xterm(int columns, int rows) {
  return {find_on_path("xterm"), "-b", "0", "-geometry",
          std::to_string(columns) + "x" + std::to_string(rows) + "+0+0"};
}

TEST(XTerminals, TmuxInXtermKeepsEveryPixelRightOfColumn80) {
  TSC_SKIP_WITHOUT_X("xterm");
  TSC_SKIP_WITHOUT("tmux");
  const XServer x;
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  TempDir dir;
  // No status line, and an Esc passed on at once rather than held to see
  // whether a key's sequence follows.
  dir.write("tmux.conf",
            "set -g status off\nset -s escape-time 0\nset -g default-terminal tmux-256color\n");
  // The server tmux starts in the window outlives it unless told to go.
  struct TmuxServer {
    std::string socket;
    ~TmuxServer() { run_program(find_on_path("tmux"), {"-S", socket, "kill-server"}); }
  } server{dir.file("socket")};
  Window w(x, xterm(100, 30), "-T",
           {find_on_path("tmux"), "-S", dir.file("socket"), "-f", dir.file("tmux.conf"),
            "new-session", "env", "LANG=C.UTF-8", bin_path("tsc-doc")});
  ASSERT_TRUE(w.opened()) << w.log();
  const Image start = w.settled();
  const int column_81 = start.width * 80 / 100;
  // The menu left, the last page; then a line up, and from the top a line
  // down by Down and by Space, each scrolling the text area.
  // Whether the pane comes to show the text (or to lack it), to know where
  // the viewer is.
  const auto pane_comes_to = [&](bool show, const std::string& text) {
    return wait_until(5, [&] {
      const RunResult r =
          run_program(find_on_path("tmux"), {"-S", server.socket, "capture-pane", "-p"});
      return (r.out.find(text) != std::string::npos) == show;
    });
  };
  // Esc on its own: a key that follows within a moment makes it Alt.
  ASSERT_TRUE(pane_comes_to(true, "Use arrow keys or type letters"));
  w.press({"Escape"});
  ASSERT_TRUE(pane_comes_to(true, " Line:     1 "));
  const Image first = w.press({"End"});
  ASSERT_TRUE(pane_comes_to(false, " Line:     1 "));
  ASSERT_EQ(first.width, start.width);
  const std::uint32_t background = first.at(first.width - 1, 0);
  for (int y = 0; y < first.height; ++y) {
    for (int xx = column_81; xx < first.width; ++xx) {
      ASSERT_EQ(first.at(xx, y), background) << "pixel " << xx << "," << y;
    }
  }
  EXPECT_NE(first.at(0, 0), background);
  const std::vector<std::vector<std::string>> steps = {
      {"Up"}, {"Up"}, {"Home", "Down"}, {"space"}, {"alt+c", "Down"}, {"Up"}};
  for (const auto& keys : steps) {
    SCOPED_TRACE(keys.back());
    EXPECT_EQ(first_difference(first, w.press(keys), column_81), "");
  }
}

// Each keypad key (Num Lock off) against the key it is labelled with: from
// the same place, the same screen, one that the key changes.
struct KeypadStep {
  std::vector<std::string> before;  // from the first page
  std::string labelled;
  std::string keypad;
};

void expect_keypad_as_labelled(Window& w) {
  const Image first_page = w.press({"Home"});
  const KeypadStep steps[] = {
      {{}, "End", "KP_End"},
      {{}, "Next", "KP_Next"},
      {{"Next", "Next"}, "Prior", "KP_Prior"},
      {{}, "Down", "KP_Down"},
      {{"Down", "Down"}, "Up", "KP_Up"},
      {{"End"}, "Home", "KP_Home"},
      {{}, "Right", "KP_Right"},
      {{"Right", "Right"}, "Left", "KP_Left"},
  };
  for (const KeypadStep& s : steps) {
    SCOPED_TRACE(s.keypad);
    std::vector<std::string> from = {"Home", "Left", "Left", "Left"};
    from.insert(from.end(), s.before.begin(), s.before.end());
    w.type(from);
    const Image labelled = w.press({s.labelled});
    if (s.labelled != "Home") {
      EXPECT_NE(first_difference(first_page, labelled, 0), "") << s.labelled << " did nothing";
    }
    w.type(from);
    EXPECT_EQ(first_difference(labelled, w.press({s.keypad}), 0), "");
  }
  // With Num Lock on the keypad types its digits: 1 into the search's field
  // as the 1 above the letters does. (The x first, as the field keeps what
  // was typed last for a default.)
  const Image digit = w.press({"Home", "f", "x", "1"});
  EXPECT_NE(first_difference(first_page, digit, 0), "");
  w.press({"Escape"});
  EXPECT_EQ(first_difference(digit, w.press({"f", "x", "KP_1"}), 0), "");
  w.press({"Escape"});
}

// tsc-doc in the emulator, on its first page; `emulator` its command up to
// its title's option.
void expect_keypad_as_labelled_in(const std::vector<std::string>& emulator,
                                  const std::string& title_option,
                                  const std::vector<std::string>& environment) {
  const XServer x;
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  std::vector<std::string> program = {"env", "LANG=C.UTF-8"};
  program.insert(program.end(), environment.begin(), environment.end());
  program.push_back(bin_path("tsc-doc"));
  Window w(x, emulator, title_option, program);
  ASSERT_TRUE(w.opened()) << w.log();
  w.settled();
  w.press({"Escape"});
  expect_keypad_as_labelled(w);
}

TEST(XTerminals, KeypadKeysActAsLabelledInUrxvt) {
  TSC_SKIP_WITHOUT_X("urxvt");
  expect_keypad_as_labelled_in({find_on_path("urxvt"), "-b", "0", "-geometry", "80x25+0+0"},
                               "-title", {});
}

// mlterm calls itself xterm unless told; its own description is the one
// whose keypad names differ.
TEST(XTerminals, KeypadKeysActAsLabelledInMlterm) {
  TSC_SKIP_WITHOUT_X("mlterm");
  expect_keypad_as_labelled_in({find_on_path("mlterm"), "-g", "80x25+0+0"}, "--title",
                               {"TERM=mlterm"});
}

// xterm's default colours are black on white: the rows tsc-show writes are
// the board's black to column 80, cells the file leaves empty too, white
// beyond; the shell's lines after it are white again.
TEST(XTerminals, TscShowPaintsTheBoardsBlackInAWhiteXterm) {
  TSC_SKIP_WITHOUT_X("xterm");
  const XServer x;
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  TempDir dir;
  dir.write("CALLERS.BBS", "@CLS@Hello\r\n@1F@blue\r\n\r\n@0E@end\r\n");
  Window w(x, xterm(100, 30), "-T",
           {"sh", "-c",
            "cd " + dir.path() + " && LANG=C.UTF-8 " + bin_path("tsc-show") +
                " CALLERS.BBS; echo; exec sleep 60"});
  ASSERT_TRUE(w.opened()) << w.log();
  const Image shown = w.settled();
  ASSERT_GT(shown.width, 0);
  const int cw = shown.width / 100;
  const int ch = shown.height / 30;
  const std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
  // The cells the file writes, in each of its four rows.
  const int written[] = {5, 4, 0, 3};
  // Row 5 is the shell's empty line; the cursor waits on row 6.
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 100; ++col) {
      if (row < 4 && col < written[row]) continue;
      const std::uint32_t want = row < 4 && col < 80 ? kBlack : kWhite;
      for (int y = row * ch; y < (row + 1) * ch; ++y) {
        for (int xx = col * cw; xx < (col + 1) * cw; ++xx) {
          ASSERT_EQ(shown.at(xx, y), want)
              << "row " << row + 1 << " column " << col + 1 << ", pixel " << xx << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tsc::test
