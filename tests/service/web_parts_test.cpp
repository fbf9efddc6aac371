// The front door's readers of outside bytes and its calendar, case by case.
#include <gtest/gtest.h>

#include "service/query.h"
#include "service/web/calendar.h"
#include "service/web/cookies.h"
#include "service/web/json_fields.h"
#include "service/web/same_origin.h"

namespace step_service {
namespace {

// Percent escapes decode to UTF-8 ("%E5%BC%A0" gives "张"). '+' becomes a space, while "%2B" stays
// a literal '+'. Both "empty=" and a bare name give an empty value.
TEST(FormTest, PlusIsASpaceAndEachNameComesOnce) {
  FormFields fields;
  ASSERT_EQ(ParseForm("user=%E5%BC%A0+%E4%B8%89&password=a%2Bb+c&empty=&bare", fields),
            QueryFault::kNone);
  EXPECT_EQ(fields["user"], "张 三");
  EXPECT_EQ(fields["password"], "a+b c");
  EXPECT_EQ(fields["empty"], "");
  EXPECT_EQ(fields["bare"], "");
  // A name given twice in one form is a fault.
  EXPECT_EQ(ParseForm("steps=1&steps=2", fields), QueryFault::kRepeated);
  // "%zz" has no hex digits, so it is kBadEncoding. "%FF" decodes to a byte that cannot start
  // UTF-8, so it is kNotUtf8.
  EXPECT_EQ(ParseForm("x=%zz", fields), QueryFault::kBadEncoding);
  EXPECT_EQ(ParseForm("x=%FF", fields), QueryFault::kNotUtf8);
  // One byte over kMaxParameterBytes is refused.
  EXPECT_EQ(ParseForm("x=" + std::string(kMaxParameterBytes + 1, 'a'), fields),
            QueryFault::kTooLong);
}

TEST(JsonFieldsTest, ReadsAnObjectOfStringsAndNothingElse) {
  struct Case {
    std::string json;
    bool read;
    std::string user;
  };
  const Case cases[] = {
      {R"({"user":"li","password":"p"})", true, "li"},
      {" {\n\"user\" : \"\\u5f20\\u4e09\" } ", true, "张三"},
      {R"({"user":"\ud83d\ude00\"\\\/\n"})", true, "😀\"\\/\n"},
      {"{}", true, ""},
      {R"({"user":"li",})", false, ""},
      {R"({"user":"li"} x)", false, ""},
      {R"({"user":1})", false, ""},
      {R"({"user":null})", false, ""},
      {R"({"user":"li","user":"wang"})", false, ""},
      {R"({"user":"\ud83d"})", false, ""},  // a lone high surrogate
      {R"({"user":"\ude00"})", false, ""},  // a lone low surrogate
      {R"({"user":"\u0000"})", false, ""},  // NUL
      {"{\"user\":\"\xff\"}", false, ""},   // not UTF-8
      {"{\"user\":\"a\tb\"}", false, ""},   // a raw control character
      {R"({"user":"\x41"})", false, ""},    // no such escape
      {R"(["user"])", false, ""},
      {R"({"user":"li")", false, ""},
      {"", false, ""},
  };
  for (const Case& test : cases) {
    FormFields fields;
    EXPECT_EQ(ParseJsonStrings(test.json, fields), test.read) << test.json;
    if (test.read) {
      // Only a successful read is checked for its value. For "{}" the missing field is expected to
      // read as empty.
      EXPECT_EQ(fields["user"], test.user) << test.json;
    }
  }
  FormFields fields;
  // A value of exactly kMaxParameterBytes is accepted, and one byte more is refused.
  EXPECT_TRUE(ParseJsonStrings("{\"p\":\"" + std::string(kMaxParameterBytes, 'x') + "\"}", fields));
  EXPECT_FALSE(
      ParseJsonStrings("{\"p\":\"" + std::string(kMaxParameterBytes + 1, 'x') + "\"}", fields));
}

TEST(CookieTest, FindsTheSessionAmongOthers) {
  // The name must match whole: "x__Host-session" and plain "session" do not, and neither the empty
  // header nor an empty value yields anything.
  EXPECT_EQ(CookieValue("a=1; __Host-session=abc;b=2", kSessionCookie), "abc");
  EXPECT_EQ(CookieValue("__Host-session=", kSessionCookie), "");
  EXPECT_EQ(CookieValue("x__Host-session=abc; session=def", kSessionCookie), "");
  EXPECT_EQ(CookieValue("", kSessionCookie), "");
  // The session cookie carries Secure, HttpOnly, SameSite=Strict and Path=/.
  EXPECT_EQ(SessionCookie("abc"), "__Host-session=abc; Secure; HttpOnly; SameSite=Strict; Path=/");
  // rfind(prefix, 0) == 0 is a prefix test: the cleared cookie starts with the empty value and the
  // same flags.
  EXPECT_EQ(ClearedSessionCookie().rfind("__Host-session=; Secure; HttpOnly", 0), 0u);
}

TEST(SameOriginTest, WantsEvidenceOfTheOwnPageAndRefusesAnySignOfAnother) {
  struct Case {
    std::string origin;
    std::string referer;
    std::string fetchSite;
    bool sameOrigin;
    bool notCrossSite;
  };
  // IsSameOrigin needs positive evidence of the own page: the exact https origin with its port, a
  // "null" origin with Sec-Fetch-Site same-origin, or a referer on the own origin. IsNotCrossSite
  // passes when nothing is sent, but both fail on any sign of another site, such as a wrong scheme
  // or port, cross-site or same-site fetch metadata, a foreign referer (even one with the own host
  // in its path), or a referer disagreeing with a good origin.
  const Case cases[] = {
      {"https://steps.example:8443", "", "", true, true},
      {"null", "", "same-origin", true, true},  // a form under no-referrer
      {"", "https://steps.example:8443/password", "", true, true},
      {"", "", "", false, true},  // a client that is no browser
      {"null", "", "", false, true},
      {"https://evil.example", "", "", false, false},
      {"http://steps.example:8443", "", "", false, false},  // not HTTPS
      {"https://steps.example", "", "", false, false},      // another port
      {"https://steps.example:8443", "", "cross-site", false, false},
      {"null", "", "same-site", false, false},
      {"", "https://evil.example/steps.example:8443/", "", false, false},
      {"https://steps.example:8443", "https://evil.example/", "", false, false},
  };
  for (const Case& test : cases) {
    WebRequest request;
    // Every case is judged against this host and port.
    request.host = "steps.example:8443";
    request.origin = test.origin;
    request.referer = test.referer;
    request.fetchSite = test.fetchSite;
    EXPECT_EQ(IsSameOrigin(request), test.sameOrigin)
        << test.origin << " | " << test.referer << " | " << test.fetchSite;
    EXPECT_EQ(IsNotCrossSite(request), test.notCrossSite)
        << test.origin << " | " << test.referer << " | " << test.fetchSite;
  }
}

TEST(CalendarTest, CountsBackOverMonthsYearsAndLeapDays) {
  // DaysEndingWith gives `count` days, oldest first, ending with the given day.
  EXPECT_EQ(DaysEndingWith("2026-12-13", 1), std::vector<std::string>{"2026-12-13"});
  // Counting back from 2026-01-01 crosses into the previous year.
  EXPECT_EQ(DaysEndingWith("2026-01-01", 3),
            (std::vector<std::string>{"2025-12-30", "2025-12-31", "2026-01-01"}));
  // 2024 is a leap year, so 29 February precedes 1 March; in 2025 it is the 28th.
  EXPECT_EQ(DaysEndingWith("2024-03-01", 2),
            (std::vector<std::string>{"2024-02-29", "2024-03-01"}));
  EXPECT_EQ(DaysEndingWith("2025-03-01", 2),
            (std::vector<std::string>{"2025-02-28", "2025-03-01"}));
  // 2026 has 365 days, so 366 days ending with 2026-12-13 start a year earlier, on 2025-12-13.
  const std::vector<std::string> year = DaysEndingWith("2026-12-13", 366);
  ASSERT_EQ(year.size(), 366u);
  EXPECT_EQ(year.front(), "2025-12-13");
  // A day that does not exist, or text that is not a date, gives an empty list.
  EXPECT_TRUE(DaysEndingWith("2026-02-30", 3).empty());
  EXPECT_TRUE(DaysEndingWith("today", 3).empty());
}

}  // namespace
}  // namespace step_service
