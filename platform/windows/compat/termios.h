// The keyboard header keeps a terminal's saved mode in RawKeyboardMode;
// Windows has no terminal modes, so the member is an empty record here and
// the console's own mode is kept by the Windows keyboard.
#ifndef TEV_PLATFORM_WINDOWS_COMPAT_TERMIOS_H_
#define TEV_PLATFORM_WINDOWS_COMPAT_TERMIOS_H_

struct termios {};

#endif  // TEV_PLATFORM_WINDOWS_COMPAT_TERMIOS_H_
