#pragma once
// The printer on LPT1 as the print run sees it: the BIOS status byte of printer
// port 0 and a raw byte stream. A print run is bracketed by begin_run and
// end_run so that a printer that spools (a pipe to a print queue) can make each
// run one job.

#include <cstdint>
#include <string_view>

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

}  // namespace tsc::viewer
