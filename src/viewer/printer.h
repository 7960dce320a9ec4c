#pragma once
// The printer on LPT1 as the print run sees it, and the Linux device behind
// it. The print run reads the BIOS status byte of printer port 0 and sends a
// raw byte stream; a run is bracketed by begin_run and end_run so that a
// printer that spools (a pipe to a print queue) can make each run one job.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/file_descriptor.h"

namespace tsc::viewer {

// Bits of the BIOS printer status byte.
inline constexpr std::uint8_t kPrinterNotBusy = 0x80;
inline constexpr std::uint8_t kPrinterAcknowledge = 0x40;
inline constexpr std::uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr std::uint8_t kPrinterSelected = 0x10;
inline constexpr std::uint8_t kPrinterIoError = 0x08;
inline constexpr std::uint8_t kPrinterTimeOut = 0x01;

// Not busy, selected, paper in and no I/O error; the time-out and acknowledge
// bits do not count.
inline bool printer_ready(std::uint8_t status) {
  return (status & 0xB8) == 0x90;
}

class Printer {
 public:
  virtual ~Printer() = default;
  // The BIOS status byte, read afresh.
  virtual std::uint8_t status() = 0;
  // Gets the printer ready to take the bytes of one print run; false when it
  // cannot.
  virtual bool begin_run() = 0;
  // Sends the bytes unchanged; false when they did not all reach the printer.
  virtual bool send(std::string_view bytes) = 0;
  // Ends the run begun by begin_run, however it ended; false when the printer
  // reports that the run failed.
  virtual bool end_run() = 0;
};

// LPT1 on Linux. The reader names the printer in the environment variable
// TSC_PRINTER:
//   - a parallel-port device (the default /dev/lp0): opened once and kept open
//     for the whole run of the viewer, its status read with the port's status
//     request. The default device is only ever opened: on a machine without
//     it (or where it is not a character device) the printer is not ready;
//   - any other path, usually a plain file: opened for appending for each print
//     run, so that runs follow one another in it like pages out of a printer;
//   - "|command": each print run is piped to the command, run by /bin/sh -c,
//     as one job (for example "|lp -o raw" for a raw print queue). The
//     command's own output is discarded, since the screen is the viewer's.
// A file or pipe counts as ready when it can be opened. A device or a file
// is opened as the user its directories give it (viewer/output_owner.h).
inline constexpr std::string_view kDefaultPrinter = "/dev/lp0";

// TSC_PRINTER, or the default when it is unset or empty.
std::string printer_from_environment();

// The BIOS status byte for a parallel port's status register as Linux reports
// it: the acknowledge and error lines are active low there and high in the BIOS
// byte; the three low bits carry nothing.
std::uint8_t bios_status_from_port(int port_status);

// Whether TSC_PRINTER named the printer or it is the default device.
enum class PrinterChoice {
  named,           // a path that may be created and appended to
  default_device,  // a device that must exist; never created
};

// named when TSC_PRINTER is set, else default_device.
PrinterChoice printer_choice_from_environment();

class PrinterDevice : public Printer {
 public:
  explicit PrinterDevice(std::string target, PrinterChoice choice = PrinterChoice::named);
  ~PrinterDevice() override;
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  std::uint8_t status() override;
  bool begin_run() override;
  bool send(std::string_view bytes) override;
  bool end_run() override;

 private:
  bool is_pipe() const { return target_.starts_with('|'); }
  // The status of a device or a file, opened as whom the root rule says.
  std::uint8_t path_status();
  std::uint8_t device_status();
  bool start_command();
  bool finish_command();

  std::string target_;
  PrinterChoice choice_;
  FileDescriptor fd_;
  bool device_ = false;  // fd_ is a character device kept open between runs
  pid_t command_ = -1;
  struct sigaction saved_sigpipe_ {};
};

}  // namespace tsc::viewer
