// An IPP printer of the test's own on loopback that answers each operation
// as the test scripts it: a refusal, an odd attribute, an answer that
// trickles in. It serves every connection on a thread of its own and
// keeps the operations it was sent, in order.
#ifndef TEV_TESTS_SUPPORT_SCRIPTED_IPP_PRINTER_H_
#define TEV_TESTS_SUPPORT_SCRIPTED_IPP_PRINTER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_printer.h"

namespace tev::testing {

// IPP operations and the attribute groups and tags the scripts use.
inline constexpr int kPrintJob = 0x0002;
inline constexpr int kCancelJob = 0x0008;
inline constexpr int kGetJobAttributes = 0x0009;
inline constexpr int kGetPrinterAttributes = 0x000b;
inline constexpr char kJobGroup = 0x02;
inline constexpr char kPrinterGroup = 0x04;
inline constexpr char kIntegerTag = 0x21;
inline constexpr char kEnumTag = 0x23;
inline constexpr char kKeywordTag = 0x44;
inline constexpr char kMimeTypeTag = 0x49;

// One attribute with an integer (integer, enum) or a text value, encoded.
std::string IppAttribute(char tag, const std::string& name, int value);
std::string IppAttribute(char tag, const std::string& name,
                         const std::string& value);

struct ScriptedAnswer {
  int status = 0x0000;     // successful-ok
  std::string attributes;  // groups after the operation attributes
  // When not 0, the answer's bytes go one at a time, this far apart.
  int trickle_ms = 0;
};

// An answer of `status` alone; one with a group of `attributes` (given
// whole, each from IppAttribute), its bytes `trickle_ms` apart.
ScriptedAnswer StatusAnswer(int status);
ScriptedAnswer GroupAnswer(char group, const std::string& attributes,
                           int trickle_ms = 0);

// An idle PCL printer's attributes, and a job it took (job 7, pending).
ScriptedAnswer IdlePrinterAnswer();
ScriptedAnswer TakenJobAnswer();

class ScriptedIppPrinter {
 public:
  // Answers each operation of `script`; one it does not name gets
  // server-error-operation-not-supported.
  explicit ScriptedIppPrinter(std::map<int, ScriptedAnswer> script);
  ~ScriptedIppPrinter();
  ScriptedIppPrinter(const ScriptedIppPrinter&) = delete;
  ScriptedIppPrinter& operator=(const ScriptedIppPrinter&) = delete;

  // ipp://127.0.0.1:PORT/ipp/print
  std::string Uri() const;
  // The operations received so far, in order.
  std::vector<int> Operations();

 private:
  void Serve();
  void Answer(int connection);

  LoopbackListener listener_;
  std::map<int, ScriptedAnswer> script_;
  std::mutex lock_;
  std::vector<int> operations_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> connections_;
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_SCRIPTED_IPP_PRINTER_H_
