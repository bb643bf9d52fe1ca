// Every JSON file the game reads goes through one checked reader: a value of the wrong type
// anywhere makes the file damaged (never an exception out of the reader), and none is read
// past 1 MiB.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "platform/Deployment.h"
#include "platform/LocalGameServices.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// Lines the log got while it lives.
struct CapturedLog {
  // The sink holds a pointer to this object, so the object must stay where it is for as long as
  // the sink is installed. The members are already built when the body runs, so a line can be
  // stored from the first call on.
  CapturedLog() {
    previous = Log::SetSink([this](LogLevel level, std::string_view m, const GameObject*) {
      lines.push_back({level, std::string(m)});
    });
  }
  // Puts back the sink found at construction, which also takes the pointer to this object out of
  // the log. Nested captures must therefore end in reverse order, as locals do.
  ~CapturedLog() { Log::SetSink(previous); }
  struct Line {
    LogLevel level;
    // An owned copy, because the view handed to the sink need not outlive the call.
    std::string text;
  };
  std::vector<Line> lines;
  Log::Sink previous;
};

TEST(JsonReaderTest, ATypeErrorInTheCallersReadingMakesTheFileDamaged) {
  const std::string text = R"({"a": null})";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The callback runs inside ParseJson, which turns the library's type error into a Damaged
  // result. Any caller can then read values without a try block of its own.
  const auto read = ParseJson(bytes, [](const nlohmann::json& doc) -> Status {
    // The document is const, and nlohmann's operator[] on a const object requires the key to
    // exist, so the test text does contain "a".
    if (doc["a"].get<std::string>().empty()) return Fail("empty");  // throws: null is no string
    return {};
  });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.Error().status, JsonFileStatus::Damaged);
  EXPECT_NE(read.Error().reason.find("wrong type"), std::string::npos) << read.Error().reason;
}

TEST(JsonReaderTest, TellsMissingUnreadableTooLargeAndGoodApart) {
  TempDir dir;
  // Accepts any document, so each failure below comes from the reader itself and not from the
  // callback.
  const auto any = [](const nlohmann::json&) { return Status(); };
  WriteText(dir.Path() / "good.json", "{}");
  // 9 characters before the padding, 100 of padding and 2 after it make 111 bytes, over the limit
  // of 100. The JSON is valid, so size is the only reason to refuse it.
  WriteText(dir.Path() / "big.json", "{\"pad\": \"" + std::string(100, 'x') + "\"}");
  fs::create_directory(dir.Path() / "folder.json");
  EXPECT_TRUE(ReadJsonFile(dir.Path() / "good.json", 100, any));
  const auto missing = ReadJsonFile(dir.Path() / "missing.json", 100, any);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().status, JsonFileStatus::Missing);
  const auto folder = ReadJsonFile(dir.Path() / "folder.json", 100, any);
  ASSERT_FALSE(folder);
  // A folder does exist, so it must not be reported as Missing, which a caller may take as a
  // normal first start.
  EXPECT_EQ(folder.Error().status, JsonFileStatus::Unreadable);
  const auto big = ReadJsonFile(dir.Path() / "big.json", 100, any);
  ASSERT_FALSE(big);
  // Too large has no status of its own here: it counts as Damaged, and only the reason tells it
  // from bad JSON.
  EXPECT_EQ(big.Error().status, JsonFileStatus::Damaged);
  EXPECT_EQ(big.Error().reason, "larger than 100 bytes");
}

// --- The local leaderboard ---

struct BoardCase {
  const char* name;
  std::string text;
};
// GoogleTest finds this function by argument lookup and uses it to print the parameter. Without it
// a failure would dump the whole struct, and one case holds over 1 MiB of text.
void PrintTo(const BoardCase& c, std::ostream* out) { *out << c.name; }
class DamagedBoardTest : public ::testing::TestWithParam<BoardCase> {};

// The date is pasted in as raw JSON, so a caller passes null or 20261224 without quotes. The entry
// before it is good: a reader that skipped only the bad entry would give a board with one score,
// and the test would notice.
std::string BoardWithDate(const std::string& date) {
  return R"({"leaderboards": {"top": [{"score": 9, "date": "2026-12-24T07:00:00Z"}, {"score": 4, "date": )" + date +
         "}]}}\n";
}

TEST_P(DamagedBoardTest, IsKeptAsideWithOneLineAndTheGameStartsWithAnEmptyBoard) {
  TempDir dir;
  Engine engine;
  engine.app.persistentDataPath = dir.Path();
  const fs::path file = dir.Path() / "leaderboard.json";
  WriteText(file, GetParam().text);
  // Installed before the services are created, so a line logged at any point of their start is
  // counted.
  CapturedLog log;
  LocalGameServices services(file, SignInOutcome::Succeed);
  services.Activate();
  EXPECT_TRUE(services.Ranked("top").empty());
  // Exactly one line, and an ASSERT because lines[0] is read next.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].level, LogLevel::Error);
  EXPECT_NE(log.lines[0].text.find("kept as leaderboard.json.bad"), std::string::npos) << log.lines[0].text;
  EXPECT_FALSE(fs::exists(file));
  // The damaged text must survive unchanged, so nothing may be parsed and written back on the way.
  EXPECT_EQ(ReadText(dir.Path() / "leaderboard.json.bad"), GetParam().text) << "byte for byte";
}

// 18446744073709551615 is 2^64 - 1, a valid JSON number but about twice the largest signed 64-bit
// value. In the last case 1 << 20 spaces already make 1048576 bytes, so the text around them takes
// it past the limit. The closing lambda supplies the test names, which must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DamagedBoardTest,
    ::testing::Values(BoardCase{"DateNull", BoardWithDate("null")}, BoardCase{"DateNumber", BoardWithDate("20261224")},
                      BoardCase{"DateObject", BoardWithDate(R"({"day": 24})")},
                      BoardCase{"DateNestedArray", BoardWithDate("[[\"2026\"]]")},
                      BoardCase{"DateTrue", BoardWithDate("true")},
                      BoardCase{"ScorePastInt64", R"({"leaderboards": {"top": [{"score": 18446744073709551615}]}})"},
                      // Good JSON, but past the 1 MiB a board of ten scores could ever need.
                      BoardCase{"LargerThanOneMiB", R"({"leaderboards": {"top": [{"score": 3}]}, "pad": ")" +
                                                        std::string(1 << 20, ' ') + "\"}"}),
    [](const ::testing::TestParamInfo<BoardCase>& p) { return std::string(p.param.name); });

// A missing date is accepted where a null one makes the whole file damaged.
TEST(LeaderboardReadTest, AnEntryWithoutADateIsStillRead) {
  TempDir dir;
  Engine engine;
  const fs::path file = dir.Path() / "leaderboard.json";
  WriteText(file, R"({"leaderboards": {"top": [{"score": 5}, {"score": 8, "date": "2026-12-24T07:00:00Z"}]}})");
  CapturedLog log;
  LocalGameServices services(file, SignInOutcome::Succeed);
  services.Activate();
  EXPECT_TRUE(log.lines.empty());
  const auto ranked = services.Ranked("top");
  ASSERT_EQ(ranked.size(), 2u);
  // The file lists 5 before 8, so this also shows that the ranking puts the higher score first.
  EXPECT_EQ(ranked[0].score, 8);
  EXPECT_EQ(ranked[0].date, "2026-12-24T07:00:00Z");
  EXPECT_EQ(ranked[1].score, 5);
  // A missing date comes back as an empty string.
  EXPECT_EQ(ranked[1].date, "");
}

// --- The deployment file ---

const char* const GOOD = R"({"packageId": "com.example.ovalith", "leaderboard_top_players": "CgkIplaceholder",
  "EXIT_STORE_PACKAGE_ID": "com.example.exit", "RATE_STORE_PACKAGE_ID": "com.example.rate_2",
  "facebookPageId": "123", "facebookPageUrl": "https://example.org/page?id=1"})";

// Replaces the value of a key GOOD already has, or adds a new one. dump() escapes control
// characters, so the result is still valid JSON and a refusal must come from the check of the
// value, not from the parser.
std::string With(const std::string& key, const std::string& value) {
  nlohmann::json j = nlohmann::json::parse(GOOD);
  j[key] = value;
  return j.dump();
}

TEST(DeploymentCheckTest, AGoodFileWithEveryKindOfValueIsAccepted) {
  std::string error;
  const auto d = Taken(Deployment::Parse(GOOD), error);
  ASSERT_TRUE(d.has_value()) << error;
  EXPECT_EQ(d->rateStorePackageId, "com.example.rate_2");
  EXPECT_EQ(d->facebookPageUrl, "https://example.org/page?id=1");
}

TEST(DeploymentCheckTest, BlanksAndControlCharactersInIdentifiersAndAddressesAreRefused) {
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"packageId", "com.example ovalith"},
      {"packageId", "com.example.ovalith\n"},
      {"EXIT_STORE_PACKAGE_ID", "com.example\texit"},
      {"RATE_STORE_PACKAGE_ID", std::string("com.example.rate\x01", 17)},
      {"RATE_STORE_PACKAGE_ID", "com.example.rate&referrer=x"},  // would add to the store link
      {"EXIT_STORE_PACKAGE_ID", "com..exit"},
      {"packageId", "1com.example"},
      {"leaderboard_top_players", "Cgk I"},
      {"leaderboard_top_players", "Cgk\x7f"},
      {"facebookPageUrl", "https://example.org/a b"},
      {"facebookPageUrl", "https://example.org/\x1b[31m"},
      {"facebookPageUrl", "https://example.org/\xc3\xa9"},
      {"facebookPageUrl", "https://"},
      {"facebookPageId", "12 3"},
  };
  for (const Case& c : cases) {
    // The last argument makes dump() write pure ASCII, so control characters and accented letters
    // appear as escapes in the test output.
    SCOPED_TRACE(std::string(c.key) + " = " + nlohmann::json(c.value).dump(-1, ' ', true));
    TempDir dir;
    WriteText(dir.Path() / "deployment.json", With(c.key, c.value));
    std::string error;
    EXPECT_FALSE(Taken(Deployment::Read(dir.Path() / "deployment.json"), error).has_value());
    // The message must name the key, since that tells which of the values has to be corrected.
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative and
    // fail the comparison.
    for (const char ch : error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "the message is printable";
  }
}

TEST(DeploymentCheckTest, AFileLargerThanOneMiBIsOneLineWithoutReadingIt) {
  TempDir dir;
  const fs::path file = dir.Path() / "deployment.json";
  nlohmann::json j = nlohmann::json::parse(GOOD);
  // The padding alone is 1048576 bytes, exactly the limit, and the rest of the object pushes the
  // file over it. Everything else is valid, so the size is the only thing to refuse.
  j["pad"] = std::string(1 << 20, 'x');
  WriteText(file, j.dump());
  std::string error;
  EXPECT_FALSE(Taken(Deployment::Read(file), error).has_value());
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_NE(error.find("larger than 1048576 bytes"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace ovl::test
