#pragma once

#include <QIcon>
#include <QString>

namespace kv {

// The program's icon: the key at the left of the log-on banner ("Images/Logo.jpg" in the
// resource folder), cut square. A null icon when the picture cannot be read.
QIcon ProgramIcon(const QString& resourceFolder);

} // namespace kv
