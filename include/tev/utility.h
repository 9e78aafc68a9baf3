// The utility library for programs outside this tree: every routine's
// header in one, installed as <tev/utility.h>.
#ifndef TEV_UTILITY_H_
#define TEV_UTILITY_H_

#include "platform/console/command_tail.h"
#include "platform/error.h"
#include "utility/blanks.h"
#include "utility/bounded_list.h"
#include "utility/dos_version.h"
#include "utility/drives.h"
#include "utility/error_detail.h"
#include "utility/file_attrs.h"
#include "utility/file_copy.h"
#include "utility/file_search.h"
#include "utility/keyboard_input.h"
#include "utility/switch_parser.h"
#include "utility/system.h"

#endif  // TEV_UTILITY_H_
