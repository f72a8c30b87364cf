// printexercisereport: one exercise as the form holds it (saved or not) with its participants
// in last-name order. The exercise's fields and memos print from the thread's Exercise buffer;
// the participants are the participations filed under the exercise's name.
#include <string>

#include "dictionary/thread_data.h"
#include "exercises/procedures.h"
#include "framework/record_process.h"
#include "framework/report_controller.h"
#include "reports/crewledger003.h"
#include "runtime/store/schema.h"
#include "runtime/text.h"
#include "shell/procedures.h"
#include "windows/crewledger003.h"

namespace exercises {

namespace {

namespace exe = dict::exe;
namespace pat = dict::pat;
using dict::FileId;
using Report = reports::crewledger003::P17_REPORT;

struct Printed {
  std::string_view use;
  FileId file;
  int field = 0;  // 0: the memo
  int memo = -1;
};

// What the report prints and where it comes from; a DATE field prints through its picture.
constexpr Printed kPrinted[] = {
    {Report::EXE_ASSET, FileId::Exercise, exe::ASSET},
    {Report::EXE_REF, FileId::Exercise, exe::REF},
    {Report::EXE_TYPE, FileId::Exercise, exe::TYPE},
    {Report::EXE_TEAM, FileId::Exercise, exe::TEAM},
    {Report::EXE_COORDINATOR, FileId::Exercise, exe::COORDINATOR},
    {Report::EXE_NAME, FileId::Exercise, exe::NAME},
    {Report::EXE_START, FileId::Exercise, exe::START},
    {Report::EXE_STOP, FileId::Exercise, exe::STOP},
    {Report::EXE_A1, FileId::Exercise, exe::A1},
    {Report::EXE_A2, FileId::Exercise, exe::A2},
    {Report::EXE_A3, FileId::Exercise, exe::A3},
    {Report::EXE_A4, FileId::Exercise, exe::A4},
    {Report::EXE_A5, FileId::Exercise, exe::A5},
    {Report::EXE_A6, FileId::Exercise, exe::A6},
    {Report::EXE_A7, FileId::Exercise, exe::A7},
    {Report::EXE_A8, FileId::Exercise, exe::A8},
    {Report::EXE_A9, FileId::Exercise, exe::A9},
    {Report::EXE_A10, FileId::Exercise, exe::A10},
    {Report::EXE_ROLEPLAYERS, FileId::Exercise, 0, exe::ROLEPLAYERS_MEMO},
    {Report::EXE_OBJECTIVES, FileId::Exercise, 0, exe::OBJECTIVES_MEMO},
    {Report::EXE_SCENARIO, FileId::Exercise, 0, exe::SCENARIO_MEMO},
    {Report::EXE_OBSERVATIONS, FileId::Exercise, 0, exe::OBSERVATIONS_MEMO},
    {Report::PAT_DATE, FileId::Patic, pat::DATE},
    {Report::PAT_NAME, FileId::Patic, pat::NAME},
    {Report::PAT_LASTNAME, FileId::Patic, pat::LASTNAME},
    {Report::PAT_POSITION, FileId::Patic, pat::POSITION},
    {Report::PAT_EXNAME, FileId::Patic, pat::EXNAME},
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
  constexpr fw::ReportSettings kSettings =
      fw::reportSettings<windows::crewledger003::P17_PROGRESSWINDOW, Report>("printexercisereport");
  fw::ReportController manager(kSettings, process, shell::threadSlots());
  dict::relate(FileId::Customer).setForcingOpen();
  manager.addFile(dict::relate(FileId::Action));
  manager.addFile(dict::relate(FileId::Customer));
  manager.addFile(dict::relate(FileId::Exercise));
  manager.addFile(participations);
  if (rt::report::Report* report = manager.report()) {
    // The names are the report's own (typed), so each binds.
    for (const Printed& p : kPrinted) (void)report->bind(p.use, valueOf(p));
  }
  manager.run();
}

}  // namespace exercises
