#pragma once

#include <QStringList>

namespace kv::cli {

// "generate [--count N] [--mode random|template|words|keyword] ..." or "generate --category N
// --account FILE.pwd": N passwords (default 1), one per line. Settings that give no password
// end with status 3.
class TGenerateCommand {
public:
    static int Run(const QStringList& arguments);
    // The options of each mode, for its help.
    static QStringList Values();
};

} // namespace kv::cli
