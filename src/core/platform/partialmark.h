// The mark of a partial file that a system copy writes under a hidden name, where the file
// system has no anonymous files. The clean-up of what killed copies left behind removes only
// files that carry it: a user's own ".kestrin-backup" must never go with them. Part of the
// POSIX platform layer; not for use outside it.
#pragma once

#include <string>

namespace platform::detail {

// A new hidden name for a partial file in `folder` (ending in a separator or not): the
// fixed form ".kestrin-partial-" and sixteen lowercase hexadecimal digits of a random number,
// a name no one chooses by hand and no two copies draw alike.
std::string newPartialName(const std::string& folder);
// True when `name` (a bare file name) has that form.
bool hasPartialNameForm(const char* name);

// Marks the open file as a partial file of this program with an extended attribute, where
// the file system keeps them. Where it does not, the name's form is the whole mark.
void markAsPartial(int fd);
// Takes the mark off again, just before the complete file gets its own name: a finished
// copy must not carry the proof of a leftover.
void removePartialMark(int fd);
// True when the open file, found under a name of the partial form, carries the mark, or the
// file system keeps no marks at all (then the name is all there is). A file system that
// keeps marks and a file without ours: a user's file, never removed.
bool carriesPartialMark(int fd);

} // namespace platform::detail
