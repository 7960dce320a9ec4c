#pragma once
// What the log says about one call, gathered line by line while the call is
// open and turned into a caller row when it closes. One record serves every
// call of the run; its numbers are single-precision, as the board's own
// figures always were.

#include <string>
#include <string_view>

namespace tsc::generator {

inline constexpr std::string_view kNoUserName = " ";
inline constexpr std::string_view kNoPlace = "   ";
inline constexpr std::string_view kNoSpeed = "     ";
inline constexpr std::string_view kPlainMark = " ";
inline constexpr std::string_view kNewUserMark = "@0A@N@8B@";
inline constexpr std::string_view kStarMark = "@8A@*@0E@";
inline constexpr std::string_view kExclamationMark = "@0A@!@0E@";
inline constexpr std::string_view kLocalSpeed = "@0D@local ";

struct CallRecord {
  bool in_call = false;
  std::string start_time;              // columns 1 to 5 of the call's first line
  float start_minute = 0;              // minutes since midnight at the start
  std::string user_name{kNoUserName};  // as taken from the log
  std::string place{kNoPlace};         // at most 25 characters
  std::string speed_cell{kNoSpeed};    // such as "@0D@14400 "
  std::string mark{kPlainMark};        // blank, new-user or star mark
  float minutes = 0;
  float messages = 0;
  float downloads = 0;
  char end_flag = 'N';      // N normal, X carrier dropped, E time limit exceeded
  char paged_flag = ' ';    // P when the caller paged the sysop
  char comment_flag = ' ';  // C when the caller left a comment to the sysop
};

}  // namespace tsc::generator
