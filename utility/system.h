// The verify flag, the program's own directory and output to a DOS handle.
#ifndef TEV_UTILITY_SYSTEM_H_
#define TEV_UTILITY_SYSTEM_H_

#include <cstdint>
#include <string>

namespace tev {

// DOS's write-verify switch: 0 off, 1 on.
std::int16_t GetVerifyFlag();
// Any non-zero flag turns it on.
void SetVerifyFlag(const std::int16_t& flag);

// The drive and directory the running program was started from, with the
// trailing backslash ("C:\UTIL\"), from the program path behind the
// environment block. Raises 5 when that path holds no backslash.
std::string GetProgramDir();

// Writes the text through a DOS handle (0 standard input, 1 output,
// 2 error, 3 auxiliary, 4 printer, or one DOS opened). Status 0 when every
// byte was written, -1 when DOS reported a failure or wrote fewer. An
// empty text is not handed to DOS, so it writes nothing and, unlike a
// zero-byte DOS write, never cuts a file short: status 0.
void WriteToHandle(const std::int16_t& handle, const std::string& text,
                   std::int16_t& status);

}  // namespace tev

#endif  // TEV_UTILITY_SYSTEM_H_
