/*
 * Turns the system's UTC clock into a local date-time value.
 */
#include "platform/vkdatetime.h"

#include <ctime>

namespace tessaly {

namespace {
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
}

TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  // tm_gmtoff is seconds east of UTC, so adding it gives local time.
  const double secs = static_cast<double>(ts.tv_sec) + static_cast<double>(local.tm_gmtoff) +
                      static_cast<double>(ts.tv_nsec) / 1e9;
  return kUnixEpochDays + secs / 86400.0;
}

}  // namespace tessaly
