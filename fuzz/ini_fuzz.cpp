// The INI reader: any text is read and written back; what it writes reads back the same, and a
// position stored the way windows store theirs reads back as stored, before and after a save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ini_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fw::IniText ini = fw::IniText::parse(text);
  const std::string written = ini.text();
  if (fw::IniText::parse(written).text() != written) std::abort();

  (void)ini.hasSection("Main");
  (void)ini.value("Main", "XPos");
  // A value as the program writes one: a number.
  const std::string stored = std::to_string(size);
  ini.set("Main", "XPos", stored);
  if (ini.value("Main", "XPos") != stored) std::abort();
  const fw::IniText saved = fw::IniText::parse(ini.text());
  if (saved.value("Main", "XPos") != stored) std::abort();
  ini.set("Main", "XPos", std::nullopt);
  if (ini.value("Main", "XPos")) std::abort();
  return 0;
}
