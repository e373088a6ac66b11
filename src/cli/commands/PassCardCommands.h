#pragma once

#include <QStringList>

namespace kv::cli {

// passcard-export writes the card of one item (group, folder or record) of an account;
// passcard-import merges a card into an account and saves it once. Standard input holds the
// account's master password on its first line and, with --card-password-stdin, the card's own
// password on the second; without that option the card uses the account's password.
class TPassCardCommands {
public:
    static int Export(const QStringList& arguments);
    static int Import(const QStringList& arguments);
};

} // namespace kv::cli
