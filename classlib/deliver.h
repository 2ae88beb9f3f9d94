// SPDX-License-Identifier: GPL-3.0-or-later
// The guard at every entry from Qt into our code.
//
// Qt is built without exceptions, so no exception may unwind through one of
// its frames. Every place where Qt calls us (an event override, a slot, a
// timer) runs its work through deliver(): an error is caught there and
// reported (the application shows it in the error box), the handlers that
// raised it are abandoned, and the program goes on with the next message.
#pragma once

#include <optional>
#include <string>

namespace gestavo {

// What an error box or a fatal report says about one error.
struct ErrorInfo {
    std::string class_name;
    std::string message;
    std::string location;  // "file:line", or empty when unknown

    // Describes the exception being handled; never throws.
    static ErrorInfo current() noexcept;
};

// Where deliver() sends the errors it catches. The application installs
// its error box here for as long as it runs; with none, an error is dropped.
using ErrorReport = void (*)(const ErrorInfo& error);
void set_error_report(ErrorReport report) noexcept;
void report_error(const ErrorInfo& error);

// Runs one entry from Qt into our code; an error ends it in the report.
template <class F>
void deliver(F&& work) noexcept {
    std::optional<ErrorInfo> error;
    try {
        work();
    } catch (...) {
        error = ErrorInfo::current();
    }
    if (error) report_error(*error);
}

}  // namespace gestavo
