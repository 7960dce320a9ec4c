#pragma once
// The pixels of a PNG file, for tests that look at what a browser drew.

#include <cstdint>
#include <string>
#include <vector>

namespace tsc::show::test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row from the top

  // 0xRRGGBB at (x, y).
  std::uint32_t at(int x, int y) const;
};

// Reads the PNG at `path`; on failure `error` says why and the picture is empty.
Picture read_png(const std::string& path, std::string& error);

}  // namespace tsc::show::test
