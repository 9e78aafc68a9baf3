// Every header of the Windows host includes this. The host libraries
// define TEV_WINDOWS_HOST for themselves and for what links them directly
// (the programs' host side, the tests); the command and the utility
// library reach the host only through the DOS call and the port channel,
// so their including a host header stops the build.
#ifndef TEV_WINDOWS_HOST
#error "a Windows host header, outside the host layer and what links it"
#endif
