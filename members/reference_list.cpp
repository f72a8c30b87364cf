/*
 * Turns a ReferenceDesign and one Scheme into a running list or form on the calling thread.
 * runList gathers the window's file, Close, Excel and print buttons, the scheme's names and the
 * browse settings from browseSettings, then runs a shell::ListWindow. runForm builds a one-entry
 * form over the design's file and runs it with the thread's slots.
 */
#include "members/reference_list.h"

#include <string>

#include "dictionary/thread_data.h"
#include "framework/browse_manager.h"
#include "framework/form_manager.h"
#include "shell/list_window.h"
#include "shell/procedures.h"

namespace members {

namespace {

fw::BrowseSettings browseSettings(const ReferenceDesign& d) {
  fw::BrowseSettings s;
  s.list = d.list;
  s.tabSheet = d.tabs;
  // Every order searches the same field as typed, anywhere in it; each keeps its own text.
  for (int n = 1; n <= d.orders; ++n) {
    s.orders.push_back(fw::BrowseOrder::filterLocator(d.key, std::string(d.search), d.field));
    // Tab n picks order n, counted from 1. With orders = 2, both tabs give the same search on the
    // same field, each keeping its own typed text.
    s.tabOrders.push_back(n);
  }
  s.columns = {{&dict::record(d.file), d.field}};
  s.insertControl = d.insert;
  s.changeControl = d.change;
  s.deleteControl = d.remove;
  s.askProcedure = shell::ListWindow::kForm;
  return s;
}

}  // namespace

void runList(const ReferenceDesign& design, const Scheme& scheme) {
  // The array is built even with no print button; it is only handed on when the design names one.
  const shell::PrintButton prints[] = {{design.print, design.report}};
  const shell::ListWindowSettings settings{
      .file = design.file,
      .close = design.close,
      .excel = design.excel,
      .prints = design.print.empty() ? std::span<const shell::PrintButton>() : prints,
  };
  const shell::ListWindowScheme list{scheme.list, scheme.listModule, scheme.listLabel,
                                     scheme.formProcedure};
  shell::ListWindow window(settings, list, browseSettings(design));
  window.run();
}

void runForm(const ReferenceDesign& design, const Scheme& scheme) {
  // The history key recalls the one entry from the record of the form's last OK.
  const fw::FormField fields[] = {{design.entry, design.field, -1, /*history=*/true}};
  const fw::FormSettings settings{
      .procedure = scheme.form,
      .module = scheme.formModule,
      .label = scheme.formLabel,
      .fields = fields,
      .calendars = {},
      .viewDisabled = {},
      .okControl = design.ok,
      .cancelControl = design.cancel,
  };
  fw::FormController form(settings, dict::relate(design.file), shell::threadSlots());
  form.run();
}

}  // namespace members
