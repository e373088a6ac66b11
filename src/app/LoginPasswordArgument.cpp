/*
 * Pulls the password of the first "-login" out of argv, zeroes its bytes there and returns a
 * separate copy.
 */
#include "app/LoginPasswordArgument.h"

#include <cstring>
#include <strings.h>

namespace kv {
namespace {

bool IsSwitchArgument(const char* argument) {
    return argument[0] == '-';
}

} // namespace

std::optional<QByteArray> TakeLoginPasswordArgument(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "-login") != 0)
            continue;
        // Only the first "-login" counts; its second argument is the password.
        const int name = i + 1;
        const int password = i + 2;
        // NAME and PASSWORD must both be present and neither may start with "-"; "-login bob -x"
        // yields nothing and leaves argv untouched.
        if (password >= argc || IsSwitchArgument(argv[name]) || IsSwitchArgument(argv[password]))
            return std::nullopt;
        const std::size_t length = std::strlen(argv[password]);
        QByteArray copy(argv[password], qsizetype(length));
        std::memset(argv[password], 0, length);
        return copy;
    }
    return std::nullopt;
}

} // namespace kv
