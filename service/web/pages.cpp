/*
 * Builds the HTML of the pages as strings and wraps each in HtmlPage. Small helpers make the
 * notice, hidden inputs, labelled fields, the signed-in header and the password fields, and the
 * page functions join these into forms that post to /signin, /steps, /signout, /password and
 * /join. Text from users or the store goes through HtmlEscape, while names, labels and attributes
 * are literals passed in raw. Pages for a signed-in account carry the anti-forgery token in a
 * hidden csrf field of each of their forms.
 */
#include "service/web/pages.h"

#include "service/query.h"
#include "service/web/html.h"

namespace step_service {
namespace {

std::string NoticeHtml(const std::optional<Notice>& notice) {
  if (!notice) return {};
  // Good notices are announced politely through role=status, and refusals at once through
  // role=alert.
  return std::string("<p class=\"notice ") + (notice->good ? "good" : "bad") + "\" role=\"" +
         (notice->good ? "status" : "alert") + "\">" + HtmlEscape(notice->text) + "</p>\n";
}

std::string Hidden(const std::string& name, const std::string& value) {
  // Only value is escaped; name is written as given, so it must be plain text.
  return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + HtmlEscape(value) + "\">";
}

// A labelled input in its own field.
std::string Field(const std::string& id, const std::string& label, const std::string& attributes) {
  // id doubles as the input's name, so the posted field is read back under the same key. label and
  // attributes are inserted unescaped.
  return "<div class=\"field\"><label for=\"" + id + "\">" + label + "</label><input id=\"" + id +
         "\" name=\"" + id + "\" " + attributes + "></div>";
}

std::string StepInput(const std::string& id, const std::string& label, const std::string& value) {
  // value goes in unescaped, which suits the numbers HomePage passes; an empty value leaves the
  // field blank.
  return Field(id, label,
               "type=\"number\" inputmode=\"numeric\" min=\"0\" max=\"" +
                   std::to_string(kMaxSteps) + "\" step=\"1\" required autocomplete=\"off\"" +
                   (value.empty() ? "" : " value=\"" + value + "\""));
}

std::string Header(const std::string& account, const std::string& antiForgery) {
  // Signing out is a POST form carrying the token rather than a link, so following a link alone
  // cannot end the session.
  return "<header class=\"top\"><a class=\"brand\" href=\"/\">步数</a><nav aria-label=\"帐号\">"
         "<span class=\"muted\">" +
         HtmlEscape(account) +
         "</span><a href=\"/password\">修改密码</a><form method=\"post\" action=\"/signout\">" +
         Hidden("csrf", antiForgery) +
         "<button class=\"quiet\" type=\"submit\">退出登录</button></form></nav></header>\n";
}

// The password fields of a form, with the account's name for password managers.
std::string PasswordFields(const std::string& account, bool withCurrent) {
  std::string fields =
      "<input type=\"text\" name=\"username\" autocomplete=\"username\" "
      "hidden readonly value=\"" +
      HtmlEscape(account) + "\">";
  if (withCurrent) {
    fields += "<div class=\"row\">" +
              Field("current", "当前密码",
                    "type=\"password\" required autocomplete=\"current-password\"") +
              "</div>";
  }
  // minlength="8" asks the browser for the same eight characters that IsAcceptableNewPassword
  // requires on the server.
  const std::string rule =
      "type=\"password\" required minlength=\"8\" autocomplete=\"new-password\"";
  return fields + "<div class=\"row\">" + Field("new", "新密码（至少8个字符）", rule) + "</div>" +
         "<div class=\"row\">" + Field("again", "再次输入新密码", rule) + "</div>";
}

}  // namespace

// Example: status 200 gives a good notice, while 303, 400 or 429 give a bad one.
Notice NoticeOf(const Reply& reply) { return {reply.message, reply.status < 300}; }

Reply SignInPage(int status, const std::optional<Notice>& notice, const std::string& user) {
  const std::string body =
      "<main>\n<h1>登录</h1>\n" + NoticeHtml(notice) +
      "<form class=\"card\" method=\"post\" action=\"/signin\">\n<div class=\"row\">" +
      Field("user", "帐号",
            "type=\"text\" required autocomplete=\"username\" autocapitalize=\"none\" "
            "spellcheck=\"false\" value=\"" +
                HtmlEscape(user) + "\"") +
      "</div>\n<div class=\"row\">" +
      Field("password", "密码", "type=\"password\" required autocomplete=\"current-password\"") +
      "</div>\n<div class=\"row\"><button type=\"submit\">登录</button></div>\n</form>\n"
      "<p class=\"muted\">还没有帐号？请向管理员索取邀请链接。</p>\n</main>\n";
  return HtmlPage(status, Outcome::kPage, "登录", body);
}

Reply HomePage(const HomeView& view) {
  const std::string range = std::to_string(view.rangeDays);
  const std::string title = "最近" + range + "天的步数";
  // Both step forms carry the token and the range on show, so the POST to /steps also receives the
  // range.
  const std::string hidden = Hidden("csrf", view.antiForgery) + Hidden("days", range);
  std::string body = Header(view.account, view.antiForgery) + "<main>\n" + NoticeHtml(view.notice);
  body += "<section aria-labelledby=\"today\">\n<h1 id=\"today\">今天的步数</h1>\n";
  // Today's count is the last day's. An empty list, or a last day with no record, shows the "no
  // record yet" text instead.
  if (!view.days.empty() && view.days.back().steps) {
    body += "<p class=\"count\">" + std::to_string(*view.days.back().steps) +
            " <small>步</small></p>\n";
  } else {
    body += "<p class=\"count\"><small>今天还没有记录</small></p>\n";
  }
  body += "<h2>更新今天的步数</h2>\n<form method=\"post\" action=\"/steps\">" + hidden +
          "<div class=\"row\">" + StepInput("steps", "步数（0到98800）", "") +
          "<button type=\"submit\">更新步数</button></div></form>\n";
  // This second form posts low and high instead of steps, prefilled with 0 and kMaxSteps, for a
  // drawn count.
  body += "<form method=\"post\" action=\"/steps\">" + hidden + "<div class=\"row\">" +
          StepInput("low", "随机范围：从", "0") +
          StepInput("high", "到", std::to_string(kMaxSteps)) +
          "<button type=\"submit\">随机并更新</button></div></form>\n</section>\n";
  body += "<section aria-labelledby=\"chart\">\n<h2 id=\"chart\">" + title +
          "</h2>\n<p class=\"switch\">";
  // Example: with rangeDays 30, "30天" is a span marked current and "365天" links to /?days=365;
  // with 365 the 30-day link goes to / without a query.
  for (const int days : {30, 365}) {
    const std::string label = std::to_string(days) + "天";
    body += days == view.rangeDays ? "<span aria-current=\"page\">" + label + "</span>"
                                   : "<a href=\"" + std::string(days == 30 ? "/" : "/?days=365") +
                                         "\">" + label + "</a>";
  }
  body += "</p>\n" + StepChart(view.days, title) + "</section>\n</main>\n";
  return HtmlPage(view.status, Outcome::kPage, "我的步数", body);
}

Reply PasswordPage(int status, const std::string& account, const std::string& antiForgery,
                   const std::optional<Notice>& notice) {
  const std::string body = Header(account, antiForgery) + "<main>\n<h1>修改密码</h1>\n" +
                           NoticeHtml(notice) +
                           "<form class=\"card\" method=\"post\" action=\"/password\">" +
                           Hidden("csrf", antiForgery) + PasswordFields(account, true) +
                           "<div class=\"row\"><button type=\"submit\">修改密码</button>"
                           "<a class=\"button quiet\" href=\"/\">返回</a></div></form>\n"
                           "<p class=\"muted\">修改后，此帐号在其他设备上的登录都会退出。</p>\n"
                           "</main>\n";
  return HtmlPage(status, Outcome::kPage, "修改密码", body);
}

Reply JoinPage(int status, const std::string& token, const std::string& account,
               const std::optional<Notice>& notice) {
  const std::string body = "<main>\n<h1>设置密码</h1>\n" + NoticeHtml(notice) +
                           "<p>帐号：<strong>" + HtmlEscape(account) +
                           "</strong></p>\n<form class=\"card\" method=\"post\" action=\"/join\">" +
                           Hidden("token", token) + PasswordFields(account, false) +
                           "<div class=\"row\"><button type=\"submit\">创建帐号</button></div>"
                           "</form>\n</main>\n";
  return HtmlPage(status, Outcome::kPage, "设置密码", body);
}

Reply NoticePage(const Reply& outcome, const std::string& title) {
  const std::string body = "<main>\n<h1>" + HtmlEscape(title) + "</h1>\n" +
                           NoticeHtml(NoticeOf(outcome)) +
                           "<p><a class=\"button\" href=\"/\">返回首页</a></p>\n</main>\n";
  Reply page = HtmlPage(outcome.status, outcome.outcome, title, body);
  // HtmlPage sets neither retryAfter nor message, so both are copied from the outcome; without
  // this a busy page would lose its delay.
  page.retryAfter = outcome.retryAfter;
  page.message = outcome.message;
  return page;
}

}  // namespace step_service
