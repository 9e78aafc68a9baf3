// The languages a printer says it speaks, and whether PCL is among them:
// from its IEEE 1284 device ID (the command set), from a DNS-SD advert's
// pdl key or from IPP's document-format-supported (both lists of MIME
// types); and the warning for a printer whose lists leave PCL out.
#ifndef TEV_PLATFORM_PORTS_PRINTER_LANGUAGES_H_
#define TEV_PLATFORM_PORTS_PRINTER_LANGUAGES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ports/device_id.h"

namespace tev {

// Whether a language of a device ID's command set is the PCL that tev's
// command lines are written in: PCL and its levels 3 to 5 with their
// letters (PCL3GUI, PCL5E, PCL5C), blanks, hyphens and an HP in front
// ignored. PCL XL (PCLXL, PCL6) and PCLm are other languages.
bool IsPclLanguage(std::string_view language);

// Whether a MIME type is PCL's, application/vnd.hp-PCL (letter case
// ignored); application/vnd.hp-PCLXL is not.
bool IsPclMimeType(std::string_view type);

// The MIME types of a comma-separated list (pdl=...), blanks dropped.
std::vector<std::string> MimeTypeList(std::string_view list);

bool DeviceIdSpeaksPcl(const std::vector<std::string>& languages);
bool MimeTypesSpeakPcl(const std::vector<std::string>& types);

// What a printer has said of its languages.
struct PrinterLanguages {
  std::optional<DeviceId> device_id;
  // application/octet-stream, which asks the printer to guess, names no
  // language and is left out of the judgement.
  std::vector<std::string> mime_types;
  // Where the MIME types come from, as the warning names it: "DNS-SD
  // advert", "IPP attributes".
  std::string mime_source;
};

// How every such warning ends, by which a helper's warning is known.
inline constexpr std::string_view kNoPclWarningEnd =
    " but not PCL, so it may print nothing; the bytes are sent all the same";

// The warning for a printer that names languages and none of them PCL,
// or nothing when it names PCL or no language at all: "the printer
// (MAKER MODEL) names A, B in its device ID but not PCL, so it may print
// nothing; the bytes are sent all the same". The printer's words are
// made safe for a terminal and bounded. A device ID with a command set
// is named in preference to the MIME types; PCL in either list counts.
std::optional<std::string> NoPclWarning(const PrinterLanguages& printer);

// The warning for a DNS-SD advert's pdl value, as NoPclWarning.
std::optional<std::string> PdlWarning(std::string_view pdl);

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_PRINTER_LANGUAGES_H_
