// Window structures: any text is parsed as a module's structures; every list format and display
// picture of what parses is read as the list and the entries read them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/picture.h"
#include "runtime/window/list_format.h"
#include "runtime/window/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<rt::window::WindowStructure> structures;
  std::string error;
  if (!rt::window::parseStructures("", text, &structures, &error)) return 0;
  for (const rt::window::WindowStructure& s : structures) {
    for (const rt::window::ControlDef& c : s.controls) {
      (void)s.control(c.use);
      for (const rt::window::ListColumn& column : rt::window::parseListFormat(c.format)) {
        if (const auto picture = rt::Picture::parse(column.picture))
          (void)rt::format(*picture, 12345.678);
      }
      if (const auto picture = rt::Picture::parse(c.picture)) {
        (void)rt::format(*picture, -1234.5);
        (void)rt::format(*picture, std::string_view(c.text));
        double value = 0;
        (void)rt::parseInput(*picture, c.text, &value, nullptr);
      }
    }
  }
  return 0;
}
