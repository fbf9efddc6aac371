// Header normalisation and cookie merging.
#include "web/headers_cookies.h"

#include "web/url_text.h"

namespace {

const Text kCrLf = "\r\n";
const Text kPairSeparator = "; ";

// Trimmed, with a space after a final ";" so that the last pair splits off cleanly.
Text PrepareCookieText(const Text& cookies) {
  Text t = TrimText(cookies);
  // A trailing ";" has no space after it, so "; " would not match there. For example, "a=1; b=2;"
  // becomes "a=1; b=2; ", which cuts "b=2" off without its ";".
  if (TextRight(t, 1) == ";") t += " ";
  return t;
}

Text CapitaliseName(const Text& name) {
  // A name without "-" is a single word. For example, "host" gives "Host".
  if (FindText(name, "-") == -1) return CapitaliseFirst(name);
  Text result;
  TextArray words = SplitText(name, "-");
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) result += "-";
    result += CapitaliseFirst(words[i]);
  }
  return result;
}

}  // namespace

Text NormaliseHeaders(const Text& headers) {
  Text out;
  for (const Text& line : SplitText(headers, kCrLf)) {
    int colon = FindText(line, ":");
    if (colon == -1) continue;
    // FindText is 1-based, so the colon-1 bytes are the name in front of ":". For example,
    // "content-type: x" has its colon at 13, so the name "content-type" becomes "Content-Type".
    Text name = CapitaliseName(TextLeft(line, colon - 1));
    // The rest is taken after as many bytes as the new name has, which restores a trailing "-"
    // that the split dropped.
    out += name + TextRight(line, TextLength(line) - TextLength(name)) + kCrLf;
  }
  // Drops the two bytes of the CR LF that the loop appended after the last line.
  return TextLeft(out, TextLength(out) - 2);
}

Text CapitaliseFirst(const Text& word) {
  // TextMid is 1-based, so starting at 2 skips the first byte and the rest follows unchanged.
  return ToUpper(TextLeft(word, 1)) + TextMid(word, 2, TextLength(word));
}

Text HeaderValue(const Text& text) {
  int colon = FindText(text, ":");
  if (colon == -1) return "";
  // Keeps the bytes after the colon. For example, "Host: a.b" has its colon at 5 and a length of
  // 9, so the last 4 bytes " a.b" are trimmed to "a.b".
  return TrimText(TextRight(text, TextLength(text) - colon));
}

Text MergeCookies(Text& oldCookies, Text& newCookies) {
  oldCookies = PrepareCookieText(oldCookies);
  newCookies = PrepareCookieText(newCookies);
  // New pairs go first, and an old pair is added only when no new pair has its name, so a name in
  // both keeps its new value. For example, old "a=1; b=2" and new "b=3" give "b=3; a=1".
  TextArray pairs = SplitText(newCookies, kPairSeparator);
  for (const Text& oldPair : SplitText(oldCookies, kPairSeparator)) {
    if (!HasCookieName(pairs, CookieName(oldPair))) pairs.push_back(oldPair);
  }
  Text joined;
  for (const Text& pair : pairs) {
    // A new "x=deleted" pair has already kept the old "x=..." out, and it is skipped here itself,
    // so the name x vanishes entirely.
    if (TextRight(pair, 8) != "=deleted") joined += pair + kPairSeparator;
  }
  joined = TextLeft(joined, TextLength(joined) - 2);
  // Only exact repeats collapse. Two new pairs with the same name but different values both stay,
  // because the name check runs only for old pairs.
  oldCookies = RemoveDuplicates(joined, kPairSeparator, {.splitAtDelimiter = true});
  return oldCookies;
}

Text CookieName(const Text& pair) {
  int equals = FindText(pair, "=");
  // Trimmed, so " a =1" gives "a".
  return TrimText(equals == -1 ? pair : TextLeft(pair, equals - 1));
}

bool HasCookieName(const TextArray& pairs, const Text& wantedName) {
  for (const Text& pair : pairs) {
    if (CookieName(pair) == wantedName) return true;
  }
  return false;
}

Text RemoveDuplicates(const Text& text, const Text& delimiter, const DuplicateOptions& options) {
  // In the character mode, the delimiter is used only to join the pieces again.
  TextArray pieces = options.splitAtDelimiter ? SplitText(text, delimiter) : SplitCharacters(text);
  TextArray taken;
  Text result;
  for (const Text& piece : pieces) {
    // The first occurrence wins and the order is kept. Each piece is compared with every piece
    // taken so far.
    if (IndexOfText(taken, piece) != -1) continue;
    taken.push_back(piece);
    result += piece + delimiter;
  }
  return TextLeft(result, TextLength(result) - TextLength(delimiter));
}

TextArray SplitCharacters(const Text& text) {
  ByteSet bytes = TextToBytes(text);
  TextArray pieces;
  int count = BytesLength(bytes);
  for (int i = 0; i < count;) {
    bool hasNext = i + 1 < count;
    // A lead byte of 0x81 or above takes the next byte with it, and CR stays with a following LF.
    // A last byte always stands alone.
    bool pair = hasNext && (bytes[i] >= 0x81 || (bytes[i] == '\r' && bytes[i + 1] == '\n'));
    int width = pair ? 2 : 1;
    // BytesMid is 1-based, hence i + 1.
    pieces.push_back(BytesToText(BytesMid(bytes, i + 1, width)));
    i += width;
  }
  return pieces;
}

int IndexOfText(const TextArray& list, const Text& item) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The result is 1-based, so 0 never means found.
    if (list[i] == item) return static_cast<int>(i + 1);
  }
  return -1;
}

Text CookiesFromHeaders(const Text& rawHeaders) {
  Text cookies;
  for (const Text& line : SplitText(rawHeaders, kCrLf)) {
    // The name compares case-sensitively, so a "set-cookie: " line is skipped.
    if (TextBefore(line, ": ") != "Set-Cookie") continue;
    // With a ";", only the leading name=value is kept and the attributes are dropped. For example,
    // "Set-Cookie: a=1; path=/" gives " a=1", which is trimmed to "a=1".
    Text value = FindText(line, ";") != -1
                     ? TextBetween(line, "Set-Cookie:", ";")
                     : ReplaceText(line, "Set-Cookie:", "", {.caseSensitive = false});
    cookies += TrimText(value) + "; ";
  }
  return TextLeft(cookies, TextLength(cookies) - 2);
}
