// Reading requests strictly: routes, queries, tokens, names, the verifier's line.

#include <gtest/gtest.h>

#include "server/Requests.h"

namespace ovl::server {
namespace {

// Has the shape of a player id that the Around and Replay rows need to parse as routes; "ZZZ" in
// the BadPlayer row is refused with 400 instead.
const std::string PLAYER(32, 'a');

// One row of the table below. When status is 0 the path must parse and kind is compared; otherwise
// status is the expected HTTP refusal and kind is ignored, which is why those rows leave it as {}.
// The path is a std::string rather than a char pointer so that it can carry a NUL byte.
struct RouteCase {
  const char* name;
  const char* method;
  std::string path;
  int status;  // 0: a route
  Route::Kind kind;
};

class Routes : public testing::TestWithParam<RouteCase> {};

// ParseRoute returns a variant, so the alternative is asserted before std::get reads it: the wrong
// one would throw and hide which expectation failed. The reason streamed on failure is only read
// when the route is missing.
TEST_P(Routes, ParseOrRefuse) {
  const RouteCase& c = GetParam();
  const auto parsed = ParseRoute(c.method, c.path);
  if (c.status == 0) {
    ASSERT_TRUE(std::holds_alternative<Route>(parsed)) << std::get<Refusal>(parsed).reason;
    EXPECT_EQ(std::get<Route>(parsed).kind, c.kind);
  } else {
    ASSERT_TRUE(std::holds_alternative<Refusal>(parsed));
    EXPECT_EQ(std::get<Refusal>(parsed).status, c.status);
    EXPECT_FALSE(std::get<Refusal>(parsed).reason.empty());
  }
}

// The rows fix which refusal wins: a malformed path or name gives 400, an unknown path 404, and a
// known path with the wrong method 405. "/v1/boards/../rounds" is 400 by GET as well as by POST.
// The Nul row passes its length, 11 for "/v1/boards/" plus 3, since the literal alone would end at
// the NUL and become a good board "a". The lambda turns each name into a test name, so names must
// stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, Routes,
    testing::Values(
        RouteCase{"NewPlayer", "POST", "/v1/players", 0, Route::Kind::CreatePlayer},
        RouteCase{"NewPlayerByGet", "GET", "/v1/players", 405, {}},
        RouteCase{"Name", "PUT", "/v1/players/me", 0, Route::Kind::SetName},
        RouteCase{"Submit", "POST", "/v1/boards/top_players/rounds", 0, Route::Kind::SubmitRound},
        RouteCase{"Top", "GET", "/v1/boards/top_players", 0, Route::Kind::Top},
        RouteCase{"Around", "GET", "/v1/boards/b/around/" + PLAYER, 0, Route::Kind::Around},
        RouteCase{"Replay", "GET", "/v1/boards/b/players/" + PLAYER + "/replay", 0, Route::Kind::Replay},
        RouteCase{"Health", "GET", "/healthz", 0, Route::Kind::Health},
        RouteCase{"Metrics", "GET", "/metrics", 0, Route::Kind::Metrics},
        RouteCase{"DotDot", "GET", "/v1/boards/../rounds", 400, {}},
        RouteCase{"DotDotSubmit", "POST", "/v1/boards/../rounds", 400, {}},
        RouteCase{"Nul", "GET", std::string("/v1/boards/a\0b", 14), 400, {}},
        RouteCase{"LongBoard", "GET", "/v1/boards/" + std::string(200, 'x'), 400, {}},
        RouteCase{"EmptyBoard", "GET", "/v1/boards//rounds", 400, {}},
        RouteCase{"BadPlayer", "GET", "/v1/boards/b/around/ZZZ", 400, {}},
        RouteCase{"TrailingSlash", "GET", "/v1/boards/b/", 404, {}},
        RouteCase{"Unknown", "GET", "/v2/boards/b", 404, {}},
        RouteCase{"DeleteBoard", "DELETE", "/v1/boards/b", 405, {}},
        RouteCase{"NoSlash", "GET", "v1/boards/b", 400, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Query, DefaultsAndBounds) {
  const auto defaults = ParseListQuery({});
  ASSERT_TRUE(std::holds_alternative<ListQuery>(defaults));
  EXPECT_EQ(std::get<ListQuery>(defaults).span, Span::All);
  EXPECT_EQ(std::get<ListQuery>(defaults).limit, 10);

  // 100 is the largest limit accepted, as 101 is refused below. The cursor carries the offset of
  // the page, so encoding 200 must come out as offset 200.
  const auto full = ParseListQuery({{"span", "week"}, {"limit", "100"}, {"cursor", EncodeCursor(200)}});
  ASSERT_TRUE(std::holds_alternative<ListQuery>(full));
  EXPECT_EQ(std::get<ListQuery>(full).span, Span::Week);
  EXPECT_EQ(std::get<ListQuery>(full).limit, 100);
  EXPECT_EQ(std::get<ListQuery>(full).offset, 200);

  // Each map must be refused outright, not clamped or partly used. The parameters are a multimap
  // so that a repeated key such as span=day&span=week is seen and refused rather than one value
  // winning. "bzo" is base64 for "o:", a cursor with no number after its prefix, and the misspelt
  // "limt" shows that unknown keys are refused too.
  for (const auto& params : std::vector<std::multimap<std::string, std::string>>{
           {{"limit", "101"}}, {{"limit", "0"}}, {{"limit", "-1"}}, {{"limit", "1e3"}}, {{"span", "year"}},
           {{"cursor", "garbage!"}}, {{"cursor", "bzo"}}, {{"radius", "51"}}, {{"span", "day"}, {"span", "week"}},
           {{"limt", "5"}}})
    EXPECT_TRUE(std::holds_alternative<Refusal>(ParseListQuery(params))) << params.begin()->first << "=" << params.begin()->second;
}

// A cursor is unpadded base64 of "o:" and the offset. DecodeCursor returns an optional, and an
// empty one never equals a number, so these comparisons also fail when decoding fails; offset 0 is
// a proper value and not a sign of failure.
TEST(Cursor, RoundTripsAndRefusesForgeries) {
  EXPECT_EQ(DecodeCursor(EncodeCursor(0)), 0);
  EXPECT_EQ(DecodeCursor(EncodeCursor(123456)), 123456);
  EXPECT_FALSE(DecodeCursor("").has_value());
  EXPECT_EQ(DecodeCursor("bzoxMjM"), 123);           // "o:123"
  EXPECT_FALSE(DecodeCursor("cDoxMjM").has_value());  // "p:123": not a cursor of ours
}

TEST(Bearer, OnlyTheShapeWeHandOut) {
  const std::string token = std::string(32, 'a') + "." + std::string(64, '0');
  EXPECT_EQ(std::get<std::string>(ParseBearer("Bearer " + token)), token);
  // A token is 32 characters, a dot and 64 more, 97 in all. One extra digit breaks the length;
  // dropping the first character and adding "A" keeps 97 but moves the dot; the last header also
  // has 97, with a newline in place of the final digit. The scheme is matched with its case, so
  // "bearer" is refused.
  for (const std::string& header : {std::string(), std::string("Bearer"), std::string("Bearer "), "Basic " + token,
                                    "bearer " + token, "Bearer " + token + "0", "Bearer " + token.substr(1) + "A",
                                    "Bearer " + std::string(32, 'a') + "." + std::string(63, '0') + "\n"}) {
    const auto parsed = ParseBearer(header);
    ASSERT_TRUE(std::holds_alternative<Refusal>(parsed)) << header;
    EXPECT_EQ(std::get<Refusal>(parsed).status, 401);
  }
}

TEST(Names, AcceptedAndRefused) {
  // Names of 1 and of exactly 20 characters mark both ends of the accepted length; accented
  // letters, space, hyphen, underscore, dot and digits may appear in them.
  for (const char* body : {R"({"name":"Ada"})", R"({"name":"x"})", R"({"name":"twenty chars exactly"})",
                           R"({"name":"Zoë-_. 9"})", R"({"name":"ÀÉÎÕÜ"})"}) {
    const auto name = ParseNameBody(body);
    EXPECT_TRUE(std::holds_alternative<std::string>(name)) << body << ": " << std::get<Refusal>(name).reason;
  }
  const std::string thousand = R"({"name":")" + std::string(1000, 'a') + R"("})";
  for (const std::string& body :
       {std::string(R"({"name":""})"), std::string(R"({"name":"twenty-one characters"})"),
        std::string(R"({"name":"tab\there"})"), std::string(R"({"name":"nul\u0000"})"),
        std::string(R"({"name":"zero\u200bwidth"})"), std::string(R"({"name":"rtl\u202eoverride"})"),
        std::string(R"({"name":"   "})"), std::string(R"({"name":"a/b"})"), std::string(R"({"name":"<script>"})"),
        std::string(R"({"name":12})"), std::string(R"({"name":"a","x":1})"), std::string(R"({"name":"a")"),
        std::string("{\"name\":\"\xc3\"}"), std::string("{\"name\":\"\xc0\xaf\"}"), std::string(R"(["a"])"), thousand,
        std::string(R"({"name":"\u0085next line"})")}) {
    const auto name = ParseNameBody(body);
    ASSERT_TRUE(std::holds_alternative<Refusal>(name)) << body;
    EXPECT_EQ(std::get<Refusal>(name).status, 400);
  }
}

TEST(VerifierLines, ReadStrictly) {
  // The seed is 2^64 - 1, the largest unsigned 64-bit value: reading it through a signed integer
  // or a double would change it.
  const auto ok = ParseVerification(
      R"({"valid":true,"reason":"","seed":18446744073709551615,"claimed":{"score":7,"frames":900,"digest":"00ff00ff00ff00ff"},"simulated":{"score":7,"frames":900,"digest":"00ff00ff00ff00ff"},"matches":true,"ended":true})");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->seed, 18446744073709551615ULL);
  EXPECT_EQ(ok->simulated.score, 7);
  EXPECT_TRUE(ok->matches);
  EXPECT_TRUE(ok->ended);
  // An invalid verdict needs no more than valid and reason. A valid one must be complete: the long
  // line in the loop below lacks only "ended" and is still refused.
  const auto invalid = ParseVerification(R"({"valid":false,"reason":"truncated"})");
  ASSERT_TRUE(invalid.has_value());
  EXPECT_FALSE(invalid->valid);
  EXPECT_EQ(invalid->reason, "truncated");
  for (const char* line : {"", "{", "[]", R"({"valid":true})",
                           R"({"valid":true,"reason":"","seed":1,"claimed":{"score":7,"frames":9,"digest":"00ff00ff00ff00ff"},"simulated":{"score":7,"frames":9,"digest":"00ff00ff00ff00ff"},"matches":true})", R"({"valid":"yes"})",
                           R"({"valid":true,"seed":-1,"matches":true,"claimed":{},"simulated":{}})",
                           R"({"valid":true,"seed":1,"matches":true,"claimed":{"score":1,"frames":1,"digest":"XYZ12345"},"simulated":{"score":1,"frames":1,"digest":"00000000"}})"})
    EXPECT_FALSE(ParseVerification(line).has_value()) << line;
}

TEST(ErrorBodies, OneLineOfJson) {
  // The message holds a real newline, which must leave as the two characters \n so the body stays
  // on one line; the raw string below spells out those escapes.
  const std::string body = ErrorBody("bad\nthing \"quoted\"");
  EXPECT_EQ(body.find('\n'), std::string::npos);
  EXPECT_EQ(body, R"({"error":"bad\nthing \"quoted\""})");
}

}  // namespace
}  // namespace ovl::server
