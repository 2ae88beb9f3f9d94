// SPDX-License-Identifier: GPL-3.0-or-later
// The definition parser on arbitrary bytes.
//
// A text that does not parse must be refused with EReadError, and nothing
// else may escape. A text that parses is printed back in the definition
// format and parsed again; the second tree must equal the first, so the
// parser keeps every name, text, number and list as it stands.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "classlib/definition.h"
#include "classlib/errors.h"

namespace {

using gestavo::DefNode;
using gestavo::DefValue;

// Feeds arbitrary bytes to parse_definition and checks accepted input by a round trip.
// LLVMFuzzerTestOneInput parses the bytes, print_node and print_value write the tree as text, and
// same_node and same_value compare it with the tree parsed from that text. A broken expectation
// goes to fail, which aborts so that the fuzzer registers a crash.
void print_value(const DefValue& v, std::string& out) {
    switch (v.kind) {
    case DefValue::Kind::Integer: out += std::to_string(v.integer); break;
    case DefValue::Kind::Ident: out += v.text; break;
    case DefValue::Kind::String:
        out += '"';
        for (char c : v.text) {
            // Quote, backslash and newline are escaped, so a"b is written as a\"b. Other bytes go
            // out unchanged.
            if (c == '"') out += "\\\"";
            else if (c == '\\') out += "\\\\";
            else if (c == '\n') out += "\\n";
            else out += c;
        }
        out += '"';
        break;
    case DefValue::Kind::List:
        out += '[';
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ", ";
            print_value(v.items[i], out);
        }
        out += ']';
        break;
    }
}

void print_node(const DefNode& node, std::string& out, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + node.name + ": " + node.class_name + " {\n";
    // Children and properties share one list and are printed in its order, which same_node later
    // compares position by position.
    for (const DefNode::Entry& entry : node.entries) {
        if (entry.child) {
            print_node(*entry.child, out, depth + 1);
        } else {
            out += indent + "  " + entry.property->name + " = ";
            print_value(entry.property->value, out);
            out += '\n';
        }
    }
    out += indent + "}\n";
}

bool same_value(const DefValue& a, const DefValue& b) {
    // All fields are compared whatever the kind. Equal list sizes are settled here, so the loop
    // can index both lists with one bound.
    if (a.kind != b.kind || a.integer != b.integer || a.text != b.text || a.items.size() != b.items.size()) return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!same_value(a.items[i], b.items[i])) return false;
    return true;
}

bool same_node(const DefNode& a, const DefNode& b) {
    if (a.name != b.name || a.class_name != b.class_name || a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const DefNode::Entry& x = a.entries[i];
        const DefNode::Entry& y = b.entries[i];
        // Past this line each entry holds exactly one of child and property, and the same one on
        // both sides. The dereferences of y below rely on that.
        if (!x.child != !y.child || !x.property != !y.property || !x.child == !x.property) return false;
        if (x.child && !same_node(*x.child, *y.child)) return false;
        if (x.property && (x.property->name != y.property->name || !same_value(x.property->value, y.property->value)))
            return false;
    }
    return true;
}

// Since this never returns, the code after a failed second parse cannot run with an empty tree.
[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "parse_definition: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input has no terminating NUL, so its length must travel with the pointer.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<DefNode> tree;
    try {
        tree = gestavo::parse_definition(text);
    } catch (const gestavo::EReadError& e) {
        if (e.message().empty()) fail("a refusal without a message", "");
        return 0;
    }
    if (!tree) fail("no tree and no error", "");

    // Only the root carries the form keyword. print_node does not write it, because nested nodes
    // go through the same function.
    std::string printed = "form ";
    print_node(*tree, printed, 0);
    // Indentation and escapes can make the printed text longer than the input, so one that
    // outgrows kMaxDefinitionBytes ends the run without a second parse.
    if (printed.size() > gestavo::kMaxDefinitionBytes) return 0;
    std::unique_ptr<DefNode> again;
    try {
        again = gestavo::parse_definition(printed);
    } catch (const gestavo::EReadError& e) {
        // A refusal was a valid outcome for the raw input, but here it means that the tree did not
        // survive printing.
        fail("the printed tree does not parse", e.message() + "\n" + printed);
    }
    if (!same_node(*tree, *again)) fail("the printed tree parses to another tree", printed);
    return 0;
}
