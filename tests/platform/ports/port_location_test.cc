// Port values read into their kinds by the one location parser.
#include "platform/ports/port_location.h"

#include <gtest/gtest.h>

namespace tev {
namespace {

// Port values are plain strings, and these tests fix how they are sorted into paths, sockets and
// IPP addresses, how an address is split, and which near misses count as typing errors.
// SplitPortUri gives the parts that ParseSocketLocation then reads further, and MistypedScheme
// looks at values that lack the two slashes.
TEST(PortLocation, EachValueGetsItsKind) {
  const struct {
    std::string_view value;
    PortKind kind;
  } cases[] = {
      {"/dev/usb/lp0", PortKind::kPath},
      {"job.prn", PortKind::kPath},
      {"socket://printer", PortKind::kSocket},
      {"SOCKET://printer:9100", PortKind::kSocket},
      {"ipp://printer/ipp/print", PortKind::kIpp},
      {"Ipps://printer/ipp/print", PortKind::kIpp},
      // A malformed address of a known scheme is still that kind, so that
      // its refusal says how the kind is written.
      {"socket://", PortKind::kSocket},
      {"http://printer/", PortKind::kPath},
      {"ipp:/printer", PortKind::kPath},
      {"1socket://printer", PortKind::kPath},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePortLocation(c.value).kind, c.kind) << c.value;
  }
}

TEST(PortLocation, SplitsTheUriIntoItsParts) {
  // The scheme is lowered, the authority keeps brackets and port, and the question mark belongs to
  // neither resource nor query.
  std::optional<PortUri> uri = SplitPortUri("SOCKET://[::1]:9100/?snmp=off");
  ASSERT_TRUE(uri);
  EXPECT_EQ(uri->scheme, "socket");
  EXPECT_EQ(uri->authority, "[::1]:9100");
  EXPECT_EQ(uri->resource, "/");
  EXPECT_EQ(uri->query, "snmp=off");
  std::optional<SocketLocation> socket = ParseSocketLocation(*uri);
  ASSERT_TRUE(socket);
  // The brackets only set the address apart from the port, so the host is given without them.
  EXPECT_EQ(socket->host, "::1");
  EXPECT_FALSE(socket->snmp);
  EXPECT_FALSE(SplitPortUri("socket:printer"));
  EXPECT_FALSE(SplitPortUri("/dev/lp0"));
}

TEST(PortLocation, ASchemeWithoutItsSlashesIsTakenForAMistake) {
  EXPECT_EQ(MistypedScheme("ipp:/printer/ipp/print"), PortKind::kIpp);
  EXPECT_EQ(MistypedScheme("socket:printer"), PortKind::kSocket);
  EXPECT_EQ(MistypedScheme("IPPS:/printer"), PortKind::kIpp);
  // A well-formed address is no mistake, so it gives no kind.
  EXPECT_FALSE(MistypedScheme("ipp://printer/ipp/print"));
  EXPECT_FALSE(MistypedScheme("http:/printer"));
  // The scheme must open the value; behind a directory name it is part of a path.
  EXPECT_FALSE(MistypedScheme("dir/ipp:/x"));
  EXPECT_EQ(PortKindForm(PortKind::kIpp), "ipp://HOST[:PORT]/PATH");
}

}  // namespace
}  // namespace tev
