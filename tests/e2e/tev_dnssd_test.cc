// tev with printers found by their DNS-SD names (dnssd:// entries):
// avahi-daemon advertising a socket listener and a line printer daemon,
// and ippeveprinter advertising itself, each in a network of the test's
// own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/dnssd_adverts.h"
#include "tests/support/ipp_printer.h"
#include "tests/support/loopback_printer.h"
#include "tests/support/lpd_servers.h"
#include "tests/support/run_process.h"
#include "tests/support/tev_process.h"

namespace tev {
namespace {

using testing::Advert;
using testing::DnssdAdverts;
using testing::LoopbackPrinter;
using testing::PortOptions;
using testing::ProcessResult;
using testing::RunProcess;

const std::vector<std::string> kArgs = {"/RESET", "/LANDSCAPE", "/CPI:17"};
const std::string kBytes =
    "\x1b"
    "E\r\n\x1b&l1O\r\n\x1b(s16H\b\r\r\n";

// A raw printer under a name with blanks and brackets, escaped in the
// URI as avahi takes it unescaped; one whose advert lists no PCL is
// warned about and still gets the bytes.
TEST(TevDnssd, PdlDatastreamAdvertGetsTheRawBytes) {
  // The listeners go in the network the adverts are made in.
  testing::EnterPrivateNetwork();
  LoopbackPrinter pcl(LoopbackPrinter::Behaviour::kReadAll);
  LoopbackPrinter pdf(LoopbackPrinter::Behaviour::kReadAll);
  LoopbackPrinter lab(LoopbackPrinter::Behaviour::kReadAll);
  DnssdAdverts adverts({{"Desk (2nd floor)",
                         "_pdl-datastream._tcp",
                         pcl.port(),
                         {"pdl=application/postscript,application/vnd.hp-PCL"}},
                        {"Photo",
                         "_pdl-datastream._tcp",
                         pdf.port(),
                         {"pdl=application/pdf,image/urf"}},
                        {"Lab", "_pdl-datastream._tcp", lab.port(), {}}});
  const std::string desk =
      "dnssd://Desk%20(2nd%20floor)._pdl-datastream._tcp.local/?snmp=off";
  ProcessResult run =
      RunProcess("tev", kArgs, PortOptions({{"TEV_LPT1", desk}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err << adverts.Logs();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(pcl.Bytes(), kBytes);

  const std::string photo = "dnssd://Photo._pdl-datastream._tcp.local?snmp=off";
  run = RunProcess("tev", kArgs, PortOptions({{"TEV_LPT1", photo}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "tev: " + photo +
                         ": the printer names application/pdf, image/urf in "
                         "its DNS-SD advert but not PCL, so it may print "
                         "nothing; the bytes are sent all the same\n");
  EXPECT_EQ(pdf.Bytes(), kBytes);

  // The form CUPS writes for a raw printer it found by DNS-SD.
  run = RunProcess(
      "tev", kArgs,
      PortOptions(
          {{"TEV_LPT1", "socket://Lab._pdl-datastream._tcp.local.?snmp=off"}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(lab.Bytes(), kBytes);
}

// An LPD advert's queue comes from its TXT key rp.
TEST(TevDnssd, PrinterAdvertIsALineDaemonsQueue) {
  testing::BsdLpd lpd;
  DnssdAdverts adverts({{"Print box", "_printer._tcp", lpd.port(), {"rp=q"}},
                        {"No queue", "_printer._tcp", lpd.port(), {}}});
  ProcessResult run = RunProcess(
      "tev", kArgs,
      PortOptions(
          {{"TEV_LPT1", "dnssd://Print%20box._printer._tcp.local/?snmp=off"}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err << adverts.Logs();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(lpd.Printed(), kBytes);

  const std::string none = "dnssd://No%20queue._printer._tcp.local/";
  run = RunProcess("tev", kArgs, PortOptions({{"TEV_LPT1", none}}));
  EXPECT_EQ(run.status, 68) << run.out << run.err;
  EXPECT_EQ(run.err,
            "tev: " + none + ": the advert names no queue (its TXT key rp)\n");
}

TEST(TevDnssd, UnknownNameIs68WithinTheBound) {
  testing::EnterPrivateNetwork();
  LoopbackPrinter printer(LoopbackPrinter::Behaviour::kReadAll);
  DnssdAdverts adverts({{"Known", "_pdl-datastream._tcp", printer.port(), {}}});
  const std::string unknown = "dnssd://Nobody._pdl-datastream._tcp.local/";
  const long long started = MonotonicMs();
  ProcessResult run =
      RunProcess("tev", {"/FF"}, PortOptions({{"TEV_LPT1", unknown}}));
  EXPECT_LT(MonotonicMs() - started, 9000);
  EXPECT_EQ(run.status, 68) << run.out << run.err;
  EXPECT_EQ(run.err,
            "tev: " + unknown + ": no such service answered within 5 s\n");
}

// ippeveprinter advertises itself as _ipp._tcp: the job goes to it as an
// IPP job (raw bytes on its port would be swallowed without one).
TEST(TevDnssd, IppAdvertGetsAnIppJob) {
  testing::IppPrinter printer({});
  const std::string uri = "dnssd://tev-test-" + std::to_string(printer.port()) +
                          "._ipp._tcp.local/";
  ProcessResult run =
      RunProcess("tev", kArgs, PortOptions({{"TEV_LPT1", uri}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err << printer.Logs();
  const auto jobs = printer.SpooledJobs();
  ASSERT_EQ(jobs.size(), 1u) << printer.Logs();
  EXPECT_TRUE(jobs[0].first.ends_with(".pcl")) << jobs[0].first;
  EXPECT_EQ(jobs[0].second, kBytes);
}

// An IPP advert's pdl key is not judged on its own: the printer is asked
// for its languages with the job, and the warning comes once, before the
// printer's refusal of bytes it does not take.
TEST(TevDnssd, IppAdvertWithoutPclIsWarnedAboutOnce) {
  testing::IppPrinter::Options options;
  options.formats = "application/pdf";
  testing::IppPrinter printer(options);
  const std::string uri = "dnssd://tev-test-" + std::to_string(printer.port()) +
                          "._ipp._tcp.local/";
  ProcessResult run =
      RunProcess("tev", {"/RESET"}, PortOptions({{"TEV_LPT1", uri}}));
  EXPECT_EQ(run.status, 57) << run.out << run.err << printer.Logs();
  EXPECT_THAT(run.err, ::testing::StartsWith(
                           "tev: " + uri +
                           ": the printer (Example Printer) names PDF in its "
                           "device ID but not PCL, so it may print nothing; "
                           "the bytes are sent all the same\ntev: " +
                           uri + ": the printer refused Print-Job"));
}

}  // namespace
}  // namespace tev
