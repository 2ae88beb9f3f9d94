// Included before every source of the fuzz build. libstdc++ 12 declares
// std::source_location only for compilers with __builtin_source_location,
// which clang 14 lacks; the error classes record their throw site with it.
// This supplies the same class from the builtins clang 14 does have, so the
// whole program builds with clang for fuzzing. It does nothing elsewhere.
#pragma once

#ifdef __cplusplus
#include <version>
#if !defined(__cpp_lib_source_location) && defined(__clang__)
#include <source_location>
#if !defined(__cpp_lib_source_location)
namespace std {
struct source_location {
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             unsigned line = __builtin_LINE(),
                                             unsigned column = __builtin_COLUMN()) noexcept {
        source_location where;
        where.file_ = file;
        where.function_ = function;
        where.line_ = line;
        where.column_ = column;
        return where;
    }
    constexpr source_location() noexcept = default;
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }

private:
    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
    unsigned column_ = 0;
};
}  // namespace std
#endif
#endif
#endif
