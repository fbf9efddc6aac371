#include "service/web/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "service/web/html.h"

namespace step_service {
namespace {

// The drawing's own units; the picture scales to the page's width.
constexpr double kWidth = 600;
constexpr double kHeight = 230;
constexpr double kLeft = 60;
constexpr double kRight = 594;
constexpr double kTop = 24;
constexpr double kBase = 196;

// `value` to a tenth, as the drawing's coordinates take it: "12", "12.5". By hand: a page holds
// hundreds of them, and printf's floating point took a quarter of the page's time.
std::string Number(double value) {
  const long tenths = std::lround(value * 10);
  std::string text = tenths < 0 ? "-" : "";
  text += std::to_string(std::labs(tenths) / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + std::labs(tenths) % 10);
  }
  return text;
}

// "12月13日" for 2026-12-13, or "2026年12月13日" with the year.
std::string ChineseDate(const std::string& date, bool withYear) {
  if (date.size() != 10) return date;
  return (withYear ? date.substr(0, 4) + "年" : std::string()) +
         std::to_string(std::stoi(date.substr(5, 2))) + "月" +
         std::to_string(std::stoi(date.substr(8, 2))) + "日";
}

// The top of the scale: the highest count rounded up to a whole 5000, at least 5000.
int ScaleTop(const std::vector<ChartDay>& days) {
  int highest = 0;
  for (const ChartDay& day : days) highest = std::max(highest, day.steps.value_or(0));
  return std::max(5000, (highest + 4999) / 5000 * 5000);
}

// Which days get a date under the axis: for a month every seventh day back from today, for a
// year the first of each month.
bool Labelled(const std::vector<ChartDay>& days, size_t index) {
  if (days.size() <= 31) return (days.size() - 1 - index) % 7 == 0;
  return days[index].date.compare(8, 2, "01") == 0;
}

std::string TickText(const std::vector<ChartDay>& days, size_t index) {
  const std::string& date = days[index].date;
  const int month = std::stoi(date.substr(5, 2));
  if (days.size() > 31) return std::to_string(month) + "月";
  return std::to_string(month) + "/" + std::to_string(std::stoi(date.substr(8, 2)));
}

std::string Svg(const std::vector<ChartDay>& days, const std::string& title) {
  const int top = ScaleTop(days);
  const double column = (kRight - kLeft) / static_cast<double>(days.size());
  const double barWidth = std::max(1.0, column * 0.7);
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(kHeight) +
                    "\" role=\"group\" aria-label=\"" + HtmlEscape(title) + "柱状图\">\n";
  // The scale: the base line and the top and middle marks.
  for (const int mark : {0, top / 2, top}) {
    const double y = kBase - (kBase - kTop) * mark / top;
    svg += "<line class=\"axis\" x1=\"" + Number(kLeft) + "\" x2=\"" + Number(kRight) + "\" y1=\"" +
           Number(y) + "\" y2=\"" + Number(y) + "\"/><text class=\"tick y\" x=\"" +
           Number(kLeft - 4) + "\" y=\"" + Number(y + 4) + "\">" + std::to_string(mark) +
           "</text>\n";
  }
  for (size_t i = 0; i < days.size(); ++i) {
    const ChartDay& day = days[i];
    const double x = kLeft + column * static_cast<double>(i);
    const double middle = x + column / 2;
    if (Labelled(days, i)) {
      svg += "<text class=\"tick\" x=\"" + Number(std::clamp(middle, kLeft + 24, kWidth - 30)) +
             "\" y=\"" + Number(kHeight - 8) + "\">" + TickText(days, i) + "</text>\n";
    }
    if (!day.steps) continue;
    const double height = (kBase - kTop) * *day.steps / top;
    const double labelX = std::clamp(middle, kLeft + 24, kRight - 24);
    const std::string count = std::to_string(*day.steps);
    svg += std::string("<g class=\"bar") + (i + 1 == days.size() ? " today" : "") +
           "\" tabindex=\"0\" role=\"img\" aria-label=\"" +
           ChineseDate(day.date, days.size() > 31) + "：" + count +
           "步\"><rect class=\"hit\" x=\"" + Number(x) + "\" y=\"" + Number(kTop - 20) +
           "\" width=\"" + Number(column) + "\" height=\"" + Number(kBase - kTop + 20) +
           "\"/><rect class=\"col\" x=\"" + Number(middle - barWidth / 2) + "\" y=\"" +
           Number(kBase - height) + "\" width=\"" + Number(barWidth) + "\" height=\"" +
           Number(height) + "\"/><text class=\"value\" x=\"" + Number(labelX) + "\" y=\"" +
           Number(std::max(kTop - 6, kBase - height - 6)) + "\">" + count + "</text></g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

std::string Table(const std::vector<ChartDay>& days, const std::string& title) {
  // The wrapper hides it from sight: a table itself grows to its rows whatever its size.
  std::string table = "<div class=\"sr-only\"><table><caption>" + HtmlEscape(title) +
                      "</caption>\n<thead><tr><th scope=\"col\">日期</th><th "
                      "scope=\"col\">步数</th></tr></thead>\n<tbody>\n";
  for (auto day = days.rbegin(); day != days.rend(); ++day) {
    table += "<tr><td>" + ChineseDate(day->date, days.size() > 31) + "</td><td>" +
             (day->steps ? std::to_string(*day->steps) : std::string("无记录")) + "</td></tr>\n";
  }
  table += "</tbody></table></div>\n";
  return table;
}

}  // namespace

std::string StepChart(const std::vector<ChartDay>& days, const std::string& title) {
  if (days.empty()) return {};
  return Svg(days, title) + Table(days, title);
}

}  // namespace step_service
