// Reads any bytes as a device ID as the USB printer driver hands it over,
// and judges its languages: the text is never longer than the bytes after
// the length, and a warning, which shows the printer's own words on a
// terminal, never carries a control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ports/device_id.h"
#include "platform/ports/printer_languages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string text = tev::DeviceIdText(raw);
  if (size >= 2 && text.size() > size - 2) std::abort();
  if (text.find('\0') != std::string::npos) std::abort();
  tev::PrinterLanguages languages;
  languages.device_id = tev::ParseDeviceId(text);
  // The same bytes as a pdl list, as an advert would give them.
  languages.mime_types = tev::MimeTypeList(raw);
  languages.mime_source = "DNS-SD advert";
  if (const auto warning = tev::NoPclWarning(languages)) {
    for (unsigned char c : *warning) {
      if (c < 0x20 || c == 0x7f) std::abort();
    }
  }
  return 0;
}
