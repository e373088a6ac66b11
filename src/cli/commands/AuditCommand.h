#pragma once

#include <QStringList>

namespace kv::cli {

// "audit FILE.pwd [--json]": the security audit of the account, most urgent finding first. As
// text, one line per finding: its kind, the record's path, the field and what was found,
// separated by tabs; with "--json" one document with the counts and the rows. Never shows a
// password.
class TAuditCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
