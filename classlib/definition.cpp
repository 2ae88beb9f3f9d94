// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/definition.h"

#include <cctype>
#include <charconv>

#include "classlib/errors.h"

namespace gestavo {
namespace {

// Turns the text of a window definition into a tree of DefNode by recursive descent, in one pass
// with no separate token stage. parse() reads the heading and hands the body to parse_block(),
// which calls itself for child blocks and parse_value() for properties. All of them share pos_,
// the next unread byte, and line_, which skip_space() alone advances. The first fault throws
// EReadError, and the unique_ptrs free whatever part of the tree was built. A Parser serves one
// parse() call, since position and line are never reset.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::unique_ptr<DefNode> parse() {
        if (text_.size() > kMaxDefinitionBytes) throw EReadError("The window definition is too large");
        skip_space();
        const int line = line_;
        if (read_ident() != "form") fail(line, "the definition must begin with \"form\"");
        const int name_line = line_;
        std::string name = read_ident();
        expect(':');
        auto root = parse_block(std::move(name), name_line, 0);
        skip_space();
        if (pos_ != text_.size()) fail(line_, "unexpected text after the end of the form");
        return root;
    }

private:
    [[noreturn]] void fail(int line, const std::string& what) const {
        throw EReadError("Window definition, line " + std::to_string(line) + ": " + what);
    }

    // Newlines count here only. A # comment stops short of its newline, so the next turn of the
    // loop counts it.
    void skip_space() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    // Peeks without consuming: the caller steps over the character itself. Space is skipped even
    // when the answer is false, so afterwards pos_ is at the next token or the end.
    bool at(char c) {
        skip_space();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    void expect(char c) {
        if (!at(c)) fail(line_, std::string("expected \"") + c + "\"");
        ++pos_;
    }

    // The cast matters: std::isalpha is undefined for a negative char, which a byte above 127 can
    // be.
    static bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool ident_char(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }

    // Dots are accepted after the first character, so Font.Style comes back as one name.
    std::string read_ident() {
        skip_space();
        if (pos_ >= text_.size() || !ident_start(text_[pos_])) fail(line_, "expected a name");
        const std::size_t start = pos_;
        while (pos_ < text_.size() && ident_char(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // class { entries }, after the block's name and its ":"
    std::unique_ptr<DefNode> parse_block(std::string name, int line, int depth) {
        // The form is depth 0, so with a limit of 16 the deepest block allowed is at depth 15.
        if (depth >= kMaxDefinitionDepth) fail(line, "controls are nested too deeply");
        auto node = std::make_unique<DefNode>();
        node->line = line;
        node->name = std::move(name);
        node->class_name = read_ident();
        expect('{');
        while (!at('}')) {
            // at() is also false at the end of the text, so an unclosed block is caught here and
            // reported at its opening line.
            if (pos_ >= text_.size()) fail(node->line, "the block of " + node->name + " is not closed");
            const int entry_line = line_;
            std::string entry_name = read_ident();
            DefNode::Entry entry;
            if (at('=')) {
                ++pos_;
                entry.property = std::make_unique<DefProperty>();
                entry.property->name = std::move(entry_name);
                entry.property->value = parse_value(depth);
                // Replaces the line parse_value() stored, so a property reports the line of its
                // name even if the value starts further down; list items keep their own.
                entry.property->value.line = entry_line;
            } else if (at(':')) {
                ++pos_;
                entry.child = parse_block(std::move(entry_name), entry_line, depth + 1);
            } else {
                fail(entry_line, "expected \"=\" or \":\" after " + entry_name);
            }
            node->entries.push_back(std::move(entry));
        }
        ++pos_;  // '}'
        return node;
    }

    DefValue parse_value(int depth) {
        skip_space();
        DefValue v;
        v.line = line_;
        if (pos_ >= text_.size()) fail(line_, "expected a value");
        const char c = text_[pos_];
        if (c == '"') {
            v.kind = DefValue::Kind::String;
            v.text = read_string();
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = DefValue::Kind::Integer;
            const std::size_t start = pos_;
            ++pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            // Rejects a lone "-" and numbers too large for the field. In "12ab" the scan stops
            // after 12, and "ab" is left for the next token.
            const auto r = std::from_chars(text_.data() + start, text_.data() + pos_, v.integer);
            if (r.ec != std::errc() || r.ptr != text_.data() + pos_) fail(v.line, "bad number");
        } else if (c == '[') {
            // Lists go on counting from the depth of their block, so the two together bound the
            // recursion.
            if (depth >= kMaxDefinitionDepth) fail(line_, "lists are nested too deeply");
            v.kind = DefValue::Kind::List;
            ++pos_;
            if (!at(']')) {
                for (;;) {
                    // After a comma another value is required: "[a,]" fails at the bracket.
                    v.items.push_back(parse_value(depth + 1));
                    if (at(',')) {
                        ++pos_;
                        continue;
                    }
                    break;
                }
            }
            expect(']');
        } else if (ident_start(c)) {
            v.kind = DefValue::Kind::Ident;
            v.text = read_ident();
        } else {
            fail(line_, "expected a value");
        }
        return v;
    }

    std::string read_string() {
        const int line = line_;
        ++pos_;  // opening quote
        std::string out;
        for (;;) {
            // A raw newline ends the text with an error, so line_ needs no counting in here; a
            // line break is written \n.
            if (pos_ >= text_.size() || text_[pos_] == '\n') fail(line, "a text is not closed");
            const char c = text_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) fail(line, "a text is not closed");
            switch (text_[pos_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            default: fail(line, "unknown escape in a text");
            }
        }
        return out;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

std::unique_ptr<DefNode> parse_definition(std::string_view text) {
    return Parser(text).parse();
}

}  // namespace gestavo
