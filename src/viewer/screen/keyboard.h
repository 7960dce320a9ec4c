#pragma once
// The viewer's key reader: every key the reader presses comes through here, as
// one code and the extended flag.

#include <cstdint>

#include "viewer/screen/platform.h"
#include "viewer/screen/screen_state.h"

namespace tsc::viewer {

// Ordinary key codes.
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;

// Scan codes of extended keys.
inline constexpr std::uint8_t kScanShiftTab = 0x0F;
inline constexpr std::uint8_t kScanAltC = 0x2E;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPgUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPgDn = 0x51;
inline constexpr std::uint8_t kScanIns = 0x52;
inline constexpr std::uint8_t kScanDel = 0x53;
inline constexpr std::uint8_t kScanCtrlPgDn = 0x76;
inline constexpr std::uint8_t kScanCtrlPgUp = 0x84;

// Waits for a key (the platform shows the screen first); the key tells whether
// it came as a pair.
inline Key read_key(ScreenState& s, Platform& platform) {
  return platform.read_key(s.grid);
}
// Whether a key is ready, without taking it.
inline bool key_waiting(ScreenState& s, Platform& platform) {
  return platform.key_waiting(s.grid);
}

}  // namespace tsc::viewer
