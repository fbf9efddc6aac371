#include "platform/toolkit/win32/fonts.h"

#include <map>
#include <string>

#include "platform/toolkit/win32/wide_text.h"

namespace {

// Present on every machine the set-up prepares; it also holds the Chinese characters.
constexpr wchar_t kFallbackFace[] = L"WenQuanYi Micro Hei";
// What Windows itself would pick for Chinese text when that face is missing too.
constexpr wchar_t kSystemChineseFace[] = L"SimSun";
constexpr int kDefaultGuiFontHeight = 12;

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool IsInstalled(const std::wstring& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(wanted.lfFaceName, face.size());
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// Looked up once per name: the face itself where installed, else the Chinese face.
std::wstring InstalledFace(const Text& faceName) {
  static std::map<Text, std::wstring> resolved;
  auto found = resolved.find(faceName);
  if (found != resolved.end()) return found->second;
  std::wstring face = WideFromGbk(faceName);
  if (!IsInstalled(face)) face = IsInstalled(kFallbackFace) ? kFallbackFace : kSystemChineseFace;
  resolved.emplace(faceName, face);
  return face;
}

}  // namespace

HFONT CreateFontFor(const FontDescription& font) {
  LOGFONTW wanted{};
  // Windows reads the height as the description gives it: negative a character height, positive
  // a cell height.
  wanted.lfHeight = font.height == 0 ? -kDefaultGuiFontHeight : font.height;
  wanted.lfWeight = font.weight == 0 ? FW_NORMAL : font.weight;
  wanted.lfCharSet = font.charSet;
  wanted.lfOutPrecision = font.outPrecision;
  wanted.lfClipPrecision = font.clipPrecision;
  wanted.lfQuality = font.quality;
  wanted.lfPitchAndFamily = font.pitchAndFamily;
  const std::wstring face = InstalledFace(font.faceName);
  face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&wanted);
}
