#pragma once

#include <QStringList>

namespace kv::cli {

// "template-import FILE.pwd TEMPLATE": adds the record of a record template to its "Shortcut
// Template" group (made when needed) and saves; prints the new record's path.
class TTemplateImportCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
