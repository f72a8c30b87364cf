// The print preview on real widgets (Qt offscreen): pages of the course and instructor lists
// laid out by the report engine, drawn where the engine placed them, shown, paged, zoomed and
// printed into PDF files through the host's printer. The first page of each report lands in
// the build folder as preview-*.png, and each print as preview-*.pdf.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop/page_painter.h"
#include "desktop/print_preview.h"
#include "desktop/qt_support.h"
#include "desktop_test_support.h"
#include "runtime/host.h"
#include "runtime/report/report.h"
#include "runtime/thread/threads.h"

namespace {

using desktoptest::pumpUntil;

using desktop::PrintPreview;
using Command = PrintPreview::Command;
namespace rr = rt::report;

QString outputPath(const QString& name) {
  return QStringLiteral(CREWLEDGER_SCREENSHOT_DIR "/") + name;
}

struct ReportCase {
  const char* label;
  const char* use;   // the detail's bound field
  const char* name;  // of the output files
  const char* row;   // the detail lines' values, numbered
};
constexpr ReportCase kReports[] = {
    {"P7$REPORT", "?COU1:COURSES", "courses", "Course "},
    {"P13$REPORT", "?EMP:NAME", "instructors", "Instructor "},
};

// The report's pages with `rows` detail lines ("Course 1", "Course 2" ...), stamped as the
// report procedure stamps them when the report opens.
std::shared_ptr<const rr::PageModel> pagesOf(const ReportCase& c, int rows) {
  const rr::ReportStructure* s = rr::findReport("crewledger$crewledger004", c.label);
  if (!s) return nullptr;
  rr::Report report(*s);
  std::string value;
  if (!report.bind(c.use, [&] { return value; })) return nullptr;
  report.open();
  (void)report.setText("?REPORTDATESTAMP:2", "3/14/2024");
  (void)report.setText("?REPORTTIMESTAMP:2", "9:05 AM");
  for (int i = 1; i <= rows; ++i) {
    value = c.row + std::to_string(i);
    report.printDetail();
  }
  return report.close();
}

const rr::PageText* find(const rr::Page& page, const std::string& text) {
  for (const rr::PageText& t : page.texts) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

// The first and last columns with ink inside a text's box on the image; {-1, -1} when blank.
std::pair<int, int> inkIn(const QImage& image, const rr::Rect& box, double px) {
  int first = -1, last = -1;
  const int right = std::min(static_cast<int>((box.x + box.width) * px), image.width());
  const int bottom = std::min(static_cast<int>((box.y + box.height) * px), image.height());
  for (int y = static_cast<int>(box.y * px); y < bottom; ++y) {
    for (int x = static_cast<int>(box.x * px); x < right; ++x) {
      if (qGray(image.pixel(x, y)) > 128) continue;
      if (first < 0 || x < first) first = x;
      last = std::max(last, x);
    }
  }
  return {first, last};
}

// The pages a PDF file holds, counted by their paper: how many have Letter upright (8.5 by 11
// inches, 612 by 792 points), -1 when the file is no PDF or has another paper.
int letterPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pdf = file.readAll();
  if (!pdf.startsWith("%PDF")) return -1;
  const qsizetype all = pdf.count("/MediaBox");
  const qsizetype letter = pdf.count("/MediaBox [0 0 612.000000 792.000000]");
  return all == letter ? static_cast<int>(letter) : -1;
}

// Qt draws every report text as wide as the engine measured it, and the first page of each
// report renders with each text where the engine put it.
TEST(PagePainter, DrawsEachTextWhereTheEngineMeasuredIt) {
  constexpr int kDpi = 150;
  for (const ReportCase& c : kReports) {
    SCOPED_TRACE(c.label);
    const auto model = pagesOf(c, 60);
    ASSERT_TRUE(model && !model->pages.empty());
    const rr::Page& page = model->pages[0];

    QImage image(model->paperWidth * kDpi / 1000, model->paperHeight * kDpi / 1000,
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(kDpi * 10000 / 254);
    image.setDotsPerMeterY(kDpi * 10000 / 254);
    image.fill(Qt::white);
    for (const rr::PageText& t : page.texts) {
      const rr::Font& font = model->fonts.at(static_cast<std::size_t>(t.font));
      const QFontMetricsF metrics(desktop::reportFont(font, image.logicalDpiY()), &image);
      EXPECT_NEAR(metrics.horizontalAdvance(desktop::qs(t.text)), t.width, 2 + t.width / 200.0)
          << t.text;
    }
    {
      QPainter painter(&image);
      desktop::paintPage(painter, *model, page, kDpi / 1000.0);
    }
    EXPECT_TRUE(image.save(outputPath(QStringLiteral("preview-%1.png").arg(c.name))));

    // A detail line, the page number and a footer prompt stand where the engine put them,
    // whole: ink from the left edge it gave to the width it measured, short of either end by
    // no more than the side bearings of the first and last glyph.
    const double px = kDpi / 1000.0;
    for (const std::string& text :
         {std::string(c.row) + "1", std::string("Page 1"), std::string("Date:")}) {
      SCOPED_TRACE(text);
      const rr::PageText* t = find(page, text);
      ASSERT_NE(t, nullptr);
      const auto [from, to] = inkIn(image, t->box, px);
      EXPECT_GE(from, t->left * px - 1);
      EXPECT_LE(from, t->left * px + 3);
      EXPECT_LE(to, (t->left + t->width) * px + 1);
      EXPECT_GE(to, (t->left + t->width) * px - 4);
    }
  }
}

// Texts in other scripts than Latin, as the course list (right-aligned) and the certificate
// (names centred, instructors right-aligned) print them. Each report's first page renders as
// preview-scripts-*.png and prints into preview-scripts-*.pdf.
struct ScriptReport {
  const char* module;
  const char* label;
  const char* name;                                         // of the output files
  std::vector<std::pair<const char*, std::string>> values;  // use name, value
  std::vector<std::string> checked;  // texts of the page to find where measured
};

std::shared_ptr<const rr::PageModel> pagesOf(const ScriptReport& c) {
  const rr::ReportStructure* s = rr::findReport(c.module, c.label);
  if (!s) return nullptr;
  rr::Report report(*s);
  for (const auto& [use, value] : c.values) {
    if (!report.bind(use, [value] { return value; })) return nullptr;
  }
  report.open();
  report.printDetail();
  return report.close();
}

// The words of a PDF page as poppler reads them, with their boxes in points.
struct PdfWord {
  double xMin, yMin, xMax, yMax;
  std::string text;
};
std::vector<PdfWord> pdfWords(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  std::vector<PdfWord> words;
  for (auto m = word.globalMatch(html); m.hasNext();) {
    const QRegularExpressionMatch w = m.next();
    words.push_back({w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                     w.captured(4).toDouble(), w.captured(5).toStdString()});
  }
  return words;
}

// Page 1 of a PDF file as poppler renders it at `dpi`; a null image when it cannot.
QImage pdfPage(const QString& pdf, int dpi) {
  const QString prefix = pdf.chopped(4) + QStringLiteral("-poppler");
  QProcess p;
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
           QStringLiteral("-singlefile"), pdf, prefix});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QImage();
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

TEST(PagePainter, TextsInAnyScriptPrintWhereTheEngineMeasuredThem) {
  const std::string kChinese = "\u6025\u6551\u8BAD\u7EC3\u8BFE\u7A0B";  // 急救训练课程
  const std::string kTeacher = "\u674E\u8001\u5E08";                    // 李老师
  const std::string kCyrillic =
      "\u041F\u0435\u0440\u0432\u0430\u044F \u043F\u043E\u043C\u043E"
      "\u0449\u044C";  // Первая помощь
  const std::string kPetrova =
      "\u041F\u0435\u0442\u0440\u043E\u0432\u0430, "
      "\u0410\u043D\u043D\u0430";  // Петрова, Анна
  const std::string kAccented = "S\u00E9curit\u00E9 \u00E0 la pi\u00E8ce";
  const std::string kZoe = "\u00C5ngstr\u00F6m, Zo\u00EB";
  const std::string kEmoji = "Ambulance \U0001F691";
  const ScriptReport reports[] = {
      {"crewledger$crewledger004",
       "P7$REPORT",
       "courses-chinese",
       {{"?COU1:COURSES", kChinese}},
       {kChinese}},
      {"crewledger$crewledger004",
       "P7$REPORT",
       "courses-cyrillic",
       {{"?COU1:COURSES", kCyrillic}},
       {kCyrillic}},
      {"crewledger$crewledger004",
       "P7$REPORT",
       "courses-accented",
       {{"?COU1:COURSES", kAccented}},
       {kAccented}},
      {"crewledger$crewledger004",
       "P7$REPORT",
       "courses-emoji",
       {{"?COU1:COURSES", kEmoji}},
       {kEmoji}},
      {"crewledger$crewledger002",
       "P38$EPORT",
       "certificate-chinese",
       {{"?ORD:NAME", kTeacher}, {"?ORD:INSTRUCTOR", kPetrova}, {"?ORD:TRANINIG", kChinese}},
       {kTeacher, kPetrova, kChinese}},
      {"crewledger$crewledger002",
       "P38$EPORT",
       "certificate-latin",
       {{"?ORD:NAME", kZoe}, {"?ORD:INSTRUCTOR", kTeacher}, {"?ORD:TRANINIG", kAccented}},
       {kZoe, kTeacher, kAccented}},
  };
  constexpr int kDpi = 150;
  constexpr double px = kDpi / 1000.0;
  constexpr double pt = 72 / 1000.0;
  for (const ScriptReport& c : reports) {
    SCOPED_TRACE(c.name);
    const auto model = pagesOf(c);
    ASSERT_TRUE(model && model->pages.size() == 1u);
    const rr::Page& page = model->pages[0];

    QImage image(model->paperWidth * kDpi / 1000, model->paperHeight * kDpi / 1000,
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(kDpi * 10000 / 254);
    image.setDotsPerMeterY(kDpi * 10000 / 254);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      desktop::paintPage(painter, *model, page, px);
    }
    EXPECT_TRUE(image.save(outputPath(QStringLiteral("preview-scripts-%1.png").arg(c.name))));

    const QString pdf = outputPath(QStringLiteral("preview-scripts-%1.pdf").arg(c.name));
    QFile::remove(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    std::string error;
    ASSERT_TRUE(desktop::printPages(printer, *model, {1}, &error)) << error;
    const std::vector<PdfWord> words = pdfWords(pdf);
    ASSERT_FALSE(words.empty()) << "pdftotext read nothing from " << pdf.toStdString();
    const QImage printed = pdfPage(pdf, kDpi);
    ASSERT_EQ(printed.size(), image.size());

    for (const std::string& text : c.checked) {
      SCOPED_TRACE(text);
      const rr::PageText* t = find(page, text);
      ASSERT_NE(t, nullptr);
      // The whole text in its box, where its alignment puts it.
      const int right = t->box.x + t->box.width;
      EXPECT_GE(t->left, t->box.x);
      EXPECT_LE(t->left + t->width, right);
      if (t->align == rr::Align::Right) {
        EXPECT_EQ(t->left + t->width, right);
      } else if (t->align == rr::Align::Center) {
        EXPECT_EQ(t->left, t->box.x + (t->box.width - t->width) / 2);
      }

      // Drawn: ink from the left edge the engine gave to the width it measured.
      const auto [from, to] = inkIn(image, t->box, px);
      EXPECT_GE(from, t->left * px - 1);
      EXPECT_LE(from, t->left * px + 3);
      EXPECT_LE(to, (t->left + t->width) * px + 1);
      EXPECT_GE(to, (t->left + t->width) * px - 4);

      // Printed: the PDF page, as poppler renders it, has the same ink.
      const auto [pdfFrom, pdfTo] = inkIn(printed, t->box, px);
      EXPECT_GE(pdfFrom, t->left * px - 1);
      EXPECT_LE(pdfFrom, t->left * px + 3);
      EXPECT_LE(pdfTo, (t->left + t->width) * px + 1);
      EXPECT_GE(pdfTo, (t->left + t->width) * px - 4);

      // And poppler reads the characters back (compatibility forms folded: a font may name an
      // ideograph's glyph by its radical's code), in words from where the text starts to where
      // it was measured to end. It reads none outside the Basic Multilingual Plane back from
      // the PDF Qt writes, so a text with an emoji is held to its ink alone.
      std::string read;
      double first = 1e9, last = -1;
      for (const PdfWord& w : words) {
        const double middle = (w.yMin + w.yMax) / 2, centre = (w.xMin + w.xMax) / 2;
        if (middle < t->box.y * pt || middle > (t->box.y + t->box.height) * pt) continue;
        if (centre < t->box.x * pt || centre > right * pt) continue;
        read += (read.empty() ? "" : " ") + w.text;
        first = std::min(first, w.xMin);
        last = std::max(last, w.xMax);
      }
      const auto folded = [](const std::string& s) {
        return QString::fromStdString(s).normalized(QString::NormalizationForm_KC).toStdString();
      };
      if (QString::fromStdString(text).toUcs4().size() == QString::fromStdString(text).size()) {
        EXPECT_EQ(folded(read), folded(text));
        EXPECT_NEAR(first, t->left * pt, 0.5);
        EXPECT_NEAR(last, (t->left + t->width) * pt, 0.5);
      }
    }
  }
}

TEST(PagesToPrint, ReadsNumbersAndRanges) {
  const struct Case {
    const char* text;
    std::optional<std::vector<int>> pages;
  } cases[] = {
      {"1-3", std::vector<int>{1, 2, 3}},
      {"2, 4", std::vector<int>{2, 4}},
      {" 1 - 2 ,4 ", std::vector<int>{1, 2, 4}},
      {"3-1", std::vector<int>{3, 2, 1}},
      {"4", std::vector<int>{4}},
      {"5", std::nullopt},
      {"0", std::nullopt},
      {"2-9", std::nullopt},
      {"1-", std::nullopt},
      {"a", std::nullopt},
      {"99999999999", std::nullopt},
      {"", std::nullopt},
      {" , ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop::parsePages(c.text, 4), c.pages) << '"' << c.text << '"';
  }
}

class PreviewTest : public ::testing::Test {
 public:
  void SetUp() override { rt::setHost(&host); }
  void TearDown() override { rt::setHost(nullptr); }

  // Runs the preview of `request` on a program thread as a report does, lets `user` work in
  // it, and gives back what the preview answered.
  std::optional<rt::PreviewAnswer> preview(const rt::PreviewRequest& request,
                                           const std::function<void(PrintPreview&)>& user) {
    std::atomic<bool> done{false};
    rt::PreviewAnswer answer;
    std::thread program([&] {
      answer = host.showPreview(request);
      done = true;
    });
    PrintPreview* window = nullptr;
    if (!pumpUntil([&] {
          window = qobject_cast<PrintPreview*>(QApplication::activeModalWidget());
          return window != nullptr && window->isVisible();
        })) {
      program.detach();
      ADD_FAILURE() << "no preview";
      return std::nullopt;
    }
    EXPECT_FALSE(done.load()) << "the program thread went on while the preview was open";
    user(*window);
    if (!pumpUntil([&] { return done.load(); })) {
      program.detach();
      ADD_FAILURE() << "the preview never ended";
      return std::nullopt;
    }
    program.join();
    return answer;
  }

  // The host's printer writes PDF files from now on.
  void printToPdf(const QString& path) {
    QFile::remove(path);
    host.printer().setOutputFormat(QPrinter::PdfFormat);
    host.printer().setOutputFileName(path);
  }

  desktop::DesktopHost host;
};

// The preview opens maximised on page 1 of the whole model, one whole page in view; the user
// pages through it, jumps to a page and zooms, and nothing is printed on leaving.
TEST_F(PreviewTest, OpensOnPageOneAndPagesAndZooms) {
  rt::PreviewRequest request;
  request.pages = pagesOf(kReports[0], 100);  // three pages of 47 lines
  ASSERT_TRUE(request.pages);
  ASSERT_EQ(request.pages->pages.size(), 3u);
  const QString pdf = outputPath(QStringLiteral("preview-nothing.pdf"));
  printToPdf(pdf);

  const auto answer = preview(request, [&](PrintPreview& p) {
    EXPECT_TRUE(p.isMaximized());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("courses Report"));
    EXPECT_EQ(p.currentPage(), 1);
    EXPECT_EQ(p.pageView()->page(), 1);
    EXPECT_EQ(p.zoomBox()->currentText(), QStringLiteral("Whole Page"));
    EXPECT_TRUE(p.action(Command::PrintCurrent)->isVisible());
    EXPECT_EQ(p.action(Command::PrintCurrent)->text(), QStringLiteral("Print C&urrent Page"));
    // One page across and one down: the whole paper fits the window.
    const QSize paper = p.pageView()->size();
    EXPECT_LE(paper.width(), p.width());
    EXPECT_LE(paper.height(), p.height());
    EXPECT_TRUE(p.grab().save(outputPath(QStringLiteral("preview-window.png"))));

    const struct Step {
      const char* what;
      std::function<void()> act;
      int page;
    } steps[] = {
        {"previous on the first page", [&] { p.action(Command::Previous)->trigger(); }, 1},
        {"next", [&] { p.action(Command::Next)->trigger(); }, 2},
        {"last", [&] { p.action(Command::Last)->trigger(); }, 3},
        {"next on the last page", [&] { p.action(Command::Next)->trigger(); }, 3},
        {"first", [&] { p.action(Command::First)->trigger(); }, 1},
        {"jump to page 2", [&] { p.pageBox()->setValue(2); }, 2},
        {"page down key", [&] { QTest::keyClick(&p, Qt::Key_PageDown); }, 3},
        {"page up key", [&] { QTest::keyClick(&p, Qt::Key_PageUp); }, 2},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.act();
      EXPECT_EQ(p.currentPage(), step.page);
      EXPECT_EQ(p.pageView()->page(), step.page);
      EXPECT_EQ(p.pageBox()->value(), step.page);
      EXPECT_EQ(p.action(Command::Previous)->isEnabled(), step.page > 1);
      EXPECT_EQ(p.action(Command::Next)->isEnabled(), step.page < 3);
    }

    const double dotsPerThousandth = p.logicalDpiX() / 1000.0;
    const struct Zoom {
      const char* choice;
      double scale;  // 0: fitted to the window
    } zooms[] = {{"100%", dotsPerThousandth}, {"200%", 2 * dotsPerThousandth}, {"Page Width", 0}};
    for (const Zoom& z : zooms) {
      SCOPED_TRACE(z.choice);
      p.setZoom(QString::fromUtf8(z.choice));
      if (z.scale > 0) {
        EXPECT_DOUBLE_EQ(p.pageView()->scale(), z.scale);
      }
      EXPECT_NEAR(p.pageView()->width(), 8500 * p.pageView()->scale() + 24, 1);
      EXPECT_EQ(p.currentPage(), 2) << "zoom keeps the page";
    }
    EXPECT_LE(p.pageView()->width(), p.width());
    p.action(Command::Exit)->trigger();
  });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->printed.empty());
  EXPECT_FALSE(answer->printFailed);
  EXPECT_FALSE(QFile::exists(pdf)) << "left without printing, yet printed";
  EXPECT_TRUE(answer->previewPlace.known);
  EXPECT_TRUE(answer->previewPlace.maximized);
}

// While the page box has the keyboard's focus, Home and End go to the first and last page and
// Page Up and Page Down page, as they do anywhere else in the preview.
TEST_F(PreviewTest, PagingKeysWorkInThePageBox) {
  rt::PreviewRequest request;
  request.pages = pagesOf(kReports[0], 150);  // four pages
  ASSERT_TRUE(request.pages);
  ASSERT_EQ(request.pages->pages.size(), 4u);
  const auto answer = preview(request, [&](PrintPreview& p) {
    p.pageBox()->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return p.pageBox()->hasFocus(); }));
    const struct Step {
      Qt::Key key;
      int page;
    } steps[] = {{Qt::Key_End, 4}, {Qt::Key_PageUp, 3}, {Qt::Key_Home, 1}, {Qt::Key_PageDown, 2},
                 {Qt::Key_End, 4}, {Qt::Key_End, 4},    {Qt::Key_Home, 1}};
    for (const Step& step : steps) {
      SCOPED_TRACE(static_cast<int>(step.key));
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      QTest::keyClick(focus, step.key);
      EXPECT_EQ(p.currentPage(), step.page);
      EXPECT_EQ(p.pageBox()->value(), step.page);
      EXPECT_TRUE(p.pageBox()->hasFocus()) << "the page box keeps the focus";
    }
    p.action(Command::Exit)->trigger();
  });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->printed.empty());
}

// Each way to print sends its pages to the printer the print set-up chose, here a PDF file,
// and ends the preview.
TEST_F(PreviewTest, PrintsTheChosenPagesThroughTheHostsPrinter) {
  const struct Case {
    const char* name;
    std::function<void(PrintPreview&)> user;
    std::vector<int> printed;
  } cases[] = {
      {"all", [](PrintPreview& p) { p.action(Command::Print)->trigger(); }, {1, 2, 3}},
      {"current",
       [](PrintPreview& p) {
         p.action(Command::Next)->trigger();
         p.action(Command::PrintCurrent)->trigger();
       },
       {2}},
      {"asked",
       [](PrintPreview& p) {
         p.action(Command::PagesToPrint)->trigger();
         ASSERT_TRUE(pumpUntil([&] { return p.askPagesBox() && p.askPagesBox()->isVisible(); }));
         QDialog* box = p.askPagesBox();
         EXPECT_EQ(box->windowTitle(), QStringLiteral("Pages to Print"));
         auto* pages = box->findChild<QLineEdit*>(QStringLiteral("pages"));
         ASSERT_NE(pages, nullptr);
         EXPECT_EQ(pages->text(), QStringLiteral("1-3"));
         QPushButton* ok = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
         pages->setText(QStringLiteral("4"));
         EXPECT_FALSE(ok->isEnabled()) << "a page the report does not have";
         pages->setText(QStringLiteral("3, 1"));
         ASSERT_TRUE(ok->isEnabled());
         ok->click();
       },
       {3, 1}},
  };
  rt::PreviewRequest request;
  request.pages = pagesOf(kReports[0], 100);
  ASSERT_TRUE(request.pages);
  // The user's own paper in the set-up: the reports print on theirs, and leave it so.
  const QPageLayout setUp(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(5, 5, 5, 5));
  ASSERT_TRUE(host.printer().setPageLayout(setUp));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString pdf = outputPath(QStringLiteral("preview-print-%1.pdf").arg(c.name));
    printToPdf(pdf);
    const auto answer = preview(request, c.user);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->printFailed) << answer->printError;
    EXPECT_EQ(answer->printed, c.printed);
    EXPECT_EQ(letterPages(pdf), static_cast<int>(c.printed.size()));
  }
  // The print job keeps the printer's own set-up as it was.
  EXPECT_EQ(host.printer().outputFileName(), outputPath(QStringLiteral("preview-print-asked.pdf")));
}

TEST_F(PreviewTest, APrinterThatRefusesIsReportedAndNothingCountsAsPrinted) {
  rt::PreviewRequest request;
  request.pages = pagesOf(kReports[1], 3);
  ASSERT_TRUE(request.pages);
  printToPdf(outputPath(QStringLiteral("no-such-folder/preview.pdf")));
  const auto answer =
      preview(request, [](PrintPreview& p) { p.action(Command::Print)->trigger(); });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->printed.empty());
  EXPECT_TRUE(answer->printFailed);
  EXPECT_FALSE(answer->printError.empty());
  // The user is told, as a print dialog would.
  QMessageBox* told = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) told = box;
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->text().toStdString(), answer->printError);
  told->close();
}

// Both windows open where the INI file kept them and tell where they stood at the end; a
// preview that need not open maximised does not, and "Print C&urrent Page" may be withheld.
TEST_F(PreviewTest, OpensAndClosesAtThePlacesKept) {
  rt::PreviewRequest request;
  request.pages = pagesOf(kReports[1], 3);
  ASSERT_TRUE(request.pages);
  request.maximize = false;
  request.allowPrintCurrent = false;
  request.allowZoom = false;
  request.previewPlace = {true, false, false, {20, 16, 300, 200}};
  request.askPagesPlace = {true, false, false, {60, 50, 160, 90}};
  const desktop::DialogUnits units = desktop::DialogUnits::of(
      desktop::makeFont({"MS Sans Serif", 8, false, false}, QApplication::font()));

  const auto answer = preview(request, [&](PrintPreview& p) {
    EXPECT_FALSE(p.isMaximized());
    EXPECT_EQ(p.geometry(), units.toPixels(request.previewPlace.at));
    EXPECT_FALSE(p.action(Command::PrintCurrent)->isVisible());
    EXPECT_FALSE(p.zoomBox()->isEnabled());
    p.move(p.pos() + QPoint(units.toX(10), units.toY(8)));
    p.action(Command::PagesToPrint)->trigger();
    ASSERT_TRUE(pumpUntil([&] { return p.askPagesBox() && p.askPagesBox()->isVisible(); }));
    EXPECT_EQ(p.askPagesBox()->geometry(), units.toPixels(request.askPagesPlace.at));
    p.askPagesBox()->move(p.askPagesBox()->pos() + QPoint(units.toX(4), 0));
    p.askPagesBox()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(p.isVisible()) << "cancelling the pages leaves the preview open";
    p.close();
  });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->printed.empty());
  EXPECT_TRUE(answer->previewPlace.known);
  EXPECT_FALSE(answer->previewPlace.maximized);
  EXPECT_EQ(answer->previewPlace.at.x, 30);
  EXPECT_EQ(answer->previewPlace.at.y, 24);
  EXPECT_EQ(answer->previewPlace.at.width, 300);
  EXPECT_EQ(answer->previewPlace.at.height, 200);
  EXPECT_TRUE(answer->askPagesPlace.known);
  EXPECT_EQ(answer->askPagesPlace.at.x, 64);
  EXPECT_EQ(answer->askPagesPlace.at.y, 50);
}

// The program ends while a report's thread waits in the preview: the preview goes, and
// nothing is printed for a program that is gone.
TEST_F(PreviewTest, TheEndOfTheProgramClosesThePreviewUnprinted) {
  rt::PreviewRequest request;
  request.pages = pagesOf(kReports[0], 3);
  ASSERT_TRUE(request.pages);
  const QString pdf = outputPath(QStringLiteral("preview-ended.pdf"));
  printToPdf(pdf);
  std::promise<void> shown;
  std::atomic<bool> answered{false};
  rt::PreviewAnswer answer;
  answer.printed = {99};
  std::thread program([&] {
    (void)rt::thread::runMain([&] {
      const int report = rt::thread::start(
          [&] {
            answer = host.showPreview(request);
            answered = true;
          },
          0);
      if (report != 0) shown.get_future().wait();
    });
  });
  const bool opened = pumpUntil(
      [] { return qobject_cast<PrintPreview*>(QApplication::activeModalWidget()) != nullptr; });
  shown.set_value();
  ASSERT_TRUE(opened) << "no preview";
  ASSERT_TRUE(pumpUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  program.join();
  EXPECT_TRUE(answered.load());
  EXPECT_TRUE(answer.printed.empty());
  EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
