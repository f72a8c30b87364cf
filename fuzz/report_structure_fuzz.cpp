// Report structures: any text is parsed as a module's reports; every picture of what parses
// shows a number and a text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/report/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<rt::report::ReportStructure> reports;
  std::string error;
  if (!rt::report::parseReports("", text, &reports, &error)) return 0;
  for (const rt::report::ReportStructure& r : reports) {
    for (const rt::report::Band& band : r.bands) {
      for (const rt::report::ReportControl& c : band.controls) {
        if (!c.picture) continue;
        (void)rt::format(*c.picture, 98765.4321);
        (void)rt::format(*c.picture, std::string_view(c.text));
      }
    }
  }
  return 0;
}
