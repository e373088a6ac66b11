/*
 * Keeps the "Handles" entry of the global settings file in step with this process. Claim writes
 * it, SetWindow rewrites it while claimed, Freeze stops every later write and deletion, and
 * Release deletes it once.
 */
#include "app/InstanceRecord.h"

#include "app/StartUp.h"
#include "core/settings/IniFile.h"

namespace kv {

TInstanceRecord::TInstanceRecord(QString globalSettingsFile, qint64 processId)
    : FFile(std::move(globalSettingsFile)), FProcessId(processId) {}

void TInstanceRecord::Claim() {
    FClaimed = true;
    Write();
}

void TInstanceRecord::SetWindow(quint64 windowId) {
    FWindowId = windowId;
    if (FClaimed)
        Write();
}

void TInstanceRecord::Write() {
    if (!FFrozen)
        WriteInstanceHandles(FFile, FProcessId, FWindowId);
}

void TInstanceRecord::Release() {
    if (!FClaimed || FFrozen)
        return;
    FClaimed = false;
    // A copy that started after this one may have written its own record meanwhile.
    TIniFile ini;
    // The entry is deleted only when the stored AppHandle still equals this process id; a file
    // that fails to load leaves nothing deleted.
    if (ini.Load(FFile) &&
        ini.ReadString(QStringLiteral("Handles"), QStringLiteral("AppHandle")) == QString::number(FProcessId))
        DeleteInstanceHandles(FFile);
}

} // namespace kv
