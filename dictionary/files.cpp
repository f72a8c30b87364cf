/*
 * Describes nine stored files as constant tables of fields, memos and keys, and turns each table
 * into the store's layout for that file. Static assertions check the tables while compiling: rows
 * numbered in order, names under the file's prefix, key components packed at the front and naming
 * the file's own fields, and the file table in FileId order. toDef copies one file's rows into a
 * FileDef, adding to a key the fields and memos that kCarried lists for it. layouts builds all
 * nine once, in table order, and layoutOf then uses a FileId as the index into them, which the
 * order check makes valid.
 */
#include "dictionary/files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dict {

namespace {

using rt::store::FieldType;

// The files are written down as constant tables; the layouts are made from them once. Every row
// carries the number its constant in files.h gives it, so that a constant and its row can never
// drift apart without the build noticing (see wellFormed below).

struct FieldRow {
  // Position in the file's field list, counted from 1; wellFormed rejects a row whose number
  // differs from that position.
  int number;
  std::string_view name;
  FieldType type;
  // Width handed to the store: the given length for text, 4 for Long and Date, 1 for Byte;
  // wellFormed rejects 0.
  std::uint32_t size;
};

// These helpers fix the type and size for each kind of field, so a table row states only what
// varies; only text takes a size.
constexpr FieldRow text(int number, std::string_view name, std::uint32_t size) {
  return {number, name, FieldType::String, size};
}
constexpr FieldRow longField(int number, std::string_view name) {
  return {number, name, FieldType::Long, 4};
}
constexpr FieldRow byteField(int number, std::string_view name) {
  return {number, name, FieldType::Byte, 1};
}
constexpr FieldRow date(int number, std::string_view name) {
  return {number, name, FieldType::Date, 4};
}

struct MemoRow {
  // Counted from 0, unlike field numbers; wellFormed checks it against the row's position in the
  // memo table.
  int index;
  std::string_view name;
  std::uint32_t size;
};

// toDef reads two flags from this: Unique and UniqueOpt make the key unique, and DupOpt and
// UniqueOpt make it optional.
enum class Kind { Dup, Unique, DupOpt, UniqueOpt };

// Largest number of components a key may have; Exercise's Keyassess uses all ten.
constexpr std::size_t kMaxComponents = 10;

struct KeyRow {
  int index;
  std::string_view name;
  std::array<int, kMaxComponents> components;  // field numbers, the unused ones 0
  Kind kind;
  // 0 means no auto-numbered component; wellFormed allows 0 up to the component count, so
  // CUS:KeyCustNumber's 1 names its only component, CUSTNUMBER.
  int autoNumber = 0;  // the auto-numbered component, from 1
};

struct FileRow {
  FileId id;
  std::string_view label;
  std::string_view prefix;
  // Spans over the per-file tables; a file with no memos passes {}, an empty span, which the loops
  // in wellFormed and toDef simply skip.
  std::span<const FieldRow> fields;
  std::span<const MemoRow> memos;
  std::span<const KeyRow> keys;
};

// Action ------------------------------------------------------------------------------------

constexpr FieldRow kActionFields[] = {
    date(act::ENTRYDATE, "ACT:ENTRYDATE"),
    text(act::EXNAME, "ACT:EXNAME", 40),
    text(act::DESCRIPTIONOFACTION, "ACT:DESCRIPTIONOFACTION", 200),
    text(act::DESCRIPTION, "ACT:DESCRIPTION", 100),
    text(act::RESPONSIBILITY, "ACT:RESPONSIBILITY", 40),
    date(act::COMPLETEDDATE, "ACT:COMPLETEDDATE"),
};

constexpr MemoRow kActionMemos[] = {
    {act::NOTES_MEMO, "Act:Notes", 2000},
};

// Key indexes count from 0 and must match the row's position. A brace list shorter than
// kMaxComponents leaves the remaining slots 0, which is how unused components are written.
constexpr KeyRow kActionKeys[] = {
    {act::DescriptionofActionkey,
     "Act:DescriptionofActionkey",
     {act::DESCRIPTIONOFACTION},
     Kind::Dup},
    {act::Descriptionkey, "Act:Descriptionkey", {act::DESCRIPTION}, Kind::Dup},
    {act::responsibilitykey, "Act:responsibilitykey", {act::RESPONSIBILITY}, Kind::Dup},
    {act::entrydatekey, "Act:entrydatekey", {act::ENTRYDATE, act::DESCRIPTION}, Kind::Dup},
    {act::exnamekey, "Act:exnamekey", {act::EXNAME, act::COMPLETEDDATE}, Kind::Dup},
    {act::datekey,
     "Act:datekey",
     {act::COMPLETEDDATE, act::DESCRIPTION, act::RESPONSIBILITY, act::EXNAME},
     Kind::Dup},
};

// Assess ------------------------------------------------------------------------------------

constexpr FieldRow kAssessFields[] = {
    text(ass::CRITERIA, "ASS:CRITERIA", 20),
};

constexpr KeyRow kAssessKeys[] = {
    {ass::assesskey, "Ass:assesskey", {ass::CRITERIA}, Kind::Dup},
};

// Teams -------------------------------------------------------------------------------------

constexpr FieldRow kTeamsFields[] = {
    text(tea::TEAMS, "TEA:TEAMS", 80),
};

constexpr KeyRow kTeamsKeys[] = {
    {tea::teamkey, "Tea:teamkey", {tea::TEAMS}, Kind::Dup},
};

// Patic -------------------------------------------------------------------------------------

constexpr FieldRow kPaticFields[] = {
    text(pat::EMAIL, "PAT:EMAIL", 100),
    text(pat::COMPANY, "PAT:COMPANY", 100),
    text(pat::EXTEAM, "PAT:EXTEAM", 20),
    text(pat::TEAM, "PAT:TEAM", 40),
    text(pat::POSITION, "PAT:POSITION", 60),
    text(pat::EXNAME, "PAT:EXNAME", 40),
    longField(pat::CUSNUMBER, "PAT:CUSNUMBER"),
    text(pat::FIRSTNAME, "PAT:FIRSTNAME", 40),
    text(pat::LASTNAME, "PAT:LASTNAME", 60),
    date(pat::DATE, "PAT:DATE"),
    text(pat::NAME, "PAT:NAME", 60),
};

constexpr KeyRow kPaticKeys[] = {
    {pat::exteamkey, "Pat:exteamkey", {pat::EXTEAM}, Kind::Dup},
    {pat::KeyTeam, "Pat:KeyTeam", {pat::TEAM, pat::NAME}, Kind::Dup},
    {pat::keyposition, "Pat:keyposition", {pat::POSITION}, Kind::Dup},
    {pat::keynames, "Pat:keynames", {pat::EXNAME, pat::NAME}, Kind::Dup},
    {pat::keydate, "Pat:keydate", {pat::DATE}, Kind::Dup},
    {pat::KeyLastName, "Pat:KeyLastName", {pat::LASTNAME}, Kind::Dup},
    {pat::keycustnumber, "Pat:keycustnumber", {pat::CUSNUMBER}, Kind::Dup},
    {pat::keyfirstname, "Pat:keyfirstname", {pat::NAME, pat::DATE}, Kind::Dup},
};

// Exercise ----------------------------------------------------------------------------------

constexpr FieldRow kExerciseFields[] = {
    text(exe::EMPHOTO, "EXE:EMPHOTO", 255),
    text(exe::REF, "EXE:REF", 20),
    text(exe::A3, "EXE:A3", 20),
    text(exe::A2, "EXE:A2", 20),
    text(exe::A1, "EXE:A1", 20),
    text(exe::A4, "EXE:A4", 20),
    text(exe::A5, "EXE:A5", 20),
    text(exe::A6, "EXE:A6", 20),
    text(exe::A7, "EXE:A7", 20),
    text(exe::A8, "EXE:A8", 20),
    text(exe::A9, "EXE:A9", 20),
    text(exe::A10, "EXE:A10", 20),
    text(exe::TEAM, "EXE:TEAM", 20),
    text(exe::ASSET, "EXE:ASSET", 40),
    text(exe::LOCATION, "EXE:LOCATION", 40),
    text(exe::COORDINATOR, "EXE:COORDINATOR", 40),
    text(exe::START, "EXE:START", 6),
    text(exe::STOP, "EXE:STOP", 6),
    text(exe::ROOMSUTILIZED, "EXE:ROOMSUTILIZED", 40),
    text(exe::RESPONSIBILITY, "EXE:RESPONSIBILITY", 40),
    date(exe::DATE, "EXE:DATE"),
    text(exe::TYPE, "EXE:TYPE", 40),
    text(exe::NAME, "EXE:NAME", 40),
};

// Memo sizes here run up to 20000, far beyond any text field; wellFormed only requires that they
// be nonzero.
constexpr MemoRow kExerciseMemos[] = {
    {exe::OBJECTIVES_MEMO, "Exe:Objectives", 10000},
    {exe::ROLEPLAYERS_MEMO, "Exe:RolePlayers", 1000},
    {exe::ASSESSMENT_MEMO, "Exe:Assessment", 10000},
    {exe::OBSERVATIONS_MEMO, "Exe:Observations", 10000},
    {exe::IMPROVEMENTOPOS_MEMO, "Exe:ImprovementOpos", 10000},
    {exe::ACTIONITEMS_MEMO, "Exe:ActionItems", 2000},
    {exe::PARTICIPANTS_MEMO, "Exe:Participants", 2000},
    {exe::SCENARIO_MEMO, "Exe:Scenario", 20000},
};

// Keyassess fills all ten component slots; keynames and keyname both sort on NAME alone and differ
// only in that keyname is unique.
constexpr KeyRow kExerciseKeys[] = {
    {exe::Keyassess,
     "Exe:Keyassess",
     {exe::A1, exe::A2, exe::A3, exe::A4, exe::A5, exe::A6, exe::A7, exe::A8, exe::A9, exe::A10},
     Kind::Dup},
    {exe::teamkey, "Exe:teamkey", {exe::TEAM}, Kind::Dup},
    {exe::keynames, "Exe:keynames", {exe::NAME}, Kind::Dup},
    {exe::keydate, "Exe:keydate", {exe::DATE, exe::NAME}, Kind::Dup},
    {exe::keyname, "Exe:keyname", {exe::NAME}, Kind::Unique},
};

// Courses -----------------------------------------------------------------------------------

constexpr FieldRow kCoursesFields[] = {
    text(cou1::COURSES, "COU1:COURSES", 60),
};

// The names here start with lower-case cou1 while the prefix is COU1; hasPrefix compares without
// regard to case, so these rows pass.
constexpr KeyRow kCoursesKeys[] = {
    {cou1::keycourses, "cou1:keycourses", {cou1::COURSES}, Kind::Dup},
};

// Employee ----------------------------------------------------------------------------------

constexpr FieldRow kEmployeeFields[] = {
    text(emp::LASTNAME, "EMP:LASTNAME", 40),
    text(emp::FIRSTNAME, "EMP:FIRSTNAME", 40),
    text(emp::NAME, "EMP:NAME", 30),
};

constexpr KeyRow kEmployeeKeys[] = {
    {emp::keylastname, "Emp:keylastname", {emp::LASTNAME}, Kind::Dup},
    {emp::keyname, "Emp:keyname", {emp::NAME}, Kind::Dup},
};

// Customer ----------------------------------------------------------------------------------

constexpr FieldRow kCustomerFields[] = {
    text(cus::CURRENTPOSITION, "CUS:CURRENTPOSITION", 80),
    text(cus::TEAM, "CUS:TEAM", 12),
    text(cus::ACTIVEMEMBER, "CUS:ACTIVEMEMBER", 20),
    text(cus::INDUSTRYSECTOR, "CUS:INDUSTRYSECTOR", 20),
    text(cus::POTENCIAL, "CUS:POTENCIAL", 3),
    text(cus::EMPLOYEE, "CUS:EMPLOYEE", 30),
    text(cus::TITLE, "CUS:TITLE", 6),
    text(cus::EMAIL, "CUS:EMAIL", 60),
    text(cus::OVERDUE, "CUS:OVERDUE", 5),
    text(cus::WEB, "CUS:WEB", 60),
    text(cus::POSITION, "CUS:POSITION", 100),
    text(cus::SECTOR, "CUS:SECTOR", 40),
    text(cus::PICTUREFILE, "CUS:PICTUREFILE", 100),
    longField(cus::CUSTNUMBER, "CUS:CUSTNUMBER"),
    text(cus::TYPE, "CUS:TYPE", 20),
    text(cus::COUNTRY, "CUS:COUNTRY", 30),
    text(cus::COMPANY, "CUS:COMPANY", 100),
    text(cus::FIRSTNAME, "CUS:FIRSTNAME", 20),
    text(cus::MI, "CUS:MI", 1),
    text(cus::LASTNAME, "CUS:LASTNAME", 25),
    text(cus::ADDRESS1, "CUS:ADDRESS1", 80),
    text(cus::ADDRESS2, "CUS:ADDRESS2", 80),
    text(cus::CITY, "CUS:CITY", 25),
    text(cus::STATE, "CUS:STATE", 5),
    text(cus::ZIPCODE, "CUS:ZIPCODE", 10),
    text(cus::PHONENUMBER, "CUS:PHONENUMBER", 20),
    text(cus::EXTENSION, "CUS:EXTENSION", 8),
    text(cus::EXTENSION_COPY, "CUS:EXTENSION_COPY", 8),
    text(cus::PHONENUMBER_COPY, "CUS:PHONENUMBER_COPY", 20),
    text(cus::PHONETYPE, "CUS:PHONETYPE", 8),
    text(cus::PHONETYPE_COPY, "CUS:PHONETYPE_COPY", 8),
};

constexpr MemoRow kCustomerMemos[] = {
    {cus::NOTES_MEMO, "CUS:NOTES", 10000},
};

// KeyCustNumber is UniqueOpt with autoNumber 1, so toDef makes it unique, optional and
// auto-numbered on CUSTNUMBER; kCarried also gives it ACTIVEMEMBER.
constexpr KeyRow kCustomerKeys[] = {
    {cus::Positionkey, "CUS:Positionkey", {cus::CURRENTPOSITION}, Kind::Dup},
    {cus::yeamskey, "CUS:yeamskey", {cus::TEAM, cus::LASTNAME}, Kind::Dup},
    {cus::keylastname, "CUS:keylastname", {cus::LASTNAME, cus::CUSTNUMBER, cus::TEAM}, Kind::Dup},
    {cus::keyfirstname, "CUS:keyfirstname", {cus::FIRSTNAME}, Kind::Dup},
    {cus::ACTIVEKEY, "CUS:ACTIVEKEY", {cus::ACTIVEMEMBER, cus::LASTNAME}, Kind::Dup},
    {cus::potencialkey, "CUS:potencialkey", {cus::POTENCIAL, cus::COMPANY}, Kind::Dup},
    {cus::keysector, "CUS:keysector", {cus::INDUSTRYSECTOR}, Kind::Dup},
    {cus::keyemployee, "CUS:keyemployee", {cus::EMPLOYEE}, Kind::Dup},
    {cus::countrykey, "CUS:countrykey", {cus::COUNTRY}, Kind::Dup},
    {cus::KeyCustNumber, "CUS:KeyCustNumber", {cus::CUSTNUMBER}, Kind::UniqueOpt, 1},
    {cus::KeyFullName, "CUS:KeyFullName", {cus::LASTNAME, cus::FIRSTNAME, cus::MI}, Kind::DupOpt},
    {cus::KeyCompany, "CUS:KeyCompany", {cus::COMPANY, cus::LASTNAME, cus::TYPE}, Kind::Dup},
    {cus::typeh, "CUS:typeh", {cus::TYPE}, Kind::DupOpt},
    {cus::KeyZipCode, "CUS:KeyZipCode", {cus::ZIPCODE}, Kind::Dup},
    {cus::StateKey, "CUS:StateKey", {cus::STATE}, Kind::Dup},
};

// Orders ------------------------------------------------------------------------------------

constexpr FieldRow kOrdersFields[] = {
    text(ord::ACTIVE, "ORD:ACTIVE", 6),
    text(ord::INSTRUCTOR, "ORD:INSTRUCTOR", 60),
    text(ord::TRANINIG, "ORD:TRANINIG", 60),
    text(ord::NAME, "ORD:NAME", 120),
    text(ord::FOLLOWUPCOMPLETE, "ORD:FOLLOWUPCOMPLETE", 5),
    longField(ord::CUSTNUMBER, "ORD:CUSTNUMBER"),
    text(ord::COUNTRY, "ORD:COUNTRY", 30),
    longField(ord::ORDERNUMBER, "ORD:ORDERNUMBER"),
    longField(ord::ORDERDATE, "ORD:ORDERDATE"),
    text(ord::SHIPTONAME, "ORD:SHIPTONAME", 100),
    text(ord::SHIPADDRESS1, "ORD:SHIPADDRESS1", 35),
    text(ord::SHIPADDRESS2, "ORD:SHIPADDRESS2", 35),
    date(ord::FOLLOWUP, "ORD:FOLLOWUP"),
    text(ord::SHIPCITY, "ORD:SHIPCITY", 25),
    text(ord::SHIPSTATE, "ORD:SHIPSTATE", 2),
    text(ord::SHIPZIP, "ORD:SHIPZIP", 10),
    byteField(ord::ORDERSHIPPED, "ORD:ORDERSHIPPED"),
    text(ord::PONUMBER, "ORD:PONUMBER", 20),
};

constexpr MemoRow kOrdersMemos[] = {
    {ord::ORDERNOTE_MEMO, "ORD:OrderNote", 1000},
    {ord::NOTES_MEMO, "ORD:NOTES", 2000},
};

// KeyCustOrderNumber is the only unique key here; its autoNumber of 4 equals its component count,
// the largest value wellFormed accepts.
constexpr KeyRow kOrdersKeys[] = {
    {ord::inactivekey, "ORD:inactivekey", {ord::FOLLOWUP, ord::NAME}, Kind::Dup},
    {ord::activekey, "ORD:activekey", {ord::ACTIVE}, Kind::Dup},
    {ord::instructorkey, "ORD:instructorkey", {ord::INSTRUCTOR}, Kind::Dup},
    {ord::namekey, "ORD:namekey", {ord::NAME, ord::FOLLOWUP}, Kind::Dup},
    {ord::trainingkey, "ORD:trainingkey", {ord::TRANINIG, ord::NAME}, Kind::Dup},
    {ord::followupkey, "ORD:followupkey", {ord::FOLLOWUP, ord::CUSTNUMBER}, Kind::Dup},
    {ord::followupkeycomplete,
     "ORD:followupkeycomplete",
     {ord::FOLLOWUPCOMPLETE, ord::FOLLOWUP, ord::CUSTNUMBER},
     Kind::Dup},
    {ord::KeyCustOrderNumber,
     "ORD:KeyCustOrderNumber",
     {ord::CUSTNUMBER, ord::ORDERNUMBER, ord::TRANINIG, ord::FOLLOWUP},
     Kind::UniqueOpt,
     4},
    {ord::keycustomer,
     "ORD:keycustomer",
     {ord::CUSTNUMBER, ord::FOLLOWUP, ord::FOLLOWUPCOMPLETE},
     Kind::Dup},
};

// Keys whose order a large list reads, with the fields and memos it shows and carries: the
// member hub's training list in name order ("All" and the active members' tabs), and the
// member each of its rows joins. Each gets a second index that holds them too.
struct CarryRow {
  FileId file;
  // Compared with KeyRow::index; toDef finds a row by this number together with the file.
  int key;
  std::array<int, kMaxComponents> fields;  // field numbers, the unused ones 0
  // -1 marks an unused slot because 0 is a valid memo index, whereas field numbers start at 1 and
  // so leave 0 free.
  std::array<int, 2> memos;                // memo indexes, the unused ones -1
};

// Each row names one key of one file. toDef scans the whole list for every key, so a second row
// for the same key would add its fields and memos as well.
constexpr CarryRow kCarried[] = {
    {FileId::Orders,
     ord::namekey,
     {ord::NAME, ord::FOLLOWUP, ord::TRANINIG, ord::INSTRUCTOR, ord::CUSTNUMBER,
      ord::FOLLOWUPCOMPLETE, ord::ACTIVE},
     {ord::NOTES_MEMO, -1}},
    {FileId::Customer, cus::KeyCustNumber, {cus::ACTIVEMEMBER}, {-1, -1}},
};

// The nine files, in the order of FileId.
constexpr FileRow kFiles[] = {
    {FileId::Action, "ACTION", "Act", kActionFields, kActionMemos, kActionKeys},
    {FileId::Assess, "ASSESS", "Ass", kAssessFields, {}, kAssessKeys},
    {FileId::Teams, "TEAMS", "Tea", kTeamsFields, {}, kTeamsKeys},
    {FileId::Patic, "PATIC", "Pat", kPaticFields, {}, kPaticKeys},
    {FileId::Exercise, "EXERCISE", "Exe", kExerciseFields, kExerciseMemos, kExerciseKeys},
    {FileId::Courses, "COURSES", "COU1", kCoursesFields, {}, kCoursesKeys},
    {FileId::Employee, "EMPLOYEE", "Emp", kEmployeeFields, {}, kEmployeeKeys},
    {FileId::Customer, "CUSTOMER", "CUS", kCustomerFields, kCustomerMemos, kCustomerKeys},
    {FileId::Orders, "ORDERS", "ORD", kOrdersFields, kOrdersMemos, kOrdersKeys},
};

// Compile-time checks of the tables ---------------------------------------------------------

constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// "PREFIX:" at the start of name, in any case.
constexpr bool hasPrefix(std::string_view name, std::string_view prefix) {
  // A name needs at least one character after "PREFIX:". For prefix "Act" it must be longer than 4
  // with ':' at index 3, so "ACT:" alone fails.
  if (name.size() <= prefix.size() + 1 || name[prefix.size()] != ':') return false;
  // The comparison ignores ASCII case only; digits such as the 1 in "cou1" pass through upperAscii
  // unchanged.
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (upperAscii(name[i]) != upperAscii(prefix[i])) return false;
  return true;
}

// Applied to field names only; memo and key names such as "Act:Notes" may be mixed case.
constexpr bool isUpper(std::string_view name) {
  return std::ranges::none_of(name, [](char c) { return c >= 'a' && c <= 'z'; });
}

// Counts nonzero slots wherever they sit; wellFormed then requires them at the front, so the count
// is also the length of the used part.
constexpr int componentCount(const KeyRow& key) {
  return static_cast<int>(std::ranges::count_if(key.components, [](int c) { return c != 0; }));
}

// Returns false at the first bad row without naming it; the static_assert below turns that into
// one build error covering all files.
constexpr bool wellFormed(const FileRow& file) {
  const int fieldCount = static_cast<int>(file.fields.size());
  for (int i = 0; i < fieldCount; ++i) {
    const FieldRow& f = file.fields[i];
    // For example, the third row of kActionFields must carry number 3, and a text field of size 0
    // is rejected here.
    if (f.number != i + 1 || !hasPrefix(f.name, file.prefix) || !isUpper(f.name) || f.size == 0)
      return false;
  }
  for (std::size_t i = 0; i < file.memos.size(); ++i) {
    const MemoRow& m = file.memos[i];
    if (m.index != static_cast<int>(i) || !hasPrefix(m.name, file.prefix) || m.size == 0)
      return false;
  }
  for (std::size_t i = 0; i < file.keys.size(); ++i) {
    const KeyRow& k = file.keys[i];
    if (k.index != static_cast<int>(i) || !hasPrefix(k.name, file.prefix)) return false;
    const int n = componentCount(k);
    // A key with no components fails, as does an autoNumber beyond the count: {ENTRYDATE,
    // DESCRIPTION} allows 0, 1 or 2.
    if (n == 0 || k.autoNumber < 0 || k.autoNumber > n) return false;
    for (int c = 0; c < static_cast<int>(kMaxComponents); ++c) {
      // For components {5, 0, 3}, n is 2, but slot 1 holds 0, which is below 1, so the row fails;
      // slot 2 would fail too for not being 0.
      const int field = k.components[c];
      // Components are packed at the front and name fields of this file.
      if (c < n ? (field < 1 || field > fieldCount) : field != 0) return false;
    }
  }
  return true;
}

constexpr bool inDeclarationOrder() {
  // kAllFiles is also what allFiles returns. The table must list the same ids in the same order,
  // and each id's value must equal its position, because layoutOf depends on that.
  if (std::size(kFiles) != kAllFiles.size()) return false;
  for (std::size_t i = 0; i < kAllFiles.size(); ++i)
    if (kFiles[i].id != kAllFiles[i] || static_cast<std::size_t>(kFiles[i].id) != i) return false;
  return true;
}

static_assert(inDeclarationOrder(), "the file table must follow FileId");
static_assert(std::ranges::all_of(kFiles, wellFormed),
              "a file table has a misnumbered row, a foreign prefix or a bad key component");

// Building the layouts ----------------------------------------------------------------------

rt::store::FileDef toDef(const FileRow& row) {
  rt::store::FileDef def;
  def.label = std::string(row.label);
  def.prefix = std::string(row.prefix);
  for (const FieldRow& f : row.fields) def.fields.push_back({std::string(f.name), f.type, f.size});
  for (const MemoRow& m : row.memos) def.memos.push_back({std::string(m.name), m.size});
  for (const KeyRow& k : row.keys) {
    rt::store::KeyDef key;
    key.name = std::string(k.name);
    // Only the first n slots are copied, and that is the whole key because wellFormed has proved
    // the components are packed.
    key.components.assign(k.components.begin(), k.components.begin() + componentCount(k));
    key.unique = k.kind == Kind::Unique || k.kind == Kind::UniqueOpt;
    key.optional = k.kind == Kind::DupOpt || k.kind == Kind::UniqueOpt;
    key.autoNumber = k.autoNumber;
    // Orders' namekey gains seven carried fields and memo NOTES_MEMO this way; Customer's
    // KeyCustNumber gains ACTIVEMEMBER and no memo.
    for (const CarryRow& c : kCarried) {
      if (c.file != row.id || c.key != k.index) continue;
      // The table's fillers are dropped here: 0 among fields and negative values among memos.
      for (int f : c.fields)
        if (f != 0) key.carried.push_back(f);
      for (int m : c.memos)
        if (m >= 0) key.carriedMemos.push_back(m);
    }
    def.keys.push_back(std::move(key));
  }
  return def;
}

const std::vector<rt::store::FileLayout>& layouts() {
  // Built on first use; a function-local static is made once even when threads race for it.
  static const std::vector<rt::store::FileLayout> all = [] {
    std::vector<rt::store::FileLayout> v;
    // One layout per file, in kFiles order, so a file's position in the vector equals its FileId
    // value.
    v.reserve(std::size(kFiles));
    for (const FileRow& row : kFiles) v.emplace_back(toDef(row));
    return v;
  }();
  return all;
}

}  // namespace

// Has no range check: id must be one of the nine FileId values, whose values index within the
// vector.
const rt::store::FileLayout& layoutOf(FileId id) { return layouts()[static_cast<std::size_t>(id)]; }

// The same ids in the same order as the layouts, which the inDeclarationOrder assertion
// guarantees.
std::span<const FileId> allFiles() { return kAllFiles; }

}  // namespace dict
