/*
 * Reads the settings in their stored order; the unused number is read too, to reach the message
 * line.
 */
#include "generator/generator_config.h"

#include "shared/text_file.h"

namespace tsc::generator {

GeneratorConfig read_generator_config(ByteReader& file) {
  GeneratorConfig config;
  config.local_mode = read_text_item(file);
  config.reserved = read_number_item(file);
  config.message_line = read_text_item(file);
  return config;
}

}  // namespace tsc::generator
