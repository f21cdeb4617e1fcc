#pragma once
// The commands on a remote list that the FTP panel and the remote file dialog both offer, each on
// its own client and list.

#include <functional>

class TMFtp;
class TMFtpListView;

// Asks for a folder name and makes the folder in the client's current folder.
void NewRemoteFolder(TMFtp &Client);

// Deletes the first selected file and the first selected folder. The client runs one command at
// a time, so with both selected the folder is left in AfterChange for when the file has gone; it
// then goes through whatever client the owner holds in Client at that time.
void DeleteSelectedRemote(TMFtp *const &Client, const TMFtpListView &List, std::function<void()> &AfterChange);
