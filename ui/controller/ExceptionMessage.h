#pragma once

#include <string>
#include <string_view>

namespace kolvarin {

// The text the error box shows for an exception's message: a full stop is added unless the
// message is empty or its last byte is a full stop or below it (so "!", " " and "." endings stay).
std::string ExceptionMessage(std::string_view message);

}  // namespace kolvarin
