// SPDX-License-Identifier: GPL-3.0-or-later
// Errors of the class library: reading a stored window definition.
#pragma once

#include "engine/errors.h"

namespace gestavo {

// A stored resource is missing.
class EResNotFound : public Exception {
public:
    explicit EResNotFound(std::string message, SourceLocation where = SourceLocation::current())
        : Exception("EResNotFound", std::move(message), where) {}
};

// A stored window definition is malformed or names something unknown.
class EReadError : public Exception {
public:
    explicit EReadError(std::string message, SourceLocation where = SourceLocation::current())
        : Exception("EReadError", std::move(message), where) {}
};

// A stored window definition names a class that is not registered.
class EClassNotFound : public Exception {
public:
    explicit EClassNotFound(std::string message, SourceLocation where = SourceLocation::current())
        : Exception("EClassNotFound", std::move(message), where) {}
};

}  // namespace gestavo
