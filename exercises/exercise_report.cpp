// printexercisereport: one exercise as the form holds it (saved or not) with its participants
// in last-name order. The exercise's fields and memos print from the thread's Exercise buffer;
// the participants are the participations filed under the exercise's name.
#include <string>

#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "framework/record_process.h"
#include "framework/report_controller.h"
#include "runtime/store/schema.h"
#include "runtime/text.h"
#include "shell/procedures.h"
#include "windows/crewledger003.h"

namespace exercises {

namespace {

namespace exe = dict::exe;
namespace pat = dict::pat;
using dict::FileId;

struct Printed {
  std::string_view use;
  FileId file;
  int field = 0;  // 0: the memo
  int memo = -1;
};

// What the report prints and where it comes from; a DATE field prints through its picture.
constexpr Printed kPrinted[] = {
    {"?EXE:ASSET", FileId::Exercise, exe::ASSET},
    {"?EXE:REF", FileId::Exercise, exe::REF},
    {"?EXE:TYPE", FileId::Exercise, exe::TYPE},
    {"?EXE:TEAM", FileId::Exercise, exe::TEAM},
    {"?EXE:COORDINATOR", FileId::Exercise, exe::COORDINATOR},
    {"?EXE:NAME", FileId::Exercise, exe::NAME},
    {"?EXE:START", FileId::Exercise, exe::START},
    {"?EXE:STOP", FileId::Exercise, exe::STOP},
    {"?EXE:A1", FileId::Exercise, exe::A1},
    {"?EXE:A2", FileId::Exercise, exe::A2},
    {"?EXE:A3", FileId::Exercise, exe::A3},
    {"?EXE:A4", FileId::Exercise, exe::A4},
    {"?EXE:A5", FileId::Exercise, exe::A5},
    {"?EXE:A6", FileId::Exercise, exe::A6},
    {"?EXE:A7", FileId::Exercise, exe::A7},
    {"?EXE:A8", FileId::Exercise, exe::A8},
    {"?EXE:A9", FileId::Exercise, exe::A9},
    {"?EXE:A10", FileId::Exercise, exe::A10},
    {"?EXE:ROLEPLAYERS", FileId::Exercise, 0, exe::ROLEPLAYERS_MEMO},
    {"?EXE:OBJECTIVES", FileId::Exercise, 0, exe::OBJECTIVES_MEMO},
    {"?EXE:SCENARIO", FileId::Exercise, 0, exe::SCENARIO_MEMO},
    {"?EXE:OBSERVATIONS", FileId::Exercise, 0, exe::OBSERVATIONS_MEMO},
    {"?PAT:DATE", FileId::Patic, pat::DATE},
    {"?PAT:NAME", FileId::Patic, pat::NAME},
    {"?PAT:LASTNAME", FileId::Patic, pat::LASTNAME},
    {"?PAT:POSITION", FileId::Patic, pat::POSITION},
    {"?PAT:EXNAME", FileId::Patic, pat::EXNAME},
};

rt::report::Report::Value valueOf(const Printed& p) {
  const rt::store::RecordBuffer& rec = dict::record(p.file);
  if (p.field == 0) return [&rec, memo = p.memo] { return rec.memo(memo); };
  if (rec.layout().field(p.field).type == rt::store::FieldType::Date)
    return [&rec, field = p.field] { return std::to_string(rec.date(field)); };
  return [&rec, field = p.field] { return std::string(rt::clip(rec.text(field))); };
}

}  // namespace

void printexercisereport() {
  fw::FileRelationManager& participations = dict::relate(FileId::Patic);
  fw::StepString step;
  fw::RecordProcess process(participations, pat::keynames, pat::NAME, step);
  // The participants of the exercise being printed, whatever participation the thread's
  // buffer last held.
  {
    rt::store::RecordBuffer scratch(participations.access().buffer().layout());
    scratch.setText(pat::EXNAME, dict::record(FileId::Exercise).text(exe::NAME));
    const rt::store::OrderValue name = rt::store::orderValueOf(scratch, pat::EXNAME);
    process.view().setRange({{0, name, name}});
  }
  fw::ReportController manager(
      {.procedure = "printexercisereport",
       .module = windows::crewledger003::kModule,
       .progressWindow = windows::crewledger003::P17_PROGRESSWINDOW::window.label,
       .report = "P17$REPORT"},
      process, shell::threadSlots());
  dict::relate(FileId::Customer).setForcingOpen();
  manager.addFile(dict::relate(FileId::Action));
  manager.addFile(dict::relate(FileId::Customer));
  manager.addFile(dict::relate(FileId::Exercise));
  manager.addFile(participations);
  if (rt::report::Report* report = manager.report()) {
    // A use the structure lacks prints nothing, so it is not an error.
    for (const Printed& p : kPrinted) (void)report->bind(p.use, valueOf(p));
  }
  manager.run();
}

}  // namespace exercises
