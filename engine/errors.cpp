// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/errors.h"

#include <utility>

namespace gestavo {

// Derived classes must pass their own `where`, or the default records their constructor instead of
// the throw site.
Exception::Exception(std::string class_name, std::string message, SourceLocation where)
    : class_name_(std::move(class_name)), message_(std::move(message)), where_(where) {}

}  // namespace gestavo
