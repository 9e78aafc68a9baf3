// What a network printer's own state (the Host Resources MIB values it
// reports over SNMP) means for a run: the code that ends it, the states
// named in the note, and the warnings that leave the status alone.
#ifndef TEV_PLATFORM_PORTS_SNMP_PRINTER_STATE_H_
#define TEV_PLATFORM_PORTS_SNMP_PRINTER_STATE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

// hrPrinterStatus values.
inline constexpr int kPrinterIdle = 3;
inline constexpr int kPrinterPrinting = 4;
inline constexpr int kPrinterWarmup = 5;
// hrDeviceStatus: down(5).
inline constexpr int kDeviceDown = 5;

struct SnmpPrinterState {
  int printer_status = 0;   // hrPrinterStatus
  int device_status = 0;    // hrDeviceStatus; 0 when not read
  std::string error_bits;   // hrPrinterDetectedErrorState, its octets
  std::string description;  // hrDeviceDescr
  long page_count = -1;     // prtMarkerLifeCount; -1 when not read
};

struct PrinterJudgement {
  // 27, 25 or 24 for a printer that cannot print; 0 otherwise.
  int code = 0;
  // The conditions that stop the printer, in words, for the note.
  std::vector<std::string> stops;
  // The conditions worth a warning that do not stop it.
  std::vector<std::string> warnings;
};

// No paper gives 27; a door open, a jam, no toner, a missing marker
// supply or a full output bin 25; off line with the device down 24, in
// that order of precedence. Conditions of one tray or supply among several
// (an empty or missing input tray, a missing output tray), low supplies,
// near-full output and service requests are warnings.
PrinterJudgement JudgePrinterState(const SnmpPrinterState& state);

// True while the printer still works on a job (printing or warming up).
bool PrinterBusy(const SnmpPrinterState& state);

// The note for a stop: "the printer reports no paper, door open (DESCR)".
std::string PrinterStopNote(const PrinterJudgement& judgement,
                            std::string_view description);

// The words of a warning: "the printer reports low toner (DESCR)".
std::string PrinterWarningNote(std::string_view warning,
                               std::string_view description);

// The state as the network helper sends it, one line of tab-separated
// fields (status, device status, the error octets in hex, the page count,
// description),
// and back; nothing for a line of another form.
std::string EncodePrinterState(const SnmpPrinterState& state);
std::optional<SnmpPrinterState> DecodePrinterState(std::string_view text);

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_SNMP_PRINTER_STATE_H_
