// URL dissection and text extraction.
#include "web/url_text.h"

#include <algorithm>

namespace {

const Text kQuoteMarker = "#引号";

// Lets a caller's marker hold a double quote.
Text WithQuotes(const Text& marker) { return ReplaceText(marker, kQuoteMarker, Text("\"")); }

// Drops the ":port" unless the caller wants it.
Text ApplyPortRule(const Text& host, bool keepPort) {
  if (keepPort) return host;
  int colon = FindText(host, ":");
  // For example, "a.b:8080" gives "a.b".
  return colon == -1 ? host : TextLeft(host, colon - 1);
}

Text HostAfterScheme(Text t, bool mainDomainOnly) {
  // Gives TextBetween an end marker when the url has no path, so "a.b" becomes "a.b/".
  if (TextRight(t, 1) != "/") t += "/";
  if (TextLeft(t, 8) == "https://") {
    t = TextBetween(t, "https://", "/");
  } else {
    // The search covers the whole text, not just its start.
    if (FindText(t, "http://") == -1) t = "http://" + t;
    t = TextBetween(t, "http://", "/");
  }
  if (mainDomainOnly) {
    TextArray labels = SplitText(t, ".");
    if (labels.size() > 1) t = labels[labels.size() - 2] + "." + labels.back();
  }
  return t;
}

Text TrailingLabels(Text t, bool mainDomainOnly, int labelCount) {
  t = ReplaceText(t, "http://", "");
  t = ReplaceText(t, "https://", "");
  int slash = FindText(t, "/");
  if (slash != -1) t = TextLeft(t, slash - 1);
  int n = TextLength(t);
  int p = n;
  // Each step moves p back to the previous ".". For example, with "a.b.c.d" (n=7) and labelCount
  // 1, p goes from 7 to 6 and d is 4. That gives "c.d" with mainDomainOnly, or, with e at 2,
  // "b.c.d".
  for (int i = 0; i < labelCount; ++i) p = FindTextReverse(t, ".", {.start = p});
  int d = FindTextReverse(t, ".", {.start = p});
  if (mainDomainOnly) return TextRight(t, n - d);
  if (d != -1) {
    int e = FindTextReverse(t, ".", {.start = d});
    if (e != -1) t = TextRight(t, n - e);
  }
  return t;
}

}  // namespace

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker,
                 int startPosition, bool ignoreCase) {
  Text start = WithQuotes(startMarker);
  Text end = WithQuotes(endMarker);
  int found = FindText(text, start, {.start = startPosition, .ignoreCase = ignoreCase});
  if (found == -1) return "";
  int p = found + TextLength(start);
  int q = FindText(text, end, {.start = p, .ignoreCase = ignoreCase});
  if (q == -1) return "";
  // For example, "x[ab]y" with "[" and "]" gives p=3 and q=5, so the result is "ab".
  return TextMid(text, p, q - p);
}

Text TextBefore(const Text& text, const Text& marker, int startPosition, bool ignoreCase) {
  int n = TextLength(text);
  int found;
  if (startPosition >= 0) {
    found = FindText(text, marker, {.start = startPosition, .ignoreCase = ignoreCase});
  } else {
    int k = -startPosition;
    found = FindTextReverse(text, marker,
                            {.start = k == 1 ? n + 1 : n - k + 1, .ignoreCase = ignoreCase});
  }
  if (found == -1) return "";
  return TextLeft(text, found - 1);
}

Text ExtractHost(const Text& url, const HostOptions& options) {
  Text t = ToLower(url);
  t = options.labelCount ? TrailingLabels(t, options.mainDomainOnly, *options.labelCount)
                         : HostAfterScheme(t, options.mainDomainOnly);
  return ApplyPortRule(t, options.keepPort);
}

int ExtractPort(const Text& url) {
  Text host = ExtractHost(url, {.keepPort = true});
  // The last colon in the host is the one in front of the port. For example, in "a.b:8080" the
  // colon at 4 leaves "8080".
  int colon = FindTextReverse(host, ":");
  if (colon != -1) return TextToInt(TextRight(host, TextLength(host) - colon));
  return TextLeft(ToLower(url), 5) == "https" ? 443 : 80;
}

Text ExtractPath(const Text& url) {
  Text host = ExtractHost(url);
  // The host is lower-cased, so the search ignores case in order to find it in the caller's url.
  int a = FindText(url, host, {.start = 1, .ignoreCase = true});
  int b = FindText(url, "/", {.start = a, .ignoreCase = true});
  if (b == -1) return "/";
  return TextRight(url, TextLength(url) - b + 1);
}

Text UrlWithoutSecrets(const Text& url) {
  const std::size_t scheme = url.find("://");
  // These are 0-based std::string positions, unlike the 1-based Text calls.
  const std::size_t hostStart = scheme == Text::npos ? 0 : scheme + 3;
  const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostStart), url.size());
  // A user name and password end at the host's last '@'.
  const std::size_t at = url.rfind('@', hostEnd == 0 ? 0 : hostEnd - 1);
  const std::size_t keptFrom = at != Text::npos && at >= hostStart ? at + 1 : hostStart;
  const std::size_t queryStart = std::min(url.find_first_of("?#", hostEnd), url.size());
  return url.substr(0, hostStart) + url.substr(keptFrom, queryStart - keptFrom);
}
