#pragma once
// How the screen goes to standard output: in colour or plain, waiting for keys
// or not. Judged from what the streams are and from the environment.

namespace tsc::show {

struct OutputMode {
  bool colour = false;  // SGR sequences
  bool pauses = false;  // "more" prompts that wait for a key
};

struct StreamFacts {
  bool input_is_terminal = false;
  bool output_is_terminal = false;
  const char* term = nullptr;      // TERM, null when unset
  const char* no_color = nullptr;  // NO_COLOR, null when unset
};

// Colours only on a terminal that is not "dumb", and not when NO_COLOR is set
// to anything but an empty text; waits only when someone can both see the
// prompt and answer it.
OutputMode choose_output_mode(const StreamFacts& facts);

// The facts of this process's standard input and output.
StreamFacts standard_stream_facts();

}  // namespace tsc::show
