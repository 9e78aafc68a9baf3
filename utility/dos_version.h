// The DOS version query.
#ifndef TEV_UTILITY_DOS_VERSION_H_
#define TEV_UTILITY_DOS_VERSION_H_

namespace tev {

// The DOS version as major + minor / 100 (DOS 3.30 gives 3.3, 3.03 gives
// 3.03), through INT 21h function 30h. Raises nothing.
float GetDosVersion();

}  // namespace tev

#endif  // TEV_UTILITY_DOS_VERSION_H_
