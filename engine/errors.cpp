#include "engine/errors.h"

#include <utility>

namespace gestavo {

Exception::Exception(std::string class_name, std::string message, std::source_location where)
    : class_name_(std::move(class_name)), message_(std::move(message)), where_(where) {}

}  // namespace gestavo
