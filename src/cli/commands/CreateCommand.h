#pragma once

#include <QStringList>

namespace kv::cli {

// korvex-cli create FILE [--method NAME] [--type standard] [--hint TEXT]
class TCreateCommand {
public:
    static int Run(const QStringList& arguments);
    // The values it takes, for its help.
    static QStringList Values();
};

} // namespace kv::cli
