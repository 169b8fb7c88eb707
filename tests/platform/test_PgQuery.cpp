// The PostgreSQL query on the tests' own server: field types by column type
// and picture domain, values shown as the SQLite query shows them (NULLs,
// Latin-1 text, numbers, pictures in bytea), rows streamed through a cursor
// and read again after moving back, the read-only session, the password
// kept out of form files, and a FastCGI worker that keeps its connection
// from request to request and makes it again when the server restarts.
#include <tavkit/platform/data/DataAccess.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <tavkit/platform/formfile/FormFile.h>

#include "FastCGIClient.h"
#include "PgTestDatabase.h"
#include "TestSupport.h"

namespace tavkit {
namespace {

namespace fs = std::filesystem;
using testsupport::ErrorOf;

class PgQueryTest : public ::testing::Test {
 protected:
  void SetUp() override { DataAccess::Register(); }

  TPgQuery* Query(const std::string& sql, const std::string& name = "Query1") {
    auto* query = new TPgQuery(&Form);
    query->SetName(name);
    query->SetConnection(Db.Connection);
    query->GetSQL()->SetText(sql);
    return query;
  }

  testsupport::TPgTestDatabase Db;
  TComponent Form{nullptr};
};

TEST_F(PgQueryTest, ColumnTypesGiveFieldTypesAndValuesReadAsSQLiteShowsThem) {
  Db.Exec(
      "CREATE DOMAIN \"Picture\" AS bytea; CREATE DOMAIN thumbnail AS bytea;"
      "CREATE TABLE t (s smallint, i integer, b bigint, r real, d double precision,"
      " n numeric(6,2), f boolean, day date, at time, stamp timestamp,"
      " txt text, v varchar(10), c char(3), nm name, raw bytea, pic graphic, img IMAGE,"
      " mixed \"Picture\", thumb thumbnail, j json);"
      "INSERT INTO t VALUES (-7, 2147483647, 9007199254740993, 0.45, 0.1, 2.50, true,"
      " '2024-03-01', '10:20:30', '2024-03-01 10:20:30.5', 'Malmö', 'Chloé', 'ab', 'nm',"
      " X'00FF0A', X'4749463839', X'89', X'42', X'01', '{\"a\": 1}');"
      "INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, false, NULL, NULL, NULL,"
      " '5 €', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  struct Column {
    const char* Name;
    TFieldType Type;
    std::string First, Second;  // AsString of the two rows
  };
  const std::vector<Column> columns = {
      {"s", ftSmallint, "-7", ""},
      {"i", ftInteger, "2147483647", ""},
      {"b", ftInteger, "9007199254740993", ""},
      {"r", ftFloat, "0.45", ""},
      {"d", ftFloat, "0.1", ""},
      {"n", ftFloat, "2.5", ""},
      {"f", ftBoolean, "True", "False"},
      {"day", ftDate, "2024-03-01", ""},
      {"at", ftTime, "10:20:30", ""},
      {"stamp", ftDateTime, "2024-03-01 10:20:30.5", ""},
      {"txt", ftString, "Malm\xF6", "5 ?"},  // Latin-1 has no euro sign
      {"v", ftString, "Chlo\xE9", ""},
      {"c", ftString, "ab", ""},  // char(n) without its padding, as SQLite shows it
      {"nm", ftString, "nm", ""},
      {"raw", ftBlob, std::string("\x00\xFF\x0A", 3), ""},
      {"pic", ftGraphic, "GIF89", ""},
      {"img", ftGraphic, "\x89", ""},
      {"mixed", ftGraphic, "B", ""},
      {"thumb", ftBlob, "\x01", ""},
      {"j", ftString, "{\"a\": 1}", ""},
  };
  TPgQuery* query = Query("SELECT * FROM t ORDER BY f DESC");
  // Known from the statement's description before anything is read...
  for (const Column& column : columns)
    EXPECT_EQ(query->FieldByName(column.Name)->DataType(), column.Type) << column.Name;
  query->Open();
  for (const Column& column : columns) {
    TField* field = query->FieldByName(column.Name);
    // ... and the same once open.
    EXPECT_EQ(field->DataType(), column.Type) << column.Name;
    EXPECT_EQ(field->AsString(), column.First) << column.Name;
  }
  EXPECT_EQ(query->FieldByName("b")->AsInteger(), 9007199254740993);
  EXPECT_DOUBLE_EQ(query->FieldByName("n")->AsFloat(), 2.5);
  EXPECT_TRUE(query->FieldByName("f")->AsBoolean());
  query->Next();
  for (const Column& column : columns) {
    TField* field = query->FieldByName(column.Name);
    EXPECT_EQ(field->AsString(), column.Second) << column.Name;
    EXPECT_EQ(field->IsNull(), column.Second.empty()) << column.Name;
  }
  query->Next();
  EXPECT_TRUE(query->Eof());
}

TEST_F(PgQueryTest, RowsComeInBatchesAndMovingBackReadsThemAgain) {
  TPgQuery* query = Query("SELECT n, 'row ' || n AS label FROM generate_series(1, 5000) AS n");
  query->Open();
  EXPECT_EQ(query->MoveBy(3999), 3999);
  EXPECT_EQ(query->FieldByName("label")->AsString(), "row 4000");
  EXPECT_EQ(query->MoveBy(-2999), -2999);
  EXPECT_EQ(query->RecNo(), 1001);
  EXPECT_EQ(query->FieldByName("n")->AsInteger(), 1001);
  int rows = 1001;
  for (query->Next(); !query->Eof(); query->Next()) ++rows;
  EXPECT_EQ(rows, 5000);
  EXPECT_TRUE(query->FindFirst());
  EXPECT_EQ(query->FieldByName("n")->AsInteger(), 1);
  query->Close();

  // A query with no rows opens at its end; one over many rows opens at once.
  TPgQuery* empty = Query("SELECT n FROM generate_series(1, 10) AS n WHERE n > 10", "Empty");
  empty->Open();
  EXPECT_TRUE(empty->Eof());
  EXPECT_EQ(empty->RecNo(), 0);
  TPgQuery* huge = Query("SELECT generate_series(1, 2000000000) AS n", "Huge");
  huge->SetTimeout(5);
  huge->Open();
  EXPECT_EQ(huge->FieldByName("n")->AsInteger(), 1);
  huge->Close();
}

// Past the first batches the next one is asked for before it is wanted. A
// reader that stops anywhere, moves back or closes leaves the connection
// ready for the next query, and a batch that fails on the server fails the
// move that wants it, with the rows before it read.
TEST_F(PgQueryTest, BatchesAskedForAheadLeaveTheConnectionReady) {
  for (const int stop : {100, 224, 225, 480, 1000, 2017, 5000}) {
    SCOPED_TRACE("stopping after " + std::to_string(stop));
    const std::string name = std::to_string(stop);
    TPgQuery* query = Query("SELECT n FROM generate_series(1, 5000) AS n", "Q" + name);
    query->Open();
    EXPECT_EQ(query->MoveBy(stop - 1), stop - 1);
    EXPECT_EQ(query->FieldByName("n")->AsInteger(), stop);
    EXPECT_EQ(query->MoveBy(-(stop / 2)), -(stop / 2));
    const int back = stop - stop / 2;
    EXPECT_EQ(query->FieldByName("n")->AsInteger(), back);
    EXPECT_EQ(query->MoveBy(stop), std::min(stop, 5000 - back));
    query->Close();
    TPgQuery* next = Query("SELECT count(*) AS c FROM generate_series(1, 7)", "N" + name);
    next->Open();
    EXPECT_EQ(next->FieldByName("c")->AsInteger(), 7);
    next->Close();
  }
  TPgQuery* failing =
      Query("SELECT 100 / (3000 - n) AS q, n FROM generate_series(1, 5000) AS n", "Failing");
  failing->Open();
  EXPECT_EQ(failing->MoveBy(2000), 2000);
  EXPECT_NE(ErrorOf<EDatabaseError>([&] { failing->MoveBy(2000); }).find("division by zero"),
            std::string::npos);
  EXPECT_EQ(failing->FieldByName("n")->AsInteger(), failing->RecNo());
  EXPECT_LT(failing->RecNo(), 3000);
  failing->Close();
}

TEST_F(PgQueryTest, TheSessionOnlyReadsAndAPasswordStaysOutOfTheForm) {
  Db.Exec("CREATE TABLE t (n integer); CREATE SEQUENCE s");
  struct Case {
    std::string SQL, Says;
  };
  for (const Case& refused : {
           Case{"SELECT nextval('s')", "cannot execute nextval() in a read-only transaction"},
           Case{"INSERT INTO t VALUES (1) RETURNING n",
                "Query1: the SQL is no query: only a SELECT can be read"},
           Case{"SELECT 1; DELETE FROM t", "cannot insert multiple commands"},
           Case{"  ", "Query1: the SQL holds no statement"},
       }) {
    SCOPED_TRACE(refused.SQL);
    TPgQuery* query = Query(refused.SQL);
    const std::string message = ErrorOf<EDatabaseError>([&] { query->Open(); });
    EXPECT_NE(message.find(refused.Says), std::string::npos) << message;
    EXPECT_FALSE(query->GetActive());
    delete query;
  }
  // The connection that failed is sound again for the next query.
  TPgQuery* query = Query("SELECT count(*) AS rows FROM t");
  query->Open();
  EXPECT_EQ(query->FieldByName("rows")->AsInteger(), 0);

  for (const char* conninfo :
       {"host=/tmp password=secret dbname=shop", "postgresql://tavkit:secret@localhost/shop"}) {
    SCOPED_TRACE(conninfo);
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { query->SetConnection(conninfo); }),
              "Query1: the connection string holds a password: give it in PGPASSWORD or a "
              "password file");
  }
  EXPECT_EQ(query->GetConnection(), Db.Connection);
  EXPECT_EQ(ErrorOf<EDatabaseError>([&] { query->SetTimeout(-1); }),
            "Query1: the time limit cannot be negative");
}

TEST_F(PgQueryTest, FormFilesHoldTheConnectionAndATimeLimitOtherThanTheDefault) {
  const std::string text = R"({
  "form": "ShopForm",
  "components": [
    {
      "class": "TPgQuery",
      "name": "Products",
      "properties": {
        "Tag": 0,
        "Connection": ")" + Db.Connection +
                           R"(",
        "SQL": [
          "SELECT 1 AS id"
        ],
        "Active": true
      }
    }
  ]
}
)";
  TComponent form(nullptr);
  LoadFormFromText(text, form, "/");
  auto* query = dynamic_cast<TPgQuery*>(form.FindComponent("Products"));
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(query->GetActive());
  EXPECT_EQ(query->GetTimeout(), 10);
  EXPECT_EQ(query->FieldByName("id")->AsInteger(), 1);
  EXPECT_EQ(SaveForm(form), text);
  query->SetTimeout(2);
  const std::string saved = SaveForm(form);
  EXPECT_NE(saved.find("\"Active\": true,\n        \"Timeout\": 2\n"), std::string::npos) << saved;
  EXPECT_EQ(TClassRegistry::Instance().Find("TPgQuery")->PalettePage, "Data Access");
}

// A server of the test's own, which it restarts while a worker is connected.
class PrivateServer {
 public:
  PrivateServer() {
    std::string pattern = "/tmp/tavkit-pgr-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    Dir = pattern;
    Run("start");
    Run("psql", "postgres -c 'CREATE DATABASE shop'");
  }
  ~PrivateServer() { Run("stop"); }
  void Run(const std::string& command, const std::string& arguments = "") const {
    const std::string line =
        "'" TAVKIT_SOURCE_DIR "/scripts/pg-server' " + command + " '" + Dir + "' " + arguments;
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
  }
  std::string Dir;
};

TEST(PgWorker, KeepsItsConnectionAcrossRequestsAndMakesItAgainAfterARestart) {
  PrivateServer server;
  const std::string conninfo = "host=" + server.Dir + " user=tavkit dbname=shop";
  const std::string loaded = "'" TAVKIT_SOURCE_DIR "/examples/data/build-shop-db' --postgres '" +
                             conninfo + "' > /dev/null";
  ASSERT_EQ(std::system(loaded.c_str()), 0);
  // A page whose text shows the server process that answered its query.
  const std::string form = server.Dir + "/who.json";
  std::ofstream(form) << R"({ "form": "WhoForm", "components": [
    { "class": "TPgQuery", "name": "Who",
      "properties": { "Connection": ")" +
                             conninfo + R"(",
                      "SQL": ["SELECT pg_backend_pid()::text || ' ' || name AS who",
                              "FROM products WHERE id = 1"] } },
    { "class": "TDataSource", "name": "WhoSource", "properties": { "DataSet": "Who" } },
    { "class": "TWvPage", "name": "Page1",
      "properties": { "Left": 0, "Top": 0, "Width": 300, "Height": 60, "PageTitle": "Who" },
      "children": [
        { "class": "TWvDBTable", "name": "List",
          "properties": { "Left": 10, "Top": 10, "Width": 200, "Height": 30,
                          "DataSource": "WhoSource", "DisplayHeader": false,
                          "ColumnList": [ { "Field": "Who.who", "width": 200 } ] } } ] } ] })";
  testsupport::FastCGIWorker worker({TAVKIT_PROGRAM, "cgi", form});
  const testsupport::CgiEnv request = {{"REQUEST_METHOD", "GET"}, {"SCRIPT_NAME", "/who"}};
  auto ask = [&] {
    const testsupport::CgiAnswer answer = testsupport::SendFastCGIRequest(worker.Socket(), request);
    EXPECT_EQ(answer.Errors, "");
    std::smatch found;
    if (!std::regex_search(answer.Output, found, std::regex(">([0-9]+) Apple<"))) {
      ADD_FAILURE() << answer.Output;
      return std::string();
    }
    return found[1].str();
  };
  const std::string first = ask();
  EXPECT_EQ(ask(), first);  // the same connection, kept by the worker
  server.Run("restart");
  const std::string after = ask();  // answered, over a new connection
  EXPECT_FALSE(after.empty());
  EXPECT_NE(after, first);
  EXPECT_EQ(ask(), after);
  EXPECT_EQ(worker.Stop(), 0);
}

}  // namespace
}  // namespace tavkit
