// The pages and the history API without a browser: the real binary, HTTPS verified against the
// test authority, a real SQLite file. What a browser does is in pages/browser_test.mjs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <barrier>
#include <regex>
#include <thread>

#include "tests/service/https_client.h"
#include "tests/service/service_process.h"

namespace service_test {
namespace {

// The content type of the page's forms; the cross-site cases send it too, so only the origin
// checks can refuse them.
const std::string kForm = "application/x-www-form-urlencoded";

// Each test gets its own temporary folder and database, and SetUp adds the account li with
// password secret-li through the command line. service_ and client_ stay null until Start, so
// Start must come before any helper that sends. A test can change the database before calling
// Start.
class FrontDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunStepService({"account", "add", "li", "--db", db_}, "secret-li\n").exitCode, 0);
  }

  // The origin of the service's own page, built with the port the running service actually got.
  std::string Origin() const { return "https://127.0.0.1:" + std::to_string(service_->port()); }

  // A form's POST from this service's own page, as Chromium sends it under no-referrer.
  HttpRequest FormPost(const std::string& target, const std::string& body,
                       const std::string& session = {}) const {
    // With Origin "null" there is no origin to compare, so Sec-Fetch-Site is what marks the form
    // as the service's own. The cross-site test sends the same Origin with "cross-site" and
    // expects 403.
    HttpRequest request{
        "POST",
        target,
        {{"Content-Type", kForm}, {"Origin", "null"}, {"Sec-Fetch-Site", "same-origin"}},
        body};
    // An empty session sends no cookie, as a sign-in does.
    if (!session.empty()) request.headers.emplace_back("Cookie", "__Host-session=" + session);
    return request;
  }

  static HttpRequest WithSession(HttpRequest request, const std::string& session) {
    request.headers.emplace_back("Cookie", "__Host-session=" + session);
    return request;
  }

  // Signs in through the page's form; the session's identifier.
  std::string SignIn(const std::string& password = "secret-li") {
    const HttpReply reply = client_->Send(FormPost("/signin", "user=li&password=" + password));
    EXPECT_EQ(reply.status, 303) << reply.body;
    // A reply without a well-formed session cookie yields an empty string, which callers can test
    // for.
    static const std::regex cookie("__Host-session=([A-Za-z0-9_-]{43});");
    std::smatch match;
    const std::string setCookie = reply.Header("Set-Cookie");
    return std::regex_search(setCookie, match, cookie) ? match[1].str() : "";
  }

  // The anti-forgery token in the session's home page.
  std::string AntiForgery(const std::string& session) {
    const HttpReply home = client_->Send(WithSession({"GET", "/", {}, {}}, session));
    // Empty when the page has no csrf field, as for a session that has ended.
    static const std::regex field("name=\"csrf\" value=\"([^\"]+)\"");
    std::smatch match;
    return std::regex_search(home.body, match, field) ? match[1].str() : "";
  }

  // The history API's answer for the session, 30 days.
  HttpReply History(const std::string& session) {
    return client_->Send(WithSession({"GET", "/api/history?days=30", {}, {}}, session));
  }

  TempDir dir_;
  std::string db_ = dir_.path() + "/steps.db";
  std::unique_ptr<RunningService> service_;
  std::unique_ptr<HttpsClient> client_;

  // The client is made after the service because it needs the port the service got.
  void Start() {
    service_ = std::make_unique<RunningService>(db_);
    client_ = std::make_unique<HttpsClient>(service_->port());
  }
};

TEST_F(FrontDoorTest, EveryAnswerOfThePagesCarriesTheSecurityHeaders) {
  Start();
  const std::string session = SignIn();
  const std::string token = AntiForgery(session);
  // The requests reach each kind of answer: signed out and in, a range of days, the password page,
  // an unknown invitation, the icon, HEAD, a failed sign-in, a refused step count, a cross-origin
  // POST, a GET of /signin, the API without a session, the API with the wrong content type, and an
  // unknown path.
  const HttpRequest requests[] = {
      {"GET", "/", {}, {}},
      WithSession({"GET", "/", {}, {}}, session),
      WithSession({"GET", "/?days=365", {}, {}}, session),
      WithSession({"GET", "/password", {}, {}}, session),
      {"GET", "/join/nothing", {}, {}},
      {"GET", "/favicon.svg", {}, {}},
      {"HEAD", "/", {}, {}},
      FormPost("/signin", "user=li&password=wrong"),
      FormPost("/steps", "csrf=" + token + "&steps=99999", session),
      {"POST", "/steps", {{"Origin", "https://elsewhere.example"}}, "steps=1"},
      {"GET", "/signin", {}, {}},
      {"GET", "/api/history?days=7", {}, {}},
      {"POST", "/api/session", {{"Content-Type", "text/plain"}}, "{}"},
      {"GET", "/nowhere", {}, {}},
  };
  for (const HttpRequest& request : requests) {
    SCOPED_TRACE(request.method + " " + request.target);
    const HttpReply reply = client_->Send(request);
    ASSERT_TRUE(reply.answered);
    const std::string policy = reply.Header("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    EXPECT_EQ(reply.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(reply.Header("Referrer-Policy"), "no-referrer");
    // No script at all, and style only in the one sheet the policy names by its hash.
    EXPECT_EQ(reply.body.find("<script"), std::string::npos);
    EXPECT_EQ(reply.body.find("style=\""), std::string::npos);
    size_t styles = 0;
    // Each search starts one past the last match, so every opening tag is counted once.
    for (size_t at = reply.body.find("<style"); at != std::string::npos;
         at = reply.body.find("<style", at + 1)) {
      ++styles;
    }
    EXPECT_LE(styles, 1u);
  }
}

TEST_F(FrontDoorTest, CrossSiteRequestsAreRefusedAndChangeNothing) {
  Start();
  const std::string session = SignIn();
  const std::string token = AntiForgery(session);
  // Without a token, the cases that leave the token out would not differ from the others.
  ASSERT_FALSE(token.empty());
  const std::string cookie = "__Host-session=" + session;
  // Only the session cookie is right here; the Origin names another site.
  const HeaderList fromElsewhere = {
      {"Content-Type", kForm}, {"Cookie", cookie}, {"Origin", "https://evil.example"}};
  // The origin is unknown, as in FormPost, but the fetch metadata says cross-site.
  const HeaderList crossSiteFetch = {{"Content-Type", kForm},
                                     {"Cookie", cookie},
                                     {"Origin", "null"},
                                     {"Sec-Fetch-Site", "cross-site"}};
  // Neither Origin nor Sec-Fetch-Site is present.
  const HeaderList noOrigin = {{"Content-Type", kForm}, {"Cookie", cookie}};
  // The right origin, so the refusals below that use it come from a missing or wrong token.
  const HeaderList ownPage = {{"Content-Type", kForm}, {"Cookie", cookie}, {"Origin", Origin()}};
  const HttpRequest refused[] = {
      {"POST", "/steps", fromElsewhere, "csrf=" + token + "&steps=111"},
      {"POST", "/steps", crossSiteFetch, "csrf=" + token + "&steps=111"},
      {"POST", "/steps", noOrigin, "csrf=" + token + "&steps=111"},
      {"POST", "/steps", ownPage, "steps=111"},
      {"POST", "/steps", ownPage, "csrf=" + std::string(43, 'A') + "&steps=111"},
      {"POST", "/password", fromElsewhere,
       "csrf=" + token + "&current=secret-li&new=taken-over-1&again=taken-over-1"},
      {"POST", "/password", ownPage, "current=secret-li&new=taken-over-1&again=taken-over-1"},
      {"POST", "/signout", fromElsewhere, "csrf=" + token},
      {"POST", "/signout", ownPage, ""},
      {"POST",
       "/signin",
       {{"Content-Type", kForm}, {"Origin", "https://evil.example"}},
       "user=li&password=secret-li"},
      {"POST",
       "/api/session",
       {{"Content-Type", "application/json"}, {"Origin", "https://evil.example"}},
       R"({"user":"li","password":"secret-li"})"},
  };
  for (const HttpRequest& request : refused) {
    SCOPED_TRACE(request.target + " " + request.body);
    const HttpReply reply = client_->Send(request);
    EXPECT_EQ(reply.status, 403) << reply.body;
    // No refusal may set a cookie: the refused sign-ins open no session, and the refused sign-outs
    // clear none.
    EXPECT_EQ(reply.Header("Set-Cookie"), "");
  }
  // Nothing changed: no count, the session lives, the password is the old one.
  EXPECT_EQ(History(session).body, R"({"code":0,"days":[]})");
  // Signing in with the old password still works, so the refused password changes did nothing.
  EXPECT_FALSE(SignIn().empty());

  // The same form from the service's own page is taken.
  const HttpReply taken =
      client_->Send({"POST", "/steps", ownPage, "csrf=" + token + "&steps=111"});
  EXPECT_EQ(taken.status, 303) << taken.body;
  EXPECT_EQ(taken.Header("Location"), "/?done=saved");
  EXPECT_NE(History(session).body.find(R"("steps":111})"), std::string::npos);
}

TEST_F(FrontDoorTest, AStolenCookieIsRefusedOnceItsSessionEnded) {
  Start();
  // Signed out through the page.
  const std::string session = SignIn();
  ASSERT_EQ(History(session).status, 200);
  const HttpReply out =
      client_->Send(FormPost("/signout", "csrf=" + AntiForgery(session), session));
  EXPECT_EQ(out.status, 303);
  // Sign-out clears the cookie by setting it with an empty value.
  EXPECT_NE(out.Header("Set-Cookie").find("__Host-session=;"), std::string::npos);
  EXPECT_EQ(History(session).status, 401);
  EXPECT_EQ(History(session).body, R"({"code":2003,"msg":"请先登录"})");
  const HttpReply home = client_->Send(WithSession({"GET", "/", {}, {}}, session));
  // An ended session is shown the sign-in form, not the signed-in page.
  EXPECT_NE(home.body.find("action=\"/signin\""), std::string::npos);
  EXPECT_EQ(home.body.find("今天的步数"), std::string::npos);
  // The token is bogus, yet the answer is 401, not 403: the ended session refuses the request
  // before any token check.
  EXPECT_EQ(client_->Send(FormPost("/steps", "csrf=x&steps=5", session)).status, 401);

  // Signed out through the API.
  const std::string other = SignIn();
  EXPECT_EQ(client_->Send(WithSession({"DELETE", "/api/session", {}, {}}, other)).status, 200);
  EXPECT_EQ(History(other).status, 401);

  // Ended by a password change elsewhere; the session that changed it goes on.
  const std::string stays = SignIn();
  // Two sessions of one account, so the password change can end one and keep the other.
  const std::string ends = SignIn();
  const HttpReply changed = client_->Send(FormPost(
      "/password",
      "csrf=" + AntiForgery(stays) + "&current=secret-li&new=new-secret-1&again=new-secret-1",
      stays));
  EXPECT_EQ(changed.status, 303) << changed.body;
  EXPECT_EQ(History(ends).status, 401);
  EXPECT_EQ(History(stays).status, 200);
  // The old password is refused once it has been changed.
  EXPECT_EQ(client_->Send(FormPost("/signin", "user=li&password=secret-li")).status, 401);
}

TEST_F(FrontDoorTest, InvitationsAreGoodOnceAndUntilTheyExpire) {
  // The command prints "/join/" and then the token; substr(6, 43) takes the 43 characters after
  // those 6.
  const auto invite = [&](const std::string& name) {
    const CommandResult result = RunStepService({"account", "invite", name, "--db", db_});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("/join/", 0), 0u) << result.out;
    return result.out.substr(6, 43);
  };
  const std::string used = invite("wang");
  const std::string expired = invite("zhao");
  // An account that already exists cannot be invited.
  EXPECT_EQ(RunStepService({"account", "invite", "li", "--db", db_}).exitCode, 1);
  {
    // Ten days on: the invitation's time is past.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    // 864000000 ms is 10 × 24 × 60 × 60 × 1000, ten days taken off zhao's expiry. No service is
    // running yet.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE invitations SET expires_ms = expires_ms - 864000000 "
                           "WHERE account = 'zhao'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  Start();
  const std::string join = "&new=chosen-pass-1&again=chosen-pass-1";

  EXPECT_EQ(client_->Get("/join/" + used).status, 200);
  const HttpReply joined = client_->Send(FormPost("/join", "token=" + used + join));
  EXPECT_EQ(joined.status, 303) << joined.body;
  EXPECT_EQ(joined.Header("Location"), "/?done=joined");
  EXPECT_EQ(client_->Send(FormPost("/signin", "user=wang&password=chosen-pass-1")).status, 303);

  const std::string refusal = "邀请链接无效、已用过或已过期";
  // Each one must be refused with 410, on the page and on the form: the token already used, the
  // expired one, one of the right length that was never issued, and one too short.
  for (const std::string& token : {used, expired, std::string(43, 'x'), std::string("short")}) {
    SCOPED_TRACE(token);
    const HttpReply page = client_->Get("/join/" + token);
    EXPECT_EQ(page.status, 410);
    EXPECT_NE(page.body.find(refusal), std::string::npos);
    const HttpReply post = client_->Send(FormPost("/join", "token=" + token + join));
    EXPECT_EQ(post.status, 410);
  }
  const CommandResult accounts = RunStepService({"account", "list", "--db", db_});
  // The expired invitation never made its account.
  EXPECT_EQ(accounts.out.find("zhao"), std::string::npos) << accounts.out;
  // The token never reaches the log.
  EXPECT_EQ(service_->Log().find(used), std::string::npos);
  // The log names the route with * in place of the token, together with the account that joined.
  EXPECT_NE(service_->Log().find("GET /join/* account=\"wang\""), std::string::npos);
}

TEST_F(FrontDoorTest, HistoryApiSignsInWithJsonAndNeedsItsSession) {
  Start();
  // Without a session the API answers 401.
  EXPECT_EQ(client_->Get("/api/history?days=30").status, 401);
  struct Case {
    std::string contentType;
    std::string body;
    int status;
    std::string answer;
  };
  const Case cases[] = {
      {"text/plain", R"({"user":"li","password":"secret-li"})", 415, ""},
      {kForm, "user=li&password=secret-li", 415, ""},
      {"application/json", R"({"user":"li","password":"wrong"})", 401,
       R"({"code":2001,"msg":"帐号或密码错误"})"},
      {"application/json", R"({"user":"li"})", 400, R"({"code":1001,"msg":"请输入帐号和密码"})"},
      {"application/json", R"({"user":"li","password":1})", 400, ""},
      {"application/json", R"({"user":"li","user":"li","password":"secret-li"})", 400, ""},
      {"application/json", "[]", 400, ""},
      {"application/json; charset=utf-8", R"({"user":"l\u0069","password":"secret-li"})", 200,
       R"({"code":0,"msg":"登录成功"})"},
  };
  std::string session;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.contentType + " " + test.body);
    const HttpReply reply =
        client_->Send({"POST", "/api/session", {{"Content-Type", test.contentType}}, test.body});
    EXPECT_EQ(reply.status, test.status) << reply.body;
    if (!test.answer.empty()) {
      EXPECT_EQ(reply.body, test.answer);
    }
    if (reply.status != 200) continue;
    const std::string cookie = reply.Header("Set-Cookie");
    EXPECT_EQ(cookie.rfind("__Host-session=", 0), 0u) << cookie;
    for (const char* attribute : {"; Secure", "; HttpOnly", "; SameSite=Strict", "; Path=/"}) {
      EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute;
    }
    // The cookie's first 15 characters are "__Host-session="; the 43 after them are the session.
    session = cookie.substr(15, 43);
  }
  // Records 4321 steps for li through the submission endpoint, so the history has exactly one day.
  ASSERT_EQ(client_->Get(SubmissionTarget("li", "secret-li", "4321")).status, 200);
  const HttpReply history = History(session);
  EXPECT_EQ(history.status, 200);
  EXPECT_TRUE(std::regex_match(
      history.body,
      std::regex(R"(\{"code":0,"days":\[\{"date":"\d{4}-\d\d-\d\d","steps":4321\}\]\})")))
      << history.body;
  // days must be a whole number from 1 to 366. Zero, one past the top, a word, nothing and a
  // negative number all get the same 400.
  for (const char* days : {"0", "367", "abc", "", "-1"}) {
    const HttpReply bad = client_->Send(
        WithSession({"GET", std::string("/api/history?days=") + days, {}, {}}, session));
    EXPECT_EQ(bad.status, 400) << days;
    EXPECT_EQ(bad.body, R"({"code":1007,"msg":"days须为1到366之间的整数"})") << days;
  }
  // 366, the top of the range, is accepted.
  EXPECT_EQ(client_->Send(WithSession({"GET", "/api/history?days=366", {}, {}}, session)).status,
            200);
  EXPECT_EQ(client_->Send(WithSession({"DELETE", "/api/session", {}, {}}, session)).status, 200);
  // After DELETE the same cookie no longer opens the history.
  EXPECT_EQ(History(session).status, 401);
}

TEST_F(FrontDoorTest, ThePageRecordsThroughTheSubmissionsChecksAndBackOff) {
  Start();
  const std::string session = SignIn();
  const std::string token = AntiForgery(session);
  const auto post = [&](const std::string& fields) {
    return client_->Send(FormPost("/steps", "csrf=" + token + "&" + fields, session));
  };
  // 98801 is one past the largest count. A range form (low and high) is checked the same way, and
  // a bound that is not a number is refused.
  for (const char* fields : {"steps=98801", "steps=-1", "steps=12a", "low=5&high=98801", "low=x"}) {
    const HttpReply reply = post(fields);
    EXPECT_EQ(reply.status, 400) << fields;
    EXPECT_NE(reply.body.find("步数须为0到98800之间的整数"), std::string::npos) << fields;
  }
  // With both bounds at 777, 777 is the only count the range allows, and it is recorded.
  EXPECT_EQ(post("low=777&high=777").status, 303);
  EXPECT_NE(History(session).body.find(R"("steps":777})"), std::string::npos);

  // Five wrong passwords from this address lock the account here, signed in or not.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Five wrong passwords through the submission endpoint, from the test's address.
    EXPECT_EQ(client_->Get(SubmissionTarget("li", "guess", "1")).status, 401);
  }
  // The lock also stops the page's step form, even with a valid session and token, with 429 and a
  // Retry-After.
  const HttpReply locked = post("steps=888");
  EXPECT_EQ(locked.status, 429);
  EXPECT_NE(locked.body.find("密码错误次数过多，请10分钟后再试"), std::string::npos);
  EXPECT_FALSE(locked.retryAfter.empty());
  // The last count is still 777, so the 888 was not recorded.
  EXPECT_NE(History(session).body.find(R"("steps":777})"), std::string::npos);
}

TEST_F(FrontDoorTest, SignInIsShedWith503WhenTheHashingQueueIsFull) {
  Start();
  // Enough clients at once for the hashing queue to fill, so some sign-ins must be shed.
  constexpr int kClients = 96;
  struct Kind {
    HttpRequest request;
    int accepted;
    std::string contentType;
  };
  const Kind kinds[] = {
      {FormPost("/signin", "user=li&password=secret-li"), 303, "text/html; charset=utf-8"},
      {{"POST",
        "/api/session",
        {{"Content-Type", "application/json"}},
        R"({"user":"li","password":"secret-li"})"},
       200,
       "application/json; charset=utf-8"},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.request.target);
    std::atomic<int> accepted{0}, busy{0}, other{0};
    // The barrier releases all the clients together, so the sign-ins arrive as one burst.
    std::barrier start(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&] {
        HttpsClient client(service_->port());
        client.Get("/healthz");  // connected and through the handshake before the burst
        start.arrive_and_wait();
        const HttpReply reply = client.Send(kind.request);
        if (reply.status == kind.accepted) {
          ++accepted;
        } else if (reply.status == 503 && !reply.retryAfter.empty() &&
                   reply.Header("Content-Type") == kind.contentType) {
          ++busy;
        } else {
          ++other;
        }
      });
    }
    for (auto& client : clients) client.join();
    // Both outcomes must occur, and nothing else: some sign-ins get through, some are shed, none
    // fail in another way.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(busy, 0);
    EXPECT_EQ(other, 0);
  }
}

}  // namespace
}  // namespace service_test
