// A slow line to the printer on the private network's loopback: packets of
// the test's printers go out at once, all others (tev's) through a traffic
// class that lets the first few through and holds each later one for a
// while, as a printer some way off sees them. The class goes with the
// object.
#ifndef TEV_TESTS_SUPPORT_SLOW_LINE_H_
#define TEV_TESTS_SUPPORT_SLOW_LINE_H_

namespace tev::testing {

class SlowLine {
 public:
  // Enters the private network (EnterPrivateNetwork); `burst_bytes` pass
  // at once, then `bytes_per_second`. The sizes count each packet whole
  // (a connection's opening takes 140 bytes on loopback, a few bytes of
  // data in one packet 70). Throws when the system refuses the class.
  SlowLine(int burst_bytes, int bytes_per_second);
  ~SlowLine();
  SlowLine(const SlowLine&) = delete;
  SlowLine& operator=(const SlowLine&) = delete;

  // Marks socket `fd` as the printer's: its packets (and those of the
  // connections it accepts) never wait on the line.
  static void MarkAsPrinters(int fd);
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_SLOW_LINE_H_
