// Every header of the Linux host layer includes this. The host
// libraries define TEV_LINUX_HOST for themselves and for what links them
// directly (the programs' host side, the tests); a part that reaches the
// host only through the DOS call or the port channel, as the utility
// library and the command do, does not see it, so its including a host
// header stops the build.
#ifndef TEV_LINUX_HOST
#error "a Linux host header, outside the host layer and what links it"
#endif
