// Built only by the test UtilityCannotIncludeAHostHeader, with what the
// utility library's own files are built with: the include below must stop
// the build, since the library reaches the host only through the DOS call.
#include "platform/linux/dos/drive_model.h"
