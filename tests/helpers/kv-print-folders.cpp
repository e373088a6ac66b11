// Prints the running program's file and the folders it takes, one per line: program file,
// program folder, resource folder, data folder, "portable" or "installed". Tests start copies
// of it under other names, directly and through the dynamic loader.

#include "core/settings/Folders.h"
#include "core/util/ProgramPath.h"

#include <cstdio>

int main() {
    const kv::TFolders folders = kv::TFolders::Detect();
    std::printf("%s\n%s\n%s\n%s\n%s\n", kv::RunningProgramPath().toUtf8().constData(),
                folders.Program.toUtf8().constData(), folders.Resources.toUtf8().constData(),
                folders.Data.toUtf8().constData(), folders.Portable ? "portable" : "installed");
    return 0;
}
