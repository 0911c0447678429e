#pragma once

#include "foundation/Object.h"

#include <optional>
#include <string>

namespace ns {

class Error;

// The simulated device's home folder and its layout:
//   Documents/  Library/Caches/  Library/Preferences/  Library/Keychains/  Device/
// It holds the user's logins, settings, shares, board, address book and clipboard, so what it makes is for
// the user alone: a home it makes and every folder it makes in it are 0700, and the layout's folders and
// what is in them are closed to others even when they were there before (folders 0700, files 0600). A home
// that was there before keeps its mode: it is the user's choice.
class Sandbox
{
public:
    // Makes `path` the home (creating the layout's folders) for the rest of the process or until changed.
    // False, with the folder that could not be made and why, when the layout could not be made whole.
    static bool setHome(const std::string& path, Ref<Error>* error = nullptr);
    // The home set, else the default one (made on first use). Raises when there is neither: a home under a
    // shared folder such as /tmp could be made first, and owned, by another user.
    static std::string home();

    static std::string documentsPath();   // home/Documents
    static std::string cachesPath();      // home/Library/Caches
    static std::string preferencesPath(); // home/Library/Preferences
    static std::string keychainsPath();   // home/Library/Keychains
    static std::string devicePath();      // home/Device: what the device's other applications receive

    // $XDG_DATA_HOME/velmo, else $HOME/.local/share/velmo; nothing when neither is set (a relative
    // XDG_DATA_HOME does not count).
    static std::optional<std::string> defaultHome();

    // Removes the temporary files that interrupted atomic writes left anywhere in the home, with a log line
    // each. For the device's start-up, before anything writes.
    static void removeStaleTemporaryFiles();
};

} // namespace ns
