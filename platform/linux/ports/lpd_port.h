// Line printer daemons: lpd://HOST[:PORT]/QUEUE entries of the port table.
// The run's bytes go to the queue as one job (RFC 1179): the receive-job
// command and the control file when the port opens, the data file when it
// closes, each acknowledged by the daemon; then the queue is asked whether
// it still holds the job, and the box's SNMP state is read as for
// socket://.
#ifndef TEV_PLATFORM_LINUX_PORTS_LPD_PORT_H_
#define TEV_PLATFORM_LINUX_PORTS_LPD_PORT_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/host_layer.h"
#include "platform/linux/ports/port_table.h"
#include "platform/ports/ports.h"

namespace tev {

// The names a job goes under: the host and user of the control file's H
// and P lines, and the three-digit job number of its file names.
struct LpdJobNames {
  std::string host;
  std::string user;
  std::string number;
};

// This run's names: the machine's host name and the user's name, each cut
// to the 31 bytes a daemon takes and with any byte but letters, digits,
// '.', '-' and '_' made '_'; the job number from the process id.
LpdJobNames ThisJobNames();

// The control file of a job: the host, the user, the job name, one 'l'
// line (print the data file as it is, control bytes included), the line
// that removes the data file once printed, and the file's name.
std::string LpdControlFile(const LpdJobNames& names);

// "cfA123host" and "dfA123host".
std::string LpdControlFileName(const LpdJobNames& names);
std::string LpdDataFileName(const LpdJobNames& names);

// Checks the address (a missing queue raises 68 before any connection),
// connects through the network helper, reading the box's state, and hands
// the daemon the receive-job command and the control file. A refusal, a
// closed connection or no answer in time raises, with a note that names
// the stage and the queue.
std::unique_ptr<PortDevice> OpenLpdPort(PortId port, const PortTarget& target);

}  // namespace tev

#endif  // TEV_PLATFORM_LINUX_PORTS_LPD_PORT_H_
