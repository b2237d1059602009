// The folder the program keeps its logs in.
#pragma once

#include <string>

// Windows starts the programs of the Run keys with the Windows or the system
// folder as their current directory. Started there, the program works in its
// own folder instead, so the logs of a logon land beside the ones the user
// sees; any other current directory is kept. Returns the folder in force.
std::string ChooseWorkingFolder();

// Without regard to case or a trailing backslash, "/" taken for "\".
bool SameFolder(const std::string& a, const std::string& b);

// One copy per folder. The name of the folder's mutex: its full path in one
// letter case, backslashes (not allowed in a mutex name) as slashes.
std::string InstanceName(const std::string& folder);
// True when this copy runs: it holds the folder, or another program holds
// the lock file with no sharing (FolderClaim tells which); false when
// another copy runs there, which has been asked to show its main window.
bool ClaimFolder(const std::string& folder);

enum class TFolderClaim { Ours, OtherCopy, Held };
TFolderClaim FolderClaim();
// While held: tries the lock again. OtherCopy: a copy of ours took it first
// and has been asked to show its window.
TFolderClaim ClaimFolderAgain();
// The fault the log meets while the folder is not this copy's yet.
std::string FolderHeldText();
