// Procedures the code still calls by name, through the registry the subsystems fill at start-up
// (so that the frame knows no subsystem and a test can stand in for a report): every name the
// frame and the member hubs use is registered.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "exercises/procedures.h"
#include "members/member_hub.h"
#include "members/procedures.h"
#include "shell/procedures.h"

namespace {

TEST(ProcedureNames, EveryNameTheCodeCallsIsRegistered) {
  members::registerProcedures();
  exercises::registerProcedures();
  std::vector<std::string_view> names = shell::frameProcedureNames();
  for (std::string_view name : members::hubProcedureNames()) names.push_back(name);
  ASSERT_GE(names.size(), 17u);
  for (std::string_view name : names)
    EXPECT_NE(shell::findProcedure(name), nullptr) << std::string(name) << " is not registered";
}

}  // namespace
