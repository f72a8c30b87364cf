/*
 * Registers each list procedure under the name the frame's toolbar starts it by; the table is
 * static and constexpr, so every call registers the same six pairs.
 */
#include "exercises/procedures.h"

#include <string_view>

#include "shell/procedures.h"

namespace exercises {

void registerProcedures() {
  struct Entry {
    std::string_view name;
    void (*procedure)();
  };
  // The names the frame's toolbar starts the lists by.
  static constexpr Entry kLists[] = {
      {"Exercise", Exercise},
      {"Exercise2", Exercise2},
      {"historic", historic},
      {"historic2", historic2},
      {"BROWSEACTIONITEMS", BROWSEACTIONITEMS},
      {"BROWSEACTIONITEMS2", BROWSEACTIONITEMS2},
  };
  for (const Entry& e : kLists) shell::registerProcedure(e.name, e.procedure);
}

}  // namespace exercises
