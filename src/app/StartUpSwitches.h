#pragma once

#include <QString>

#include <vector>

namespace kv {

// The switches korvex understands. One table feeds the start-up's parsing and the manual page,
// so the two cannot drift apart.
enum TStartUpSwitchId : int {
    ssUnload,
    ssDeleteRun,
    ssDummyAutoFill,
    ssAutostart,
    ssLogin,
    ssAutoLogin,
};

struct TStartUpSwitch {
    TStartUpSwitchId Id;
    QString Name;      // without the leading "-"; compared without regard to case
    QString Arguments; // the arguments that follow it, as a usage line shows them
    QString Summary;   // what it does, one or two sentences for the manual
};

// Every switch, in the order the manual lists them.
const std::vector<TStartUpSwitch>& StartUpSwitches();

// The name of a switch, without the leading "-".
QString StartUpSwitchName(TStartUpSwitchId id);

// True when `argument` is the whole switch "-name" of `id`, in any case.
bool IsStartUpSwitch(const QString& argument, TStartUpSwitchId id);

// The files korvex opens when one is its first argument (what a file manager passes).
struct TStartUpFileArgument {
    QString Form;
    QString Summary;
};
const std::vector<TStartUpFileArgument>& StartUpFileArguments();

} // namespace kv
