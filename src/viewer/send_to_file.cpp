#include "viewer/send_to_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "shared/dos_file.h"
#include "viewer/output_owner.h"
#include "viewer/output_scope.h"
#include "viewer/pager.h"
#include "viewer/screen/dialogues.h"
#include "viewer/screen/keyboard.h"
#include "viewer/screen/screen.h"
#include "viewer/screen/status_lines.h"

namespace tsc::viewer {

FileDescriptor open_without_waiting(const std::string& path, int flags, mode_t mode) {
  FileDescriptor fd = FileDescriptor::open(path, flags | O_NONBLOCK, mode);
  // Flags that cannot be read or set leave no file to write: none is opened.
  if (fd.is_open() && stop_non_blocking(fd.get()) != 0) return FileDescriptor();
  return fd;
}

bool save_file_exists(const std::string& path) {
  const FileDescriptor fd = open_without_waiting(path, O_RDONLY);
  if (!fd.is_open()) return false;
  struct stat st {};
  return !(::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode));
}

SaveFile::~SaveFile() {
  if (fd_.is_open()) close();
}

bool SaveFile::create(const std::string& path) {
  fd_ = open_without_waiting(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(kOutputBufferSize);
  path_ = path;
  struct stat st {};
  // Opened so, a plain file is one this run created or emptied.
  deletable_ = fd_.is_open() && ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return fd_.is_open();
}

bool SaveFile::write(std::string_view bytes) {
  for (const char c : bytes) {
    if (failed_ || !fd_.is_open()) return false;
    if (buffer_.size() == kOutputBufferSize && !flush()) return false;
    buffer_ += c;
  }
  return !failed_ && fd_.is_open();
}

bool SaveFile::flush() {
  if (fd_.write_all(buffer_) != 0) failed_ = true;
  buffer_.clear();
  return !failed_;
}

bool SaveFile::close() {
  if (!fd_.is_open()) return false;
  const bool flushed = !failed_ && flush();
  const bool closed = fd_.close() == 0;
  return flushed && closed;
}

void SaveFile::discard() {
  close();
  if (!deletable_) return;
  deletable_ = false;
  // Not through a link, and not a file put in its place meanwhile; as whom
  // it was made as.
  as_output_owner(path_, [&] {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (st.st_dev != device_ || st.st_ino != inode_) return;
    ::unlink(path_.c_str());
  });
}

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void show_write_error(ViewerContext& ctx) {
  show_message(ctx.screen, ctx.platform, ctx.store, ctx.top_line, "File write error");
}

// Asked before an existing file is emptied; true to go on.
bool overwrite_allowed(ViewerContext& ctx) {
  cursor_on(ctx.screen);
  go_to(ctx.screen, 1, kStatusRow);
  redraw_status_lines(ctx.screen, ctx.store, ctx.top_line);
  return ask_letter(ctx, " File already exists, Overwrite? (Y/N) Y ", "YN", 'Y') == 'Y';
}

// One manual line as the file gets it: the left margin, a "<" for every code
// that switches a style on and a ">" for every one that switches it off, the
// hidden marker left out, then CR LF.
std::string file_line(int left_margin, std::string_view text) {
  std::string out(static_cast<std::size_t>(left_margin), ' ');
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == kHiddenMarker) continue;
    if (is_markup_code(b)) {
      out += is_switch_on_code(b) ? '<' : '>';
    } else {
      out += c;
    }
  }
  out += kLineEnd;
  return out;
}

enum class SaveEnd { saved, cancelled, failed };

// The two empty lines and the lines of the range, with Esc tested after each
// line; a failed write ends it at the line that showed it.
SaveEnd write_range(ViewerContext& ctx, SaveFile& file) {
  if (!file.write("\r\n\r\n")) return SaveEnd::failed;
  const int left_margin = ctx.store.left_margin();
  char text[255];
  for (int line = ctx.line_range.first; line <= ctx.line_range.last; ++line) {
    const std::size_t length =
        ctx.store.fetch_line_text(static_cast<std::uint16_t>(line), true, text);
    const bool written = file.write(file_line(left_margin, std::string_view(text, length)));
    if (esc_pressed(ctx)) return SaveEnd::cancelled;
    if (!written) return SaveEnd::failed;
  }
  // What the buffer still holds is written out now, and a full disk may only
  // show here: a file that did not get all its lines is a failed save.
  return file.close() ? SaveEnd::saved : SaveEnd::failed;
}

}  // namespace

void run_send_to_file(ViewerContext& ctx) {
  if (!ask_output_scope(ctx)) return;
  const std::optional<std::string> answer = prompt_line(
      ctx.screen, ctx.platform, ctx.store, ctx.top_line, "Filename to send to: ", ctx.file_name);
  if (!answer) return;
  const std::string& typed = *answer;
  ctx.file_name = typed;
  // The reader names files as on DOS: an existing file in other letter case
  // is the file meant. A file the root rule refuses is no file that exists.
  int lookup_error = 0;
  std::string path;
  bool exists = false;
  const bool found = as_output_owner(typed, [&] {
    path = resolve_dos_name(typed, lookup_error);
    exists = lookup_error == 0 && save_file_exists(path);
  });
  if (exists && !overwrite_allowed(ctx)) return;

  SaveFile file;
  // An empty name goes to the file system like any other and cannot be
  // created; nor can a file in a directory that cannot be read be found.
  bool created = false;
  if (found && lookup_error == 0) {
    as_output_owner(path, [&] { created = file.create(path); });
  }
  if (!created) {
    show_message(ctx.screen, ctx.platform, ctx.store, ctx.top_line, "Cannot create " + typed);
    return;
  }
  write_at(ctx.screen, 1, kStatusRow, ctx.screen.prompt_attr,
           " . . . sending text to " + upper_text(typed) + " ");
  SaveEnd end = SaveEnd::failed;
  try {
    end = write_range(ctx, file);
  } catch (const ReaderEnds&) {
    // The viewer ends while the file is written: as after Esc.
    file.discard();
    throw;
  }
  switch (end) {
    case SaveEnd::saved:
      break;
    case SaveEnd::cancelled:
      // What was written so far goes, unless the name was not a plain file.
      file.discard();
      forget_hit_mark(ctx);
      break;
    case SaveEnd::failed:
      // The file keeps what was written.
      file.close();
      show_write_error(ctx);
      return;
  }
  redraw_pager_screen(ctx);
}

}  // namespace tsc::viewer
