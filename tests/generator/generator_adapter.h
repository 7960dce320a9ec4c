#pragma once
// The generator under test, run on a reference walk's input: the one place
// where the differential test knows how to start the generator, so that a
// change in how the generator is driven is followed here alone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generator/day_listing.h"
#include "reference_walk.h"

namespace tsc::generator::reference {

struct GeneratorResult {
  WalkOutput output;
  int exit_status = 0;
  std::string stop_message;  // empty after a complete run
};

// Runs the generator in process on `input`: its log files, BBSTSC.CFG (as
// the configuration program writes it) and the options, in `directory`,
// which must exist and be empty. The files are removed again afterwards.
GeneratorResult run_generator_on(const WalkInput& input, const std::string& directory);

// The generator's settings for the listing that `input` asks for.
ListingSettings listing_settings_of(const WalkInput& input);

// The logs of `input` for list_day, read from memory in blocks of
// `block_size` bytes (0: all at once) through `readers`.
std::vector<NodeLog> node_logs_of(const WalkInput& input,
                                  std::vector<std::unique_ptr<ByteReader>>& readers,
                                  std::size_t block_size);

// The generator's listing of `input` in memory, its logs read in blocks of
// `block_size` bytes (each block through one reused buffer, as a file is
// read): the rows and JSON lines, as reference_lines gives them.
WalkLines list_in_blocks(const WalkInput& input, std::size_t block_size);

// The same listing of a single log (without --collapse) in pieces side by side,
// as a large log is listed: by `threads` threads, in pieces of at least
// `piece_size` bytes, so that pieces of one byte cut the log at every place
// it may be cut.
WalkLines list_in_pieces(const WalkInput& input, std::uint64_t piece_size, unsigned threads);

}  // namespace tsc::generator::reference
