// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/deliver.h"

#include <new>

#include "engine/errors.h"

namespace gestavo {

namespace {
// Turns the exception being handled into plain strings and passes them to one process-wide
// reporter, which deliver() calls only after its catch block has ended.
ErrorReport g_report = nullptr;
}  // namespace

void set_error_report(ErrorReport report) noexcept { g_report = report; }

void report_error(const ErrorInfo& error) {
    if (g_report) g_report(error);
}

ErrorInfo ErrorInfo::current() noexcept {
    ErrorInfo info;
    try {
        try {
            // Rethrowing lets the exception's type pick a handler; with no exception being
            // handled, this would end in std::terminate.
            throw;
        } catch (const Exception& e) {
            info.class_name = e.class_name();
            info.message = e.message();
            const std::string file = e.where().file_name();
            // Without a slash, npos + 1 wraps to 0 and the whole name stays; "classlib/forms.cpp"
            // becomes "forms.cpp".
            info.location = file.substr(file.find_last_of('/') + 1) + ":" + std::to_string(e.where().line());
        } catch (const std::bad_alloc&) {
            info.class_name = "EOutOfMemory";
            info.message = "Out of memory";
        } catch (const std::exception& e) {
            info.class_name = "Exception";
            info.message = e.what();
        } catch (...) {
            info.class_name = "Exception";
            info.message = "Unknown error";
        }
    } catch (...) {
        // Describing the error itself ran out of memory.
        info = ErrorInfo{};
    }
    return info;
}

}  // namespace gestavo
