// The images of window descriptions, decoded once (GDI+) into premultiplied 32-bit bitmaps.
#pragma once

#include <windows.h>

#include "text/text.h"

// An image ready to be blended onto a device context; empty when `bitmap` is null.
class Picture {
 public:
  Picture() = default;
  Picture(HBITMAP bitmap, int width, int height)
      : bitmap_(bitmap), width_(width), height_(height) {}
  Picture(Picture&& other) noexcept { *this = std::move(other); }
  Picture& operator=(Picture&& other) noexcept;
  ~Picture();

  // Blends the image with its alpha onto `target`, its top-left corner at x, y.
  void Draw(HDC target, int x, int y) const;
  bool empty() const { return bitmap_ == nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HBITMAP bitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// The image at `path`: a resource path (":/forms/background.png", compiled into the program as
// the RCDATA resource "forms/background.png") or a file. Only its top-left part of at most
// mostWidth x mostHeight is kept (no bound where they are 0). Empty when it cannot be read.
Picture LoadPicture(const Text& path, int mostWidth = 0, int mostHeight = 0);

// The image at `path` as an icon; null when it cannot be read. The caller destroys it.
HICON LoadIconPicture(const Text& path);
