// The two file formats the Windows resources need, written by hand so every byte is known:
// uncompressed 24-bit BMP pictures and a one-image 32-bit ICO with its alpha channel.
#pragma once

#include <QImage>
#include <QString>

namespace korvane::art {

// Throws std::runtime_error when the file cannot be written.
void WriteBmp24(const QImage& image, const QString& path);
void WriteIco32(const QImage& image, const QString& path);

}  // namespace korvane::art
