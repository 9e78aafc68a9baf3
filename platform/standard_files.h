// The standard input, output and error of a program that was started with
// some of them closed.
#ifndef TEV_PLATFORM_STANDARD_FILES_H_
#define TEV_PLATFORM_STANDARD_FILES_H_

namespace tev {

// Opens /dev/null in place of each of descriptors 0, 1 and 2 that is
// closed, so that no file the program opens later takes that number and
// gets what the program writes to its standard output or error (or is
// read as its input). Called first thing in main.
void OpenMissingStandardFiles();

}  // namespace tev

#endif  // TEV_PLATFORM_STANDARD_FILES_H_
