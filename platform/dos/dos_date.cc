// DOS dates and times packed from host times.
#include "platform/dos/dos_date.h"

namespace tev::dos {
namespace {

// Breaks a host time into local calendar fields and packs them into two 16-bit words, after
// clamping to the 128 years that the seven year bits can hold.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

std::uint16_t PackDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - kFirstYear) << 9) | (month << 5) |
                                    day);
}

std::uint16_t PackTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) |
                                    (second / 2));
}

}  // namespace

DosDateTime DosDateTimeOf(std::time_t host_time) {
  std::tm local{};
  if (localtime_r(&host_time, &local) == nullptr) {
    return {PackDate(kFirstYear, 1, 1), 0};
  }
  const int year = local.tm_year + 1900;
  if (year < kFirstYear) return {PackDate(kFirstYear, 1, 1), 0};
  if (year > kLastYear)
    return {PackDate(kLastYear, 12, 31), PackTime(23, 59, 58)};
  // A leap second, 60, would pack as 30; held at 59 it packs as 29, the same as the end of an
  // ordinary minute.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return {PackDate(year, local.tm_mon + 1, local.tm_mday),
          PackTime(local.tm_hour, local.tm_min, second)};
}

}  // namespace tev::dos
