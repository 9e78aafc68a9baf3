// File copy in 512-byte blocks, ending at the Ctrl-Z end mark of a DOS text
// file.
#ifndef TEV_UTILITY_FILE_COPY_H_
#define TEV_UTILITY_FILE_COPY_H_

#include <string>

namespace tev {

// Copies the source to the destination (DOS names). Every block of 512
// bytes read whole is copied as it is; the block that meets the end of the
// source is cut after its first Ctrl-Z (1Ah), and without one it keeps the
// bytes read. The destination is created when missing, with the source's
// permission bits as far as the umask allows; an existing one keeps its
// mode and owner and is cut to nothing before the first byte is written,
// so it ends where the copy ends. The source's holes stay holes. Raises the
// file access's codes: 53 for a missing source (and then creates nothing), 75
// when source and destination are one file (which stays untouched), 76, 75, 61
// and the others of OpenBinaryFile and PutBinaryBytes; nothing stays open after
// an error.
void CopyFileBlocks(const std::string& source_name,
                    const std::string& destination_name);

}  // namespace tev

#endif  // TEV_UTILITY_FILE_COPY_H_
