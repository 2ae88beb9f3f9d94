// Run-time error classes. Every error the program raises is an Exception:
// a class name (shown in the fatal error box) and a message (shown in the
// error box of a handler). The throw site is recorded so that a fatal report
// can say where the error arose.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <utility>

namespace gestavo {

class Exception : public std::exception {
public:
    Exception(std::string class_name, std::string message,
              std::source_location where = std::source_location::current());

    const std::string& class_name() const noexcept { return class_name_; }
    const std::string& message() const noexcept { return message_; }
    const std::source_location& where() const noexcept { return where_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string class_name_;
    std::string message_;
    std::source_location where_;
};

// A date, number or text conversion failed.
class EConvertError : public Exception {
public:
    explicit EConvertError(std::string message,
                           std::source_location where = std::source_location::current())
        : Exception("EConvertError", std::move(message), where) {}
};

}  // namespace gestavo
