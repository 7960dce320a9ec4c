#include "post/generator_step.h"

#include <string>

#include "generator/generator_run.h"
#include "post/step_failure.h"
#include "shared/dos_name.h"

namespace tsc::post {

void run_generator_here(const std::string& program_dir,
                        const generator::GeneratorOptions& listing) {
  const generator::GeneratorOutcome outcome =
      generator::generate_quietly(generator::local_system_date(), listing);
  if (outcome.exit_status == 0) return;
  // The stop names the file as the run opens it; the journal wants the file
  // as it is on the host (a --json file is named by its full path already).
  std::string path = program_dir;
  if (!outcome.file.empty()) {
    path =
        resolve_dos_name(outcome.file[0] == '/' ? outcome.file : program_dir + "/" + outcome.file);
  }
  throw StepFailure("run the generator", path, outcome.stop_text);
}

}  // namespace tsc::post
