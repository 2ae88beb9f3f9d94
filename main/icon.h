// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window icon, compiled in as ready pixels by
// classlib/tools/embed_pictures from the pictures in main/icons.
#pragma once

#include <span>

#include "classlib/pictures.h"

namespace gestavo {

// The icon at 32, 48 and 64 pixels (main/icons/MAINICON*.png), smallest
// first: each size drawn from packaging/gestavo.svg.
std::span<const Picture> main_icon_pictures();

}  // namespace gestavo
