// The print preview: a finished report's pages on screen, one page across and one down, with
// zoom, page navigation, jump to a page and the three ways to print ("&Print" all pages,
// "Print C&urrent Page", "&Pages to Print..." a list of pages). It never prints itself: it
// ends with the pages the user chose (none when the user left without printing), and its
// owner sends them to the printer. It opens and closes at places the INI file keeps, in
// dialog units; so does its "Pages to Print" box. GUI thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/qt_support.h"
#include "runtime/host.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace desktop {

// The pages a "Pages to Print" text names, in the order written: numbers and ranges separated
// by commas or blanks ("1-3, 5"); a range may run downwards ("4-2" is 4, 3, 2). Nothing when a
// part is not a page of the `count` there are, or nothing is named.
std::optional<std::vector<int>> parsePages(const std::string& text, int count);

// One page of a model drawn on white paper at a scale. GUI thread only.
class PageView final : public QWidget {
 public:
  explicit PageView(QWidget* parent);
  void setPage(std::shared_ptr<const rt::report::PageModel> model, int page, double scale);
  int page() const { return page_; }
  double scale() const { return scale_; }  // pixels to the thousandth of an inch
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const rt::report::PageModel> model_;
  int page_ = 1;
  double scale_ = 0.1;
};

class PrintPreview final : public QDialog {
  Q_OBJECT

 public:
  // The commands of its menus and toolbar.
  enum class Command { Print, PagesToPrint, PrintCurrent, First, Previous, Next, Last, Exit };

  PrintPreview(const rt::PreviewRequest& request, QWidget* parent);
  ~PrintPreview() override;

  // Shows the window at the place the request carries, maximised when it asks so.
  void showAsRequested();

  // Where the user is: the page shown (from 1) and the pages there are.
  int currentPage() const { return current_; }
  int pageCount() const;
  void showPage(int page);
  // The zoom choices in the order the list offers them; the first is the default.
  static QStringList zoomChoices();
  void setZoom(const QString& choice);

  QAction* action(Command command) const;
  QComboBox* zoomBox() const { return zoom_; }
  QSpinBox* pageBox() const { return pageBox_; }
  PageView* pageView() const { return view_; }
  // The "Pages to Print" box while it is open, else null.
  QDialog* askPagesBox() const { return askPages_; }

  // Valid once the preview has finished: the pages to print, from 1 (empty: none), and where
  // the two windows stood.
  const std::vector<int>& chosen() const { return chosen_; }
  rt::HostPlacement previewPlace() const { return previewPlace_; }
  rt::HostPlacement askPagesPlace() const { return askPagesPlace_; }

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run(Command command);
  void askPages();
  void printAndLeave(std::vector<int> pages);
  void refresh();
  double scaleFor(const QString& choice) const;

  rt::PreviewRequest request_;
  DialogUnits units_;
  int current_ = 1;
  std::vector<QAction*> actions_;  // by Command
  QComboBox* zoom_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QLabel* ofPages_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  PageView* view_ = nullptr;
  QDialog* askPages_ = nullptr;
  std::vector<int> chosen_;
  rt::HostPlacement previewPlace_;
  rt::HostPlacement askPagesPlace_;
};

}  // namespace desktop
