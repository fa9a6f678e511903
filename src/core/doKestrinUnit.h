// The copy engine: copies one file to one target path and answers whether the whole
// content arrived. Plain functions; nothing is kept between calls.
#pragma once

#include <string>

// Picks the copy by whether the target exists: the block copy over an existing target,
// the system copy for a new one.
bool CopyOneFile(const std::string& source, const std::string& target);

// Rewrites the target in place from its start in blocks, then cuts it to the copied length.
// The target keeps its identity (inode, permissions, links).
bool BlockCopyFile(const std::string& source, const std::string& target);

// True when an entry of that path exists and is not a folder.
bool IsExistingFile(const std::string& path);
