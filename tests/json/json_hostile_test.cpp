// Replies that are script meant to harm: each Parse fails within the running-time limit and the
// document reads and parses normally afterwards.
#include <gtest/gtest.h>

#include <chrono>

#include "json/json_document.h"

namespace {

// Non-ASCII text spelled out as raw bytes; the last parse in each test checks that such bytes come
// back unchanged after a failed hostile parse.
const Text kGbkSubmitted = "\xCA\xFD\xBE\xDD\xCC\xE1\xBD\xBB\xB3\xC9\xB9\xA6";  // 数据提交成功

struct HostileReply {
  const char* name;
  std::string reply;
};

// Lets gtest print a failing parameter by its name rather than its reply, which for DeepNesting is
// 200,003 characters long.
void PrintTo(const HostileReply& reply, std::ostream* out) { *out << reply.name; }

class HostileReplyTest : public testing::TestWithParam<HostileReply> {};

TEST_P(HostileReplyTest, ParseFailsInTimeAndTheDocumentStaysUsable) {
  JsonDocument document;
  ParseError error;
  auto start = std::chrono::steady_clock::now();
  // Parse reports through the error slot passed in its options; a failed parse must leave a
  // nonzero number there.
  EXPECT_FALSE(document.Parse(GetParam().reply, {.error = &error}));
  EXPECT_EQ(document.GetText("msg"), "");
  // Timing covers both Parse and GetText, so a reply that keeps running after the parse fails
  // still counts against the 3.5 second limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
  EXPECT_NE(error.number, 0);

  EXPECT_EQ(document.GetType(), kJsonMissing);  // the document is left null
  // Clearing, setting a value and parsing again on the same object show it recovers without being
  // rebuilt.
  EXPECT_TRUE(document.Clear());
  document.SetValue("msg", "still here");
  EXPECT_EQ(document.GetText("msg"), "still here");
  ASSERT_TRUE(document.Parse("{\"msg\":\"" + kGbkSubmitted + "\"}"));
  EXPECT_EQ(document.GetText("msg"), kGbkSubmitted);
}

// The lambda names each generated test after HostileReply::name, so every name must be unique and
// usable as a test name.
INSTANTIATE_TEST_SUITE_P(
    Replies, HostileReplyTest,
    testing::Values(
        HostileReply{"EndlessLoop", "(function () { for (;;) {} })()"},
        HostileReply{"EndlessLoopAsAStringLiteral", "\"while (true) {}\""},
        HostileReply{"MemoryBomb", "(function () { var s = 'x'; for (;;) s += s; })()"},
        HostileReply{"MemoryKeptInAGlobal",
                     "(function () { var s = new Array(65536).join('y'); kept = [];"
                     " for (var i = 0; ; i++) kept.push(s + i); })()"},
        HostileReply{"DeepRecursion", "(function f(n) { return f(n + 1) + 1; })(0)"},
        HostileReply{"DeepNesting", std::string(100000, '[') + std::string(100000, ']') + "[0]"},
        HostileReply{"HostObjects",
                     "new ActiveXObject('WScript.Shell').Run('cmd /c del /q *') ||"
                     " require('child_process').execSync('rm -rf ~')"},
        HostileReply{"HostObjectsThroughTheFunctionConstructor",
                     "this.constructor.constructor('return process')().exit(1)"},
        HostileReply{
            "CatastrophicRegularExpression",
            "/(a+)+b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa') && null"}),
    [](const testing::TestParamInfo<HostileReply>& info) { return std::string(info.param.name); });

// A reply that parses but whose member runs forever when read.
TEST(HostileReply, EndlessGetterReadsAsEmpty) {
  JsonDocument document;
  // The parentheses make the object literal an expression, so parsing succeeds and only reading
  // msg runs the endless getter.
  ASSERT_TRUE(document.Parse("({ get msg() { for (;;) {} } })"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(document.GetText("msg"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(7000));
  // A getter that never returns leaves the parsed value in place, so the document is still an
  // object.
  EXPECT_EQ(document.GetType(), kJsonObject);
}

}  // namespace
