// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures compiled into the program as ready pixels: no decoding at start.
#pragma once

#include <cstddef>

#include <QImage>

namespace gestavo {

struct Picture {
    const unsigned char* pixels;
    int width;
    int height;
    int bytes_per_line;
    int format;  // a QImage::Format
    // The bytes of the file the picture was decoded from, when they were
    // kept with it; else null.
    const unsigned char* source;
    std::size_t source_size;

    // The picture as an image that shares the compiled-in pixels.
    QImage image() const {
        return QImage(pixels, width, height, bytes_per_line, static_cast<QImage::Format>(format));
    }
};

}  // namespace gestavo
