// The printer-port channel: a port opened by name under a file number, with
// that channel's line end and translation.
#ifndef TEV_PLATFORM_PORTS_PORT_CHANNEL_H_
#define TEV_PLATFORM_PORTS_PORT_CHANNEL_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/ports/ports.h"

namespace tev {

// Opens the port named `name` ("LPT1", "LPT1:" ... "LPT3:", "COM1:" ...
// "COM4:") for output under `file_number`. An unknown name raises 64; a
// number taken or out of range raises 52 before the port is opened.
void OpenPortForOutput(std::string_view name, int file_number);

// The same for a port whose name has been parsed already.
void OpenPortForOutput(PortId port, int file_number);

// The bytes one line takes on the wire of `port`: the items joined, each 0D
// followed by an added 0A on LPT1: to LPT3:, then the line end (0D 0A, or
// 0D alone on a serial port).
std::string ChannelLineBytes(PortId port,
                             std::initializer_list<std::string_view> items);

// Writes one line to the port under `file_number` with one device write.
// Raises 52 when no port is open there.
void WriteLine(int file_number, std::initializer_list<std::string_view> items);

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_PORT_CHANNEL_H_
