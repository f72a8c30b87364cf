// Each program thread has its own binding table: two list windows on two threads bind the same
// local name to their own variables and must never see each other's.
#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <string>
#include <thread>

#include "runtime/expr/bindings.h"
#include "runtime/expr/expression.h"

namespace {

using rt::expr::BindingScope;
using rt::expr::Expression;
using rt::expr::Value;

struct ThreadResult {
  bool compiled = false;
  std::int64_t seen = -1;  // datesearch while both threads have it bound
  std::int64_t seenAfterOwnChange = -1;
  bool blankAfterUnbind = false;  // read as '' once unbound
  bool foundAfterUnbind = true;   // findBinding after unbind
};

void runWindow(std::int64_t day, std::barrier<>& sync, ThreadResult& out) {
  std::int64_t datesearch = day;
  rt::expr::bindName("datesearch", [&datesearch] { return Value::ofDate(datesearch); });
  Expression e, asText;
  out.compiled = e.compile("DateSearch + 0", BindingScope(), nullptr) &&
                 asText.compile("CLIP(datesearch)", BindingScope(), nullptr);
  sync.arrive_and_wait();  // both threads have bound the name
  out.seen = e.evaluate().number;
  sync.arrive_and_wait();
  datesearch = day + 1;
  out.seenAfterOwnChange = e.evaluate().number;
  sync.arrive_and_wait();
  // Unbound here while the other thread may still have it bound: this thread's table alone
  // counts.
  rt::expr::unbindName("datesearch");
  out.foundAfterUnbind = rt::expr::findBinding("datesearch") != nullptr;
  out.blankAfterUnbind = asText.evaluate().text.empty();
  sync.arrive_and_wait();
}

TEST(ExprBindingsThreadTest, EachThreadSeesOnlyItsOwnBindings) {
  std::barrier<> sync(2);
  ThreadResult a, b;
  std::thread ta(runWindow, 70000, std::ref(sync), std::ref(a));
  std::thread tb(runWindow, 80000, std::ref(sync), std::ref(b));
  ta.join();
  tb.join();
  for (const auto& [r, day] : {std::pair{&a, 70000}, std::pair{&b, 80000}}) {
    EXPECT_TRUE(r->compiled);
    EXPECT_EQ(r->seen, day);
    EXPECT_EQ(r->seenAfterOwnChange, day + 1);
    EXPECT_FALSE(r->foundAfterUnbind);
    EXPECT_TRUE(r->blankAfterUnbind);
  }
}

TEST(ExprBindingsThreadTest, ANameBoundOnAnotherThreadIsUnknownHere) {
  std::int64_t datesearch = 70000;
  rt::expr::bindName("datesearch", [&datesearch] { return Value::ofDate(datesearch); });
  bool compiled = true;
  bool found = true;
  std::string error;
  std::thread other([&] {
    Expression e;
    compiled = e.compile("datesearch = 70000", BindingScope(), &error);
    found = rt::expr::findBinding("datesearch") != nullptr;
  });
  other.join();
  EXPECT_FALSE(compiled);
  EXPECT_NE(error.find("unknown name 'datesearch'"), std::string::npos) << error;
  EXPECT_FALSE(found);
  EXPECT_NE(rt::expr::findBinding("DATESEARCH"), nullptr);  // still bound on this thread
  rt::expr::unbindName("datesearch");
}

}  // namespace
