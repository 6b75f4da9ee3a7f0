// The registry behind the scripts' tables and lists.
#include "script_test_support.h"

namespace korvane::script::testing {
namespace {

// Visits the list from its start: the handles NextTable / GetTable give.
std::vector<std::int32_t> iterate(ScriptTables& t, std::int32_t list) {
  std::vector<std::int32_t> seen;
  t.resetListIteration(list);
  while (t.nextTable(list) != 0) seen.push_back(t.getTable(list));
  return seen;
}

TEST(Tables, EntriesKeepTheirKindAndKeysTheirCase) {
  ScriptTables t;
  const std::int32_t table = t.createTable();
  t.setString(table, "name", "Anna");
  t.setInteger(table, "score", 12);
  EXPECT_EQ(t.getInteger(table, "name"), 0);
  EXPECT_EQ(t.getString(table, "score"), "");
  EXPECT_EQ(t.getInteger(table, "missing"), 0);
  EXPECT_EQ(t.getString(table, "missing"), "");

  t.setInteger(table, "x", 5);
  t.setString(table, "x", "five");  // now a string entry
  EXPECT_EQ(t.getString(table, "x"), "five");
  EXPECT_EQ(t.getInteger(table, "x"), 0);
  t.setInteger(table, "x", 6);
  EXPECT_EQ(t.getInteger(table, "x"), 6);

  t.setInteger(table, "Key", 1);
  t.setInteger(table, "key", 2);
  EXPECT_EQ(t.getInteger(table, "Key"), 1);
  EXPECT_EQ(t.getInteger(table, "key"), 2);
  t.freeTable(table);  // with its texts (ASan checks nothing leaks)
  EXPECT_EQ(t.liveCount(), 0u);
}

TEST(Tables, ListsIterateInsertAndRemoveAroundTheCurrentElement) {
  ScriptTables t;
  const std::int32_t t1 = t.createTable(), t2 = t.createTable(), t3 = t.createTable();
  const std::int32_t list = t.createList();
  EXPECT_EQ(t.listSize(list), 0);
  EXPECT_EQ(t.nextTable(list), 0);
  EXPECT_EQ(t.getTable(list), 0);  // no current element

  t.addTable(list, t1);
  t.addTable(list, t2);
  t.addTable(list, t3);
  EXPECT_EQ(t.listSize(list), 3);
  EXPECT_EQ(iterate(t, list), (std::vector<std::int32_t>{t1, t2, t3}));
  EXPECT_EQ(t.nextTable(list), 0);  // a fourth call: still at the end
  EXPECT_EQ(t.getTable(list), t3);

  // Adding during an iteration inserts after the current element: it is visited next.
  t.resetListIteration(list);
  ASSERT_EQ(t.nextTable(list), 1);
  const std::int32_t t4 = t.createTable();
  t.addTable(list, t4);
  EXPECT_EQ(t.getTable(list), t4);
  ASSERT_EQ(t.nextTable(list), 1);
  EXPECT_EQ(t.getTable(list), t2);
  EXPECT_EQ(iterate(t, list), (std::vector<std::int32_t>{t1, t4, t2, t3}));

  // Removing the current element makes the one before it current.
  t.resetListIteration(list);
  t.nextTable(list);
  t.nextTable(list);  // t4
  t.removeTable(list);
  EXPECT_EQ(t.getTable(list), t1);
  // Removing the first leaves no current element; the next step visits the new first.
  t.removeTable(list);
  EXPECT_EQ(t.getTable(list), 0);
  t.removeTable(list);  // nothing current: nothing happens
  EXPECT_EQ(t.listSize(list), 2);
  ASSERT_EQ(t.nextTable(list), 1);
  EXPECT_EQ(t.getTable(list), t2);
  // Adding with no current element puts it at the front.
  t.resetListIteration(list);
  t.addTable(list, t1);
  EXPECT_EQ(iterate(t, list), (std::vector<std::int32_t>{t1, t2, t3}));

  // Clearing and freeing the list leave the tables usable.
  t.setString(t3, "k", "v");
  t.clearList(list);
  EXPECT_EQ(t.listSize(list), 0);
  EXPECT_EQ(t.getTable(list), 0);
  EXPECT_EQ(t.nextTable(list), 0);
  t.addTable(list, t3);
  t.freeList(list);
  EXPECT_EQ(t.getString(t3, "k"), "v");
}

TEST(Tables, HandlesOfTheWrongKindFreedOrNeverMadeDoNothing) {
  ScriptTables t;
  const std::int32_t table = t.createTable();
  const std::int32_t list = t.createList();
  const std::int32_t freedTable = t.createTable();
  const std::int32_t freedList = t.createList();
  t.setInteger(freedTable, "a", 1);
  t.freeTable(freedTable);
  t.freeList(freedList);
  t.setInteger(table, "a", 7);
  t.addTable(list, table);

  for (const std::int32_t bad : {0, -1, 999, list, freedTable}) {
    SCOPED_TRACE(bad);
    t.setInteger(bad, "a", 1);
    t.setString(bad, "a", "x");
    EXPECT_EQ(t.getInteger(bad, "a"), 0);
    EXPECT_EQ(t.getString(bad, "a"), "");
    t.freeTable(bad);
  }
  for (const std::int32_t bad : {0, -1, 999, table, freedList}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(t.listSize(bad), 0);
    t.addTable(bad, table);
    EXPECT_EQ(t.getTable(bad), 0);
    EXPECT_EQ(t.nextTable(bad), 0);
    t.removeTable(bad);
    t.resetListIteration(bad);
    t.clearList(bad);
    t.freeList(bad);
  }
  // The real ones are untouched, and freed handles are never given out again.
  EXPECT_EQ(t.getInteger(table, "a"), 7);
  EXPECT_EQ(t.listSize(list), 1);
  EXPECT_EQ(t.liveCount(), 2u);
  const std::int32_t next = t.createTable();
  EXPECT_GT(next, freedList);
}

} // namespace
} // namespace korvane::script::testing
