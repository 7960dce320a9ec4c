/*
 * Decodes a PNG through libpng's simplified API into packed RGB bytes, which Picture::at then
 * indexes.
 */
#include "show/png_pixels.h"

#include <png.h>

#include <cstring>

namespace tsc::show::test {

std::uint32_t Picture::at(int x, int y) const {
  // There is no bounds check, so x and y must lie inside the picture. At width 816, pixel (2, 1)
  // starts at byte (816 + 2) * 3 = 2454.
  std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)) *
                  3;
  return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

Picture read_png(const std::string& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = image.message;
    return picture;
  }
  // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return picture;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb = std::move(pixels);
  return picture;
}

}  // namespace tsc::show::test
