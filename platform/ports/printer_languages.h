// The languages a printer says it speaks, and whether PCL is among them:
// from its IEEE 1284 device ID (the CMD or COMMAND SET field), from a
// DNS-SD advert's pdl key or from IPP's document-format-supported (both
// lists of MIME types).
#ifndef TEV_PLATFORM_PORTS_PRINTER_LANGUAGES_H_
#define TEV_PLATFORM_PORTS_PRINTER_LANGUAGES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tev {

// The text of a device ID as a driver hands it over: two length bytes,
// then KEY:VALUE; fields. The length is read in either byte order (some
// printers give it in the wrong one), and a NUL inside the text is
// dropped rather than taken for its end.
std::string DeviceIdText(std::string_view raw);

// The languages of a device ID's text: the values of its CMD field (or
// COMMAND SET), keys compared without regard to case or blanks around
// them; nothing when it has no such field.
std::optional<std::vector<std::string>> DeviceIdLanguages(
    std::string_view text);

// The MIME types of a comma-separated list (pdl=...), blanks dropped.
std::vector<std::string> MimeTypeList(std::string_view list);

// Whether a device ID's languages name PCL (PCL, PCL5E, PCL3GUI, ...).
bool DeviceIdSpeaksPcl(const std::vector<std::string>& languages);

// Whether MIME types name PCL (application/vnd.hp-PCL).
bool MimeTypesSpeakPcl(const std::vector<std::string>& types);

// The warning for a printer that lists `languages` without PCL: "the
// printer lists A, B and C but not PCL; the bytes are sent all the same".
std::string NoPclWarning(std::string_view source,
                         const std::vector<std::string>& languages);

}  // namespace tev

#endif  // TEV_PLATFORM_PORTS_PRINTER_LANGUAGES_H_
