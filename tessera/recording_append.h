// Appending a session to a recording that earlier sessions left: a session that ended cleanly
// left whole gzip members; one that was killed left a member without its end, and maybe half a
// block or half a record after its last flush. That tail is cut off and the open member is ended
// where its last whole record ends (an empty final block and the gzip trailer), so that every
// frame that decodes stays and a new member can follow.
#pragma once

#include "tessera/error.h"

namespace tessera {

// Prepares the recording in fd (open for reading and writing; a file, since it is read from the
// start and cut) for a new session's member, which is then written at the file's end. A file
// that holds no recording at all is emptied.
Error PrepareRecordingAppend(int fd);

}  // namespace tessera
