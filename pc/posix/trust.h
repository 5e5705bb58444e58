// Whether a menu file that the search found may be used.
//
// menu runs the whole line of the chosen entry while its bar shows only the first word,
// so on a machine of several users a menu file that someone else could have written is
// that person's commands run under the caller's name (a vt7100.dat left in /tmp, a
// folder on PATH that others can write to). A candidate is used only when no other user
// can have written it: its owner is the caller or root, it is not writable by others
// (writable by its group is fine: that is how a team shares a menu), and the folder it
// is in is not writable by others unless that folder is sticky. Through symbolic links
// the file judged is the one they lead to, in its own folder.
//
// The judgement is made on the file as it was opened, not on a second look-up of its
// name that someone could race: the search's existence test opens and judges the
// candidate, and the open that follows it for the same name takes that very descriptor.
//
// MENU_TRUST lists, separated by ':', full path names of files that are used although
// they fail (a shared menu whose owner is a colleague): the file that such a name leads
// to at the time of the search is used whatever its owner and mode.
#ifndef PC_POSIX_TRUST_H
#define PC_POSIX_TRUST_H

#include <sys/stat.h>
#include <sys/types.h>

enum TrustVerdict {
    trustGranted,
    trustOwnedByAnother,          // the file's owner is neither the caller nor root
    trustWritableByOthers,        // anyone may write the file
    trustFolderWritableByOthers   // anyone may replace it: its folder is writable, not sticky
};

// The judgement alone, over the stat records of the file and of the folder it is in.
TrustVerdict trustJudge(const struct stat *file, const struct stat *folder, uid_t caller);

// The words of a skip line for a verdict other than trustGranted.
const char *trustReason(TrustVerdict verdict);

// True when one of the full path names in list (the value of MENU_TRUST, may be null)
// leads to the file that the record describes (the same device and inode).
bool trustListed(const char *list, const struct stat *file);

// The existence test of the search. True when the candidate is to be used: it is
// trusted and opened (held for trustOpen of the same path), or it is there but nothing
// can be opened through it (a dangling link, a file without read permission, which then
// reads as an empty file). False when there is no such entry, or when the candidate
// fails the judgement: then one line "PROGRAM: not using PATH: REASON" has gone to
// standard error and the search goes on.
bool trustCandidateExists(const char *path, const char *programName);

// The open of the file the search found: the descriptor held by the existence test when
// the path is the same, else the path opened and judged now. Gives a descriptor, opened
// read-only and without blocking, with its stat record in file; or -1 when nothing can
// be opened or the file fails the judgement.
int trustOpen(const char *path, const char *programName, struct stat *file);

// From now on every other path is absent for trustCandidateExists and cannot be opened
// by trustOpen: a login shell reads its menu file from the system's place alone, never
// from the home or along PATH.
void trustOnly(const char *path);

#endif
