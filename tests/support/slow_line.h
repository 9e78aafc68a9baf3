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
  // Enters the private network (EnterPrivateNetwork); packets pass at once
  // while fewer than `burst_bytes` have gone, the one that passes the mark
  // included, and then at `bytes_per_second`. The sizes count each packet
  // whole: on loopback the opening's SYN takes 74 bytes, its ACK 66, a few
  // bytes of data 70, so a burst of 100 lets the opening through and holds
  // the rest. Throws when the system refuses the class.
  SlowLine(int burst_bytes, int bytes_per_second);
  ~SlowLine();
  SlowLine(const SlowLine&) = delete;
  SlowLine& operator=(const SlowLine&) = delete;

  // Marks socket `fd` as the printer's: its packets never wait on the
  // line. A listener's mark covers the answers to connections it takes;
  // each connection it accepts is marked as well.
  static void MarkAsPrinters(int fd);
};

}  // namespace tev::testing

#endif  // TEV_TESTS_SUPPORT_SLOW_LINE_H_
