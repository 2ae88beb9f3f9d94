// SPDX-License-Identifier: GPL-3.0-or-later
// Values of a stored window definition, as the reader hands them to the
// controls' property setters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gestavo {

struct DefValue {
    enum class Kind { Integer, String, Ident, List };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    std::string text;              // String: the text; Ident: the name
    std::vector<DefValue> items;   // List
    int line = 0;                  // where it stands in the definition

    const char* kind_name() const;
};

// Checked conversions; each throws EReadError naming the property.
std::int32_t as_int(const DefValue& v, const std::string& property);
// A number that must lie in [low, high].
std::int32_t as_int(const DefValue& v, const std::string& property, std::int32_t low, std::int32_t high);

// Positions, sizes and font heights are window-system coordinates, which
// stay well inside 16 bits; larger ones are refused rather than left to
// overflow the geometry arithmetic.
inline constexpr std::int32_t kMaxCoordinate = 32767;
std::string as_string(const DefValue& v, const std::string& property);
std::string as_ident(const DefValue& v, const std::string& property);
bool as_bool(const DefValue& v, const std::string& property);
std::vector<std::string> as_string_list(const DefValue& v, const std::string& property);
std::vector<std::string> as_ident_set(const DefValue& v, const std::string& property);

// One of the names a property may take, with what it stands for.
template <class T>
struct Choice {
    const char* name;
    T value;
};

[[noreturn]] void unknown_choice(const char* what, const std::string& name);

// What `name` stands for among `choices`; throws EReadError "Unknown
// <what> <name>" for a name that is not among them.
template <class T, std::size_t N>
T choice_of(const std::string& name, const Choice<T> (&choices)[N], const char* what) {
    for (const Choice<T>& choice : choices)
        if (name == choice.name) return choice.value;
    unknown_choice(what, name);
}

// The same for a property whose value is one name.
template <class T, std::size_t N>
T as_choice(const DefValue& v, const std::string& property, const Choice<T> (&choices)[N], const char* what) {
    return choice_of(as_ident(v, property), choices, what);
}

}  // namespace gestavo
