/*
 * Serialises a QImage as a BMP or ICO file by building all bytes in memory and then writing them
 * out together. Both writers convert the picture to a known pixel format, emit headers with the
 * help of InfoHeader, and then walk the rows from the bottom up. The sizes in the headers are
 * computed beforehand, so they must agree with what the loops emit.
 */
#include "image_files.h"

#include <QFile>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace korvane::art {
namespace {

class LittleEndian {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint32_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  // Low half first: 0x12345678 becomes 78 56 34 12.
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

void Save(const LittleEndian& out, const QString& path) {
  QFile file(path);
  const auto& bytes = out.Bytes();
  // A short write counts as a failure, just like a file that cannot be opened.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size())) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

// BITMAPINFOHEADER for a bottom-up, uncompressed picture.
void InfoHeader(LittleEndian& out, int width, int height, int bitsPerPixel, std::uint32_t imageBytes) {
  out.U32(40);
  out.U32(static_cast<std::uint32_t>(width));
  // A positive height marks the rows as bottom-up.
  out.U32(static_cast<std::uint32_t>(height));
  out.U16(1);
  out.U16(static_cast<std::uint32_t>(bitsPerPixel));
  out.U32(0);  // BI_RGB
  out.U32(imageBytes);
  out.U32(2835);  // 72 dpi
  out.U32(2835);
  out.U32(0);
  out.U32(0);
}

}  // namespace

void WriteBmp24(const QImage& source, const QString& path) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  // BMP rows are padded to a multiple of four bytes: 26 pixels need 78 and take 80.
  const int rowBytes = (image.width() * 3 + 3) & ~3;
  const auto imageBytes = static_cast<std::uint32_t>(rowBytes * image.height());
  LittleEndian out;
  out.U8('B');
  out.U8('M');
  out.U32(14 + 40 + imageBytes);
  out.U32(0);
  out.U32(14 + 40);
  InfoHeader(out, image.width(), image.height(), 24, imageBytes);
  for (int y = image.height() - 1; y >= 0; --y) {
    int written = 0;
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      out.U8(static_cast<std::uint8_t>(qBlue(p)));
      out.U8(static_cast<std::uint8_t>(qGreen(p)));
      out.U8(static_cast<std::uint8_t>(qRed(p)));
      written += 3;
    }
    for (; written < rowBytes; ++written) out.U8(0);
  }
  Save(out, path);
}

void WriteIco32(const QImage& source, const QString& path) {
  // This format is not premultiplied, so colour bytes are written at full strength beside their
  // alpha.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width();
  const int h = image.height();
  // One bit per pixel, padded to 32 bits: 48 pixels use 6 bytes of an 8-byte row.
  const int maskRowBytes = ((w + 31) / 32) * 4;
  const auto xorBytes = static_cast<std::uint32_t>(w * h * 4);
  const auto andBytes = static_cast<std::uint32_t>(maskRowBytes * h);
  const std::uint32_t entryBytes = 40 + xorBytes + andBytes;

  LittleEndian out;
  // ICONDIR and its one entry.
  out.U16(0);
  out.U16(1);
  out.U16(1);
  // The field is one byte, in which 0 stands for 256.
  out.U8(static_cast<std::uint8_t>(w < 256 ? w : 0));
  out.U8(static_cast<std::uint8_t>(h < 256 ? h : 0));
  out.U8(0);   // no palette
  out.U8(0);
  out.U16(1);  // planes
  out.U16(32);
  out.U32(entryBytes);
  // The image data starts right after the 6-byte directory and its 16-byte entry.
  out.U32(6 + 16);
  // The image: header with twice the height (colour rows, then mask rows), bottom-up.
  InfoHeader(out, w, 2 * h, 32, xorBytes + andBytes);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const QRgb p = image.pixel(x, y);
      out.U8(static_cast<std::uint8_t>(qBlue(p)));
      out.U8(static_cast<std::uint8_t>(qGreen(p)));
      out.U8(static_cast<std::uint8_t>(qRed(p)));
      out.U8(static_cast<std::uint8_t>(qAlpha(p)));
    }
  }
  // The AND mask: set where the pixel is fully transparent, for readers without alpha.
  for (int y = h - 1; y >= 0; --y) {
    for (int byte = 0; byte < maskRowBytes; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        // The leftmost pixel is the highest bit. Padding bits beyond the width stay 0.
        if (x < w && qAlpha(image.pixel(x, y)) == 0) bits |= static_cast<std::uint8_t>(0x80 >> bit);
      }
      out.U8(bits);
    }
  }
  Save(out, path);
}

}  // namespace korvane::art
