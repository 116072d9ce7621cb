#pragma once

#include "platform/owned_handle.h"

#include <string>

namespace files {

// Keeps the Pitwright processes of one folder from changing the files that they share there
// (KnownValues.ini, the list of games written into) at the same time: each reads such a file,
// changes it and replaces it, and one that replaced it in between would lose the other's change.
// A named mutex of the folder's full path, which every process of the session finds, and which
// Windows gives up when its holder ends. A thread that holds it may take it again.
class FolderLock {
  public:
    // Waits a little for another process to let go; taken or not, the lock says which.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return held_; }

  private:
    platform::OwnedHandle mutex_;
    bool held_ = false;
};

} // namespace files
