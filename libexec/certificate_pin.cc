// The printers' certificates kept and compared, through libcups.
#include "libexec/certificate_pin.h"

#include <cups/cups.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "libexec/ipp_printer_state.h"

namespace tev {
namespace {

std::string LastErrorText() {
  const char* text = cupsLastErrorString();
  return text != nullptr ? CleanPrinterText(text) : std::string();
}

// Where the certificates of printers first seen are kept: the user's
// ~/.cups/ssl, made when missing. Empty, with the reason in `why`, when
// there is no such place to write.
std::string PinDirectory(std::string& why) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    why = "HOME is not set";
    return {};
  }
  // A relative HOME would put the certificates wherever tev was started.
  if (home[0] != '/') {
    why = "HOME is not an absolute path (" + CleanPrinterText(home) + ")";
    return {};
  }
  std::string dir = std::string(home) + "/.cups";
  for (const std::string& part : {dir, dir + "/ssl"}) {
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      why =
          "cannot make " + CleanPrinterText(part) + ": " + std::strerror(errno);
      return {};
    }
  }
  dir += "/ssl";
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    why = "cannot write to " + CleanPrinterText(dir) + ": " +
          std::strerror(errno);
    return {};
  }
  return dir;
}

// One element of a DER encoding: its tag and its contents, taken off the
// front of `in`; false when `in` does not start with a whole element.
bool NextElement(const unsigned char*& in, std::size_t& left,
                 unsigned char& tag, const unsigned char*& body,
                 std::size_t& size) {
  if (left < 2) return false;
  tag = in[0];
  std::size_t head = 2;
  std::size_t length = in[1];
  if (length & 0x80) {
    const std::size_t octets = length & 0x7f;
    if (octets == 0 || octets > 4 || left < 2 + octets) return false;
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = length << 8 | in[2 + i];
    head += octets;
  }
  if (left - head < length) return false;
  body = in + head;
  size = length;
  in += head + length;
  left -= head + length;
  return true;
}

// The start of the certificate's validity (notBefore) in seconds since
// 1970, read from the certificate itself: libcups's dates are time_t of the
// width libcups was built with, which on a 32-bit target need not be this
// program's.
std::optional<long long> ValidFrom(cups_array_t* credentials) {
  auto* first = static_cast<http_credential_t*>(cupsArrayFirst(credentials));
  if (first == nullptr || first->data == nullptr) return std::nullopt;
  const unsigned char* in = static_cast<const unsigned char*>(first->data);
  std::size_t left = first->datalen;
  unsigned char tag = 0;
  const unsigned char* body = nullptr;
  std::size_t size = 0;
  // Certificate, then its tbsCertificate.
  for (int level = 0; level < 2; ++level) {
    if (!NextElement(in, left, tag, body, size) || tag != 0x30) {
      return std::nullopt;
    }
    in = body;
    left = size;
  }
  // [0] version (optional), serialNumber, signature, issuer, validity.
  if (!NextElement(in, left, tag, body, size)) return std::nullopt;
  if (tag == 0xa0 && !NextElement(in, left, tag, body, size)) {
    return std::nullopt;
  }
  for (int field = 0; field < 3; ++field) {
    if (!NextElement(in, left, tag, body, size)) return std::nullopt;
  }
  if (tag != 0x30) return std::nullopt;
  in = body;
  left = size;
  if (!NextElement(in, left, tag, body, size)) return std::nullopt;
  // UTCTime YYMMDDHHMMSSZ or GeneralizedTime YYYYMMDDHHMMSSZ.
  const std::string text(reinterpret_cast<const char*>(body), size);
  const std::size_t year_digits = tag == 0x17 ? 2 : tag == 0x18 ? 4 : 0;
  if (year_digits == 0 || text.size() != year_digits + 11 ||
      text.back() != 'Z' ||
      text.find_first_not_of("0123456789", 0) != text.size() - 1) {
    return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t digits) {
    return std::atoi(text.substr(at, digits).c_str());
  };
  std::tm when{};
  when.tm_year = number(0, year_digits);
  if (year_digits == 2) when.tm_year += when.tm_year < 50 ? 2000 : 1900;
  when.tm_year -= 1900;
  when.tm_mon = number(year_digits, 2) - 1;
  when.tm_mday = number(year_digits + 2, 2);
  when.tm_hour = number(year_digits + 4, 2);
  when.tm_min = number(year_digits + 6, 2);
  when.tm_sec = number(year_digits + 8, 2);
  return static_cast<long long>(timegm(&when));
}

std::string Changed(const std::string& kept_file) {
  return "the printer's certificate changed since it was first used; the "
         "one first seen is kept in " +
         kept_file + " (delete it if the printer's certificate was replaced)";
}

// libcups judges the certificate itself: its dates, its form. It does not
// keep a new one, and takes a changed one whose expiry is later as good,
// hence the caller's comparison with the kept one.
std::optional<std::string> TrustRefusal(cups_array_t* offered, const char* name,
                                        const std::string& kept_file) {
  switch (httpCredentialsGetTrust(offered, name)) {
    case HTTP_TRUST_OK:
    case HTTP_TRUST_RENEWED:
      return std::nullopt;
    case HTTP_TRUST_EXPIRED:
      // libcups says "expired" of a certificate whose time has not
      // come as well: its start tells the two apart.
      if (std::optional<long long> from = ValidFrom(offered);
          from && *from > static_cast<long long>(std::time(nullptr))) {
        return "the printer's certificate is not valid yet (check the clocks "
               "of this machine and the printer)";
      }
      return "the printer's certificate has expired (" + LastErrorText() + ")";
    case HTTP_TRUST_CHANGED:
      return Changed(kept_file);
    default:
      return "the printer's certificate is invalid (" + LastErrorText() + ")";
  }
}

// Keeps the certificate the printer showed first. A printer whose
// certificate cannot be kept still prints: the warning says that the next
// run trusts whatever it is shown.
void KeepCertificate(const std::string& dir, cups_array_t* offered,
                     const char* name, std::string why_unpinned) {
  if (dir.empty() || httpSaveCredentials(dir.c_str(), offered, name) != 0) {
    if (why_unpinned.empty()) {
      why_unpinned =
          "cannot write to " + CleanPrinterText(dir) + ": " + LastErrorText();
    }
    std::fprintf(stderr,
                 "the printer's certificate is not kept (%s), so a "
                 "changed one will not be noticed\n",
                 why_unpinned.c_str());
  }
}

}  // namespace

std::optional<std::string> CheckPrinterCertificate(http_t* http,
                                                   const std::string& host) {
  cups_array_t* offered = nullptr;
  if (httpCopyCredentials(http, &offered) != 0 || offered == nullptr) {
    return "the printer shows no certificate";
  }
  const char* name = host.c_str();
  std::string why_unpinned;
  const std::string dir = PinDirectory(why_unpinned);
  // libcups keeps the certificate of a host in HOST.crt.
  const std::string file = dir + "/" + host + ".crt";
  const bool file_kept = !dir.empty() && access(file.c_str(), F_OK) == 0;
  const std::string kept_file = CleanPrinterText(file_kept ? file : dir + "/");
  cups_array_t* kept = nullptr;
  if (!dir.empty()) httpLoadCredentials(dir.c_str(), &kept, name);
  std::optional<std::string> refused;
  if (file_kept && kept == nullptr) {
    // Replacing it silently would trust whatever the printer shows now.
    refused = "the certificate kept for the printer in " + kept_file +
              " cannot be read (delete it to trust the printer's present "
              "certificate)";
  } else if (kept != nullptr && !httpCompareCredentials(offered, kept)) {
    refused = Changed(kept_file);
  } else {
    refused = TrustRefusal(offered, name, kept_file);
  }
  if (!refused && kept == nullptr) {
    KeepCertificate(dir, offered, name, why_unpinned);
  }
  httpFreeCredentials(kept);
  httpFreeCredentials(offered);
  return refused;
}

}  // namespace tev
