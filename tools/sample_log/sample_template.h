#pragma once
// The bundled sample activity log: a template of a board's day in which
// {DATE} stands for the run date and {YESTERDAY} for the day before.

#include <string>
#include <string_view>

namespace tsc::sample_log {

// The template as it is kept in the repository (lines ended with LF).
std::string_view bundled_sample_template();

// The template with both dates put in and every line ended with CR LF, as
// the board writes its log.
std::string fill_sample_template(std::string_view tmpl, std::string_view date,
                                 std::string_view yesterday);

}  // namespace tsc::sample_log
