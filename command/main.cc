// The tev executable: rebuilds the command tail and runs the driver.
#include "command/driver.h"
#include "platform/command_tail.h"
#include "platform/program_end.h"

int main(int argc, char** argv) {
  tev::SetCommandTail(tev::CommandTailFromArguments(argc, argv));
  try {
    tev::RunDriver();
  } catch (const tev::ProgramEnd& end) {
    return end.status;
  }
}
