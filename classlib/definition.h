// SPDX-License-Identifier: GPL-3.0-or-later
// The stored window definition: a small text format of our own.
//
//   # a comment
//   form FrmSetup: TFrmSetup {
//       Caption = "Setup"
//       Font.Style = [fsBold]
//       Items = ["LMP", "Conception"]
//       OnCreate = FormCreate
//       Bevel1: TBevel {
//           Left = 3
//       }
//   }
//
// A block opens with "name: class {" and holds, in order, the properties
// and the blocks of its child controls. Values are whole numbers, texts in
// double quotes (with \" \\ \n \t), names, and lists in brackets.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/defvalue.h"

namespace gestavo {

struct DefProperty {
    std::string name;
    DefValue value;
};

struct DefNode {
    std::string name;
    std::string class_name;
    int line = 0;
    // Properties and children in the order they stand; an entry is either.
    struct Entry {
        std::unique_ptr<DefProperty> property;
        std::unique_ptr<DefNode> child;
    };
    std::vector<Entry> entries;
};

// Parses a whole definition; throws EReadError with the line of the fault.
std::unique_ptr<DefNode> parse_definition(std::string_view text);

// Limits that keep a damaged definition from costing much.
inline constexpr std::size_t kMaxDefinitionBytes = 1 << 20;
inline constexpr int kMaxDefinitionDepth = 16;

}  // namespace gestavo
