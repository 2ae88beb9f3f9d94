// SPDX-License-Identifier: GPL-3.0-or-later
// Run-time error classes. Every error the program raises is an Exception:
// a class name (shown in the fatal error box) and a message (shown in the
// error box of a handler). The throw site is recorded so that a fatal report
// can say where the error arose.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace gestavo {

// Where an error was raised. libstdc++ 12 offers SourceLocation only
// to compilers with __builtin_source_location, which clang 14 lacks; there
// the same two facts come from the older builtins.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE()) noexcept {
        SourceLocation where;
        where.file_ = file;
        where.line_ = line;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

class Exception : public std::exception {
public:
    Exception(std::string class_name, std::string message,
              SourceLocation where = SourceLocation::current());

    const std::string& class_name() const noexcept { return class_name_; }
    const std::string& message() const noexcept { return message_; }
    const SourceLocation& where() const noexcept { return where_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string class_name_;
    std::string message_;
    SourceLocation where_;
};

// A date, number or text conversion failed.
class EConvertError : public Exception {
public:
    explicit EConvertError(std::string message,
                           SourceLocation where = SourceLocation::current())
        : Exception("EConvertError", std::move(message), where) {}
};

}  // namespace gestavo
