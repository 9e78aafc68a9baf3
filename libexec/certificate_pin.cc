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

std::string Changed(const std::string& kept_file) {
  return "the printer's certificate changed since it was first used; the "
         "one first seen is kept in " +
         kept_file + " (delete it if the printer's certificate was replaced)";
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
    // libcups judges the certificate itself: its dates, its form. It
    // does not keep a new one, and takes a changed one whose expiry is
    // later as good, hence the comparison above.
    switch (httpCredentialsGetTrust(offered, name)) {
      case HTTP_TRUST_OK:
      case HTTP_TRUST_RENEWED:
        break;
      case HTTP_TRUST_EXPIRED:
        // libcups says "expired" of a certificate whose time has not
        // come as well: its expiry tells the two apart.
        if (httpCredentialsGetExpiration(offered) > std::time(nullptr)) {
          refused =
              "the printer's certificate is not valid yet (check the clocks "
              "of this machine and the printer)";
        } else {
          refused =
              "the printer's certificate has expired (" + LastErrorText() + ")";
        }
        break;
      case HTTP_TRUST_CHANGED:
        refused = Changed(kept_file);
        break;
      default:
        refused =
            "the printer's certificate is invalid (" + LastErrorText() + ")";
        break;
    }
  }
  if (!refused && kept == nullptr) {
    // A printer whose certificate cannot be kept still prints: the
    // warning says that the next run trusts whatever it is shown.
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
  httpFreeCredentials(kept);
  httpFreeCredentials(offered);
  return refused;
}

}  // namespace tev
