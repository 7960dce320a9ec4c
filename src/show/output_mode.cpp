/*
 * Decides on colour and pauses from a StreamFacts alone, while standard_stream_facts does the
 * asking of the system, so the decision can be tried with made-up facts.
 */
#include "show/output_mode.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tsc::show {

OutputMode choose_output_mode(const StreamFacts& facts) {
  OutputMode mode;
  // The null test must stand before the two that read the text.
  bool dumb = facts.term == nullptr || *facts.term == '\0' || std::strcmp(facts.term, "dumb") == 0;
  bool no_color = facts.no_color != nullptr && *facts.no_color != '\0';
  mode.colour = facts.output_is_terminal && !dumb && !no_color;
  // Colour plays no part here: a "dumb" terminal still gets its pauses.
  mode.pauses = facts.output_is_terminal && facts.input_is_terminal;
  return mode;
}

StreamFacts standard_stream_facts() {
  StreamFacts facts;
  facts.input_is_terminal = isatty(STDIN_FILENO) != 0;
  facts.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  facts.term = std::getenv("TERM");
  facts.no_color = std::getenv("NO_COLOR");
  return facts;
}

}  // namespace tsc::show
