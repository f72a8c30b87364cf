#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/expr/bindings.h"
#include "runtime/expr/expression.h"
#include "runtime/text.h"

namespace {

using rt::expr::BindingScope;
using rt::expr::Comparison;
using rt::expr::Expression;
using rt::expr::Operand;
using rt::expr::Scope;
using rt::expr::Value;

std::string pad(std::string_view s, std::size_t width) {
  std::string out(s);
  out.resize(width, ' ');
  return out;
}

// Record fields as the views will offer them: names with prefix, any case, each reading the
// current value of its variable. Names it does not know go to the thread's binding table.
class TestScope : public Scope {
 public:
  void add(std::string_view name, Value* v) { fields_[rt::foldKey(name)] = v; }
  std::unique_ptr<Operand> find(std::string_view name) const override {
    const auto it = fields_.find(rt::foldKey(name));
    if (it == fields_.end()) return BindingScope().find(name);
    return std::make_unique<FieldOperand>(it->second);
  }

 private:
  struct FieldOperand : Operand {
    explicit FieldOperand(const Value* v) : v(v) {}
    Value read() const override { return *v; }
    const Value* v;
  };
  std::map<std::string, Value*> fields_;
};

constexpr std::int32_t kToday = 80000;  // a fixed "today" for every test of this file

// The fields the system's filters name, cleared the way a view clears a record: blank texts
// padded to their width, zero numbers, no dates.
struct Row {
  struct Field {
    const char* name;
    Value::Kind kind;
    std::size_t width;
  };
  static constexpr Field kFields[] = {
      {"ORD:FOLLOWUP", Value::Kind::Date, 0},      {"ORD:ACTIVE", Value::Kind::Text, 3},
      {"ORD:CUSTNUMBER", Value::Kind::Number, 0},  {"CUS:CUSTNUMBER", Value::Kind::Number, 0},
      {"CUS:ACTIVEMEMBER", Value::Kind::Text, 20}, {"CUS:LASTNAME", Value::Kind::Text, 25},
      {"PAT:CUSNUMBER", Value::Kind::Number, 0},   {"PAT:DATE", Value::Kind::Date, 0},
      {"PAT:EXNAME", Value::Kind::Text, 40},       {"EXE:NAME", Value::Kind::Text, 40},
      {"ACT:EXNAME", Value::Kind::Text, 40},       {"ACT:COMPLETEDDATE", Value::Kind::Date, 0},
      {"Act:Notes", Value::Kind::Text, 0},
  };

  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;
  Row() {
    for (const Field& f : kFields) {
      Value& v = values[f.name];
      v.kind = f.kind;
      v.text = std::string(f.width, ' ');
      scope.add(f.name, &v);
    }
    rt::expr::bindName("glo:exname", [this] { return Value::ofText(gloExname); });
    rt::expr::bindName("datesearch", [this] { return Value::ofDate(datesearch); });
    rt::expr::bindName("SEARCHDATESTART", [this] { return Value::ofDate(searchDateStart); });
  }
  ~Row() {
    rt::expr::unbindName("glo:exname");
    rt::expr::unbindName("datesearch");
    rt::expr::unbindName("SEARCHDATESTART");
  }

  // Sets a field as the record buffer would hold it: texts padded to the field's width.
  void set(const std::string& name, Value v) {
    Value& field = values.at(name);
    for (const Field& f : kFields) {
      if (name == f.name && f.width > 0) v.text = pad(v.text, f.width);
    }
    field = std::move(v);
  }

  std::map<std::string, Value> values;
  std::string gloExname = pad("", 20);
  std::int64_t datesearch = 0;
  std::int64_t searchDateStart = 0;
  TestScope scope;
};

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rt::setClock(kToday, 1, true)); }
  void TearDown() override { rt::resetClock(); }
};

Value text(std::string t) { return Value::ofText(std::move(t)); }
Value number(std::int64_t n) { return Value::ofNumber(n); }
Value date(std::int64_t d) { return Value::ofDate(d); }

// ---------------------------------------------------------------------------------------------
// The filters of the program's lists and reports, against rows built the way views build them.

struct FilterCase {
  const char* filter;
  std::vector<std::pair<std::string, Value>> fields;
  bool passes;
  // Bound names: exercise name, datesearch, SEARCHDATESTART.
  std::string gloExname = "";
  std::int64_t datesearch = 0;
  std::int64_t searchDateStart = 0;
};

TEST_F(ExprTest, ProgramFiltersSelectTheRightRows) {
  const std::int64_t d = 75000;  // some completion or exercise date
  const FilterCase cases[] = {
      // Training records: no completion date and active; the date field compares with ''.
      {"(ORD:followup = '' and ord:active = 'Yes')", {{"ORD:ACTIVE", text("Yes")}}, true},
      {"(ORD:followup = '' and ord:active = 'Yes')",
       {{"ORD:FOLLOWUP", date(d)}, {"ORD:ACTIVE", text("Yes")}},
       false},
      {"(ORD:followup = '' and ord:active = 'Yes')", {{"ORD:ACTIVE", text("No")}}, false},
      {"(ORD:followup = '' and ord:active = 'Yes')", {{"ORD:ACTIVE", text("yes")}}, false},
      {"(ORD:followup > '')", {}, false},
      {"(ORD:followup > '')", {{"ORD:FOLLOWUP", date(d)}}, true},
      {"(ORD:followup = '')", {{"ORD:FOLLOWUP", date(d)}}, false},
      {"ORD:followup >'' and ord:active = 'Yes'",
       {{"ORD:FOLLOWUP", date(d)}, {"ORD:ACTIVE", text("Yes")}},
       true},
      {"(ORD:followup > '' and CUS:Activemember = 'Yes')",
       {{"ORD:FOLLOWUP", date(d)}, {"CUS:ACTIVEMEMBER", text("Yes")}},
       true},
      {"(ORD:followup > '' and CUS:Activemember = 'Yes')",
       {{"ORD:FOLLOWUP", date(d)}, {"CUS:ACTIVEMEMBER", text("No")}},
       false},
      {"(CUS:Activemember = 'Yes')", {{"CUS:ACTIVEMEMBER", text("Yes")}}, true},
      {"CUS:Activemember = 'Yes'", {{"CUS:ACTIVEMEMBER", text("Yes, mostly")}}, false},
      // Participations more than six months or a year back, counted in days from today.
      {"(Pat:date < today() - 186)", {{"PAT:DATE", date(kToday - 187)}}, true},
      {"(Pat:date < today() - 186)", {{"PAT:DATE", date(kToday - 186)}}, false},
      {"(Pat:date < today() - 365)", {{"PAT:DATE", date(kToday - 300)}}, false},
      {"(Pat:date < today() - 365)", {{"PAT:DATE", date(kToday - 366)}}, true},
      // A participation without a date lies before every real date.
      {"(Pat:date < today() - 186)", {}, true},
      // Members without participation: the outer join leaves PAT:CUSNUMBER cleared.
      {"(CUS:CustNumber <> Pat:cusnumber and cus:activemember = 'Yes')",
       {{"CUS:CUSTNUMBER", number(7)}, {"CUS:ACTIVEMEMBER", text("Yes")}},
       true},
      {"(CUS:CustNumber <> Pat:cusnumber and cus:activemember = 'Yes')",
       {{"CUS:CUSTNUMBER", number(7)},
        {"PAT:CUSNUMBER", number(7)},
        {"CUS:ACTIVEMEMBER", text("Yes")}},
       false},
      {"CUS:CustNumber <> Pat:cusnumber and CUS:Activemember ='Yes'",
       {{"CUS:CUSTNUMBER", number(7)}, {"CUS:ACTIVEMEMBER", text("No")}},
       false},
      // Action items of the selected exercise: 40 against 20 characters, blank padded.
      {"Act:ExName = glo:exname", {{"ACT:EXNAME", text("Fire drill")}}, true, "Fire drill"},
      {"Act:ExName = glo:exname", {{"ACT:EXNAME", text("Fire drill")}}, false, "Fire"},
      {"Act:ExName = glo:exname",
       {{"ACT:EXNAME", text("Evacuation of the north building")}},
       false,
       "Evacuation of the north building"},  // the global holds only 20 characters
      {"Act:Completeddate = ''", {}, true},
      {"Act:Completeddate = ''", {{"ACT:COMPLETEDDATE", date(d)}}, false},
      {"Act:Completeddate > ''", {{"ACT:COMPLETEDDATE", date(d)}}, true},
      {"(Act:Completeddate >'')", {}, false},
      // Dates bound by the windows.
      {"(ORD:followup = SEARCHDATESTART)", {{"ORD:FOLLOWUP", date(d)}}, true, "", 0, d},
      {"(ORD:followup = SEARCHDATESTART)", {{"ORD:FOLLOWUP", date(d)}}, false, "", 0, d + 1},
      {"(ORD:followup = SEARCHDATESTART)", {}, true, "", 0, 0},
      {"(Pat:Date = datesearch)", {{"PAT:DATE", date(d)}}, true, "", d},
      {"(Pat:Date = datesearch)", {{"PAT:DATE", date(d)}}, false, "", kToday},
      // Links between files.
      {"(ORD:CustNumber = CUS:CustNumber)",
       {{"ORD:CUSTNUMBER", number(3)}, {"CUS:CUSTNUMBER", number(3)}},
       true},
      {"(ORD:CustNumber = CUS:CustNumber)",
       {{"ORD:CUSTNUMBER", number(3)}, {"CUS:CUSTNUMBER", number(4)}},
       false},
      {"(Pat:exname = Exe:Name)",
       {{"PAT:EXNAME", text("Pump test")}, {"EXE:NAME", text("Pump test")}},
       true},
      {"(Pat:exname = Exe:Name)",
       {{"PAT:EXNAME", text("Pump test")}, {"EXE:NAME", text("pump test")}},
       false},
      // The list locators' search filters.
      {"INSTRING('SMI', UPPER(CUS:LASTNAME), 1, 1) <> 0",
       {{"CUS:LASTNAME", text("Goldsmith")}},
       true},
      {"INSTRING('SMI', UPPER(CUS:LASTNAME), 1, 1) <> 0", {{"CUS:LASTNAME", text("Jones")}}, false},
      {"SUB(UPPER(CUS:LASTNAME), 1, 3) = 'SMI'", {{"CUS:LASTNAME", text("smith")}}, true},
      {"SUB(UPPER(CUS:LASTNAME), 1, 3) = 'SMI'", {{"CUS:LASTNAME", text("Goldsmith")}}, false},
      // Names and keywords in any case; memos by their bound name.
      {"ord:FOLLOWUP = '' AnD Ord:Active = 'Yes' oR NoT 1", {{"ORD:ACTIVE", text("Yes")}}, true},
      {"Act:Notes = '' and act:notes = '   '", {}, true},
  };
  for (const FilterCase& c : cases) {
    Row row;
    for (const auto& [name, value] : c.fields) row.set(name, value);
    row.gloExname = pad(c.gloExname, 20);
    row.datesearch = c.datesearch;
    row.searchDateStart = c.searchDateStart;
    Expression e;
    std::string error;
    ASSERT_TRUE(e.compile(c.filter, row.scope, &error)) << c.filter << ": " << error;
    EXPECT_EQ(e.test(), c.passes) << c.filter;
  }
}

// A view leaves to SQLite the terms `name = constant` of a filter's top-level AND, and need
// not evaluate the filter only when those terms are all of it.
TEST_F(ExprTest, EqualitiesAreTheWholeExpressionOnlyWhenNothingElseIsJoined) {
  struct Case {
    const char* expr;
    std::size_t equalities;
    bool only;
  };
  const Case cases[] = {
      {"ORD:ACTIVE = 'Yes'", 1, true},
      {"'Yes' = ORD:ACTIVE", 1, true},
      {"(ORD:followup = '' and ord:active = 'Yes')", 2, true},
      {"ORD:ACTIVE = UPPER('yes')", 1, true},  // a call on constants is a constant
      {"ORD:followup = '' and ord:active <> 'No'", 1, false},
      {"ORD:followup = '' and (ord:active = 'Yes' and ORD:CUSTNUMBER = 3)", 1, false},
      {"ORD:followup = '' or ord:active = 'Yes'", 0, false},
      {"NOT ORD:ACTIVE = 'Yes'", 0, false},
      {"ORD:ACTIVE = glo:exname", 0, false},  // a bound name is read at each evaluation
      {"ORD:CUSTNUMBER = ORD:CUSTNUMBER", 0, false},
      {"ORD:CUSTNUMBER", 0, false},
  };
  const Row row;
  for (const Case& c : cases) {
    Expression e;
    std::string error;
    ASSERT_TRUE(e.compile(c.expr, row.scope, &error)) << c.expr << ": " << error;
    EXPECT_EQ(e.equalities().size(), c.equalities) << c.expr;
    EXPECT_EQ(e.onlyEqualities(), c.only) << c.expr;
  }
  EXPECT_FALSE(Expression().onlyEqualities());
}

// A view hands SQLite the terms comparing two names too; it leaves the filter unevaluated only
// when the terms it handed over are as many as the top-level AND joins.
TEST_F(ExprTest, NameComparisonsAndTermsAreThoseOfTheTopLevelAnd) {
  struct Case {
    const char* expr;
    std::size_t comparisons;
    std::size_t terms;
  };
  const Case cases[] = {
      {"ORD:CUSTNUMBER = ORD:CUSTNUMBER", 1, 1},
      {"(ORD:CUSTNUMBER <> CUS:CUSTNUMBER and ord:active = 'Yes')", 1, 2},
      {"ORD:CUSTNUMBER < CUS:CUSTNUMBER", 0, 1},
      {"ORD:ACTIVE = glo:exname", 1, 1},  // a name, whatever it reads
      {"ORD:CUSTNUMBER = CUS:CUSTNUMBER or ord:active = 'Yes'", 0, 0},
      {"NOT ORD:CUSTNUMBER = CUS:CUSTNUMBER", 0, 1},
      {"ORD:CUSTNUMBER = CUS:CUSTNUMBER + 0", 0, 1},
  };
  const Row row;
  for (const Case& c : cases) {
    Expression e;
    std::string error;
    ASSERT_TRUE(e.compile(c.expr, row.scope, &error)) << c.expr << ": " << error;
    EXPECT_EQ(e.nameComparisons().size(), c.comparisons) << c.expr;
    EXPECT_EQ(e.termCount(), c.terms) << c.expr;
  }
  EXPECT_EQ(Expression().termCount(), 0u);
}

// Counting in SQLite takes the terms comparing a name with a constant from the top-level AND,
// each read name first: `'' < d` is `d > ''`.
TEST_F(ExprTest, ComparisonsWithAConstantComeNameFirst) {
  using Op = Comparison::Op;
  struct Case {
    const char* expr;
    std::vector<std::pair<Op, std::string>> terms;  // the constant as text or digits
  };
  const Case cases[] = {
      {"(ORD:followup > '' and ord:active = 'Yes')", {{Op::Gt, ""}, {Op::Eq, "Yes"}}},
      {"'' < ORD:followup", {{Op::Gt, ""}}},
      {"'' >= ORD:followup and 'Yes' <> ord:active", {{Op::Le, ""}, {Op::Ne, "Yes"}}},
      {"3 > ORD:CUSTNUMBER and ORD:CUSTNUMBER <= 7", {{Op::Lt, "3"}, {Op::Le, "7"}}},
      // A name against a name, or against a sum, is no such term.
      {"ORD:followup >= '' and ORD:CUSTNUMBER = CUS:CUSTNUMBER and ORD:CUSTNUMBER = 1 + "
       "CUS:CUSTNUMBER",
       {{Op::Ge, ""}}},
      {"ORD:followup > '' or ord:active = 'Yes'", {}},
      {"NOT ORD:followup > ''", {}},
  };
  const Row row;
  for (const Case& c : cases) {
    Expression e;
    std::string error;
    ASSERT_TRUE(e.compile(c.expr, row.scope, &error)) << c.expr << ": " << error;
    std::vector<std::pair<Op, std::string>> terms;
    for (const Comparison& t : e.comparisons())
      terms.emplace_back(t.op, t.constant.kind == Value::Kind::Text
                                   ? t.constant.text
                                   : std::to_string(t.constant.number));
    EXPECT_EQ(terms, c.terms) << c.expr;
  }
}

TEST_F(ExprTest, OperandsAreReadAtEachEvaluation) {
  Row row;
  Expression e;
  ASSERT_TRUE(e.compile("ORD:followup = '' and ord:active = 'Yes'", row.scope, nullptr));
  row.set("ORD:ACTIVE", text("Yes"));
  EXPECT_TRUE(e.test());
  row.set("ORD:FOLLOWUP", date(70000));
  EXPECT_FALSE(e.test());
  row.set("ORD:FOLLOWUP", date(0));
  row.set("ORD:ACTIVE", text("No"));
  EXPECT_FALSE(e.test());
}

// ---------------------------------------------------------------------------------------------
// Values: operators, precedence, functions and the mixing of texts, numbers and dates.

struct ValueCase {
  const char* expr;
  Value expected;
};

void expectValues(const std::vector<ValueCase>& cases) {
  TestScope scope;
  for (const ValueCase& c : cases) {
    Expression e;
    std::string error;
    ASSERT_TRUE(e.compile(c.expr, scope, &error)) << c.expr << ": " << error;
    const Value v = e.evaluate();
    EXPECT_EQ(static_cast<int>(v.kind), static_cast<int>(c.expected.kind)) << c.expr;
    if (c.expected.kind == Value::Kind::Text) {
      EXPECT_EQ(v.text, c.expected.text) << c.expr;
    } else {
      EXPECT_EQ(v.number, c.expected.number) << c.expr;
    }
  }
}

TEST_F(ExprTest, OperatorsBindInTheUsualOrder) {
  expectValues({
      {"2 - 1 - 1", number(0)},           // left to right
      {"-2 + 5", number(3)},              // unary minus on the number only
      {"- (2 + 5)", number(-7)},          //
      {"1 + 2 = 3", number(1)},           // + - before comparison
      {"NOT 1 = 2", number(1)},           // NOT takes the whole comparison
      {"NOT 1 = 1 OR 1 = 1", number(1)},  // ... but not the OR
      {"NOT (1 = 1 OR 1 = 1)", number(0)},
      {"1 = 1 or 1 = 2 and 1 = 2", number(1)},  // AND before OR
      {"(1 = 1 or 1 = 2) and 1 = 2", number(0)},
      {"1 = 2 and 1 = 2 or 1 = 1", number(1)},
      {"NOT NOT 5", number(1)},
      {"3 and 'x'", number(1)},  // AND and OR give 1 or 0
      {"0 or ''", number(0)},
  });
}

TEST_F(ExprTest, ComparisonsOfMixedKinds) {
  expectValues({
      {"'Yes' = 'Yes   '", number(1)},  // the shorter text padded with blanks
      {"'yes' = 'Yes'", number(0)},     // case matters
      {"'ab' < 'abc'", number(1)},
      {"'O''Brien' = 'O''Brien'", number(1)},
      {"'12' = 12", number(1)},  // a text holding a number compares as that number
      {"' 12  ' = 12", number(1)},
      {"'9' < 10", number(1)},  // numerically, not '9' > '1'
      {"'-3' = -3", number(1)},
      {"'' = 0", number(1)},     // a blank text counts as 0
      {"'abc' > 5", number(1)},  // otherwise as texts: 'abc' against '5'
      {"'1x' = 1", number(0)},
      {"today() > ''", number(1)},  // a real date is greater than no date
      {"today() - today() = ''", number(1)},
      {"today() = 80000", number(1)},  // dates against numbers by day number
      {"today() = '80000'", number(1)},
  });
}

TEST_F(ExprTest, ArithmeticOnDatesAndNumbers) {
  expectValues({
      {"today()", date(kToday)},
      {"today() - 186", date(kToday - 186)},
      {"today() + 1", date(kToday + 1)},
      {"1 + today()", date(kToday + 1)},
      {"today() - today()", number(0)},  // days between two dates
      {"'5' + 2", number(7)},
      {"'x' + 2", number(2)},  // a text that is no number counts as 0
      {"1 + 2 - 4", number(-1)},
      {"-9223372036854775807 - 1", number(INT64_MIN)},
      {"9223372036854775807 + 1", number(INT64_MIN)},  // wraps, never traps
  });
}

TEST_F(ExprTest, TextFunctions) {
  expectValues({
      {"UPPER('abc Def')", text("ABC DEF")},
      {"upper('\xC3\xA9t\xC3\xA9')", text("\xC3\x89T\xC3\x89")},  // été -> ÉTÉ
      {"UPPER(12)", text("12")},
      {"CLIP('ab  ')", text("ab")},
      {"Clip('  ')", text("")},
      {"SUB('abcdef', 2, 3)", text("bcd")},
      {"SUB('abc', 0, 2)", text("a")},  // positions 0 and 1; only 1 lies in the text
      {"SUB('abc', 3, 10)", text("c")},
      {"SUB('abc', 4, 1)", text("")},
      {"SUB('abc', 2, 0)", text("")},
      {"SUB('abc', 2, -1)", text("")},
      {"SUB('abc', -9223372036854775807, 9223372036854775807)", text("")},
      {"INSTRING('b', 'abcb', 1, 1)", number(2)},
      {"INSTRING('b', 'abcb', 1, 3)", number(4)},
      {"INSTRING('x', 'abc', 1, 1)", number(0)},
      {"INSTRING('', 'abc', 1, 1)", number(0)},
      {"INSTRING('abcd', 'abc', 1, 1)", number(0)},
      {"INSTRING('c', 'abc', 1, -5)", number(3)},
      {"InString('ab', 'xabab', 2, 1)", number(0)},  // tries positions 1, 3, 5
      {"INSTRING('ab', 'xabab', 2, 2)", number(2)},
      {"INSTRING('ab', 'xabab', 2, 4)", number(4)},
      {"INSTRING('ab', 'xabab', -1, 9)", number(4)},  // backwards from the end
      {"INSTRING('ab', 'xabab', -3, 5)", number(2)},  // tries 5 (too late to fit), 2
      {"INSTRING('a', 'aaa', 0, 1)", number(0)},
      {"INSTRING('a', 'aaa', 9223372036854775807, -9223372036854775807)", number(0)},
  });
}

TEST_F(ExprTest, FunctionsOnFieldsLeaveTheFieldAlone) {
  Row row;
  row.set("CUS:LASTNAME", text("Goldsmith"));
  Expression e;
  ASSERT_TRUE(e.compile("CLIP(SUB(UPPER(CUS:LASTNAME), 5, 30))", row.scope, nullptr));
  const Value v = e.evaluate();
  EXPECT_EQ(v.text, "SMITH");
  EXPECT_EQ(row.values.at("CUS:LASTNAME").text, pad("Goldsmith", 25));
}

// ---------------------------------------------------------------------------------------------
// Malformed expressions are refused with where and what, and leave the expression empty.

TEST_F(ExprTest, MalformedExpressionsAreRefused) {
  struct Case {
    std::string expr;
    const char* error;  // the start of the description
  };
  const Case cases[] = {
      {"", "position 1: the expression is empty"},
      {"   ", "position 4: the expression is empty"},
      {"(ORD:followup = ''", "position 19: ')' expected to close the '(' at position 1"},
      {"ORD:followup = '')", "position 18: ')' without a matching '('"},
      {"ORD:followup = 'abc", "position 16: text without its closing quote"},
      {"'O'Brien'", "position 4: unexpected 'Brien' after the end of the expression"},
      {"FOO(1)", "position 1: unknown function 'FOO'"},
      {"UPPER()", "position 1: UPPER takes 1 argument, not 0"},
      {"upper(1, 2)", "position 1: UPPER takes 1 argument, not 2"},
      {"SUB('a', 1)", "position 1: SUB takes 3 arguments, not 2"},
      {"INSTRING('a', 'b', 1)", "position 1: INSTRING takes 4 arguments, not 3"},
      {"TODAY(1)", "position 1: TODAY takes 0 arguments, not 1"},
      {"SUB('a', 1, 1,)", "position 15: a value is expected, found ')'"},
      {"UPPER('a'", "position 10: ',' or ')' expected in the call of UPPER"},
      {"ORD:followup = '' xyz", "position 19: unexpected 'xyz' after the end"},
      {"NOSUCH:FIELD = 1", "position 1: unknown name 'NOSUCH:FIELD'"},
      {"today = 1", "position 1: unknown name 'today'"},
      {"1 = = 2", "position 5: a value is expected, found '='"},
      {"1 +", "position 4: a value is missing at the end"},
      {"ORD:followup = '' AND", "position 22: a value is missing at the end"},
      {"and", "position 1: a value is expected, found 'and'"},
      {"1 = 2 = 3", "position 7: comparisons cannot follow one another"},
      {"()", "position 2: a value is expected, found ')'"},
      {"'a' ~= 'b'", "position 5: unexpected character '~'"},
      {"1.5", "position 2: unexpected character '.'"},
      {"1 = \xC3\xA9", "position 5: unexpected character 0xC3"},
      {"99999999999999999999", "position 1: number too large"},
      {std::string("1 = \0", 5), "position 5: unexpected character 0x00"},
      {std::string(100000, '('), "position 101: the expression nests deeper than 100 levels"},
      {std::string(100000, '-') + "1", "position 101: the expression nests deeper"},
      {[] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "NOT ";
         return s + "1";
       }(),
       "position 401: the expression nests deeper"},
      {"UPPER(" + std::string(200, '(') + "'a'", "position 106: the expression nests deeper"},
      {[] {
         std::string s = "1";
         for (int i = 0; i < 100000; ++i) s += " + 1";
         return s;
       }(),
       "the expression is too long or nests too deeply"},
  };
  Row row;
  for (const Case& c : cases) {
    Expression e;
    ASSERT_TRUE(e.compile("1 = 1", row.scope, nullptr));
    std::string error;
    EXPECT_FALSE(e.compile(c.expr, row.scope, &error)) << c.expr.substr(0, 40);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.expr.substr(0, 40) << " gave: " << error;
    EXPECT_TRUE(e.empty());
    EXPECT_FALSE(e.test());
    EXPECT_EQ(e.evaluate().text, "");
    EXPECT_FALSE(e.compile(c.expr, row.scope, nullptr));  // no description asked for
  }
}

TEST_F(ExprTest, NestingWithinTheLimitIsFine) {
  TestScope scope;
  const std::string deep = std::string(99, '(') + "1" + std::string(99, ')');
  const std::string deepNot = [] {
    std::string s;
    for (int i = 0; i < 99; ++i) s += "NOT ";
    return s + "0";
  }();
  std::string longOr = "1 = 2";
  for (int i = 0; i < 5000; ++i) longOr += " or 1 = 2";
  longOr += " or 2 = 2";
  for (const std::string& text : {deep, deepNot, longOr}) {
    Expression e;
    std::string error;
    ASSERT_TRUE(e.compile(text, scope, &error)) << error;
    EXPECT_TRUE(e.test());
  }
}

// ---------------------------------------------------------------------------------------------
// Search texts typed by the user, quoted into the locator's filter.

TEST_F(ExprTest, QuoteTextRoundTrips) {
  TestScope scope;
  for (const char* t : {"", "'", "O'Brien", "a''b", "''", "plain"}) {
    const std::string quoted = rt::expr::quoteText(t);
    EXPECT_EQ(quoted.front(), '\'');
    Expression e;
    std::string error;
    ASSERT_TRUE(e.compile(quoted, scope, &error)) << quoted << ": " << error;
    EXPECT_EQ(e.evaluate().text, t);
  }
  EXPECT_EQ(rt::expr::quoteText("O'Brien"), "'O''Brien'");
}

TEST_F(ExprTest, SearchTextWithAQuoteFindsTheMember) {
  const std::string filter =
      "INSTRING(" + rt::expr::quoteText(rt::upper("o'bri")) + ", UPPER(CUS:LASTNAME), 1, 1) <> 0";
  EXPECT_EQ(filter, "INSTRING('O''BRI', UPPER(CUS:LASTNAME), 1, 1) <> 0");
  const struct {
    const char* lastName;
    bool found;
  } rows[] = {{"O'Brien", true}, {"Mac O'Brian", true}, {"OBrien", false}, {"O Brien", false}};
  for (const auto& r : rows) {
    Row row;
    row.set("CUS:LASTNAME", text(r.lastName));
    Expression e;
    std::string error;
    ASSERT_TRUE(e.compile(filter, row.scope, &error)) << error;
    EXPECT_EQ(e.test(), r.found) << r.lastName;
  }
}

// ---------------------------------------------------------------------------------------------
// Bound names on one thread (the per-thread table has its own test file).

TEST_F(ExprTest, BoundNamesAreLookedUpAtEachEvaluation) {
  std::int64_t first = 75000;
  rt::expr::bindName("datesearch", [&first] { return Value::ofDate(first); });
  BindingScope scope;
  Expression e;
  std::string error;
  ASSERT_TRUE(e.compile("DATESEARCH = 75000", scope, &error)) << error;
  EXPECT_TRUE(e.test());
  first = 75001;
  EXPECT_FALSE(e.test());

  // Binding the name again replaces the first binding.
  rt::expr::bindName("DateSearch", [] { return Value::ofDate(75000); });
  EXPECT_TRUE(e.test());
  ASSERT_NE(rt::expr::findBinding("datesearch"), nullptr);
  EXPECT_EQ((*rt::expr::findBinding("DATESEARCH"))().number, 75000);

  // Once unbound the name reads as a blank text, not as what it pointed to.
  Expression blank;
  ASSERT_TRUE(blank.compile("CLIP(datesearch)", scope, nullptr));
  EXPECT_EQ(blank.evaluate().text, "75000");
  rt::expr::unbindName("datesearch");
  EXPECT_EQ(rt::expr::findBinding("datesearch"), nullptr);
  EXPECT_FALSE(e.test());
  const Value v = blank.evaluate();
  EXPECT_EQ(v.kind, Value::Kind::Text);
  EXPECT_EQ(v.text, "");

  // A name bound nowhere cannot be compiled; unbinding it is harmless.
  rt::expr::unbindName("nothing");
  EXPECT_FALSE(e.compile("nothing = 1", scope, &error));
  EXPECT_NE(error.find("unknown name 'nothing'"), std::string::npos) << error;
}

}  // namespace
