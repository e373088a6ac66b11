#pragma once

#include <QByteArray>
#include <QStringList>

namespace kv {

// What is wrong with the clear header of an account file (its first 100 bytes) that the
// readers pass over: a version that is not "NN.NNN", a method name that is not printable ASCII
// followed by zero bytes, an account type other than 0-2, a hint with control characters or
// text after its zero padding (or any hint on an account that is not a standard one), and
// reserved bytes that are not zero. One English line per damage; empty for a sound header.
// The caller has checked that the bytes are an account file.
QStringList AccountHeaderProblems(const QByteArray& bytes);

} // namespace kv
