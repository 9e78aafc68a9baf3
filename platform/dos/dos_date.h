// DOS's packed date and time of a host time.
#ifndef TEV_PLATFORM_DOS_DOS_DATE_H_
#define TEV_PLATFORM_DOS_DOS_DATE_H_

#include <cstdint>
#include <ctime>

namespace tev::dos {

// The date as ((year - 1980) << 9) | (month << 5) | day, the time as
// (hour << 11) | (minute << 5) | (second / 2), in local time; times before
// 1980 read as 1980-01-01 00:00:00, after 2107 as 2107-12-31 23:59:58.
struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
DosDateTime DosDateTimeOf(std::time_t host_time);

}  // namespace tev::dos

#endif  // TEV_PLATFORM_DOS_DOS_DATE_H_
