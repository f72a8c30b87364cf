#include "members/reference_list.h"

#include <string>

#include "dictionary/thread_data.h"
#include "framework/browse_manager.h"
#include "framework/form_manager.h"
#include "shell/procedures.h"

namespace members {

namespace {

// The list's one form, asked for by the browse manager.
constexpr int kForm = 1;

fw::BrowseSettings browseSettings(const ReferenceDesign& d) {
  fw::BrowseSettings s;
  // Every order searches the same field as typed, anywhere in it; each keeps its own text.
  for (int n = 1; n <= d.orders; ++n) {
    s.orders.push_back(fw::BrowseOrder::filterLocator(d.key, std::string(d.search), d.field));
    s.tabOrders.push_back(n);
  }
  s.columns = {{&dict::record(d.file), d.field}};
  s.insertControl = d.insert;
  s.changeControl = d.change;
  s.deleteControl = d.remove;
  s.askProcedure = kForm;
  return s;
}

class ReferenceList : public fw::WindowController {
 public:
  ReferenceList(const ReferenceDesign& design, const Scheme& scheme)
      : WindowController(std::string(scheme.list), scheme.listModule, scheme.listLabel,
                         shell::threadSlots()),
        design_(design),
        scheme_(scheme),
        browse_(*this, dict::relate(design.file), browseSettings(design),
                dict::threadData().scope) {
    addFile(dict::relate(design.file));
  }

 protected:
  void prepare() override { addListCloseButton(); }

  void callChild(int number) override {
    if (number == kForm) scheme_.formProcedure();
  }

  Handled takeAccepted() override {
    if (const Handled result = WindowController::takeAccepted(); result != kContinue) return result;
    const int control = window().field();
    if (design_.excel && control == window().control(design_.excel->button)) {
      // The list's rows as they are at the click go to a new workbook; none when the
      // highlighted record is gone (the list has said so and refilled).
      if (!updateComponents()) return kContinue;
      (void)sheet::exportList(sheet_, window(), *design_.excel);  // failures have shown boxes
      resetComponents(false);
    }
    if (!design_.print.empty() && control == window().control(design_.print)) {
      // The report reads the thread's record buffers as the list leaves them.
      if (!updateComponents()) return kContinue;
      if (design_.report) {
        dict::threadData().threadRequest = 0;
        design_.report();
      }
      resetComponents(false);
    }
    return kContinue;
  }

 private:
  const ReferenceDesign& design_;
  const Scheme& scheme_;
  fw::BrowseManager browse_;
  sheet::SpreadsheetAutomation sheet_;  // the Excel button's, for as long as the list is open
};

}  // namespace

void runList(const ReferenceDesign& design, const Scheme& scheme) {
  ReferenceList list(design, scheme);
  list.run();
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
  };
  fw::FormController form(settings, dict::relate(design.file), shell::threadSlots());
  form.run();
}

}  // namespace members
