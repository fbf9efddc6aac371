/*
 * Decodes images with GDI+, from a file or from an RCDATA resource compiled into the program, and
 * turns them into 32-bit premultiplied DIB sections that a Picture owns and alpha-blends onto
 * device contexts. Decode fills a Decoded whose destructor disposes of the GDI+ bitmap, so
 * LoadPicture and LoadIconPicture only copy out what they keep. GDI+ is started on the first
 * decode.
 */
#include "platform/toolkit/win32/pictures.h"

#include <objidl.h>
#include <shlwapi.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/toolkit/win32/wide_text.h"

namespace {

namespace gdip = Gdiplus::DllExports;

bool StartGdiPlus() {
  // The lambda runs only on the first call and its result is kept, so a failed start is not
  // retried and every later decode fails too.
  static const bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

// A decoded GDI+ bitmap, disposed of with its owner.
struct Decoded {
  Gdiplus::GpBitmap* bitmap = nullptr;
  Decoded() = default;
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  ~Decoded() {
    if (bitmap) gdip::GdipDisposeImage(bitmap);
  }
};

// Resource paths name the RCDATA resources the program carries.
bool Decode(const Text& path, Decoded* decoded) {
  if (!StartGdiPlus()) return false;
  constexpr char kResourcePrefix[] = ":/";
  // rfind at position 0 tests only for a leading ":/"; any other path is read as a file.
  if (path.rfind(kResourcePrefix, 0) != 0) {
    return gdip::GdipCreateBitmapFromFile(WideFromGbk(path).c_str(), &decoded->bitmap) ==
           Gdiplus::Ok;
  }
  // Dropping the two prefix characters names the resource: ":/forms/background.png" looks up
  // "forms/background.png".
  const std::wstring name = WideFromGbk(path.substr(2));
  HRSRC found = FindResourceW(nullptr, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  IStream* stream =
      SHCreateMemStream(static_cast<const BYTE*>(bytes), SizeofResource(nullptr, found));
  if (!stream) return false;
  Gdiplus::GpStatus status = gdip::GdipCreateBitmapFromStream(stream, &decoded->bitmap);
  stream->Release();
  return status == Gdiplus::Ok;
}

}  // namespace

Picture& Picture::operator=(Picture&& other) noexcept {
  // Swapping hands this picture's old bitmap to `other`, whose destructor deletes it; the move
  // constructor starts from an empty picture, so the moved-from one ends empty.
  std::swap(bitmap_, other.bitmap_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  return *this;
}

Picture::~Picture() {
  if (bitmap_) DeleteObject(bitmap_);
}

void Picture::Draw(HDC target, int x, int y) const {
  if (!bitmap_) return;
  HDC source = CreateCompatibleDC(target);
  HGDIOBJ previous = SelectObject(source, bitmap_);
  // AC_SRC_ALPHA blends with each pixel's own alpha and expects premultiplied colours, which is
  // how LoadPicture stores them.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(target, x, y, width_, height_, source, 0, 0, width_, height_, blend);
  SelectObject(source, previous);
  DeleteDC(source);
}

Picture LoadPicture(const Text& path, int mostWidth, int mostHeight) {
  Decoded decoded;
  if (!Decode(path, &decoded)) return {};
  UINT width = 0, height = 0;
  gdip::GdipGetImageWidth(decoded.bitmap, &width);
  gdip::GdipGetImageHeight(decoded.bitmap, &height);
  // Only the top-left part is kept: an 800 x 600 image with mostWidth 500 and mostHeight 0 becomes
  // 500 x 600.
  if (mostWidth > 0) width = std::min<UINT>(width, mostWidth);
  if (mostHeight > 0) height = std::min<UINT>(height, mostHeight);
  if (width == 0 || height == 0) return {};

  Gdiplus::Rect kept(0, 0, static_cast<INT>(width), static_cast<INT>(height));
  Gdiplus::BitmapData pixels{};
  // Locking converts the kept rectangle to premultiplied ARGB whatever the image's own format.
  if (gdip::GdipBitmapLockBits(decoded.bitmap, &kept, Gdiplus::ImageLockModeRead,
                               PixelFormat32bppPARGB, &pixels) != Gdiplus::Ok) {
    return {};
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as GDI+ hands the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    // Rows are copied one at a time because the lock's Stride may differ from the DIB's width * 4
    // bytes per row.
    for (UINT row = 0; row < height; ++row) {
      std::memcpy(
          static_cast<BYTE*>(bits) + std::size_t{row} * width * 4,
          static_cast<const BYTE*>(pixels.Scan0) + static_cast<std::ptrdiff_t>(row) * pixels.Stride,
          std::size_t{width} * 4);
    }
  }
  // Unlocked before the result is checked, so the lock is released also when the DIB section could
  // not be made.
  gdip::GdipBitmapUnlockBits(decoded.bitmap, &pixels);
  if (!bitmap) return {};
  return Picture(bitmap, static_cast<int>(width), static_cast<int>(height));
}

HICON LoadIconPicture(const Text& path) {
  Decoded decoded;
  HICON icon = nullptr;
  // The icon is made from the whole decoded image, with no clamping.
  if (Decode(path, &decoded)) gdip::GdipCreateHICONFromBitmap(decoded.bitmap, &icon);
  return icon;
}
