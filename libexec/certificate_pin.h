// Trust on first use for an ipps:// printer's certificate: the one a
// printer shows the first time is kept in the user's ~/.cups/ssl and
// trusted; a later one that differs from it is refused.
#ifndef TEV_LIBEXEC_CERTIFICATE_PIN_H_
#define TEV_LIBEXEC_CERTIFICATE_PIN_H_

#include <cups/http.h>

#include <optional>
#include <string>

namespace tev {

// Judges the certificate that the printer at `host` showed on `http` (TLS
// is up): nothing when the printer may be used, else the note that
// refuses it (changed since first seen, expired, not valid yet, invalid,
// or a kept certificate that cannot be read). A certificate that cannot
// be kept is trusted with a warning on standard error.
std::optional<std::string> CheckPrinterCertificate(http_t* http,
                                                   const std::string& host);

}  // namespace tev

#endif  // TEV_LIBEXEC_CERTIFICATE_PIN_H_
