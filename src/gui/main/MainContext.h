#pragma once

namespace kv {

class TGlobalOptions;
class TOpenAccount;
class TOptions;
class TPlatform;
class TPluginHost;
struct TFolders;

// What the main window works with: the open account, the plug-ins, the account's and the
// installation's options, the folders and the desktop. All of them outlive the window.
struct TMainContext {
    TOpenAccount& Account;
    TPluginHost& Plugins;
    TOptions& Options;
    TGlobalOptions& Global;
    const TFolders& Folders;
    TPlatform& Platform;
};

} // namespace kv
