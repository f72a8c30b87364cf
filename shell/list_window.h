// The list-window kit: what every list window of records shares. A list window shows one
// browse list of its primary file, closes with its Close button, calls its one form for Insert,
// Change and Delete on its own thread, copies its list into a new workbook with its Excel
// button, and runs a report from each of its print buttons. A list procedure is a table of
// these settings, and a class of its own only for what it adds (hiding a search, taking the
// highlighted exercise for a report).
//
// Contract: made and run on the list's program thread, like any window procedure; the settings
// and the export row outlive the list. Before a report or an export the list brings its
// components up to date: when the highlighted record has gone meanwhile the list has said so
// and refilled, and nothing is printed or exported.
#pragma once

#include <span>
#include <string_view>

#include "dictionary/files.h"
#include "framework/browse_manager.h"
#include "framework/window_controller.h"
#include "sheet_export/list_export.h"
#include "shell/procedures.h"

namespace shell {

// A print button and the report procedure it runs on the list's thread.
struct PrintButton {
  std::string_view control;
  Procedure report = nullptr;  // null: the button does nothing yet
};

// One scheme of a list window: its procedure name (its INI section and its name on the list of
// procedures), its structure and the form it calls.
struct ListWindowScheme {
  std::string_view procedure;
  std::string_view module;
  std::string_view label;
  Procedure form = nullptr;
};

struct ListWindowSettings {
  dict::FileId file;  // the list's primary file
  // Every file the list opens, its own among them, in their order; empty: its own alone.
  std::span<const dict::FileId> files = {};
  std::string_view close = {};  // the Close button (List::CLOSE)
  // The list takes the focus when its window opens; empty leaves it to the structure.
  std::string_view focusOnOpen = {};
  const sheet::ListExportRow* excel = nullptr;  // the Excel button's export; null: none
  std::span<const PrintButton> prints = {};
};

class ListWindow : public fw::WindowController {
 public:
  // The procedure the browse settings ask for (`askProcedure`): the list's one form.
  static constexpr int kForm = 1;

  ListWindow(const ListWindowSettings& settings, const ListWindowScheme& scheme,
             fw::BrowseSettings browse);

 protected:
  fw::BrowseManager& browse() { return browse_; }

  void prepare() override;
  void callChild(int number) override;
  Handled takeWindowEvent() override;
  Handled takeAccepted() override;

 private:
  const ListWindowSettings& settings_;
  const ListWindowScheme& scheme_;
  fw::BrowseManager browse_;
  sheet::SpreadsheetAutomation sheet_;  // the Excel button's, for as long as the list is open
};

}  // namespace shell
