// Symbolic links and junctions on the way to a folder that the scan reads: a game folder, a mods
// folder or an instance that is a link is read where the link leads, as if it lay there, once the
// place it leads to is known to be a local folder. The resolution is pure (tested on both builds
// with a fake file system); links_windows.cpp and links_posix.cpp read the real links.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// How many links one path may pass through: more is taken for a loop, as the systems do.
inline constexpr int linkHops = 32;

// What the last element of a path is, the element itself and not what a link names.
struct linkLookup {
    enum class kind { plain, link, missing, unreadable };
    kind what = kind::plain;
    std::string target;  // a link's target as stored: absolute, or relative to the link's folder
};

// The rules of one system for resolveLinks.
struct linkRules {
    bool windows = false;  // Windows path rules (drive roots, "\" and "/", case-insensitive names)
    std::function<linkLookup(const std::string& path)> lookup;
    // Whether a link's target (absolute, cleaned) lies on another machine or is a device.
    std::function<bool(const std::string& target)> remote;
};

// The path with every link on its way replaced by what it names, element by element from the root
// (a chain of links followed to its end; ".." taken from where a link led), as the system opens
// it. Nothing when a link leads to another machine or a device (rules.remote, or a target that is
// not an absolute local path), when links loop (more than linkHops of them, or a link that leads
// to its own folder or one above it), or when a link cannot be read. Where an element is missing
// the rest is joined on unresolved. A path that is not absolute and local (relative, a share, a
// device) is returned as it is.
std::optional<std::string> resolveLinks(std::string_view path, const linkRules& rules);

// The target that a reparse point's data (REPARSE_DATA_BUFFER, as FSCTL_GET_REPARSE_POINT returns
// it) names: a junction's or a symbolic link's substitute name, "\??\" taken off ("\??\UNC\" made
// "\\"), a relative link's text as it is. Nothing for another kind of reparse point or cut data.
std::optional<std::string> reparseTarget(std::string_view data);

// The file system types of /proc/self/mountinfo that are another machine's folders: NFS, SMB
// (cifs, smb3, the old smbfs), NetWare, AFS, Ceph, Lustre, WebDAV (davfs2) and the FUSE clients of
// SSH, rclone, GlusterFS and S3 (mount(8) and each client's manual name these types).
inline constexpr std::array<std::string_view, 14> networkFileSystems = {
    "nfs",  "nfs4",   "cifs",  "smb3",       "smbfs",       "ncpfs",          "afs",
    "ceph", "lustre", "davfs", "fuse.sshfs", "fuse.rclone", "fuse.glusterfs", "fuse.s3fs"};

// Whether a path lies on a network file system (networkFileSystems) by the mounts that
// /proc/self/mountinfo lists in mountinfo: the mount whose mount point is the longest one the path
// lies in decides.
bool onNetworkMount(std::string_view path, std::string_view mountinfo);

// resolveLinks on this system's real links, as a text: "" when the path is not followed.
std::string followLinks(const std::string& path);

// A path named in a program's arguments as the system opens it: named relative to folder unless it
// is absolute. Windows takes "." and ".." by the text first, as Win32 does; elsewhere a link on the
// way is followed before a ".." after it is taken (followLinks), the text cleaned where no link is
// followed.
std::string openedPath(std::string_view folder, std::string_view named);
