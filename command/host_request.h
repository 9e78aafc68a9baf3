// What a Linux command line asks of tev beside its switches: --help and
// --version, as programs on the host are asked for their help and version.
#ifndef TEV_COMMAND_HOST_REQUEST_H_
#define TEV_COMMAND_HOST_REQUEST_H_

namespace tev {

enum class RunRequest {
  kCommand,  // the switches of the command tail
  kHelp,     // the help screen, as /? shows it
  kVersion,  // the version line
};

// kHelp when the one argument after the program name is exactly "--help",
// kVersion when it is exactly "--version"; kCommand for every other command
// line, which the switch parser reads (and refuses) as it always has.
RunRequest RequestFromArguments(int argc, const char* const* argv);

}  // namespace tev

#endif  // TEV_COMMAND_HOST_REQUEST_H_
