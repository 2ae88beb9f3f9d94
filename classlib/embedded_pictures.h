// SPDX-License-Identifier: GPL-3.0-or-later
// The class library's pictures, compiled in as ready pixels by
// classlib/tools/embed_pictures.
#pragma once

#include <span>

#include "classlib/pictures.h"

namespace gestavo {

// The spin arrows' masks (classlib/images): up, up at twice the size,
// down, down at twice the size.
std::span<const Picture> spin_arrow_pictures();

// The picture Fusion draws group box frames from, as Qt's own resource
// held it at build time, with that resource's bytes.
std::span<const Picture> fusion_group_box_pictures();

}  // namespace gestavo
