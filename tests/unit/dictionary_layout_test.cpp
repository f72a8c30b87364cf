// The nine data files' layouts: sizes, counts, keys and their flags, offsets, column names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dictionary/files.h"

using rt::store::FieldType;
using rt::store::FileLayout;

namespace {

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The expected shape of one data file: record size in bytes and how many fields, memos and keys
// its layout reports.
struct FileShape {
  dict::FileId id;
  const char* label;
  const char* prefix;
  std::uint32_t recordSize;
  int fields;
  int memos;
  int keys;
};

// Rows are in the same order dict::allFiles returns, which the declaration-order test relies on.
// Prefixes are given in the case the layout reports, such as "COU1"; names are only compared after
// upcasing.
const FileShape kShapes[] = {
    {dict::FileId::Action, "ACTION", "Act", 388, 6, 1, 6},
    {dict::FileId::Assess, "ASSESS", "Ass", 20, 1, 0, 1},
    {dict::FileId::Teams, "TEAMS", "Tea", 80, 1, 0, 1},
    {dict::FileId::Patic, "PATIC", "Pat", 528, 11, 0, 8},
    {dict::FileId::Exercise, "EXERCISE", "Exe", 791, 23, 8, 5},
    {dict::FileId::Courses, "COURSES", "COU1", 60, 1, 0, 1},
    {dict::FileId::Employee, "EMPLOYEE", "Emp", 110, 3, 0, 2},
    {dict::FileId::Customer, "CUSTOMER", "CUS", 1008, 31, 1, 15},
    {dict::FileId::Orders, "ORDERS", "ORD", 525, 18, 2, 9},
};

TEST(DictionaryLayout, AllFilesComeInDeclarationOrder) {
  const auto files = dict::allFiles();
  // The loop indexes kShapes by position, so kFileCount must match the table's nine rows.
  ASSERT_EQ(files.size(), static_cast<std::size_t>(dict::kFileCount));
  for (int i = 0; i < dict::kFileCount; ++i) EXPECT_EQ(files[i], kShapes[i].id) << i;
}

TEST(DictionaryLayout, EachFileHasItsLabelSizeAndCounts) {
  for (const auto& s : kShapes) {
    SCOPED_TRACE(s.label);
    const FileLayout& l = dict::layoutOf(s.id);
    EXPECT_EQ(l.label(), s.label);
    EXPECT_EQ(l.prefix(), s.prefix);
    EXPECT_EQ(l.recordSize(), s.recordSize);
    EXPECT_EQ(l.fieldCount(), s.fields);
    EXPECT_EQ(l.memoCount(), s.memos);
    EXPECT_EQ(l.keyCount(), s.keys);
    // The fields fill the record without gaps.
    const int last = l.fieldCount();
    EXPECT_EQ(l.offset(last) + l.field(last).size, l.recordSize());
  }
}

TEST(DictionaryLayout, LayoutIsBuiltOnceAndShared) {
  // Equal addresses show that layoutOf hands back a reference to one stored layout per file, not a
  // fresh copy on each call.
  for (const auto id : dict::allFiles()) EXPECT_EQ(&dict::layoutOf(id), &dict::layoutOf(id));
}

TEST(DictionaryLayout, NamesCarryTheFilePrefixAndKeyNamesAreUnique) {
  for (const auto id : dict::allFiles()) {
    const FileLayout& l = dict::layoutOf(id);
    SCOPED_TRACE(l.label());
    // For Employee the head is "EMP:". Below, rfind(head, 0) == 0 is a starts-with test.
    const std::string head = upper(l.prefix()) + ":";
    for (int f = 1; f <= l.fieldCount(); ++f) {
      EXPECT_EQ(l.field(f).name.rfind(head, 0), 0u) << l.field(f).name;
      // Field names must already be fully upper case. Memo and key names are checked only after
      // upcasing, so they may be mixed case, as in "Act:Notes".
      EXPECT_EQ(l.field(f).name, upper(l.field(f).name));
    }
    for (int m = 0; m < l.memoCount(); ++m)
      EXPECT_EQ(upper(l.memo(m).name).rfind(head, 0), 0u) << l.memo(m).name;
    // Keys are looked up by name in any case, so a second one with the same name would hide.
    std::set<std::string> keyNames;
    for (int k = 0; k < l.keyCount(); ++k) {
      EXPECT_EQ(upper(l.key(k).name).rfind(head, 0), 0u) << l.key(k).name;
      // insert returns false in .second when an upcased name is already present, which flags a
      // duplicate key name.
      EXPECT_TRUE(keyNames.insert(upper(l.key(k).name)).second) << l.key(k).name;
    }
  }
}

TEST(DictionaryLayout, EveryKeyComponentIsAFieldOfItsFile) {
  for (const auto id : dict::allFiles()) {
    const FileLayout& l = dict::layoutOf(id);
    for (int k = 0; k < l.keyCount(); ++k) {
      const auto& key = l.key(k);
      SCOPED_TRACE(key.name);
      // Key components are field numbers, so each must lie in 1..fieldCount. autoNumber is 0 for
      // none, or a component position no greater than the component count.
      EXPECT_FALSE(key.components.empty());
      for (const int c : key.components) {
        EXPECT_GE(c, 1);
        EXPECT_LE(c, l.fieldCount());
      }
      EXPECT_LE(key.autoNumber, static_cast<int>(key.components.size()));
    }
  }
}

// Key components as written, for the keys whose order matters most or is easiest to get wrong.
TEST(DictionaryLayout, KeyComponentsFollowTheirDeclaredOrder) {
  struct Case {
    dict::FileId file;
    const char* key;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {dict::FileId::Exercise,
       "Exe:Keyassess",
       {"EXE:A1", "EXE:A2", "EXE:A3", "EXE:A4", "EXE:A5", "EXE:A6", "EXE:A7", "EXE:A8", "EXE:A9",
        "EXE:A10"}},
      {dict::FileId::Orders,
       "ORD:KeyCustOrderNumber",
       {"ORD:CUSTNUMBER", "ORD:ORDERNUMBER", "ORD:TRANINIG", "ORD:FOLLOWUP"}},
      {dict::FileId::Action,
       "Act:datekey",
       {"ACT:COMPLETEDDATE", "ACT:DESCRIPTION", "ACT:RESPONSIBILITY", "ACT:EXNAME"}},
      {dict::FileId::Customer, "CUS:keylastname", {"CUS:LASTNAME", "CUS:CUSTNUMBER", "CUS:TEAM"}},
      {dict::FileId::Patic, "Pat:KeyLastName", {"PAT:LASTNAME"}},
      {dict::FileId::Patic, "Pat:keyfirstname", {"PAT:NAME", "PAT:DATE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const FileLayout& l = dict::layoutOf(c.file);
    // Keys are looked up by the mixed-case name as written. A negative index means not found, and
    // the ASSERT then ends the test before key(k) is used.
    const int k = l.keyIndex(c.key);
    ASSERT_GE(k, 0);
    std::vector<std::string> names;
    for (const int f : l.key(k).components) names.push_back(l.field(f).name);
    EXPECT_EQ(names, c.fields);
  }
}

// (key name, auto-numbered component) over all files.
using AutoKey = std::tuple<std::string, int>;

// Collects every key with a nonzero autoNumber and requires exactly these two, so a third
// auto-numbered key anywhere fails the test.
TEST(DictionaryLayout, OnlyMemberNumberAndTrainingRecordKeysAreAutoNumbered) {
  std::set<AutoKey> found;
  for (const auto id : dict::allFiles()) {
    const FileLayout& l = dict::layoutOf(id);
    for (int k = 0; k < l.keyCount(); ++k)
      if (l.key(k).autoNumber != 0) found.insert({l.key(k).name, l.key(k).autoNumber});
  }
  EXPECT_EQ(found, (std::set<AutoKey>{{"CUS:KeyCustNumber", 1}, {"ORD:KeyCustOrderNumber", 4}}));

  const FileLayout& cus = dict::layoutOf(dict::FileId::Customer);
  // components.at(0) checks position 1 and components.at(3) checks position 4. This shows
  // autoNumber counts components from 1, and that the Orders key numbers its last component,
  // FOLLOWUP.
  EXPECT_EQ(cus.key(dict::cus::KeyCustNumber).components.at(0), dict::cus::CUSTNUMBER);
  const FileLayout& ord = dict::layoutOf(dict::FileId::Orders);
  EXPECT_EQ(ord.key(dict::ord::KeyCustOrderNumber).components.at(3), dict::ord::FOLLOWUP);
}

// (key name, unique, optional) of every key that is not a plain dup key.
using KeyFlags = std::tuple<std::string, bool, bool>;

// Keys that are neither unique nor optional are skipped. CUS:KeyCustNumber and
// ORD:KeyCustOrderNumber are both unique and optional, while the other three carry one flag each.
TEST(DictionaryLayout, UniqueAndOptionalFlagsMatchTheFileTables) {
  std::set<KeyFlags> found;
  for (const auto id : dict::allFiles()) {
    const FileLayout& l = dict::layoutOf(id);
    for (int k = 0; k < l.keyCount(); ++k) {
      const auto& key = l.key(k);
      if (key.unique || key.optional) found.insert({key.name, key.unique, key.optional});
    }
  }
  const std::set<KeyFlags> expected{
      {"Exe:keyname", true, false},           {"CUS:KeyCustNumber", true, true},
      {"CUS:KeyFullName", false, true},       {"CUS:typeh", false, true},
      {"ORD:KeyCustOrderNumber", true, true},
  };
  EXPECT_EQ(found, expected);
}

// Offsets worked out by hand from the field sizes that precede each field.
TEST(DictionaryLayout, FieldOffsetsFollowThePrecedingSizes) {
  struct Case {
    dict::FileId file;
    int field;
    const char* name;
    FieldType type;
    std::uint32_t offset;
    std::uint32_t size;
  };
  // PHONETYPE_COPY at 1000 with size 8 ends at 1008, Customer's record size, so it is that file's
  // last field. Exercise NAME at 751 plus 40 likewise reaches 791.
  const Case cases[] = {
      {dict::FileId::Action, dict::act::ENTRYDATE, "ACT:ENTRYDATE", FieldType::Date, 0, 4},
      {dict::FileId::Action, dict::act::COMPLETEDDATE, "ACT:COMPLETEDDATE", FieldType::Date, 384,
       4},
      // 100 + 100 + 20 + 40 + 60 + 40
      {dict::FileId::Patic, dict::pat::CUSNUMBER, "PAT:CUSNUMBER", FieldType::Long, 360, 4},
      {dict::FileId::Patic, dict::pat::NAME, "PAT:NAME", FieldType::String, 468, 60},
      // EMPHOTO 255, REF 20, A3 20, A2 20
      {dict::FileId::Exercise, dict::exe::A1, "EXE:A1", FieldType::String, 315, 20},
      {dict::FileId::Exercise, dict::exe::DATE, "EXE:DATE", FieldType::Date, 707, 4},
      {dict::FileId::Exercise, dict::exe::NAME, "EXE:NAME", FieldType::String, 751, 40},
      {dict::FileId::Employee, dict::emp::NAME, "EMP:NAME", FieldType::String, 80, 30},
      // 80 + 12 + 20 + 20 + 3 + 30 + 6 + 60 + 5 + 60 + 100 + 40 + 100
      {dict::FileId::Customer, dict::cus::CUSTNUMBER, "CUS:CUSTNUMBER", FieldType::Long, 536, 4},
      {dict::FileId::Customer, dict::cus::MI, "CUS:MI", FieldType::String, 710, 1},
      {dict::FileId::Customer, dict::cus::PHONETYPE_COPY, "CUS:PHONETYPE_COPY", FieldType::String,
       1000, 8},
      {dict::FileId::Orders, dict::ord::CUSTNUMBER, "ORD:CUSTNUMBER", FieldType::Long, 251, 4},
      {dict::FileId::Orders, dict::ord::ORDERDATE, "ORD:ORDERDATE", FieldType::Long, 289, 4},
      {dict::FileId::Orders, dict::ord::FOLLOWUP, "ORD:FOLLOWUP", FieldType::Date, 463, 4},
      {dict::FileId::Orders, dict::ord::ORDERSHIPPED, "ORD:ORDERSHIPPED", FieldType::Byte, 504, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileLayout& l = dict::layoutOf(c.file);
    // The name lookup must give the same number as the constant before that number is used to read
    // the field's type, offset and size.
    ASSERT_EQ(l.fieldNumber(c.name), c.field);
    EXPECT_EQ(l.field(c.field).type, c.type);
    EXPECT_EQ(l.offset(c.field), c.offset);
    EXPECT_EQ(l.field(c.field).size, c.size);
  }
}

// Unlike fields, memos are indexed from 0. The ASSERT_LT keeps memo() from being called past the
// end.
TEST(DictionaryLayout, MemosHaveTheirNamesAndSizes) {
  struct Case {
    dict::FileId file;
    int index;
    const char* name;
    std::uint32_t size;
  };
  // The Action, Exercise, Customer and Orders rows here total the 1, 8, 1 and 2 memos in kShapes,
  // so every memo in the files is checked.
  const Case cases[] = {
      {dict::FileId::Action, dict::act::NOTES_MEMO, "Act:Notes", 2000},
      {dict::FileId::Exercise, dict::exe::OBJECTIVES_MEMO, "Exe:Objectives", 10000},
      {dict::FileId::Exercise, dict::exe::ROLEPLAYERS_MEMO, "Exe:RolePlayers", 1000},
      {dict::FileId::Exercise, dict::exe::ASSESSMENT_MEMO, "Exe:Assessment", 10000},
      {dict::FileId::Exercise, dict::exe::OBSERVATIONS_MEMO, "Exe:Observations", 10000},
      {dict::FileId::Exercise, dict::exe::IMPROVEMENTOPOS_MEMO, "Exe:ImprovementOpos", 10000},
      {dict::FileId::Exercise, dict::exe::ACTIONITEMS_MEMO, "Exe:ActionItems", 2000},
      {dict::FileId::Exercise, dict::exe::PARTICIPANTS_MEMO, "Exe:Participants", 2000},
      {dict::FileId::Exercise, dict::exe::SCENARIO_MEMO, "Exe:Scenario", 20000},
      {dict::FileId::Customer, dict::cus::NOTES_MEMO, "CUS:NOTES", 10000},
      {dict::FileId::Orders, dict::ord::ORDERNOTE_MEMO, "ORD:OrderNote", 1000},
      {dict::FileId::Orders, dict::ord::NOTES_MEMO, "ORD:NOTES", 2000},
  };
  for (const auto& c : cases) {
    const FileLayout& l = dict::layoutOf(c.file);
    ASSERT_LT(c.index, l.memoCount()) << c.name;
    EXPECT_EQ(l.memo(c.index).name, c.name);
    EXPECT_EQ(l.memo(c.index).size, c.size) << c.name;
  }
}

// The key constants other code uses name the keys they say.
TEST(DictionaryLayout, KeyConstantsNameTheirKeys) {
  // Key constants are 0-based indexes into the file's keys; an index past keyCount stops the test
  // before key() is called.
  struct Case {
    dict::FileId file;
    int index;
    const char* name;
  };
  const Case cases[] = {
      {dict::FileId::Action, dict::act::DescriptionofActionkey, "Act:DescriptionofActionkey"},
      {dict::FileId::Action, dict::act::datekey, "Act:datekey"},
      {dict::FileId::Assess, dict::ass::assesskey, "Ass:assesskey"},
      {dict::FileId::Teams, dict::tea::teamkey, "Tea:teamkey"},
      {dict::FileId::Patic, dict::pat::keyfirstname, "Pat:keyfirstname"},
      {dict::FileId::Exercise, dict::exe::keyname, "Exe:keyname"},
      {dict::FileId::Courses, dict::cou1::keycourses, "cou1:keycourses"},
      {dict::FileId::Employee, dict::emp::keyname, "Emp:keyname"},
      {dict::FileId::Customer, dict::cus::ACTIVEKEY, "CUS:ACTIVEKEY"},
      {dict::FileId::Customer, dict::cus::KeyCustNumber, "CUS:KeyCustNumber"},
      {dict::FileId::Customer, dict::cus::StateKey, "CUS:StateKey"},
      {dict::FileId::Orders, dict::ord::inactivekey, "ORD:inactivekey"},
      {dict::FileId::Orders, dict::ord::KeyCustOrderNumber, "ORD:KeyCustOrderNumber"},
      {dict::FileId::Orders, dict::ord::keycustomer, "ORD:keycustomer"},
  };
  for (const auto& c : cases) {
    const FileLayout& l = dict::layoutOf(c.file);
    ASSERT_LT(c.index, l.keyCount()) << c.name;
    EXPECT_EQ(l.key(c.index).name, c.name);
  }
}

// Fields and memos become the columns of one table, so no two may share a name in any case.
TEST(DictionaryLayout, ColumnNamesAreUniqueWithinEachFile) {
  // Uniqueness is checked on columnName and memoColumnName rather than on field names, and
  // compared upper case.
  for (const auto id : dict::allFiles()) {
    const FileLayout& l = dict::layoutOf(id);
    std::set<std::string> seen;
    for (int f = 1; f <= l.fieldCount(); ++f)
      EXPECT_TRUE(seen.insert(upper(l.columnName(f))).second) << l.field(f).name;
    for (int m = 0; m < l.memoCount(); ++m)
      EXPECT_TRUE(seen.insert(upper(l.memoColumnName(m))).second) << l.memo(m).name;
    // After every insert succeeds, the set size equals fields plus memos, confirming one column
    // per field and memo.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(l.fieldCount() + l.memoCount())) << l.label();
  }
}

}  // namespace
