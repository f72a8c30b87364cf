// How long the member hub takes until its lists hold their rows, over the plain read of the
// same rows.
//
//   crewledger-bench-hub [--regenerate] [--records N] [--runs N] [FOLDER]
//
// FOLDER/N (made as for crewledger-bench-view: N/20 members, N training records; N defaults to
// 200,000, so 10,000 members) is read by the real dark hub, driven on this thread:
//
// - opening: the hub made and opened, both lists filled (the members by last name, the training
//   records of the first member that are complete); against a plain read of the same rows on
//   connections opened for it: the members in CUS:KeyFullName order, the member's training
//   records in ORD:keycustomer order within the member's range under "(ORD:followup > '')".
// - a tab change: the training sheet to "All" (every training record in ORD:namekey order,
//   each with its member joined); against a view of the same file in the same order with the
//   same join, read to its end. The hub goes back to "Current Member (Left)" between runs,
//   untimed.
// - a member change: another member highlighted on the left, the training list following it;
//   against the plain read of that member's complete records.
//
// Each plain read reads every row into the record buffers and formats nothing; the hub does the
// same read once (its count under the list is that read's rows, not a second pass) and keeps
// the rows' columns. Runs are in turns. Prints the medians and, last, the medians of the runs'
// ratios (hub / plain read).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dictionary/thread_data.h"
#include "members/member_hub.h"
#include "runtime/headless_host.h"
#include "runtime/store/record_scope.h"
#include "runtime/store/view.h"
#include "runtime/window/window.h"

namespace {

namespace rw = rt::window;
namespace ord = dict::ord;
namespace cus = dict::cus;
using bench::Clock;
using dict::FileId;

constexpr int kAllTab = 5;
constexpr int kCurrentMemberTab = 1;

std::unique_ptr<rt::store::DataFile> openFile(FileId id, const char* name) {
  auto file = std::make_unique<rt::store::DataFile>(dict::layoutOf(id), name);
  if (file->open(rt::store::OpenMode::ReadWrite) != rt::store::kNoError)
    bench::die(name, file->lastError());
  return file;
}

// Reads a view to its end; the rows read.
std::size_t readAll(rt::store::View& view) {
  if (!view.isOpen() && view.open() != rt::store::kNoError) bench::die("view", view.lastError());
  view.setStart();
  std::size_t rows = 0;
  rt::store::ErrorCode code;
  while ((code = view.next()) == rt::store::kNoError) ++rows;
  if (code != rt::store::kRecordNotAvailable) bench::die("view", view.lastError());
  return rows;
}

// The plain reads, on connections of their own.
class PlainReads {
 public:
  PlainReads()
      : members_(openFile(FileId::Customer, "CUSTOMER.IXD")),
        orders_(openFile(FileId::Orders, "ORDERS.IXD")),
        joined_(openFile(FileId::Customer, "CUSTOMER.IXD")),
        scope_({&orders_->buffer(), &joined_->buffer()}) {}

  // The member list's rows: every member by last name.
  std::size_t members() {
    rt::store::View view(*members_);
    view.setOrder(cus::KeyFullName);
    return readAll(view);
  }
  // The number of the member in row `row` (from 1) of the member list's order.
  std::int32_t memberAt(int row) {
    rt::store::View view(*members_);
    view.setOrder(cus::KeyFullName);
    if (view.open() != rt::store::kNoError) bench::die("member", view.lastError());
    for (int r = 0; r < row; ++r)
      if (view.next() != rt::store::kNoError) bench::die("member", view.lastError());
    return members_->buffer().number(cus::CUSTNUMBER);
  }
  // The complete training records of one member, each with its member (the hub's training
  // list joins Customer on every order). The view stays open from one read to the next, as the
  // hub's does.
  std::size_t memberTraining(std::int32_t member) {
    if (!memberView_) {
      memberView_ = joinedView(ord::keycustomer);
      if (memberView_->setFilter("(ORD:followup > '')", scope_) != rt::store::kNoError)
        bench::die("filter", memberView_->lastError());
    }
    memberView_->setRange({{0, sqlite3_int64{member}, sqlite3_int64{member}}});
    return readAll(*memberView_);
  }
  // Every training record by member name, each with its member.
  std::size_t allTraining() {
    if (!allView_) allView_ = joinedView(ord::namekey);
    return readAll(*allView_);
  }

 private:
  std::unique_ptr<rt::store::View> joinedView(int key) {
    auto view = std::make_unique<rt::store::View>(*orders_);
    view->setOrder(key);
    view->join(*joined_, cus::KeyCustNumber, {ord::CUSTNUMBER});
    return view;
  }

  std::unique_ptr<rt::store::DataFile> members_, orders_, joined_;
  rt::store::RecordScope scope_;
  std::unique_ptr<rt::store::View> memberView_, allView_;  // made on first use, kept open
};

void deliver(members::DrivenHub& hub, rw::Input::Kind kind, const char* use, int row) {
  rw::Input in;
  in.kind = kind;
  in.window = hub.window().id();
  in.control = hub.window().control(use);
  in.row = row;
  if (!rw::deliver(in)) bench::fail(std::string("the hub took no input on ") + use);
  hub.pump();
}

void expectSame(std::size_t hub, std::size_t plain, const char* what) {
  if (hub == plain) return;
  std::fprintf(stderr, "%s: the hub shows %zu rows, the plain read read %zu\n", what, hub, plain);
  std::exit(1);
}

// The member the hub highlights, as its member list leaves it in the buffer.
std::int32_t highlightedMember() { return dict::record(FileId::Customer).number(cus::CUSTNUMBER); }

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.records = 200000;
  options.runs = 11;
  if (!bench::parseOptions(argc, argv, bench::kTrainingPerMember, &options)) return 2;
  bench::enterTrainingRecords(options);

  rt::HeadlessHost host;
  rt::setHost(&host);
  dict::DictionaryInit();
  {
    bench::Series opening, tabChange, memberChange;
    std::size_t memberRows = 0, openRows = 0, allRows = 0, changedRows = 0;
    // Opening: the hub afresh against the plain reads on fresh connections.
    const auto timeOpening = [&](int index) {
      double hubMs = 0, plainMs = 0;
      std::size_t hubMembers = 0, hubTraining = 0, plainMembers = 0, plainTraining = 0;
      bench::inTurns(
          index,
          [&] {
            const auto start = Clock::now();
            members::DrivenHub hub(members::darkHub());
            hubMs = bench::msSince(start);
            hubMembers = hub.memberRows();
            hubTraining = hub.trainingRows();
          },
          [&] {
            const auto start = Clock::now();
            PlainReads plain;
            plainMembers = plain.members();
            plainTraining = plain.memberTraining(plain.memberAt(1));
            plainMs = bench::msSince(start);
          });
      expectSame(hubMembers, plainMembers, "opening, members");
      expectSame(hubTraining, plainTraining, "opening, training");
      memberRows = plainMembers;
      openRows = plainTraining;
      return std::pair{hubMs, plainMs};
    };
    timeOpening(0);  // not counted
    for (int i = 0; i < options.runs; ++i) {
      const auto [hubMs, plainMs] = timeOpening(i);
      opening.add(hubMs, plainMs);
    }

    // A tab change and a member change in one hub that stays open.
    members::DrivenHub hub(members::darkHub());
    PlainReads plain;
    plain.allTraining();  // as the hub's first fill of the file
    for (int i = -1; i < options.runs; ++i) {
      double hubMs = 0, plainMs = 0;
      std::size_t plainRows = 0;
      bench::inTurns(
          i < 0 ? 0 : i,
          [&] {
            const auto start = Clock::now();
            deliver(hub, rw::Input::Kind::ChooseTab, "?CURRENTTAB:2", kAllTab);
            hubMs = bench::msSince(start);
          },
          [&] {
            const auto start = Clock::now();
            plainRows = plain.allTraining();
            plainMs = bench::msSince(start);
          });
      expectSame(hub.trainingRows(), plainRows, "tab change");
      allRows = plainRows;
      deliver(hub, rw::Input::Kind::ChooseTab, "?CURRENTTAB:2", kCurrentMemberTab);
      if (i >= 0) tabChange.add(hubMs, plainMs);
    }
    const std::int32_t rowMembers[] = {plain.memberAt(1), plain.memberAt(2)};
    for (int i = -1; i < options.runs; ++i) {
      double hubMs = 0, plainMs = 0;
      std::size_t plainRows = 0;
      const int row = i % 2 == 0 ? 2 : 1;  // every run another member
      bench::inTurns(
          i < 0 ? 0 : i,
          [&] {
            const auto start = Clock::now();
            deliver(hub, rw::Input::Kind::Select, "?LIST:2", row);
            hubMs = bench::msSince(start);
          },
          [&] {
            const auto start = Clock::now();
            plainRows = plain.memberTraining(rowMembers[row - 1]);
            plainMs = bench::msSince(start);
          });
      if (highlightedMember() != rowMembers[row - 1])
        bench::fail("the hub highlights another member");
      expectSame(hub.trainingRows(), plainRows, "member change");
      changedRows = plainRows;
      if (i >= 0) memberChange.add(hubMs, plainMs);
    }

    struct Line {
      const char* what;
      std::string rows;
      const bench::Series* s;
    };
    const Line lines[] = {
        {"opening", std::to_string(memberRows) + " + " + std::to_string(openRows), &opening},
        {"tab change to \"All\"", std::to_string(allRows), &tabChange},
        {"member change", std::to_string(changedRows), &memberChange},
    };
    std::printf("member hub over %zu members and %zu training records; %d runs, in turns\n",
                memberRows, allRows, options.runs);
    std::printf("%-22s %16s %10s %10s\n", "medians in ms", "rows", "hub", "plain");
    for (const Line& l : lines) {
      const bench::Medians m = bench::medians(*l.s);
      std::printf("%-22s %16s %10.2f %10.2f\n", l.what, l.rows.c_str(), m.first, m.second);
    }
    std::printf("hub / plain read, the median of the runs' ratios:\n");
    for (const Line& l : lines) std::printf("  %-22s %.2f\n", l.what, bench::median(l.s->ratio));
  }
  dict::endThreadData();
  rt::setHost(nullptr);
  return 0;
}
