#pragma once

#include <stdexcept>
#include <string>

namespace kv {

// Failures of the floating-panel host carry fixed English texts that callers show as they
// stand, as storage errors do.
class EPanelError : public std::runtime_error {
public:
    explicit EPanelError(const std::string& text) : std::runtime_error(text) {}
};

} // namespace kv
