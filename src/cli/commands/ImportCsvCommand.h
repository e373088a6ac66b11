#pragma once

#include <QStringList>

namespace kv::cli {

// "import-csv FILE.pwd IN.csv": adds every group of a CSV file (as the export writes it) to the
// account, with its folders, records and attached files, and saves once. A refused file
// changes nothing and ends with the reason (exit status 3).
class TImportCsvCommand {
public:
    static int Run(const QStringList& arguments);
};

} // namespace kv::cli
