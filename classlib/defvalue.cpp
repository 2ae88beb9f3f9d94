// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/defvalue.h"

#include <limits>

#include "classlib/errors.h"

namespace gestavo {

// Converts parsed property values into the C++ types that property setters take. Each conversion
// checks the kind before it reads the matching field, and throws EReadError with the property's
// name on a mismatch. The bool and list conversions go through the single-value ones, so one
// element of the wrong kind fails the whole list. The wording returned here ends the mismatch
// message, as in "needs a number, not a text".
const char* DefValue::kind_name() const {
    switch (kind) {
    case Kind::Integer: return "a number";
    case Kind::String: return "a text";
    case Kind::Ident: return "a name";
    case Kind::List: return "a list";
    }
    return "a value";
}

namespace {
[[noreturn]] void wrong_kind(const DefValue& v, const std::string& property, const char* wanted) {
    throw EReadError("property " + property + " needs " + wanted + ", not " + v.kind_name());
}
}  // namespace

std::int32_t as_int(const DefValue& v, const std::string& property) {
    if (v.kind != DefValue::Kind::Integer) wrong_kind(v, property, "a number");
    // Compared at 64 bits before narrowing, so 2147483648 is refused instead of turning into
    // another number.
    if (v.integer < std::numeric_limits<std::int32_t>::min() || v.integer > std::numeric_limits<std::int32_t>::max())
        throw EReadError("property " + property + " is out of range");
    return static_cast<std::int32_t>(v.integer);
}

std::int32_t as_int(const DefValue& v, const std::string& property, std::int32_t low, std::int32_t high) {
    const std::int32_t n = as_int(v, property);
    // Both bounds are allowed: with 0 and 32767, 32767 passes and 32768 throws.
    if (n < low || n > high)
        throw EReadError("property " + property + " must lie between " + std::to_string(low) + " and " +
                         std::to_string(high));
    return n;
}

std::string as_string(const DefValue& v, const std::string& property) {
    if (v.kind != DefValue::Kind::String) wrong_kind(v, property, "a text");
    return v.text;
}

std::string as_ident(const DefValue& v, const std::string& property) {
    if (v.kind != DefValue::Kind::Ident) wrong_kind(v, property, "a name");
    return v.text;
}

bool as_bool(const DefValue& v, const std::string& property) {
    // The two truth values are names, so a text holding "true" is refused here; case counts too,
    // and "True" throws below.
    const std::string name = as_ident(v, property);
    if (name == "true") return true;
    if (name == "false") return false;
    throw EReadError("property " + property + " needs true or false, not " + name);
}

std::vector<std::string> as_string_list(const DefValue& v, const std::string& property) {
    if (v.kind != DefValue::Kind::List) wrong_kind(v, property, "a list of texts");
    std::vector<std::string> out;
    out.reserve(v.items.size());
    for (const DefValue& item : v.items) out.push_back(as_string(item, property));
    return out;
}

void unknown_choice(const char* what, const std::string& name) {
    throw EReadError("Unknown " + std::string(what) + " " + name);
}

std::vector<std::string> as_ident_set(const DefValue& v, const std::string& property) {
    if (v.kind != DefValue::Kind::List) wrong_kind(v, property, "a list of names");
    std::vector<std::string> out;
    out.reserve(v.items.size());
    // Order and duplicates are kept, so a name listed twice comes out twice; an empty list gives
    // an empty vector.
    for (const DefValue& item : v.items) out.push_back(as_ident(item, property));
    return out;
}

}  // namespace gestavo
